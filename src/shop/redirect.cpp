// SPDX-License-Identifier: MIT
#include "shop/redirect.h"

#define CURL_STRICTER
#include <curl/curl.h>

#include <memory>
#include <optional>

#include "common/ascii.h"
#include "shop/shop_error.h"

namespace kavri {

namespace {

// Works out the request that follows a redirect, leaving the parsing and resolving of addresses to
// libcurl. nextHop loads the old address into a URL handle, sets the Location over it, and reads
// the scheme and the full address back through part. The request fields of the Hop are filled only
// after all checks have passed. The smart pointers built on these deleters free the handle and the
// strings on every return path.
struct CurlUrlFree {
    void operator()(CURLU* url) const noexcept { curl_url_cleanup(url); }
};
struct CurlStringFree {
    void operator()(char* text) const noexcept { curl_free(text); }
};
using CurlUrlPtr = std::unique_ptr<CURLU, CurlUrlFree>;
using CurlString = std::unique_ptr<char, CurlStringFree>;

std::optional<std::string> part(CURLU* url, CURLUPart which) {
    char* text = nullptr;
    if (curl_url_get(url, which, &text, 0) != CURLUE_OK) return std::nullopt;
    // libcurl allocates the string and the caller must release it with curl_free; it is owned
    // before the copy, which may throw.
    const CurlString owned(text);
    return std::string(owned.get());
}

}  // namespace

Hop nextHop(long status, Method method, const std::string& url, const std::string& location) {
    Hop hop;
    // curl_url gives null when memory runs out; `parsed` is then false and the hop ends as a
    // BadRedirect.
    const CurlUrlPtr next{curl_url()};
    // As a browser does, what a URL may not hold (a space, say) is percent-encoded.
    const bool parsed =
        next && curl_url_set(next.get(), CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_set(next.get(), CURLUPART_URL, location.c_str(), CURLU_URLENCODE | CURLU_ALLOW_SPACE) == CURLUE_OK;
    const std::optional<std::string> scheme = parsed ? part(next.get(), CURLUPART_SCHEME) : std::nullopt;
    const std::optional<std::string> target = parsed ? part(next.get(), CURLUPART_URL) : std::nullopt;
    if (!scheme || !target) {
        hop.error =
            Error(ShopError::BadRedirect, "failed to parse Location header \"" + namedShopText(location) + "\"");
        return hop;
    }
    // Judged on the resolved address, so a Location without a scheme has that of `url`.
    if (*scheme != "http" && *scheme != "https") {
        hop.error =
            Error(ShopError::BadRedirect, "unsupported protocol scheme \"" + namedShopText(*scheme) + "\" in redirect");
        return hop;
    }
    // The session's cookies, and a body that may carry the password, never go out in the clear.
    if (startsWithIgnoringAsciiCase(url, "https:") && *scheme == "http") {
        hop.error = Error(ShopError::BadRedirect,
                          "refusing to leave https for the plain http address " + namedShopText(*target));
        return hop;
    }
    // A POST answered with 302 goes on as a GET with dropsBodyHeaders set; answered with 307 it
    // stays a POST and keeps its headers.
    const bool sameMethod = status == 307 || status == 308;
    hop.url = *target;
    hop.method = sameMethod ? method : Method::Get;
    hop.dropsBodyHeaders = method == Method::Post && !sameMethod;
    hop.referer = url;
    return hop;
}

}  // namespace kavri

// SPDX-License-Identifier: MIT
#include "shop/session.h"

#define CURL_STRICTER
#include <curl/curl.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

#include "common/ascii.h"
#include "shop/build_settings.h"

namespace kavri {

namespace {

using Clock = std::chrono::steady_clock;

struct CurlFree {
    void operator()(CURL* handle) const noexcept { curl_easy_cleanup(handle); }
};
struct SlistFree {
    void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
};
struct CurlUrlFree {
    void operator()(CURLU* url) const noexcept { curl_url_cleanup(url); }
};
struct CurlStringFree {
    void operator()(char* text) const noexcept { curl_free(text); }
};
using CurlPtr = std::unique_ptr<CURL, CurlFree>;
using SlistPtr = std::unique_ptr<curl_slist, SlistFree>;
using CurlUrlPtr = std::unique_ptr<CURLU, CurlUrlFree>;
using CurlString = std::unique_ptr<char, CurlStringFree>;

constexpr int kMaxRedirects = 9;

void initCurlOnce() {
    // curl_global_init is not thread-safe; the first session of the process runs it.
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)initialised;
}

bool isRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool isBodyHeader(std::string_view name) {
    return equalsIgnoringAsciiCase(name, "Content-Type") || equalsIgnoringAsciiCase(name, "Content-Encoding") ||
           equalsIgnoringAsciiCase(name, "Content-Language") || equalsIgnoringAsciiCase(name, "Content-Location");
}

std::string_view trimOws(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                             text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

std::string readWholeFile(const std::string& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    ok = in.good() || in.eof();
    return content.str();
}

// What one request-response exchange of a call has received so far.
struct Exchange {
    long status = 0;
    bool headersDone = false;
    std::string location;
    std::string body;
    bool bodyTooLarge = false;
    bool handshakeTimedOut = false;

    [[nodiscard]] bool isFollowableRedirect() const {
        return headersDone && isRedirect(status) && !location.empty();
    }
};

enum class Method { Get, Post };

}  // namespace

struct Session::Impl {
    SessionOptions options;
    CurlPtr curl{curl_easy_init()};
    std::string caBundle;  // the system bundle and the extra CA file, when one is given
    std::string caError;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Exchange exchange;
    bool exchangeIsHttps = false;
    std::vector<int> newSockets;  // opened for the current exchange and still open
    std::optional<Clock::time_point> connectedAt;

    explicit Impl(SessionOptions opts);
    // The socket callbacks use the members below `curl`, which cleaning up the handle calls.
    ~Impl() { curl.reset(); }
    Response call(Method method, std::string url, const std::string& body, const Headers& headers);
    CURLcode perform(Method method, const std::string& url, const std::string& body, const Headers& headers,
                     Clock::time_point deadline);
    std::string describe(CURLcode code) const;

    static size_t onHeader(char* data, size_t size, size_t count, void* self);
    static size_t onBody(char* data, size_t size, size_t count, void* self);
    static int onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    static curl_socket_t onOpenSocket(void* self, curlsocktype, curl_sockaddr* address);
    static int onCloseSocket(void* self, curl_socket_t fd);
};

Session::Impl::Impl(SessionOptions opts) : options(std::move(opts)) {
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_COOKIEFILE, "");  // in-memory cookie engine, nothing saved
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "gzip");
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);  // a proxy's answer is no response
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // Redirects are followed here rather than by libcurl, which cannot keep the header, Referer and
    // method rules of each hop.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Impl::onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Impl::onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Impl::onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, &Impl::onOpenSocket);
    curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, this);
    curl_easy_setopt(h, CURLOPT_CLOSESOCKETFUNCTION, &Impl::onCloseSocket);
    curl_easy_setopt(h, CURLOPT_CLOSESOCKETDATA, this);

    if (!options.caFile.empty()) {
        // A CA blob replaces the default bundle, so the blob carries the default bundle as well.
        char* systemBundle = nullptr;
        curl_easy_getinfo(h, CURLINFO_CAINFO, &systemBundle);
        bool ok = true;
        if (systemBundle != nullptr) caBundle = readWholeFile(systemBundle, ok);
        caBundle += '\n';
        const std::string extra = readWholeFile(options.caFile, ok);
        if (!ok || extra.empty()) caError = "cannot read CA file " + options.caFile;
        caBundle += extra;
        curl_blob blob{caBundle.data(), caBundle.size(), CURL_BLOB_NOCOPY};
        curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &blob);
    }
}

size_t Session::Impl::onHeader(char* data, size_t size, size_t count, void* self) {
    auto& ex = static_cast<Impl*>(self)->exchange;
    const std::string_view line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0) {
        // A new status line: an interim response or a proxy's answer came before.
        ex = Exchange{};
        const auto space = line.find(' ');
        if (space != std::string_view::npos) ex.status = std::strtol(line.data() + space + 1, nullptr, 10);
    } else if (trimOws(line).empty()) {
        ex.headersDone = ex.status >= 200;
    } else if (startsWithIgnoringAsciiCase(line, "location:")) {
        ex.location = std::string(trimOws(line.substr(9)));
    }
    return size * count;
}

size_t Session::Impl::onBody(char* data, size_t size, size_t count, void* self) {
    auto* impl = static_cast<Impl*>(self);
    auto& ex = impl->exchange;
    const size_t length = size * count;
    if (ex.isFollowableRedirect()) return length;  // nobody reads a redirect's body
    if (ex.body.size() + length > impl->options.maxBodyBytes) {
        ex.bodyTooLarge = true;
        return 0;
    }
    ex.body.append(data, length);
    return length;
}

curl_socket_t Session::Impl::onOpenSocket(void* self, curlsocktype, curl_sockaddr* address) {
    const int fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (fd >= 0) static_cast<Impl*>(self)->newSockets.push_back(fd);
    return fd >= 0 ? fd : CURL_SOCKET_BAD;
}

int Session::Impl::onCloseSocket(void* self, curl_socket_t fd) {
    std::erase(static_cast<Impl*>(self)->newSockets, fd);
    return ::close(fd);
}

int Session::Impl::onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // libcurl bounds connecting and the TLS handshake only together. The handshake gets a bound of
    // its own here: from the first moment a socket of this exchange is seen connected, until libcurl
    // reports the handshake done. libcurl calls this about once a second while it waits.
    auto* impl = static_cast<Impl*>(self);
    if (!impl->exchangeIsHttps || impl->newSockets.empty()) return 0;
    curl_off_t handshaken = 0;
    curl_easy_getinfo(impl->curl.get(), CURLINFO_APPCONNECT_TIME_T, &handshaken);
    if (handshaken != 0) return 0;
    const auto now = Clock::now();
    if (!impl->connectedAt) {
        for (const int fd : impl->newSockets) {
            sockaddr_storage peer{};
            socklen_t length = sizeof peer;
            if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0) impl->connectedAt = now;
        }
        return 0;
    }
    if (now - *impl->connectedAt <= impl->options.tlsHandshakeLimit) return 0;
    impl->exchange.handshakeTimedOut = true;
    return 1;
}

std::string Session::Impl::describe(CURLcode code) const {
    if (exchange.handshakeTimedOut) return "TLS handshake timeout";
    if (exchange.bodyTooLarge) {
        return "response body larger than " + std::to_string(options.maxBodyBytes) + " bytes";
    }
    if (errorBuffer[0] != '\0') return errorBuffer;
    return curl_easy_strerror(code);
}

CURLcode Session::Impl::perform(Method method, const std::string& url, const std::string& body,
                                const Headers& headers, Clock::time_point deadline) {
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    if (method == Method::Post) {
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
    } else {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }

    // libcurl would add "Accept: */*" and, for larger bodies, "Expect: 100-continue".
    SlistPtr list{curl_slist_append(nullptr, "Accept:")};
    list.reset(curl_slist_append(list.release(), "Expect:"));
    const char* userAgent = kDefaultUserAgent;
    for (const auto& [name, value] : headers) {
        if (equalsIgnoringAsciiCase(name, "User-Agent")) {
            userAgent = value.c_str();
            continue;
        }
        list.reset(curl_slist_append(list.release(), (name + ": " + value).c_str()));
    }
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, list.get());
    curl_easy_setopt(h, CURLOPT_USERAGENT, userAgent);

    const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    const long remainingMs = std::max(1L, static_cast<long>(remaining.count()));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, remainingMs);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, std::min(remainingMs, 30'000L));

    exchange = Exchange{};
    errorBuffer[0] = '\0';
    newSockets.clear();
    connectedAt.reset();
    exchangeIsHttps = startsWithIgnoringAsciiCase(url, "https:");
    const CURLcode code = curl_easy_perform(h);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    return code;
}

Response Session::Impl::call(Method method, std::string url, const std::string& body, const Headers& headers) {
    const auto deadline = Clock::now() + options.timeLimit;
    const std::string verb = method == Method::Post ? "Post" : "Get";
    Headers hopHeaders = headers;
    const auto failure = [&](const std::string& cause) {
        Response response;
        response.error = verb + " \"" + url + "\": " + cause;
        return response;
    };
    if (!caError.empty()) return failure(caError);

    for (int redirects = 0;; ++redirects) {
        if (Clock::now() >= deadline) return failure("time limit exceeded");
        const CURLcode code = perform(method, url, body, hopHeaders, deadline);
        if (code != CURLE_OK && !exchange.headersDone) return failure(describe(code));
        if (!exchange.isFollowableRedirect()) {
            Response response;
            response.status = exchange.status;
            response.body = std::move(exchange.body);
            if (code != CURLE_OK) response.bodyError = verb + " \"" + url + "\": " + describe(code);
            return response;
        }
        if (redirects == kMaxRedirects) return failure("stopped after " + std::to_string(kMaxRedirects) + " redirects");

        CurlUrlPtr next{curl_url()};
        CurlString scheme;
        CurlString target;
        char* text = nullptr;
        if (curl_url_set(next.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK ||
            // As a browser does, what a URL may not hold (a space, say) is percent-encoded.
            curl_url_set(next.get(), CURLUPART_URL, exchange.location.c_str(), CURLU_URLENCODE | CURLU_ALLOW_SPACE) !=
                CURLUE_OK ||
            curl_url_get(next.get(), CURLUPART_SCHEME, &text, 0) != CURLUE_OK) {
            return failure("failed to parse Location header \"" + exchange.location + "\"");
        }
        scheme.reset(text);
        if (std::strcmp(scheme.get(), "http") != 0 && std::strcmp(scheme.get(), "https") != 0) {
            return failure("unsupported protocol scheme \"" + std::string(scheme.get()) + "\" in redirect");
        }
        curl_url_get(next.get(), CURLUPART_URL, &text, 0);
        target.reset(text);

        const bool fromHttps = startsWithIgnoringAsciiCase(url, "https:");
        const bool toHttp = std::strcmp(scheme.get(), "http") == 0;
        if (exchange.status == 307 || exchange.status == 308) {
            // A body may carry the password: it never goes out in the clear.
            if (method == Method::Post && fromHttps && toHttp) {
                return failure("refusing to resend the request body to the plain http address " +
                               std::string(target.get()));
            }
        } else if (method == Method::Post) {
            method = Method::Get;
            std::erase_if(hopHeaders, [](const auto& header) { return isBodyHeader(header.first); });
        }
        std::erase_if(hopHeaders, [](const auto& header) { return equalsIgnoringAsciiCase(header.first, "Referer"); });
        if (!(fromHttps && toHttp)) hopHeaders.emplace_back("Referer", url);
        url = target.get();
    }
}

SessionOptions SessionOptions::fromBuild() {
    SessionOptions options;
    options.baseUrl = kShopBaseUrl;
    options.caFile = kShopCaFile;
    return options;
}

Session::Session(SessionOptions options) {
    initCurlOnce();
    impl_ = std::make_unique<Impl>(std::move(options));
}

Session::~Session() = default;

const std::string& Session::baseUrl() const { return impl_->options.baseUrl; }

Response Session::get(const std::string& url, const Headers& headers) {
    return impl_->call(Method::Get, url, {}, headers);
}

Response Session::postForm(const std::string& url, const std::string& formBody, const Headers& headers) {
    Headers all{{"Content-Type", "application/x-www-form-urlencoded"}};
    all.insert(all.end(), headers.begin(), headers.end());
    return impl_->call(Method::Post, url, formBody, all);
}

std::string encodeForm(std::vector<std::pair<std::string, std::string>> fields) {
    std::stable_sort(fields.begin(), fields.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    const auto escape = [&](const std::string& text) {
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                    c == '-' || c == '_' || c == '.' || c == '~';
            if (unreserved) {
                out += c;
            } else if (c == ' ') {
                out += '+';
            } else {
                out += '%';
                out += kHex[byte >> 4];
                out += kHex[byte & 0x0F];
            }
        }
    };
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const auto& [name, value] = fields[i];
        if (i > 0) out += '&';
        escape(name);
        out += '=';
        escape(value);
    }
    return out;
}

}  // namespace kavri

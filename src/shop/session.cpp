// SPDX-License-Identifier: MIT
#include "shop/session.h"

#define CURL_STRICTER
#include <curl/curl.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "common/ascii.h"
#include "common/files.h"
#include "common/version.h"
#include "shop/redirect.h"

namespace kavri {

namespace {

using SteadyClock = std::chrono::steady_clock;

struct CurlFree {
    void operator()(CURL* handle) const noexcept { curl_easy_cleanup(handle); }
};
struct SlistFree {
    void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
};
using CurlPtr = std::unique_ptr<CURL, CurlFree>;
using SlistPtr = std::unique_ptr<curl_slist, SlistFree>;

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
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

// What one request-response exchange of a call has received so far.
struct Exchange {
    long status = 0;
    bool headersDone = false;
    std::string location;
    std::string body;
    bool bodyTooLarge = false;
    bool handshakeTimedOut = false;

    [[nodiscard]] bool isFollowableRedirect() const { return headersDone && isRedirect(status) && !location.empty(); }
};

}  // namespace

struct Session::Impl {
    SessionOptions options;
    CurlPtr curl{curl_easy_init()};
    std::string caBundle;  // the system bundle and the extra CA file, when one is given
    Error setupError;      // why the handle could not be set up; every call fails with it
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Exchange exchange;
    bool exchangeIsHttps = false;
    std::vector<int> newSockets;  // opened for the current exchange and still open
    std::optional<SteadyClock::time_point> connectedAt;

    explicit Impl(SessionOptions opts);
    // The socket callbacks use the members below `curl`, which cleaning up the handle calls.
    ~Impl() { curl.reset(); }
    Response call(Method method, std::string url, const std::string& body, const Headers& headers);
    CURLcode perform(Method method, const std::string& url, const std::string& body, const Headers& headers,
                     SteadyClock::time_point deadline);
    std::string describe(CURLcode code) const;
    void loadCaBundle();

    // Sets an option of the handle; gives libcurl's answer.
    template <typename Value>
    CURLcode set(CURLoption option, Value value) {
        return curl_easy_setopt(curl.get(), option, value);
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* self);
    static size_t onBody(char* data, size_t size, size_t count, void* self);
    static int onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    static curl_socket_t onOpenSocket(void* self, curlsocktype, curl_sockaddr* address);
    static int onCloseSocket(void* self, curl_socket_t fd);
};

Session::Impl::Impl(SessionOptions opts) : options(std::move(opts)) {
    if (!curl) {
        setupError = Error(ShopError::NoAnswer, "cannot start libcurl");
        return;
    }
    const CURLcode codes[] = {
        set(CURLOPT_ERRORBUFFER, errorBuffer),
        set(CURLOPT_NOSIGNAL, 1L),
        set(CURLOPT_COOKIEFILE, ""),  // in-memory cookie engine, nothing saved
        set(CURLOPT_ACCEPT_ENCODING, "gzip"),
        set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS)),
        set(CURLOPT_PROTOCOLS_STR, "http,https"),
        set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L),  // a proxy's answer is no response
        set(CURLOPT_SSL_VERIFYPEER, 1L),
        set(CURLOPT_SSL_VERIFYHOST, 2L),
        // Redirects are followed here rather than by libcurl, which cannot keep the header, Referer
        // and method rules of each hop.
        set(CURLOPT_FOLLOWLOCATION, 0L),
        set(CURLOPT_HEADERFUNCTION, &Impl::onHeader),
        set(CURLOPT_HEADERDATA, this),
        set(CURLOPT_WRITEFUNCTION, &Impl::onBody),
        set(CURLOPT_WRITEDATA, this),
        set(CURLOPT_NOPROGRESS, 0L),
        set(CURLOPT_XFERINFOFUNCTION, &Impl::onProgress),
        set(CURLOPT_XFERINFODATA, this),
        set(CURLOPT_OPENSOCKETFUNCTION, &Impl::onOpenSocket),
        set(CURLOPT_OPENSOCKETDATA, this),
        set(CURLOPT_CLOSESOCKETFUNCTION, &Impl::onCloseSocket),
        set(CURLOPT_CLOSESOCKETDATA, this),
    };
    for (const CURLcode code : codes) {
        if (code != CURLE_OK) {
            setupError = Error(ShopError::NoAnswer, std::string("cannot set up libcurl: ") + curl_easy_strerror(code));
            return;
        }
    }
    if (!options.extraCaPem.empty()) loadCaBundle();
}

void Session::Impl::loadCaBundle() {
    // A CA blob replaces the default bundle, so the blob carries the default bundle as well.
    char* systemBundle = nullptr;
    curl_easy_getinfo(curl.get(), CURLINFO_CAINFO, &systemBundle);
    if (systemBundle != nullptr) {
        const std::optional<std::string> system = readWholeFile(systemBundle);
        if (!system) {
            setupError = Error(ShopError::NoAnswer, "cannot read the system CA bundle " + std::string(systemBundle));
            return;
        }
        caBundle = *system + "\n";
    }
    caBundle += options.extraCaPem;
    curl_blob blob{caBundle.data(), caBundle.size(), CURL_BLOB_NOCOPY};
    if (const CURLcode code = set(CURLOPT_CAINFO_BLOB, &blob); code != CURLE_OK) {
        setupError = Error(ShopError::NoAnswer, std::string("cannot use the extra CA: ") + curl_easy_strerror(code));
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
    const std::size_t needed = ex.body.size() + length;
    if (needed > impl->options.maxBodyBytes) {
        ex.bodyTooLarge = true;
        return 0;
    }
    // A body of up to 1 MiB grows by doubling. Past that, the room for the largest body is taken at
    // once, as address space that the kernel gives memory only as it is written: a large body never
    // moves to a larger buffer, which would hold two copies of it at once.
    if (needed > ex.body.capacity()) {
        constexpr std::size_t kDoublingBytes = std::size_t{1} << 20;
        ex.body.reserve(needed <= kDoublingBytes ? std::min(std::max(needed, 2 * ex.body.capacity()), kDoublingBytes)
                                                 : impl->options.maxBodyBytes);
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
    const auto now = SteadyClock::now();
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

namespace {

// The request's header list, and in `userAgent` the User-Agent it sends; nothing when memory runs out.
std::optional<SlistPtr> requestHeaders(const Headers& headers, std::string& userAgent) {
    SlistPtr list;
    const auto append = [&](const std::string& line) {
        curl_slist* head = curl_slist_append(list.get(), line.c_str());
        if (head == nullptr) return false;  // the list is as it was
        (void)list.release();               // the same list, or a new one where there was none
        list.reset(head);
        return true;
    };
    // libcurl would add "Accept: */*" and, for larger bodies, "Expect: 100-continue".
    bool listed = append("Accept:") && append("Expect:");
    for (const auto& [name, value] : headers) {
        if (equalsIgnoringAsciiCase(name, "User-Agent")) {
            userAgent = value;
        } else {
            listed = listed && append(name + ": " + value);
        }
    }
    if (!listed) return std::nullopt;
    return list;
}

}  // namespace

CURLcode Session::Impl::perform(Method method, const std::string& url, const std::string& body, const Headers& headers,
                                SteadyClock::time_point deadline) {
    std::string userAgent = defaultUserAgent();
    std::optional<SlistPtr> list = requestHeaders(headers, userAgent);
    if (!list) return CURLE_OUT_OF_MEMORY;

    const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
    const long remainingMs = std::max(1L, static_cast<long>(remaining.count()));
    const CURLcode codes[] = {
        set(CURLOPT_URL, url.c_str()),
        method == Method::Post ? set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()))
                               : set(CURLOPT_HTTPGET, 1L),
        method == Method::Post ? set(CURLOPT_POSTFIELDS, body.data()) : CURLE_OK,
        set(CURLOPT_HTTPHEADER, list->get()),
        set(CURLOPT_USERAGENT, userAgent.c_str()),
        set(CURLOPT_TIMEOUT_MS, remainingMs),
        set(CURLOPT_CONNECTTIMEOUT_MS, std::min(remainingMs, 30'000L)),
    };
    exchange = Exchange{};
    errorBuffer[0] = '\0';
    for (const CURLcode code : codes) {
        if (code != CURLE_OK) return code;
    }
    newSockets.clear();
    connectedAt.reset();
    exchangeIsHttps = startsWithIgnoringAsciiCase(url, "https:");
    const CURLcode code = curl_easy_perform(curl.get());
    set(CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));  // the list goes with this call
    return code;
}

Response Session::Impl::call(Method method, std::string url, const std::string& body, const Headers& headers) {
    const auto deadline = SteadyClock::now() + options.timeLimit;
    const std::string verb = method == Method::Post ? "Post" : "Get";
    Headers hopHeaders = headers;
    const auto words = [&](const std::string& cause) { return verb + " \"" + namedShopText(url) + "\": " + cause; };
    const auto failure = [&](const std::string& cause) {
        Response response;
        response.error = Error(ShopError::NoAnswer, words(cause));
        return response;
    };
    if (setupError) return failure(setupError.words());

    for (int redirects = 0;; ++redirects) {
        if (SteadyClock::now() >= deadline) return failure("time limit exceeded");
        const CURLcode code = perform(method, url, body, hopHeaders, deadline);
        if (code != CURLE_OK && !exchange.headersDone) return failure(describe(code));
        if (!exchange.isFollowableRedirect()) {
            Response response;
            response.status = exchange.status;
            response.body = std::move(exchange.body);
            if (code != CURLE_OK) {
                response.error = Error(exchange.bodyTooLarge ? ShopError::BodyTooLarge : ShopError::BodyBrokeOff,
                                       words(describe(code)));
            }
            return response;
        }
        if (redirects == kMaxRedirects) return failure("stopped after " + std::to_string(kMaxRedirects) + " redirects");

        Hop hop = nextHop(exchange.status, method, url, exchange.location);
        if (hop.error) return failure(hop.error.words());
        if (hop.dropsBodyHeaders)
            std::erase_if(hopHeaders, [](const auto& header) { return isBodyHeader(header.first); });
        std::erase_if(hopHeaders, [](const auto& header) { return equalsIgnoringAsciiCase(header.first, "Referer"); });
        hopHeaders.emplace_back("Referer", std::move(hop.referer));
        method = hop.method;
        url = std::move(hop.url);
    }
}

Session::Session(SessionOptions options) {
    initCurlOnce();
    impl_ = std::make_unique<Impl>(std::move(options));
}

Session::~Session() = default;

const std::string& Session::baseUrl() const { return impl_->options.baseUrl; }

std::size_t Session::maxBodyBytes() const { return impl_->options.maxBodyBytes; }

std::string Session::defaultUserAgent() { return std::string("kavri-orders/") + kVersion; }

Response Session::get(const std::string& url, const Headers& headers) {
    return impl_->call(Method::Get, url, {}, headers);
}

Response Session::postForm(const std::string& url, const std::string& formBody, const Headers& headers) {
    Headers all{{"Content-Type", "application/x-www-form-urlencoded"}};
    all.insert(all.end(), headers.begin(), headers.end());
    return impl_->call(Method::Post, url, formBody, all);
}

std::string encodeForm(std::vector<std::pair<std::string, std::string>> fields) {
    std::stable_sort(fields.begin(), fields.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string out;
    const auto escape = [&](const std::string& text) {
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            const bool unreserved = isAsciiLetter(c) || isAsciiDigit(c) || c == '-' || c == '_' || c == '.' || c == '~';
            if (unreserved) {
                out += c;
            } else if (c == ' ') {
                out += '+';
            } else {
                out += '%';
                appendHexByte(out, byte, HexCase::Upper);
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

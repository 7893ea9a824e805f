// SPDX-License-Identifier: MIT
// A dealer shop over real HTTPS on 127.0.0.1, inside the test process: form login with a session
// cookie, the session check, and answers that each test can script. It records every request.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shop/session.h"
#include "testshop/shop_pages.h"

namespace kavri::test {

struct ShopRequest {
    std::string method;
    std::string target;  // path and query
    Headers headers;     // as received, in order
    std::string body;
    int remotePort = 0;  // tells the client's connections apart

    [[nodiscard]] std::string path() const { return target.substr(0, target.find('?')); }
    [[nodiscard]] bool hasHeader(const std::string& name) const;
    [[nodiscard]] std::string header(const std::string& name) const;  // empty when missing
    [[nodiscard]] std::vector<std::string> headerNames() const;       // lower case, sorted
};

struct ShopAnswer {
    int status = 200;
    std::string body;
    std::string contentType = "text/html; charset=utf-8";
    Headers headers;                     // Location, Set-Cookie, ...
    std::chrono::milliseconds delay{0};  // before the answer starts
    // Sends the body gzip-compressed with "Content-Encoding: gzip" (as application/octet-stream, so
    // that the server does not compress it again). HTML answers are compressed by the server on
    // its own whenever the client accepts gzip.
    bool gzip = false;
    // Announces the whole body, sends this many bytes of it and then drops the connection.
    std::optional<std::size_t> breakOffAfter;

    static ShopAnswer redirect(int status, const std::string& location);
    static ShopAnswer page(const std::string& html);
};

using ShopHandler = std::function<ShopAnswer(const ShopRequest&)>;

// Form fields of an application/x-www-form-urlencoded body.
[[nodiscard]] std::map<std::string, std::string> decodeForm(const std::string& body);

[[nodiscard]] std::string loginFormPage();

class TestShop {
public:
    struct Options {
        std::vector<std::string> certificateNames{"IP:127.0.0.1", "DNS:localhost"};
        std::string host = "127.0.0.1";
        int port = 0;                              // 0: any free port
        bool tls = true;                           // false: plain http, for tests of redirects that leave HTTPS
        std::chrono::milliseconds answerDelay{0};  // added before every answer, as a distant shop would
        // A folder that keeps the CA between runs (ca.pem, ca-key.pem; made when missing), so that
        // a program built to trust it keeps doing so. Empty: a fresh CA for each shop.
        std::string caFolder;
    };

    TestShop();
    explicit TestShop(Options options);
    ~TestShop();
    TestShop(const TestShop&) = delete;
    TestShop& operator=(const TestShop&) = delete;

    [[nodiscard]] std::string baseUrl() const;
    [[nodiscard]] std::string caFile() const;  // PEM of the CA that signed the shop's certificate
    [[nodiscard]] SessionOptions sessionOptions() const;

    void addAccount(const std::string& user, const std::string& password);
    // The order history behind the list pages (newest first, `pageSize` orders a page) and the
    // detail form. Pages are rendered once, here; with `chrome`, detail pages carry what a real
    // shop's do besides the order (withShopChrome).
    void setOrders(const std::vector<ShopOrder>& orders, std::size_t pageSize = 50, bool chrome = false);
    // Replaces the shop's own answer for a method and path (without query).
    void on(const std::string& method, const std::string& path, ShopHandler handler);
    // The shop's own answer to a detail request: the page of the order it names, as setOrders made it.
    [[nodiscard]] ShopAnswer detailPage(const ShopRequest& request) const;

    [[nodiscard]] std::vector<ShopRequest> requests() const;
    [[nodiscard]] std::vector<ShopRequest> requestsTo(const std::string& path) const;
    void clearRequests();
    // How much longer than asked the shop's delays took in all: timers never wake on the dot.
    [[nodiscard]] std::chrono::nanoseconds delayOvershoot() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kavri::test

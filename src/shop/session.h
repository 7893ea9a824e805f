// SPDX-License-Identifier: MIT
// The one web session of an export run: a cookie jar and a connection to the shop, used for every
// request, one at a time.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/error.h"
#include "shop/shop_error.h"

namespace kavri {

struct SessionOptions {
    std::string baseUrl;                          // "https://host", no trailing slash
    std::string extraCaPem;                       // PEM certificates trusted besides the system store; empty: none
    std::chrono::milliseconds timeLimit{30'000};  // a whole call, redirects and body included
    std::chrono::milliseconds tlsHandshakeLimit{10'000};
    // A body larger than this fails the call. 400 times a real page; what the export holds of a page
    // is counted from it.
    std::size_t maxBodyBytes = 32u << 20;
};

using Headers = std::vector<std::pair<std::string, std::string>>;

// The answer to one call. A call that got no answer (no connection, TLS failure, time limit before
// the headers, a redirect that may not be followed) has the error ShopError::NoAnswer and nothing
// else. A response whose body broke off (ShopError::BodyBrokeOff, or BodyTooLarge at the session's
// maxBodyBytes) is still an answer: its status, and the bytes that arrived. The error's words are the
// call and the account of why: `Get "https://…": Operation timed out after …`.
struct Response {
    long status = 0;
    std::string body;
    Error error;

    // Whether the shop answered, though the body may have broken off.
    [[nodiscard]] bool answered() const { return error.code() != ShopError::NoAnswer; }
    // Whether the answer came whole.
    explicit operator bool() const { return !error; }
};

class Session {
public:
    // The User-Agent of every request that names none of its own: "kavri-orders/<version>".
    [[nodiscard]] static std::string defaultUserAgent();

    explicit Session(SessionOptions options);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    [[nodiscard]] const std::string& baseUrl() const;
    [[nodiscard]] std::size_t maxBodyBytes() const;

    // Requests follow redirects and carry the jar's cookies. `headers` are the caller's own; a
    // "User-Agent" among them replaces the default one for the whole call.
    [[nodiscard]] Response get(const std::string& url, const Headers& headers = {});
    // POSTs `formBody` as application/x-www-form-urlencoded.
    [[nodiscard]] Response postForm(const std::string& url, const std::string& formBody, const Headers& headers = {});

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// application/x-www-form-urlencoded: fields ordered by name (byte order), "+" for a space, and
// "%XX" for every byte outside letters, digits and "-_.~".
[[nodiscard]] std::string encodeForm(std::vector<std::pair<std::string, std::string>> fields);

}  // namespace kavri

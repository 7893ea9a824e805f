// SPDX-License-Identifier: MIT
// The rule for following one redirect of a call, apart from the transfer that met it.
#pragma once

#include <string>

#include "common/error.h"

namespace kavri {

enum class Method { Get, Post };

// The request that follows a redirect.
struct Hop {
    std::string url;  // the Location resolved against the address redirected from, percent-encoded
    Method method = Method::Get;
    bool dropsBodyHeaders = false;  // a POST became a GET: the headers that describe a body go
    std::string referer;            // the address redirected from
    Error error;  // why the redirect cannot be followed (ShopError::BadRedirect); the rest is unset then
};

// For a response with a redirect `status` (301, 302, 303, 307 or 308) and a `location`, to a
// request by `method` to `url`. After 301, 302 and 303 a POST becomes a GET; after 307 and 308 the
// method and body are sent again. A redirect from HTTPS to plain HTTP is refused, whatever the
// method: the session's cookies would go out in the clear. So is a Location that does not parse,
// or names another scheme than http and https.
[[nodiscard]] Hop nextHop(long status, Method method, const std::string& url, const std::string& location);

}  // namespace kavri

// SPDX-License-Identifier: MIT
#include "shop/redirect.h"

#include <gtest/gtest.h>

#include "shop/shop_error.h"
#include "support/error_printing.h"

namespace kavri {
namespace {

// Checks the decision taken for a single redirect, without any network. nextHop() gets the status,
// the method, the current address and the Location, and gives either the next request or an error.
// The first table holds redirects that are followed, the second those that are refused.
TEST(NextHop, KeepsTheRulesOfEachRedirect) {
    struct Case {
        const char* name;
        long status;
        Method method;
        const char* from;
        const char* location;
        // what follows
        const char* url;
        Method next;
        bool dropsBodyHeaders;
        const char* referer;
    };
    constexpr auto Get = Method::Get;
    constexpr auto Post = Method::Post;
    // Body headers are dropped just where a POST turns into a GET; 307 and 308 keep the method and
    // so the headers. Relative locations resolve against the current address: "../c" from /a/b
    // gives /c. A space becomes %20 in the path but + in the query.
    const Case cases[] = {
        {"302 after a POST is a GET", 302, Post, "https://shop/login", "/start", "https://shop/start", Get, true,
         "https://shop/login"},
        {"301 and 303 as well", 303, Post, "https://shop/a", "b", "https://shop/b", Get, true, "https://shop/a"},
        {"a GET stays a GET", 301, Get, "https://shop/a/b", "../c", "https://shop/c", Get, false, "https://shop/a/b"},
        {"307 keeps the POST", 307, Post, "https://shop/a", "/b", "https://shop/b", Post, false, "https://shop/a"},
        {"308 keeps the POST", 308, Post, "https://shop/a", "https://other/b", "https://other/b", Post, false,
         "https://shop/a"},
        {"a Referer from HTTP to HTTPS", 302, Get, "http://shop/a", "https://shop/b", "https://shop/b", Get, false,
         "http://shop/a"},
        {"spaces are encoded, absolute", 302, Get, "https://shop/a", "https://shop/Login Seite.jsp",
         "https://shop/Login%20Seite.jsp", Get, false, "https://shop/a"},
        {"spaces are encoded, relative", 302, Get, "https://shop/d/a", "Login Seite.jsp?x=1 2",
         "https://shop/d/Login%20Seite.jsp?x=1+2", Get, false, "https://shop/d/a"},
    };
    for (const Case& c : cases) {
        const Hop hop = nextHop(c.status, c.method, c.from, c.location);
        EXPECT_FALSE(hop.error) << c.name;
        EXPECT_EQ(hop.url, c.url) << c.name;
        EXPECT_EQ(hop.method, c.next) << c.name;
        EXPECT_EQ(hop.dropsBodyHeaders, c.dropsBodyHeaders) << c.name;
        // The Referer is the full address that redirected, even when the next host is another one.
        EXPECT_EQ(hop.referer, c.referer) << c.name;
    }
}

TEST(NextHop, RefusesWhatCannotBeFollowed) {
    struct Case {
        long status;
        Method method;
        const char* location;
        const char* error;
    };
    // A space in the host is an error, unlike one in the path. The step down from https is refused
    // for GET and POST alike, whether or not a body would be sent again.
    const Case cases[] = {
        {302, Method::Get, "ftp://shop/x", "unsupported protocol scheme \"ftp\" in redirect"},
        {302, Method::Get, "https://sh op/x", "failed to parse Location header \"https://sh op/x\""},
        {302, Method::Get, "http://shop/b", "refusing to leave https for the plain http address http://shop/b"},
        {303, Method::Post, "http://shop/b", "refusing to leave https for the plain http address http://shop/b"},
        {307, Method::Post, "http://shop/b", "refusing to leave https for the plain http address http://shop/b"},
        {308, Method::Post, "http://shop/b", "refusing to leave https for the plain http address http://shop/b"},
    };
    for (const Case& c : cases) {
        // Comparing whole errors pins the code as well as the words.
        EXPECT_EQ(nextHop(c.status, c.method, "https://shop/a", c.location).error,
                  Error(ShopError::BadRedirect, c.error));
    }
}

}  // namespace
}  // namespace kavri

// SPDX-License-Identifier: MIT
#include "shop/login.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/error_printing.h"
#include "testshop/test_shop.h"

namespace kavri {
namespace {

using test::ShopAnswer;
using test::ShopRequest;
using test::TestShop;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

// Each test gets a new fixture object and with it a new shop, so the requests a test counts come
// only from its own logins.
class LoginTest : public ::testing::Test {
protected:
    void SetUp() override { shop.addAccount("anna", "richtig"); }

    // Logs in with a fresh session; why not, where the shop did not let it.
    Error attempt(const std::string& user, const std::string& pass) {
        // The session ends with this call, so no cookie of one attempt can help the next.
        Session client(shop.sessionOptions());
        return login(client, user, pass);
    }

    TestShop shop;
};

TEST_F(LoginTest, AGoodLoginCarriesTheSessionCookieToTheCheck) {
    // An Error is true when it holds a failure, so false here means that the login went through.
    EXPECT_FALSE(attempt("anna", "richtig"));
    EXPECT_EQ(loginAddress(Session(shop.sessionOptions())), shop.baseUrl() + "/j_spring_security_check");

    const auto posts = shop.requestsTo("/j_spring_security_check");
    ASSERT_EQ(posts.size(), 1u);
    // Compared as one string, so the order of the fields is fixed too: the password comes before
    // the user name.
    EXPECT_EQ(posts[0].body, "j_password=richtig&j_username=anna");
    EXPECT_EQ(posts[0].header("User-Agent"), kLoginUserAgent);
    // The login's redirect and then the session check of its own.
    const auto checks = shop.requestsTo("/ItemListStart.action");
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_EQ(checks[0].header("User-Agent"), kLoginUserAgent);
    // The user agent tells the two checks apart: the redirect was followed under the login's
    // agent, while the separate check goes out under the session's default.
    EXPECT_EQ(checks[1].header("User-Agent"), Session::defaultUserAgent());
    EXPECT_THAT(checks[1].header("Cookie"), StartsWith("JSESSIONID="));
    EXPECT_FALSE(checks[1].hasHeader("Referer"));
}

TEST_F(LoginTest, APasswordReachesTheShopIntact) {
    // Holds the characters that have a meaning in a form body, a space and four two-byte UTF-8
    // letters. A plus must arrive as %2B, because a bare plus stands for the space.
    const std::string password = "a&b=c+d%e f\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F";
    shop.addAccount("jo m", password);
    EXPECT_FALSE(attempt("jo m", password));
    EXPECT_EQ(shop.requestsTo("/j_spring_security_check")[0].body,
              "j_password=a%26b%3Dc%2Bd%25e+f%C3%A4%C3%B6%C3%BC%C3%9F&j_username=jo+m");
}

TEST_F(LoginTest, EachFailureEndsTheLoginWithItsOwnLine) {
    // Builds a handler that answers with a fixed status and page. The inner lambda copies both,
    // since it runs long after this call has returned.
    const auto page = [](int status, const std::string& html) {
        return [=](const ShopRequest&) {
            ShopAnswer answer = ShopAnswer::page(html);
            answer.status = status;
            return answer;
        };
    };
    struct Case {
        const char* name;
        std::string password;
        // Runs before the session is built, so it may change the shop's answers as well as the
        // options.
        std::function<void(TestShop&, SessionOptions&)> prepare;
        ShopError error;
        std::string words;   // the start of the failure's words, where it has any; SHOP: the shop's address
        std::size_t checks;  // requests to the session check, the login's own redirect included
    };
    const Case cases[] = {
        {"a wrong password shows the form again and skips the check", "falsch", {}, ShopError::LoginRefused, "", 0},
        {"an error page without the form leaves the decision to the check", "richtig",
         [&](TestShop& s, SessionOptions&) {
             // This answer does not redirect, so the one check counted below is the login's own.
             s.on("POST", "/j_spring_security_check", page(500, "<html><body>Interner Fehler</body></html>"));
         },
         ShopError::CheckShowsLoginForm, "", 1},
        {"a check answered with another status", "richtig",
         [&](TestShop& s, SessionOptions&) {
             s.on("POST", "/j_spring_security_check", page(200, "ok"));
             s.on("GET", "/ItemListStart.action", page(503, "Wartung"));
         },
         ShopError::CheckStatus, "503", 1},
        {"a check that gets no answer", "richtig",
         [](TestShop& s, SessionOptions&) {
             s.on("POST", "/j_spring_security_check", [](const ShopRequest&) { return ShopAnswer::page("ok"); });
             // The words name the address that was asked first, not the target of the redirect
             // that could not be followed.
             s.on("GET", "/ItemListStart.action",
                  [](const ShopRequest&) { return ShopAnswer::redirect(302, "gopher://x/"); });
         },
         ShopError::CheckNoAnswer,
         "Get \"SHOP/ItemListStart.action\": unsupported protocol scheme \"gopher\" in redirect", 1},
        {"a slow shop runs into the time limit", "richtig",
         [](TestShop& s, SessionOptions& options) {
             s.on("POST", "/j_spring_security_check", [](const ShopRequest&) {
                 ShopAnswer answer = ShopAnswer::page("late");
                 // Five times the limit of 300 ms set below, so the time runs out well before the
                 // answer comes.
                 answer.delay = std::chrono::milliseconds(1500);
                 return answer;
             });
             options.timeLimit = std::chrono::milliseconds(300);
         },
         ShopError::LoginNoAnswer, "Post \"SHOP/j_spring_security_check\": Operation timed out after ", 0},
        {"a certificate the system does not trust", "richtig",
         [](TestShop&, SessionOptions& options) { options.extraCaPem.clear(); }, ShopError::LoginNoAnswer,
         "Post \"SHOP/j_spring_security_check\": SSL certificate problem: ", 0},
    };
    for (const Case& c : cases) {
        // A shop for each case keeps handlers and request counts from carrying over to the next.
        TestShop fresh;
        fresh.addAccount("anna", "richtig");
        SessionOptions options = fresh.sessionOptions();
        // Calling an empty std::function throws, and the first case has none.
        if (c.prepare) c.prepare(fresh, options);
        Session client(options);
        const Error refused = login(client, "anna", c.password);
        EXPECT_EQ(refused.code(), make_error_code(c.error)) << c.name << ": " << refused;
        std::string words = c.words;
        // The shop's address is known only once it runs, so it is filled in here; words without
        // the mark stay as they are.
        if (const std::size_t at = words.find("SHOP"); at != std::string::npos) words.replace(at, 4, fresh.baseUrl());
        // Where the failure has its own words (libcurl's, or the status), they come first; else none.
        if (words.empty()) {
            // Needs its own comparison, because every string starts with the empty one.
            EXPECT_EQ(refused.words(), "") << c.name;
        } else {
            EXPECT_THAT(refused.words(), StartsWith(words)) << c.name;
        }
        // Shows how far the login got: with 0 it ended at the POST, with 1 it went on to the
        // check.
        EXPECT_EQ(fresh.requestsTo("/ItemListStart.action").size(), c.checks) << c.name;
    }
}

TEST_F(LoginTest, AShopAddressInTheFailuresWordsIsCut) {
    // Far longer than the 400 bytes allowed below, so words that carried the address whole would
    // fail the test.
    const std::string path(20000, 'a');
    // The login's own redirect goes to the session check, so the POST meets it first.
    for (const std::string& location : {"http://127.0.0.1/" + path, "https://[" + path + "/"}) {
        TestShop fresh;
        fresh.addAccount("anna", "richtig");
        // One address is well formed, the other opens a bracket for its host and does not close
        // it. Both have to be cut, whichever way they fail.
        fresh.on("GET", "/ItemListStart.action",
                 [&](const ShopRequest&) { return ShopAnswer::redirect(302, location); });
        Session client(fresh.sessionOptions());
        const Error refused = login(client, "anna", "richtig");
        EXPECT_EQ(refused.code(), make_error_code(ShopError::LoginNoAnswer));
        EXPECT_THAT(refused.words(), StartsWith("Post \"" + fresh.baseUrl()));
        // The pattern must match the whole text, so the byte count stands at the end, followed at
        // most by a closing quote.
        EXPECT_THAT(refused.words(), ::testing::MatchesRegex(".*… \\([0-9]+ bytes\\)\"?"));
        EXPECT_LT(refused.words().size(), 400u) << refused.words().substr(0, 400);
    }
}

}  // namespace
}  // namespace kavri

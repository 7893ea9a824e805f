// SPDX-License-Identifier: MIT
#include "shop/login.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/run_words.h"
#include "support/collected_lines.h"
#include "testshop/test_shop.h"

namespace kavri {
namespace {

using test::ShopAnswer;
using test::ShopRequest;
using test::TestShop;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

// Logs in as the run does: the login's lines, and the run's line for a failure. Whether the shop
// accepted the login.
bool loginAsTheRun(Session& client, test::CollectedLines& lines, const std::string& user, const std::string& pass) {
    const Error refused = login(client, lines.sink(), user, pass);
    if (refused) lines.sink()(loginFailureLine(refused));
    return !refused;
}

class LoginTest : public ::testing::Test {
protected:
    void SetUp() override { shop.addAccount("anna", "richtig"); }

    // Logs in with a fresh session and returns its lines, and the run's line for a failure.
    std::string attempt(const std::string& user, const std::string& pass, SessionOptions options) {
        Session client(options);
        test::CollectedLines lines;
        accepted = loginAsTheRun(client, lines, user, pass);
        return lines.take();
    }
    std::string attempt(const std::string& user, const std::string& pass) {
        return attempt(user, pass, shop.sessionOptions());
    }
    std::string trying() const { return "Versuche Login bei " + shop.baseUrl() + "/j_spring_security_check...\n"; }

    TestShop shop;
    bool accepted = false;
};

TEST_F(LoginTest, AGoodLoginCarriesTheSessionCookieToTheCheck) {
    EXPECT_EQ(attempt("anna", "richtig"), trying());
    EXPECT_TRUE(accepted);

    const auto posts = shop.requestsTo("/j_spring_security_check");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].body, "j_password=richtig&j_username=anna");
    EXPECT_EQ(posts[0].header("User-Agent"), kLoginUserAgent);
    // The login's redirect and then the session check of its own.
    const auto checks = shop.requestsTo("/ItemListStart.action");
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_EQ(checks[0].header("User-Agent"), kLoginUserAgent);
    EXPECT_EQ(checks[1].header("User-Agent"), Session::defaultUserAgent());
    EXPECT_THAT(checks[1].header("Cookie"), StartsWith("JSESSIONID="));
    EXPECT_FALSE(checks[1].hasHeader("Referer"));
}

TEST_F(LoginTest, APasswordReachesTheShopIntact) {
    const std::string password = "a&b=c+d%e f\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F";
    shop.addAccount("jo m", password);
    EXPECT_EQ(attempt("jo m", password), trying());
    EXPECT_TRUE(accepted);
    EXPECT_EQ(shop.requestsTo("/j_spring_security_check")[0].body,
              "j_password=a%26b%3Dc%2Bd%25e+f%C3%A4%C3%B6%C3%BC%C3%9F&j_username=jo+m");
}

TEST_F(LoginTest, EachFailureEndsTheLoginWithItsOwnLine) {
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
        std::function<void(TestShop&, SessionOptions&)> prepare;
        std::string line;    // the last line, or its start where it ends in libcurl's words; SHOP: the shop's address
        std::size_t checks;  // requests to the session check, the login's own redirect included
    };
    const Case cases[] = {
        {"a wrong password shows the form again and skips the check",
         "falsch",
         {},
         "Login fehlgeschlagen: falsche Anmeldedaten",
         0},
        {"an error page without the form leaves the decision to the check", "richtig",
         [&](TestShop& s, SessionOptions&) {
             s.on("POST", "/j_spring_security_check", page(500, "<html><body>Interner Fehler</body></html>"));
         },
         "Login fehlgeschlagen: weiterhin Login-Formular sichtbar", 1},
        {"a check answered with another status", "richtig",
         [&](TestShop& s, SessionOptions&) {
             s.on("POST", "/j_spring_security_check", page(200, "ok"));
             s.on("GET", "/ItemListStart.action", page(503, "Wartung"));
         },
         "Fehler: Seite konnte nicht geladen werden (Status 503)", 1},
        {"a check that gets no answer", "richtig",
         [](TestShop& s, SessionOptions&) {
             s.on("POST", "/j_spring_security_check", [](const ShopRequest&) { return ShopAnswer::page("ok"); });
             s.on("GET", "/ItemListStart.action",
                  [](const ShopRequest&) { return ShopAnswer::redirect(302, "gopher://x/"); });
         },
         "Fehler beim Testaufruf: Get \"SHOP/ItemListStart.action\": unsupported protocol scheme \"gopher\" in "
         "redirect",
         1},
        {"a slow shop runs into the time limit", "richtig",
         [](TestShop& s, SessionOptions& options) {
             s.on("POST", "/j_spring_security_check", [](const ShopRequest&) {
                 ShopAnswer answer = ShopAnswer::page("late");
                 answer.delay = std::chrono::milliseconds(1500);
                 return answer;
             });
             options.timeLimit = std::chrono::milliseconds(300);
         },
         "Login Fehler: Post \"SHOP/j_spring_security_check\": Operation timed out after ", 0},
        {"a certificate the system does not trust", "richtig",
         [](TestShop&, SessionOptions& options) { options.extraCaPem.clear(); },
         "Login Fehler: Post \"SHOP/j_spring_security_check\": SSL certificate problem: ", 0},
    };
    for (const Case& c : cases) {
        TestShop fresh;
        fresh.addAccount("anna", "richtig");
        SessionOptions options = fresh.sessionOptions();
        if (c.prepare) c.prepare(fresh, options);
        Session client(options);
        test::CollectedLines lines;
        EXPECT_FALSE(loginAsTheRun(client, lines, "anna", c.password)) << c.name;
        ASSERT_EQ(lines.lines().size(), 2u) << c.name;
        EXPECT_EQ(lines.lines()[0], "Versuche Login bei " + fresh.baseUrl() + "/j_spring_security_check...") << c.name;
        std::string line = c.line;
        if (const std::size_t at = line.find("SHOP"); at != std::string::npos) line.replace(at, 4, fresh.baseUrl());
        EXPECT_THAT(lines.lines()[1], StartsWith(line)) << c.name;
        EXPECT_EQ(fresh.requestsTo("/ItemListStart.action").size(), c.checks) << c.name;
    }
}

TEST_F(LoginTest, AShopAddressInALineIsCutLikeEveryShopText) {
    const std::string path(20000, 'a');
    // The login's own redirect goes to the session check, so the POST meets it first.
    for (const std::string& location : {"http://127.0.0.1/" + path, "https://[" + path + "/"}) {
        TestShop fresh;
        fresh.addAccount("anna", "richtig");
        fresh.on("GET", "/ItemListStart.action",
                 [&](const ShopRequest&) { return ShopAnswer::redirect(302, location); });
        Session client(fresh.sessionOptions());
        test::CollectedLines lines;
        EXPECT_FALSE(loginAsTheRun(client, lines, "anna", "richtig"));
        ASSERT_EQ(lines.lines().size(), 2u);
        EXPECT_THAT(lines.lines()[1], StartsWith("Login Fehler: Post \"" + fresh.baseUrl()));
        EXPECT_THAT(lines.lines()[1], ::testing::MatchesRegex(".*… \\(gekürzt, [0-9]+ Bytes\\)\"?"));
        EXPECT_LT(lines.lines()[1].size(), 400u) << lines.lines()[1].substr(0, 400);
    }
}

}  // namespace
}  // namespace kavri

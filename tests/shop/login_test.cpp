// SPDX-License-Identifier: MIT
#include "shop/login.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

class LoginTest : public ::testing::Test {
protected:
    void SetUp() override { shop.addAccount("anna", "richtig"); }

    // Logs in with a fresh session and returns its lines.
    std::string attempt(const std::string& user, const std::string& pass, SessionOptions options) {
        Session client(options);
        test::CollectedLines lines;
        accepted = login(client, lines.sink(), user, pass);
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

TEST_F(LoginTest, AWrongPasswordShowsTheFormAgainAndSkipsTheCheck) {
    EXPECT_EQ(attempt("anna", "falsch"), trying() + "Login fehlgeschlagen: falsche Anmeldedaten\n");
    EXPECT_FALSE(accepted);
    EXPECT_TRUE(shop.requestsTo("/ItemListStart.action").empty());
}

TEST_F(LoginTest, AnErrorPageWithoutTheFormLeavesTheDecisionToTheCheck) {
    shop.on("POST", "/j_spring_security_check", [](const ShopRequest&) {
        ShopAnswer answer = ShopAnswer::page("<html><body>Interner Fehler</body></html>");
        answer.status = 500;
        return answer;
    });
    EXPECT_EQ(attempt("anna", "richtig"), trying() + "Login fehlgeschlagen: weiterhin Login-Formular sichtbar\n");
    EXPECT_FALSE(accepted);
    EXPECT_EQ(shop.requestsTo("/ItemListStart.action").size(), 1u);
}

TEST_F(LoginTest, ACheckAnsweredWithAnotherStatusFails) {
    shop.on("GET", "/ItemListStart.action", [](const ShopRequest&) {
        ShopAnswer answer = ShopAnswer::page("<html><body>Wartung</body></html>");
        answer.status = 503;
        return answer;
    });
    shop.on("POST", "/j_spring_security_check", [](const ShopRequest&) { return ShopAnswer::page("ok"); });
    EXPECT_EQ(attempt("anna", "richtig"), trying() + "Fehler: Seite konnte nicht geladen werden (Status 503)\n");
    EXPECT_FALSE(accepted);
}

TEST_F(LoginTest, ACheckThatGetsNoAnswerFails) {
    shop.on("POST", "/j_spring_security_check", [](const ShopRequest&) { return ShopAnswer::page("ok"); });
    shop.on("GET", "/ItemListStart.action",
            [](const ShopRequest&) { return ShopAnswer::redirect(302, "gopher://x/"); });
    const std::string out = attempt("anna", "richtig");
    EXPECT_EQ(out, trying() + "Fehler beim Testaufruf: Get \"" + shop.baseUrl() +
                       "/ItemListStart.action\": unsupported protocol scheme \"gopher\" in redirect\n");
    EXPECT_FALSE(accepted);
}

TEST_F(LoginTest, ASlowShopRunsIntoTheTimeLimit) {
    shop.on("POST", "/j_spring_security_check", [](const ShopRequest&) {
        ShopAnswer answer = ShopAnswer::page("late");
        answer.delay = std::chrono::milliseconds(1500);
        return answer;
    });
    SessionOptions options = shop.sessionOptions();
    options.timeLimit = std::chrono::milliseconds(300);
    const std::string out = attempt("anna", "richtig", options);
    EXPECT_THAT(out, StartsWith(trying() + "Login Fehler: Post \"" + shop.baseUrl() +
                                "/j_spring_security_check\": Operation timed out after "));
    EXPECT_FALSE(accepted);
}

TEST_F(LoginTest, CertificateProblemsAreLoginErrors) {
    SessionOptions untrusted = shop.sessionOptions();
    untrusted.caFile.clear();
    EXPECT_THAT(attempt("anna", "richtig", untrusted),
                MatchesRegex(".*\nLogin Fehler: Post \"https://127.0.0.1:[0-9]+/j_spring_security_check\": "
                             "SSL certificate problem: .*\n"));
    EXPECT_FALSE(accepted);
    EXPECT_TRUE(shop.requests().empty());

    TestShop::Options otherName;
    otherName.certificateNames = {"DNS:shop.example"};
    TestShop wrongHost(otherName);
    wrongHost.addAccount("anna", "richtig");
    EXPECT_THAT(attempt("anna", "richtig", wrongHost.sessionOptions()), HasSubstr("\nLogin Fehler: Post \""));
    EXPECT_FALSE(accepted);
    EXPECT_TRUE(wrongHost.requests().empty());
}

}  // namespace
}  // namespace kavri

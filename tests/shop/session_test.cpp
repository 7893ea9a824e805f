// SPDX-License-Identifier: MIT
#include "shop/session.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testshop/test_shop.h"

namespace kavri {
namespace {

using test::ShopAnswer;
using test::ShopRequest;
using test::TestShop;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Runs a Session against a test shop that listens on a real socket and notes the requests it
// receives. A test sets handlers with on(), makes calls through a client, and then compares both
// the Response and what reached the shop. Form encoding is checked first, on its own; after it
// come headers, redirects, cookies, body decoding and the limits on size and time. The last tests
// make the TLS handshake itself fail, so no handler is needed there.
TEST(FormEncoding, OrdersFieldsByNameAndEscapesLikeAForm) {
    // The result follows the names, not the order given: j_password comes before j_username.
    EXPECT_EQ(encodeForm({{"j_username", "anna"}, {"j_password", "x"}}), "j_password=x&j_username=anna");
    EXPECT_EQ(encodeForm({{"auftrag_nr", "4711"}, {"order.button.select", "Anzeigen"}}),
              "auftrag_nr=4711&order.button.select=Anzeigen");
    // A space becomes +, so a real + has to become %2B for the receiver to tell them apart.
    EXPECT_EQ(encodeForm({{"k", "a b&c=d+e%f~g-h_i.j/k\xC3\xA4"}}), "k=a+b%26c%3Dd%2Be%25f~g-h_i.j%2Fk%C3%A4");
    // Escaping works byte by byte: \xE4 alone is not valid UTF-8 and still gives %E4.
    EXPECT_EQ(encodeForm({{"k", "\xE4\x01\x7F*'()!"}}), "k=%E4%01%7F%2A%27%28%29%21");
    // An empty value keeps its equals sign.
    EXPECT_EQ(encodeForm({{"b", ""}, {"a", ""}}), "a=&b=");
}

// GoogleTest builds a new fixture for each test, so handlers and noted requests do not carry over
// from one test to the next.
class SessionTest : public ::testing::Test {
protected:
    // Each call gives a separate client. A test that relies on kept cookies or on a reused
    // connection must hold on to one client.
    Session session() { return Session(shop.sessionOptions()); }
    std::string url(const std::string& path) const { return shop.baseUrl() + path; }

    TestShop shop;
};

TEST_F(SessionTest, SendsExactlyTheHeadersOfTheRulesAndNoAccept) {
    shop.on("POST", "/form", [](const ShopRequest&) { return ShopAnswer::page("posted"); });
    shop.on("GET", "/page", [](const ShopRequest&) { return ShopAnswer::page("page"); });
    Session client = session();
    // The User-Agent is given for this call alone; the GET below goes back to the default one.
    ASSERT_TRUE(client.postForm(url("/form"), "a=1", {{"User-Agent", "Own/1.0"}}));
    ASSERT_TRUE(client.get(url("/page")));

    const auto requests = shop.requests();
    ASSERT_EQ(requests.size(), 2u);
    // ElementsAre also fails on an extra name, so a header that the HTTP library adds by itself,
    // such as Accept, would show up here.
    EXPECT_THAT(requests[0].headerNames(),
                ElementsAre("accept-encoding", "content-length", "content-type", "host", "user-agent"));
    EXPECT_EQ(requests[0].header("Accept-Encoding"), "gzip");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[0].header("User-Agent"), "Own/1.0");
    EXPECT_EQ(requests[0].body, "a=1");
    EXPECT_THAT(requests[1].headerNames(), ElementsAre("accept-encoding", "host", "user-agent"));
    EXPECT_EQ(requests[1].header("User-Agent"), Session::defaultUserAgent());
    // One connection serves the whole session.
    EXPECT_EQ(requests[0].remotePort, requests[1].remotePort);
}

TEST_F(SessionTest, AfterA303ThePostBecomesAGetWithoutBodyHeaders) {
    shop.on("POST", "/form", [](const ShopRequest&) {
        ShopAnswer answer = ShopAnswer::redirect(303, "/done?x=1");
        // The cookie comes with the redirect itself, so it must be stored before the next hop is
        // sent.
        answer.headers.emplace_back("Set-Cookie", "step=one; Path=/");
        return answer;
    });
    shop.on("GET", "/done", [](const ShopRequest&) { return ShopAnswer::page("done"); });
    Session client = session();
    const Response response = client.postForm(url("/form"), "a=1", {{"User-Agent", "Own/1.0"}});
    ASSERT_TRUE(response) << response.error.words();
    EXPECT_EQ(response.body, "done");

    const auto requests = shop.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].method, "GET");
    // The handler is set for /done, while the target still carries the query from the Location.
    EXPECT_EQ(requests[1].target, "/done?x=1");
    EXPECT_EQ(requests[1].body, "");
    EXPECT_FALSE(requests[1].hasHeader("Content-Type"));
    EXPECT_FALSE(requests[1].hasHeader("Content-Length"));
    // Headers given by the caller outlive the redirect; those that describe the body do not.
    EXPECT_EQ(requests[1].header("User-Agent"), "Own/1.0");
    EXPECT_EQ(requests[1].header("Referer"), url("/form"));
    EXPECT_EQ(requests[1].header("Cookie"), "step=one");
}

TEST_F(SessionTest, AfterA307And308TheMethodAndBodyAreSentAgain) {
    shop.on("POST", "/a", [](const ShopRequest&) { return ShopAnswer::redirect(307, "/b"); });
    shop.on("POST", "/b", [](const ShopRequest&) { return ShopAnswer::redirect(308, "/c"); });
    shop.on("POST", "/c", [](const ShopRequest&) { return ShopAnswer::page("ok"); });
    Session client = session();
    // The body is already encoded and goes out as it is: a second encoding would turn %26 into
    // %2526.
    const Response response = client.postForm(url("/a"), "k=v%26");
    ASSERT_TRUE(response) << response.error.words();
    EXPECT_EQ(response.body, "ok");

    const auto requests = shop.requests();
    ASSERT_EQ(requests.size(), 3u);
    for (const auto& request : requests) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.body, "k=v%26");
        EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
    }
    // The Referer names the hop just before, /b, and not the start of the chain.
    EXPECT_EQ(requests[2].header("Referer"), url("/b"));
}

TEST_F(SessionTest, FollowsNineRedirectsButNoneItCannotFollow) {
    // /r0 leads through /r1 and on to /r9, which answers.
    for (int i = 0; i < 9; ++i) {
        // The handler runs after the loop has ended, so it captures i by value.
        shop.on("GET", "/r" + std::to_string(i),
                [i](const ShopRequest&) { return ShopAnswer::redirect(302, "/r" + std::to_string(i + 1)); });
    }
    shop.on("GET", "/r9", [](const ShopRequest&) { return ShopAnswer::page("end"); });
    shop.on("GET", "/bare", [](const ShopRequest&) {
        ShopAnswer answer = ShopAnswer::page("no location");
        // Changing the status of a plain page gives a 302 that has no Location header.
        answer.status = 302;
        return answer;
    });
    shop.on("GET", "/ftp", [](const ShopRequest&) { return ShopAnswer::redirect(302, "ftp://127.0.0.1/x"); });
    struct Case {
        const char* name;
        const char* start;
        // The words of a Response without an error are empty, so one comparison serves both
        // outcomes.
        std::string error;  // empty: the call gives the status and body below
        long status;
        const char* body;
    };
    // A refused redirect leaves status 0 and an empty body, and its error names the page that sent
    // the redirect.
    const Case cases[] = {
        {"nine redirects", "/r0", "", 200, "end"},
        {"a redirect without a Location is itself the response", "/bare", "", 302, "no location"},
        {"another scheme", "/ftp", "Get \"" + url("/ftp") + "\": unsupported protocol scheme \"ftp\" in redirect", 0,
         ""},
    };
    // One client serves the cases in turn; the count of redirects starts again with each call, or
    // /bare would fail after the nine of /r0.
    Session client = session();
    for (const Case& c : cases) {
        const Response response = client.get(url(c.start));
        EXPECT_EQ(response.error.words(), c.error) << c.name;
        EXPECT_EQ(response.status, c.status) << c.name;
        EXPECT_EQ(response.body, c.body) << c.name;
    }
    // This replaces the handler of /r9, which now sends a tenth redirect. The error names /r9,
    // where the chain stopped, not /r0.
    shop.on("GET", "/r9", [](const ShopRequest&) { return ShopAnswer::redirect(302, "/r10"); });
    EXPECT_EQ(client.get(url("/r0")).error.words(), "Get \"" + url("/r9") + "\": stopped after 9 redirects");
}

TEST_F(SessionTest, ALocationWithSpacesIsEncodedAsABrowserWould) {
    shop.on("GET", "/absolute", [&](const ShopRequest&) { return ShopAnswer::redirect(302, url("/Login Seite.jsp")); });
    shop.on("GET", "/dir/relative",
            [](const ShopRequest&) { return ShopAnswer::redirect(302, "Login Seite.jsp?a=b c"); });
    // The shop sees the path as it was sent, so the handlers are set under the encoded form.
    shop.on("GET", "/Login%20Seite.jsp", [](const ShopRequest&) { return ShopAnswer::page("login"); });
    shop.on("GET", "/dir/Login%20Seite.jsp", [](const ShopRequest&) { return ShopAnswer::page("login"); });
    Session client = session();
    for (const char* start : {"/absolute", "/dir/relative"}) {
        const Response response = client.get(url(start));
        ASSERT_TRUE(response) << response.error.words();
        EXPECT_EQ(response.body, "login") << start;
    }
    const auto requests = shop.requests();
    ASSERT_EQ(requests.size(), 4u);
    // Each start makes two requests, so the encoded targets are at 1 and 3.
    EXPECT_EQ(requests[1].target, "/Login%20Seite.jsp");
    EXPECT_EQ(requests[3].target, "/dir/Login%20Seite.jsp?a=b+c");
}

TEST_F(SessionTest, NeverLeavesHttpsForPlainHttp) {
    // A session cookie without Secure would go along in the clear; so would a body.
    TestShop::Options plainOptions;
    // The fixture's shop speaks TLS; this second one does not, which makes its address the step
    // down.
    plainOptions.tls = false;
    TestShop plain(plainOptions);
    plain.on("GET", "/landing", [](const ShopRequest&) { return ShopAnswer::page("plain"); });
    shop.on("GET", "/start", [](const ShopRequest&) {
        ShopAnswer answer = ShopAnswer::page("started");
        answer.headers.emplace_back("Set-Cookie", "JSESSIONID=s3cr3t; Path=/");
        return answer;
    });
    shop.on("GET", "/down",
            [&](const ShopRequest&) { return ShopAnswer::redirect(302, plain.baseUrl() + "/landing"); });
    // A 307 would send the body again, so the password is at stake here and not just the cookie.
    shop.on("POST", "/down",
            [&](const ShopRequest&) { return ShopAnswer::redirect(307, plain.baseUrl() + "/landing"); });

    Session client = session();
    // The cookie must be in the session before the step down is tried.
    ASSERT_TRUE(client.get(url("/start")));
    // Begins with the quote that closes the address, since the method and address differ between
    // the two calls.
    const std::string refusal =
        "\": refusing to leave https for the plain http address " + plain.baseUrl() + "/landing";
    EXPECT_EQ(client.get(url("/down")).error.words(), "Get \"" + url("/down") + refusal);
    EXPECT_EQ(client.postForm(url("/down"), "j_password=secret").error.words(), "Post \"" + url("/down") + refusal);
    // An error alone could also come after sending; that no request arrived shows the refusal came
    // first.
    EXPECT_TRUE(plain.requests().empty());
}

TEST_F(SessionTest, DecodesGzipBodies) {
    const std::string text(20000, 'x');
    shop.on("GET", "/zipped", [&](const ShopRequest&) {
        ShopAnswer answer = ShopAnswer::page(text);
        // Here the shop compresses the page itself; /broken below merely claims gzip in its
        // header.
        answer.gzip = true;
        return answer;
    });
    shop.on("GET", "/broken", [](const ShopRequest&) {
        ShopAnswer answer;
        answer.headers.emplace_back("Content-Encoding", "gzip");
        answer.contentType = "application/octet-stream";
        answer.body = "this is not gzip at all";
        return answer;
    });
    Session client = session();
    const Response zipped = client.get(url("/zipped"));
    ASSERT_TRUE(zipped) << zipped.error.words();
    EXPECT_EQ(zipped.body, text);

    const Response broken = client.get(url("/broken"));
    // answered() holds once the status has arrived, even if the body then fails. The plain truth
    // test would be false here because an error is set.
    ASSERT_TRUE(broken.answered()) << broken.error.words();
    EXPECT_EQ(broken.status, 200);
    EXPECT_EQ(broken.error.code(), ShopError::BodyBrokeOff);
    EXPECT_THAT(broken.error.words(), StartsWith("Get \"" + url("/broken") + "\": "));
}

TEST_F(SessionTest, ABodyThatBreaksOffIsAResponseWithTheBytesThatArrived) {
    shop.on("GET", "/cut", [](const ShopRequest&) {
        ShopAnswer answer = ShopAnswer::page(std::string(1000, 'a'));
        // The page has 1000 bytes, of which 300 are sent. They stay in the Response next to the
        // error, so a caller must look at the error before taking the body as whole.
        answer.breakOffAfter = 300;
        return answer;
    });
    Session client = session();
    const Response cut = client.get(url("/cut"));
    ASSERT_TRUE(cut.answered()) << cut.error.words();
    EXPECT_EQ(cut.status, 200);
    EXPECT_EQ(cut.body, std::string(300, 'a'));
    EXPECT_EQ(cut.error.code(), ShopError::BodyBrokeOff);
    EXPECT_THAT(cut.error.words(), StartsWith("Get \"" + url("/cut") + "\": "));
}

TEST_F(SessionTest, ABodyOverTheLimitFailsAsAReadError) {
    shop.on("GET", "/big", [](const ShopRequest&) { return ShopAnswer::page(std::string(5000, 'b')); });
    shop.on("GET", "/full", [](const ShopRequest&) { return ShopAnswer::page(std::string(4096, 'f')); });
    SessionOptions options = shop.sessionOptions();
    // 5000 bytes are over this limit and 4096 are not, so the bound is inclusive. Going over it
    // has a code of its own, apart from a body that broke off.
    options.maxBodyBytes = 4096;
    Session client(options);
    const Response big = client.get(url("/big"));
    ASSERT_TRUE(big.answered());
    EXPECT_EQ(big.error.code(), ShopError::BodyTooLarge);
    EXPECT_EQ(big.error.words(), "Get \"" + url("/big") + "\": response body larger than 4096 bytes");
    // A body of exactly the limit arrives whole.
    const Response full = client.get(url("/full"));
    ASSERT_TRUE(full) << full.error.words();
    EXPECT_EQ(full.body, std::string(4096, 'f'));
}

TEST_F(SessionTest, TheTimeLimitCoversTheWholeCallWithItsRedirects) {
    shop.on("GET", "/slow", [](const ShopRequest&) {
        ShopAnswer answer = ShopAnswer::redirect(302, "/slower");
        answer.delay = std::chrono::milliseconds(200);
        return answer;
    });
    shop.on("GET", "/slower", [](const ShopRequest&) {
        ShopAnswer answer = ShopAnswer::page("late");
        answer.delay = std::chrono::milliseconds(500);
        return answer;
    });
    // Each hop alone fits the limit, even with a slow handshake; the two together do not.
    SessionOptions options = shop.sessionOptions();
    // After the first 200 ms at most 450 are left for an answer that takes 500. If the clock
    // started again at each hop, the call would succeed.
    options.timeLimit = std::chrono::milliseconds(650);
    Session client(options);
    const Response slow = client.get(url("/slow"));
    EXPECT_FALSE(slow);
    EXPECT_EQ(slow.error.code(), ShopError::NoAnswer);
    // The error names the hop under way when time ran out. What follows "after" depends on the
    // measured time and is not compared.
    EXPECT_THAT(slow.error.words(), StartsWith("Get \"" + url("/slower") + "\": Operation timed out after"));
}

TEST(SessionTls, RefusesAnUntrustedCertificateAndAWrongHostName) {
    TestShop shop;
    SessionOptions untrusted = shop.sessionOptions();
    // Without the test shop's CA, its certificate has no known issuer.
    untrusted.extraCaPem.clear();
    const Response noTrust = Session(untrusted).get(shop.baseUrl() + "/");
    EXPECT_THAT(noTrust.error.words(), HasSubstr("SSL certificate problem"));

    TestShop::Options otherName;
    // This shop's own options are used below, so its CA is known and the name is the one thing
    // that does not match.
    otherName.certificateNames = {"DNS:shop.example"};
    TestShop wrongHost(otherName);
    const Response mismatch = Session(wrongHost.sessionOptions()).get(wrongHost.baseUrl() + "/");
    EXPECT_THAT(mismatch.error.words(), HasSubstr("matches target host name '127.0.0.1'"));
}

TEST(SessionTls, BoundsTheHandshakeOnItsOwn) {
    // A peer that takes the TCP connection and never answers the TLS hello.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, so the system picks a free one; getsockname() reads it back for the
    // address.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The kernel completes TCP connections for a listening socket without accept(), so the client
    // connects and then waits for TLS.
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);

    SessionOptions options;
    options.baseUrl = "https://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    // Far below the 20 seconds for the whole call, so the words checked below can come only from
    // the handshake's own limit.
    options.tlsHandshakeLimit = std::chrono::milliseconds(300);
    options.timeLimit = std::chrono::seconds(20);
    const Response silent = Session(options).get(options.baseUrl + "/");
    ::close(listener);
    EXPECT_EQ(silent.error.words(), "Get \"" + options.baseUrl + "/\": TLS handshake timeout");
}

}  // namespace
}  // namespace kavri

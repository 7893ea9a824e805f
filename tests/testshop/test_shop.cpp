// SPDX-License-Identifier: MIT
#include "testshop/test_shop.h"

#include <httplib.h>
#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "common/ascii.h"
#include "common/files.h"
#include "testshop/certificates.h"

namespace kavri::test {

namespace {

// Runs a dealer shop on an httplib server with a thread of its own, from the constructor of
// TestShop to its destructor. Each GET or POST goes through Impl::serve, which records it, lets
// Impl::answer choose a reply, waits out any delay and sends the body plain, gzipped or broken
// off. answer() asks the scripted handlers first, then handles the login, and gives the remaining
// pages only to a known session. The server's threads and the test's calls meet in the members
// guarded by Impl::lock, so pages are built before it is taken and handlers run without it.
std::string gzipCompress(const std::string& data) {
    z_stream stream{};
    // Adding 16 to the window size of 15 bits makes zlib write a gzip header and trailer instead
    // of its own.
    deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // The buffer holds the worst case, so a single deflate call with Z_FINISH completes; total_out
    // then trims it to the real size.
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string decodeFormText(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hexDigitValue(text[i + 1]) >= 0 &&
                   hexDigitValue(text[i + 2]) >= 0) {
            // "%3D" gives 3 * 16 + 13 = 61, an equals sign. A percent sign without two hex digits
            // after it, as in "5%" or "%zz", fails the test above and is kept as it stands.
            out += static_cast<char>(hexDigitValue(text[i + 1]) * 16 + hexDigitValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The generator is shared by all server threads and is not thread-safe, so both draws happen under
// its own lock. The login calls this while holding Impl::lock; nothing here takes that one, so the
// two cannot block each other.
std::string newSessionId() {
    static std::mt19937_64 random{std::random_device{}()};
    static std::mutex lock;
    std::lock_guard guard(lock);
    return std::to_string(random()) + std::to_string(random());
}

const char* kStartPage =
    "<!DOCTYPE html><html><head><title>Artikel</title></head>"
    "<body><h1>Artikelliste</h1><p>Willkommen im H&auml;ndlershop.</p></body></html>";

}  // namespace

bool ShopRequest::hasHeader(const std::string& name) const {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& h) { return equalsIgnoringAsciiCase(h.first, name); });
}

// Returns the first match, and an empty string both for a missing header and for an empty one;
// hasHeader tells the two apart.
std::string ShopRequest::header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (equalsIgnoringAsciiCase(key, name)) return value;
    }
    return {};
}

// Lower-cased and sorted, so that lists compare equal whatever the order and spelling on the wire.
// A header sent twice appears twice.
std::vector<std::string> ShopRequest::headerNames() const {
    std::vector<std::string> names;
    for (const auto& header : headers) {
        std::string name = header.first;
        std::transform(name.begin(), name.end(), name.begin(), asciiLower);
        names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

ShopAnswer ShopAnswer::redirect(int status, const std::string& location) {
    ShopAnswer answer;
    answer.status = status;
    answer.headers.emplace_back("Location", location);
    return answer;
}

ShopAnswer ShopAnswer::page(const std::string& html) {
    ShopAnswer answer;
    answer.body = html;
    return answer;
}

// Splits at & and = before decoding, so encoded ones stay part of a value: "a=1&b&c=x%3Dy" gives a
// "1", b "" and c "x=y". If a name repeats, the last value wins.
std::map<std::string, std::string> decodeForm(const std::string& body) {
    std::map<std::string, std::string> fields;
    std::size_t start = 0;
    // With start at the body's size the pair is empty and skipped, and the next step ends the
    // loop; an empty body therefore gives no fields.
    while (start <= body.size()) {
        std::size_t end = body.find('&', start);
        if (end == std::string::npos) end = body.size();
        const std::string pair = body.substr(start, end - start);
        const std::size_t equals = pair.find('=');
        if (!pair.empty()) {
            fields[decodeFormText(pair.substr(0, equals))] =
                equals == std::string::npos ? "" : decodeFormText(pair.substr(equals + 1));
        }
        start = end + 1;
    }
    return fields;
}

std::string loginFormPage() {
    return "<!DOCTYPE html><html><head><title>Anmeldung</title></head><body>"
           "<form action=\"j_spring_security_check\" method=\"post\">"
           "<input type=\"text\" name=\"j_username\"><input type=\"password\" name=\"j_password\">"
           "<button type=\"submit\">Anmelden</button></form></body></html>";
}

namespace {

// Without a folder the CA lives in memory only. With one, it is read back if both files exist, so
// a client that trusts ca.pem keeps working after a restart; if either is missing, a new pair
// replaces both. A file that cannot be read counts as empty text, and the TestCa constructor then
// throws.
TestCa keptCa(const std::string& folder) {
    if (folder.empty()) return TestCa();
    const std::filesystem::path certificate = std::filesystem::path(folder) / "ca.pem";
    const std::filesystem::path key = std::filesystem::path(folder) / "ca-key.pem";
    const auto read = [](const std::filesystem::path& path) { return readWholeFile(path).value_or(""); };
    if (std::filesystem::exists(certificate) && std::filesystem::exists(key))
        return TestCa(read(certificate), read(key));
    TestCa ca;
    std::filesystem::create_directories(folder);
    std::ofstream(certificate) << ca.pem();
    std::ofstream keyFile(key);
    // The permissions are narrowed while the file is still empty, before the key is written into
    // it.
    std::filesystem::permissions(key, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    keyFile << ca.keyPem();
    return ca;
}

}  // namespace

// The members from lock downwards are guarded by it; those above are set up by the constructor.
// options must stay declared before ca, because ca is initialised from options.caFolder.
struct TestShop::Impl {
    Options options;
    TestCa ca;
    std::filesystem::path caPath;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;

    mutable std::mutex lock;
    std::condition_variable stopping;
    bool stopped = false;
    std::vector<ShopRequest> requests;
    std::chrono::nanoseconds overshoot{0};
    std::map<std::string, ShopHandler> scripted;  // "METHOD path"
    std::map<std::string, std::string> accounts;
    std::vector<std::string> sessions;
    std::vector<std::string> listPages;
    std::map<std::string, std::string> detailPages;  // by order number

    explicit Impl(Options opts);
    ~Impl();
    void serve(const httplib::Request& request, httplib::Response& response);
    ShopAnswer answer(const ShopRequest& request);
    ShopAnswer detailPage(const ShopRequest& request);
    bool hasSession(const ShopRequest& request) const;
    bool waitUnlessStopped(std::chrono::milliseconds delay);
};

// When this returns, the server is running, port holds the real port and caPath names a file with
// the CA's certificate. Any failure on the way is thrown before the server thread starts.
TestShop::Impl::Impl(Options opts) : options(std::move(opts)), ca(keptCa(options.caFolder)) {
    if (options.tls) {
        const KeyAndCertificate serverCert = ca.issue(options.certificateNames);
        server = std::make_unique<httplib::SSLServer>(serverCert.certificate.get(), serverCert.key.get());
    } else {
        server = std::make_unique<httplib::Server>();
    }
    if (!server->is_valid()) throw std::runtime_error("test shop: server set-up failed");

    if (options.caFolder.empty()) {
        // mkdtemp replaces the X characters in place, so the template has to be a writable array.
        // Only the certificate is written to this folder; the key stays in memory.
        char dir[] = "/tmp/kavri-shop-XXXXXX";
        if (::mkdtemp(dir) == nullptr) throw std::runtime_error("test shop: mkdtemp failed");
        caPath = std::filesystem::path(dir) / "ca.pem";
        std::ofstream(caPath) << ca.pem();
    } else {
        caPath = std::filesystem::path(options.caFolder) / "ca.pem";
    }

    server->set_keep_alive_max_count(100000);
    server->set_keep_alive_timeout(10);
    server->set_tcp_nodelay(true);  // else headers and body wait on delayed ACKs
    const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        serve(request, response);
    };
    server->Get(".*", handler);
    server->Post(".*", handler);

    // Port 0 lets the system choose, and the call returns the port it got. A fixed port that
    // cannot be bound is turned into -1, so the one check below covers both ways.
    port = options.port == 0 ? server->bind_to_any_port(options.host)
                             : (server->bind_to_port(options.host, options.port) ? options.port : -1);
    if (port <= 0) throw std::runtime_error("test shop: cannot bind " + options.host);
    // Binding is already done, so a port in use shows as an exception in the caller and not on
    // this thread. The wait that follows makes sure that the first request, and the stop() of a
    // shop that is ended at once, meet a running server.
    thread = std::thread([this] { server->listen_after_bind(); });
    while (!server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// stopped is set and announced first, to wake requests that are sitting out a delay; otherwise the
// join would last as long as the longest of them.
TestShop::Impl::~Impl() {
    {
        std::lock_guard guard(lock);
        stopped = true;
    }
    stopping.notify_all();
    server->stop();
    thread.join();
    // Only the temporary folder is removed; a folder named by the caller keeps its CA. The error
    // code keeps remove_all from throwing out of the destructor.
    if (options.caFolder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(caPath.parent_path(), ignored);
    }
}

// True when the whole delay has passed, false when the shop is being stopped. The predicate also
// catches a stop from before the wait and ignores spurious wake-ups. The lock is released while
// waiting, so other requests go on.
bool TestShop::Impl::waitUnlessStopped(std::chrono::milliseconds delay) {
    std::unique_lock guard(lock);
    return !stopping.wait_for(guard, delay, [this] { return stopped; });
}

bool TestShop::Impl::hasSession(const ShopRequest& request) const {
    const std::string cookies = request.header("Cookie");
    std::lock_guard guard(lock);
    return std::any_of(sessions.begin(), sessions.end(),
                       [&](const std::string& id) { return cookies.find("JSESSIONID=" + id) != std::string::npos; });
}

// The order of the checks matters: a scripted handler replaces the built-in answer and needs no
// session, the two login paths must work without one, and any other path without a session leads
// to the login page, even one that does not exist.
ShopAnswer TestShop::Impl::answer(const ShopRequest& request) {
    ShopHandler handler;
    {
        std::lock_guard guard(lock);
        const auto found = scripted.find(request.method + " " + request.path());
        // The handler is copied and then called without the lock, because it may call back into
        // the shop, for example detailPage() or on(), which lock the same non-recursive mutex.
        if (found != scripted.end()) handler = found->second;
    }
    if (handler) return handler(request);

    const std::string path = request.path();
    if (request.method == "POST" && path == "/j_spring_security_check") {
        const auto form = decodeForm(request.body);
        const auto user = form.find("j_username");
        const auto pass = form.find("j_password");
        std::lock_guard guard(lock);
        // A missing user field, an unknown user, a missing password and a wrong one all end in the
        // same redirect.
        const auto account = user == form.end() ? accounts.end() : accounts.find(user->second);
        if (account == accounts.end() || pass == form.end() || account->second != pass->second) {
            return ShopAnswer::redirect(302, "/login.jsp?login_error=1");
        }
        const std::string id = newSessionId();
        sessions.push_back(id);
        ShopAnswer ok = ShopAnswer::redirect(302, "/ItemListStart.action");
        ok.headers.emplace_back("Set-Cookie", "JSESSIONID=" + id + "; Path=/; Secure; HttpOnly");
        return ok;
    }
    if (request.method == "GET" && path == "/login.jsp") return ShopAnswer::page(loginFormPage());
    if (!hasSession(request)) return ShopAnswer::redirect(302, "/login.jsp");
    if (request.method == "GET" && path == "/ItemListStart.action") return ShopAnswer::page(kStartPage);
    if (request.method == "GET" && path == "/CustomerInfoOrdersTracking.action") {
        const std::size_t index = request.target.find("pageIndex=");
        // Skips the ten characters of "pageIndex=" and reads the digits after them:
        // "pageIndex=2&x=1" gives 2. No parameter, or one without digits, gives page 0.
        const std::size_t page =
            index == std::string::npos ? 0 : std::strtoul(request.target.c_str() + index + 10, nullptr, 10);
        std::lock_guard guard(lock);
        // An index past the last page gets a list page with an empty table, not an error.
        return ShopAnswer::page(page < listPages.size() ? listPages[page] : orderListPage({}, static_cast<int>(page)));
    }
    if (request.method == "POST" && path == "/CustomerInfoOrdersDetailTracking.action") return detailPage(request);

    ShopAnswer missing = ShopAnswer::page("<html><body><h1>Seite nicht gefunden</h1></body></html>");
    missing.status = 404;
    return missing;
}

void TestShop::Impl::serve(const httplib::Request& request, httplib::Response& response) {
    ShopRequest recorded{request.method, request.target, {}, request.body, request.remote_port};
    for (const auto& [name, value] : request.headers) {
        // httplib files the connection's addresses among the headers.
        if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT") continue;
        recorded.headers.emplace_back(name, value);
    }
    {
        // Recorded before the answer is worked out and delayed, so a test also sees requests whose
        // reply is still pending or never arrives whole.
        std::lock_guard guard(lock);
        requests.push_back(recorded);
    }

    ShopAnswer reply = answer(recorded);
    const auto delay = reply.delay + options.answerDelay;
    if (delay.count() > 0) {
        const auto start = std::chrono::steady_clock::now();
        // When the shop stops during the delay, the response is left unfilled.
        if (!waitUnlessStopped(delay)) return;
        const auto waited = std::chrono::steady_clock::now() - start;
        std::lock_guard guard(lock);
        // Adds up, over all delayed answers, how much longer the wait took than asked: 50 ms that
        // took 53 add 3 ms.
        overshoot += waited - delay;
    }

    response.status = reply.status;
    for (const auto& [name, value] : reply.headers) response.set_header(name, value);
    // gzip is tested first, so an answer that also sets breakOffAfter goes out compressed and
    // whole.
    if (reply.gzip) {
        response.set_header("Content-Encoding", "gzip");
        response.set_content(gzipCompress(reply.body), "application/octet-stream");
    } else if (reply.breakOffAfter) {
        const std::size_t sent = std::min(*reply.breakOffAfter, reply.body.size());
        // Announces the full size but delivers only the first sent bytes before giving up, so the
        // client sees a body cut short. The body is copied into the lambda because httplib calls
        // it after serve has returned and reply is gone.
        response.set_content_provider(reply.body.size(), reply.contentType,
                                      [body = reply.body, sent](size_t, size_t, httplib::DataSink& sink) {
                                          sink.write(body.data(), sent);
                                          return false;  // drops the connection
                                      });
    } else {
        response.set_content(reply.body, reply.contentType);
    }
}

TestShop::TestShop() : TestShop(Options{}) {}
TestShop::TestShop(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}
TestShop::~TestShop() = default;

std::string TestShop::baseUrl() const {
    // Uses the bound port, since options.port may be 0.
    return (impl_->options.tls ? "https://" : "http://") + impl_->options.host + ":" + std::to_string(impl_->port);
}

std::string TestShop::caFile() const { return impl_->caPath.string(); }

SessionOptions TestShop::sessionOptions() const {
    SessionOptions options;
    options.baseUrl = baseUrl();
    options.extraCaPem = readWholeFile(caFile()).value_or("");
    return options;
}

// Adding a known user again replaces the password; sessions already opened stay valid.
void TestShop::addAccount(const std::string& user, const std::string& password) {
    std::lock_guard guard(impl_->lock);
    impl_->accounts[user] = password;
}

// All pages are rendered before the lock is taken and then swapped in together, so a request finds
// either the old history or the new one, never a mix of both.
void TestShop::setOrders(const std::vector<ShopOrder>& orders, std::size_t pageSize, bool chrome) {
    std::vector<std::string> listPages;
    std::map<std::string, std::string> detailPages;
    // 45 orders with a pageSize of 20 give pages of 20, 20 and 5. pageSize is the step of the loop
    // and must be at least 1. Without orders there are no list pages, and the shop answers with an
    // empty one.
    for (std::size_t first = 0; first < orders.size(); first += pageSize) {
        const auto end = orders.begin() + static_cast<std::ptrdiff_t>(std::min(first + pageSize, orders.size()));
        listPages.push_back(orderListPage({orders.begin() + static_cast<std::ptrdiff_t>(first), end},
                                          static_cast<int>(listPages.size())));
    }
    for (const ShopOrder& order : orders) {
        // If two orders share a number, the later one's page is kept.
        detailPages[order.number] = chrome ? withShopChrome(orderDetailPage(order)) : orderDetailPage(order);
    }
    std::lock_guard guard(impl_->lock);
    impl_->listPages = std::move(listPages);
    impl_->detailPages = std::move(detailPages);
}

// A request without auftrag_nr yields an empty number and normally ends in the page for unknown
// orders. The session is not checked here; answer() has done that before.
ShopAnswer TestShop::Impl::detailPage(const ShopRequest& request) {
    const std::string number = decodeForm(request.body)["auftrag_nr"];
    std::lock_guard guard(lock);
    const auto found = detailPages.find(number);
    return ShopAnswer::page(found != detailPages.end() ? found->second : unknownOrderPage(number));
}

// Lets a scripted handler give the regular detail page, for instance after failing a first try.
ShopAnswer TestShop::detailPage(const ShopRequest& request) const { return impl_->detailPage(request); }

// A second handler for the same method and path replaces the first.
void TestShop::on(const std::string& method, const std::string& path, ShopHandler handler) {
    std::lock_guard guard(impl_->lock);
    impl_->scripted[method + " " + path] = std::move(handler);
}

// Returns a copy taken under the lock, so the caller can go through it while new requests come in.
std::vector<ShopRequest> TestShop::requests() const {
    std::lock_guard guard(impl_->lock);
    return impl_->requests;
}

std::vector<ShopRequest> TestShop::requestsTo(const std::string& path) const {
    std::vector<ShopRequest> matching;
    // requests() returns a copy, so moving entries out of it leaves the shop's own record whole.
    for (auto& request : requests()) {
        if (request.path() == path) matching.push_back(std::move(request));
    }
    return matching;
}

std::chrono::nanoseconds TestShop::delayOvershoot() const {
    std::lock_guard guard(impl_->lock);
    return impl_->overshoot;
}

// Empties only the record of requests; the sum behind delayOvershoot() goes on.
void TestShop::clearRequests() {
    std::lock_guard guard(impl_->lock);
    impl_->requests.clear();
}

}  // namespace kavri::test

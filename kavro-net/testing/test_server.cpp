/*
 * Runs an HTTP or HTTPS server on its own thread, with built-in endpoints for awkward transfers
 * and routes added by the test. The constructor prepares the certificate, registers the built-in
 * routes, binds, starts the thread and returns once the server is running. Handlers record a
 * request before they answer it, and the query methods read those records under the same mutex.
 * One condition variable announces new hits, the release of held requests and the shutdown. The
 * destructor raises the stop flag before it stops and joins the thread, so that waiting handlers
 * can finish.
 */
#include "kavro_net_testing/test_server.h"

#include "kavro_os/fs.h"
#include "kavro_os/temp_folder.h"

#include <httplib.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace kavro_net::testing {
namespace {

// Header names compare without regard to case. The casts matter because tolower is undefined for
// negative char values.
bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string gzip(std::string_view text) {
    z_stream z{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
    // format.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("gzip");
    // All output has to fit in one deflate call. The 128 spare bytes leave room for the gzip
    // framing when a short text does not shrink.
    std::string out(text.size() + 128, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// An IPv6 address needs brackets in a URL to keep its colons apart from the port: ::1 becomes
// [::1].
std::string bracketed(const std::string& host) { return host.find(':') != std::string::npos ? "[" + host + "]" : host; }

}  // namespace

// Byte i depends on its position alone, so a test can check any part of a body: bytes 0 and 26 are
// 'a', byte 27 is 'b'.
std::string pattern_bytes(std::size_t n) {
    std::string out(n, '\0');
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>('a' + i % 26);
    return out;
}

// The first match wins. An absent header and an empty one both give an empty string; count tells
// them apart.
std::string Asked::header(std::string_view name) const {
    for (const auto& [n, v] : headers)
        if (same_name(n, name)) return v;
    return {};
}

std::size_t Asked::count(std::string_view name) const {
    std::size_t c = 0;
    for (const auto& [n, v] : headers)
        if (same_name(n, name)) ++c;
    return c;
}

// State shared by the public object and the handlers. It lives on the heap, so the references that
// the handlers and the thread hold stay valid.
struct TestServer::Impl {
    ServerOptions options;
    kavro_os::folders::TempFolder folder{"kavro-net-server"};
    // Filled only for HTTPS when the caller passes no authority.
    std::optional<TestCa> own_ca;
    std::filesystem::path ca_file;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;

    // Guards the hit maps, the total, released and listening_ended. Waiters on changed have
    // different conditions, so changes are announced with notify_all and each waiter checks its
    // own.
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    // The transparent comparison allows lookup by string_view without building a string.
    std::map<std::string, std::size_t, std::less<>> hits;
    std::map<std::string, Asked, std::less<>> last;
    std::size_t total = 0;
    bool released = false;
    bool listening_ended = false;
    // Atomic because the data callbacks also read it without the mutex.
    std::atomic<bool> stopping{false};

    // The handlers call this first, so a request that gets stuck or is cut short still counts. A
    // request that matches no route is not recorded.
    void record(const httplib::Request& req) {
        Asked asked;
        asked.method = req.method;
        asked.path = req.path;
        // The query is cut from the raw target: "/a?x=1&y=2" gives "x=1&y=2". Hits are counted by
        // path without it.
        const auto q = req.target.find('?');
        if (q != std::string::npos) asked.query = req.target.substr(q + 1);
        for (const auto& [n, v] : req.headers) asked.headers.emplace_back(n, v);
        asked.body = req.body;
        for (const auto& [name, field] : req.files) asked.form.emplace_back(name, field.content);
        // The copy is built before the lock is taken, which keeps the locked part short.
        std::lock_guard lock(mutex);
        ++hits[req.path];
        ++total;
        last.insert_or_assign(req.path, std::move(asked));
        changed.notify_all();
    }

    void add_builtin_routes();
};

void TestServer::Impl::add_builtin_routes() {
    auto& s = *server;
    s.Get(R"(/status/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
        record(req);
        res.status = std::stoi(req.matches[1]);
        // A request for /status/302?location=/bytes/5 becomes a redirect to /bytes/5.
        if (req.has_param("location")) res.set_header("Location", req.get_param_value("location"));
        res.set_content("status " + std::string(req.matches[1]), "text/plain");
    });
    s.Get(R"(/bytes/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
        record(req);
        res.set_content(pattern_bytes(std::stoull(req.matches[1])), "application/octet-stream");
    });
    s.Get(R"(/chunked/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
        record(req);
        const std::size_t total_bytes = std::stoull(req.matches[1]);
        res.set_chunked_content_provider("application/octet-stream",
                                         [total_bytes, sent = std::size_t{0}](size_t, httplib::DataSink& sink) mutable {
                                             if (sent >= total_bytes) {
                                                 sink.done();
                                                 return true;
                                             }
                                             // A total of 2500 goes out as 1000, 1000 and 500
                                             // bytes, then done. The letters run on across pieces:
                                             // the second starts at offset 1000, and 1000 % 26 =
                                             // 12 gives 'm'. The whole body equals pattern_bytes
                                             // of the total.
                                             const std::size_t n = std::min<std::size_t>(1000, total_bytes - sent);
                                             std::string piece(n, '\0');
                                             for (std::size_t i = 0; i < n; ++i)
                                                 piece[i] = static_cast<char>('a' + (sent + i) % 26);
                                             sent += n;
                                             return sink.write(piece.data(), piece.size());
                                         });
    });
    s.Get(R"(/stream/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
        record(req);
        // One shared block serves a body of any length without holding that body in memory. Its
        // size is a multiple of 26.
        static const std::string piece = pattern_bytes(26 * 4096);
        res.set_content_provider(std::stoull(req.matches[1]), "application/octet-stream",
                                 [](size_t offset, size_t length, httplib::DataSink& sink) {
                                     // Starting at offset % 26 keeps the alphabet in step wherever
                                     // a call begins: offset 30 starts at 'e'. A call may write
                                     // less than length, and httplib then asks again from the new
                                     // offset.
                                     const std::size_t from = offset % 26;
                                     const std::size_t n = std::min(length, piece.size() - from);
                                     return sink.write(piece.data() + from, n);
                                 });
    });
    s.Get("/gzip", [this](const httplib::Request& req, httplib::Response& res) {
        record(req);
        res.set_header("Content-Encoding", "gzip");
        res.set_content(gzip(GZIP_TEXT), "application/octet-stream");
    });
    s.Get("/endless", [this](const httplib::Request& req, httplib::Response& res) {
        record(req);
        res.set_chunked_content_provider("application/octet-stream", [this](size_t, httplib::DataSink& sink) {
            static const std::string piece = pattern_bytes(64 * 1024);
            // Ends when the client goes away or the server stops. Without the flag, a client that
            // keeps reading would hold up the shutdown.
            return !stopping && sink.write(piece.data(), piece.size());
        });
    });
    s.Get("/drip", [this](const httplib::Request& req, httplib::Response& res) {
        record(req);
        const int ms = req.has_param("ms") ? std::stoi(req.get_param_value("ms")) : 1000;
        res.set_chunked_content_provider("application/octet-stream", [this, ms](size_t, httplib::DataSink& sink) {
            // The server's own pace, not a wait for the test: one byte per period for as long as the client reads.
            std::unique_lock lock(mutex);
            // Other notifications do not shorten the period, since the wait goes on until the time
            // is up or the server stops.
            changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping.load(); });
            // Unlocked before writing, so a slow client cannot block the handlers and queries that
            // need the mutex.
            lock.unlock();
            return !stopping && sink.write("d", 1);
        });
    });
    s.Get("/short", [this](const httplib::Request& req, httplib::Response& res) {
        record(req);
        // The head promises 1000 bytes. The first call sends 10, and the next, at offset 10,
        // returns false, so the body breaks off 990 bytes short.
        res.set_content_provider(1000, "application/octet-stream", [](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset != 0) return false;
            sink.write("0123456789", 10);
            return true;
        });
    });
    s.Get("/hang", [this](const httplib::Request& req, httplib::Response& res) {
        record(req);
        std::unique_lock lock(mutex);
        // The request is already recorded here, so a test can wait for the hit and then call
        // release. The flag is not reset, so later requests are answered at once.
        changed.wait(lock, [this] { return released || stopping.load(); });
        res.set_content("released", "text/plain");
    });
    const auto echo = [this](const httplib::Request& req, httplib::Response& res) {
        record(req);
        res.set_content(req.body, "application/octet-stream");
    };
    s.Get("/echo", echo);
    s.Post("/echo", echo);
    s.Put("/echo", echo);
    s.Patch("/echo", echo);
    s.Delete("/echo", echo);
}

TestServer::TestServer(ServerOptions options) : impl_(std::make_unique<Impl>()) {
    auto& im = *impl_;
    im.options = std::move(options);
    if (im.options.scheme == Scheme::Https) {
        const TestCa* ca = im.options.ca;
        // The authority is created in own_ca, which keeps its certificate available for writing
        // below.
        if (ca == nullptr) ca = &im.own_ca.emplace();
        std::vector<std::string> names;
        if (!im.options.only_names) {
            names = {"localhost", "127.0.0.1", "::1"};
            if (im.options.host != "127.0.0.1" && im.options.host != "::1") names.push_back(im.options.host);
        }
        for (const auto& n : im.options.names) names.push_back(n);
        const Pem pem = ca->issue(names);
        im.ca_file = im.folder / "ca.pem";
        const auto cert_file = im.folder / "server.pem";
        const auto key_file = im.folder / "server.key";
        // SSLServer loads the certificate and key from paths, so both files must exist before it
        // is built. The authority's file is for clients, through ca_file.
        if (!kavro_os::atomic_write(im.ca_file, ca->certificate_pem()) ||
            !kavro_os::atomic_write(cert_file, pem.certificate) || !kavro_os::atomic_write(key_file, pem.key))
            throw std::runtime_error("test server: cannot write its certificate");
        im.server = std::make_unique<httplib::SSLServer>(cert_file.c_str(), key_file.c_str());
    } else {
        im.server = std::make_unique<httplib::Server>();
    }
    if (!im.server->is_valid()) throw std::runtime_error("test server: not valid");
    // Without it, a head and a body written apart wait out the client's delayed acknowledgement (40 ms each).
    im.server->set_tcp_nodelay(true);
    // The high count and the idle time of 30 seconds keep a connection open across many requests.
    im.server->set_keep_alive_max_count(100000);
    im.server->set_keep_alive_timeout(30);
    im.add_builtin_routes();
    // Port 0 lets the system choose a free port. A failed fixed bind is turned into -1, so one
    // check below covers both ways.
    if (im.options.port == 0) {
        im.port = im.server->bind_to_any_port(im.options.host);
    } else {
        im.port = im.server->bind_to_port(im.options.host, im.options.port) ? im.options.port : -1;
    }
    if (im.port <= 0) throw std::runtime_error("test server: cannot bind " + im.options.host);
    im.thread = std::thread([&im] {
        im.server->listen_after_bind();
        // Reached when listening ends, at shutdown or after an early failure; the constructor
        // watches for the latter.
        std::lock_guard lock(im.mutex);
        im.listening_ended = true;
        im.changed.notify_all();
    });
    // The listening loop marks itself running once it polls the bound socket (connections made before that wait
    // in the backlog anyway); a loop that ended at once is a server that cannot serve.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // Becoming ready is not announced through changed, so the loop looks again every millisecond.
    while (!im.server->is_running()) {
        std::unique_lock lock(im.mutex);
        if (im.changed.wait_for(lock, std::chrono::milliseconds(1), [&] { return im.listening_ended; }) ||
            std::chrono::steady_clock::now() > give_up) {
            // The thread takes this mutex on its way out, so joining with the lock held would
            // deadlock. The join is needed because no destructor runs after a throwing
            // constructor, and destroying a running std::thread ends the program.
            lock.unlock();
            im.server->stop();
            im.thread.join();
            throw std::runtime_error("test server: its listening loop ended before serving");
        }
    }
}

TestServer::~TestServer() {
    {
        // Setting the flag under the mutex closes the gap between a waiter's check and its sleep,
        // where the wake-up would be lost. It comes before stop because held handlers must return
        // before the thread can be joined.
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
        impl_->changed.notify_all();
    }
    impl_->server->stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

std::uint16_t TestServer::port() const { return static_cast<std::uint16_t>(impl_->port); }

std::string TestServer::url(std::string_view path) const { return url_as(bracketed(impl_->options.host), path); }

// Gives the URL another host name than the bound one, for instance to test name checks. The host
// is used as given, so an IPv6 address must already have brackets, and a path needs its leading
// slash.
std::string TestServer::url_as(std::string_view host, std::string_view path) const {
    const char* scheme = impl_->options.scheme == Scheme::Https ? "https://" : "http://";
    return scheme + std::string(host) + ":" + std::to_string(impl_->port) + std::string(path);
}

// Empty for a plain HTTP server.
const std::filesystem::path& TestServer::ca_file() const { return impl_->ca_file; }

void TestServer::route(const std::string& method, const std::string& path, Route answer) {
    add_route(method, path, false, std::move(answer));
}

// Matches exactly one more segment: the prefix /media/ takes /media/a.jpg, but neither /media/
// itself nor /media/a/b.
void TestServer::route_under(const std::string& method, const std::string& prefix, Route answer) {
    add_route(method, prefix, true, std::move(answer));
}

void TestServer::add_route(const std::string& method, const std::string& path, bool under, Route answer) {
    // The answer function runs on a server thread with the mutex free, so it may call hits or
    // last. httplib takes the first matching route, so a built-in path or one added earlier cannot
    // be replaced.
    auto handler = [this, answer = std::move(answer)](const httplib::Request& req, httplib::Response& res) {
        impl_->record(req);
        Asked asked;
        asked.method = req.method;
        asked.path = req.path;
        const auto q = req.target.find('?');
        if (q != std::string::npos) asked.query = req.target.substr(q + 1);
        for (const auto& [n, v] : req.headers) asked.headers.emplace_back(n, v);
        asked.body = req.body;
        for (const auto& [name, field] : req.files) asked.form.emplace_back(name, field.content);
        Answer a = answer(asked);
        res.status = a.status;
        for (const auto& [n, v] : a.headers) res.set_header(n, v);
        // Chunks or hold_open switch to a chunked answer without a known length; otherwise the
        // length is sent.
        if (a.chunks.empty() && !a.hold_open) {
            res.set_content(a.body, a.content_type);
            return;
        }
        // The body goes first, then the chunks. Empty pieces are skipped, because a zero-length
        // chunk marks the end of a chunked body: "a" with chunks "" and "b" sends "a", then "b".
        std::vector<std::string> pieces;
        if (!a.body.empty()) pieces.push_back(std::move(a.body));
        for (auto& c : a.chunks) pieces.push_back(std::move(c));
        res.set_chunked_content_provider(a.content_type,
                                         [this, pieces = std::move(pieces), hold = a.hold_open, next = std::size_t{0}](
                                             size_t, httplib::DataSink& sink) mutable {
                                             while (next < pieces.size() && pieces[next].empty()) ++next;
                                             if (next < pieces.size()) {
                                                 const std::string& piece = pieces[next++];
                                                 return sink.write(piece.data(), piece.size());
                                             }
                                             if (!hold) {
                                                 sink.done();
                                                 return true;
                                             }
                                             // Open without a byte until the server stops.
                                             std::unique_lock lock(impl_->mutex);
                                             // Only the shutdown ends this wait; release does not.
                                             // Returning false then drops the connection without a
                                             // final chunk.
                                             impl_->changed.wait(lock, [this] { return impl_->stopping.load(); });
                                             return false;
                                         });
    };
    // Literal paths: escape what a regular expression would read.
    std::string pattern;
    // For example, /media/clip-1.mp4 needs its dot escaped, or the dot would match any character.
    for (const char c : path) {
        if (std::string_view(".^$|()[]{}*+?\\").find(c) != std::string_view::npos) pattern += '\\';
        pattern += c;
    }
    if (under) pattern += "[^/]+";
    auto& s = *impl_->server;
    if (method == "GET")
        s.Get(pattern, handler);
    else if (method == "POST")
        s.Post(pattern, handler);
    else if (method == "PUT")
        s.Put(pattern, handler);
    else if (method == "PATCH")
        s.Patch(pattern, handler);
    else if (method == "DELETE")
        s.Delete(pattern, handler);
    else
        throw std::invalid_argument("test server: no routes for method " + method);
}

// Takes the path without its query. A path not yet asked for gives 0.
std::size_t TestServer::hits(std::string_view path) const {
    std::lock_guard lock(impl_->mutex);
    const auto it = impl_->hits.find(path);
    return it == impl_->hits.end() ? 0 : it->second;
}

std::size_t TestServer::total_hits() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->total;
}

// Returns a copy, so a later request to the same path does not change what the caller holds.
std::optional<Asked> TestServer::last(std::string_view path) const {
    std::lock_guard lock(impl_->mutex);
    const auto it = impl_->last.find(path);
    if (it == impl_->last.end()) return std::nullopt;
    return it->second;
}

// Counts from the start of the server, so earlier hits are included: waiting for 2 returns at once
// when there are 3. Gives false after a minute. The path must have been asked for at least once,
// even for n = 0.
bool TestServer::wait_for_hits(std::string_view path, std::size_t n) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, std::chrono::minutes(1), [&] {
        const auto it = impl_->hits.find(path);
        return it != impl_->hits.end() && it->second >= n;
    });
}

void TestServer::release() {
    std::lock_guard lock(impl_->mutex);
    impl_->released = true;
    impl_->changed.notify_all();
}

}  // namespace kavro_net::testing

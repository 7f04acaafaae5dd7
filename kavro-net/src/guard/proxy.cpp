#include "guard/tunnel_target.h"
#include "kavro_net/guard.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/write.hpp>

#include <pthread.h>

#include "kavro_os/tcp_owner.h"

#include <array>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

namespace kavro_net::guard {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;
using namespace std::chrono_literals;

// An idle limit, armed anew for each chunk, so a long transfer that keeps moving isn't cut.
constexpr auto READ_TIMEOUT = 60s;
constexpr auto CONNECT_TIMEOUT = 20s;
constexpr std::size_t HEAD_CHUNK = 1024;
constexpr std::size_t RELAY_CHUNK = 16 * 1024;

constexpr std::string_view REFUSED = "HTTP/1.1 403 Forbidden\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
// The Content-Length is the byte count of the sentence in the body, so the two have to change
// together.
constexpr std::string_view NOT_CONNECT =
    "HTTP/1.1 403 Forbidden\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: 43\r\n\r\n"
    "Only CONNECT tunnels to public https sites.";
constexpr std::string_view BAD_GATEWAY = "HTTP/1.1 502 Bad Gateway\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
constexpr std::string_view ESTABLISHED = "HTTP/1.1 200 Connection Established\r\n\r\n";

// The owner of a client's socket, or one shared key for a client whose owner cannot be told.
using ClientKey = std::int64_t;
constexpr ClientKey UNKNOWN_CLIENT = -1;

struct Shared {
    GuardResolver resolver;
    GuardConnector connector;
    GuardLimits limits;
    std::atomic<std::size_t> connections{0};
    // The connections each client holds; a session may end on a lookup thread, hence the lock.
    std::mutex clients_mutex;
    std::map<ClientKey, std::size_t> clients;

    // Each true result must be matched by one give_back, which the Session destructor makes. A
    // client seen for the first time starts at zero held.
    bool take_slot(ClientKey client) {
        std::lock_guard lock(clients_mutex);
        auto& held = clients[client];
        if (held >= limits.per_client) return false;
        ++held;
        return true;
    }
    void give_back(ClientKey client) {
        std::lock_guard lock(clients_mutex);
        // The entry goes with its last connection, so the map doesn't grow with clients that have
        // left.
        if (const auto it = clients.find(client); it != clients.end() && --it->second == 0) clients.erase(it);
    }
    // Name lookups block: they run here, off the thread that moves the bytes.
    asio::thread_pool lookups{4};
};

// One client connection from its head to the end of its tunnel. Every handler runs on the guard's one I/O thread.
class Session : public std::enable_shared_from_this<Session> {
  public:
    Session(tcp::socket client, std::shared_ptr<Shared> shared, ClientKey key)
        : client_(std::move(client)),
          upstream_(client_.get_executor()),
          client_timer_(client_.get_executor()),
          upstream_timer_(client_.get_executor()),
          shared_(std::move(shared)),
          key_(key) {}
    // Runs when the last handler holding the session is gone, so a connection counts against the
    // limits until its pending work has ended, not just until close. It undoes both steps accept
    // took before creating the session.
    ~Session() {
        shared_->give_back(key_);
        --shared_->connections;
    }

    // The whole head has one deadline from here: a client that sends a byte now and then gains no time.
    void start() {
        // Arming takes shared_from_this, which works only once a shared_ptr owns the session; that
        // is why this isn't done in the constructor.
        arm(client_timer_, shared_->limits.head_deadline);
        read_head();
    }

  private:
    void arm(asio::steady_timer& timer, std::chrono::steady_clock::duration after) {
        // Setting a new expiry cancels the wait before it, whose handler then gets an error and
        // does nothing. Arming again therefore moves the deadline instead of adding a second one.
        timer.expires_after(after);
        timer.async_wait([self = shared_from_this()](const error_code& ec) {
            if (!ec) self->close();
        });
    }

    // May run more than once and before upstream_ was ever opened, hence the ignored errors.
    // Closing makes pending reads and writes end with an error, and cancelling the timers lets
    // their handlers release the session.
    void close() {
        error_code ignored;
        client_.shutdown(tcp::socket::shutdown_both, ignored);
        client_.close(ignored);
        upstream_.shutdown(tcp::socket::shutdown_both, ignored);
        upstream_.close(ignored);
        client_timer_.cancel();
        upstream_timer_.cancel();
    }

    // The bytes aren't copied and must outlive the write; callers pass the constants above.
    void reply_and_close(std::string_view bytes) {
        client_timer_.cancel();
        asio::async_write(client_, asio::buffer(bytes.data(), bytes.size()),
                          [self = shared_from_this()](const error_code&, std::size_t) { self->close(); });
    }

    void read_head() {
        client_.async_read_some(
            asio::buffer(chunk_.data(), HEAD_CHUNK),
            [self = shared_from_this()](const error_code& ec, std::size_t n) { self->on_head_bytes(ec, n); });
    }

    void on_head_bytes(const error_code& ec, std::size_t n) {
        if (ec) return close();  // closed early, failed or timed out: no reply
        head_.append(chunk_.data(), n);
        // Searched over all bytes so far, so an end mark split between two reads is still found.
        const auto end = head_.find("\r\n\r\n");
        if (end == std::string::npos) {
            // Tested after the append, so head_ can pass the limit by at most one chunk.
            if (head_.size() > MAX_HEAD_BYTES) return reply_and_close(REFUSED);
            return read_head();
        }
        client_timer_.cancel();
        // The rest is copied before head_ is cut. If "ABC" follows the blank line, early_ holds
        // "ABC" and head_ ends with the blank line.
        early_ = head_.substr(end + 4);
        head_.resize(end + 4);
        const auto target = read_tunnel_request(head_);
        if (!target.connect) return reply_and_close(NOT_CONNECT);
        if (!target.host) return reply_and_close(REFUSED);
        host_ = *target.host;
        // The pool thread only resolves; its result is posted back so that the sockets are touched
        // on the I/O thread alone. The captured self keeps host_ alive during the lookup.
        asio::post(shared_->lookups, [self = shared_from_this()] {
            auto found = resolve_public(self->host_, self->shared_->resolver);
            asio::post(self->client_.get_executor(),
                       [self, found = std::move(found)]() mutable { self->on_resolved(std::move(found)); });
        });
    }

    void on_resolved(tl::expected<std::vector<IpAddress>, Error> found) {
        // The session may have been closed while the lookup ran, and then there is nobody to
        // answer.
        if (!client_.is_open()) return;
        // A failed lookup and a non-public address get the same 403. Past this line the list has
        // at least one entry, so front is valid.
        if (!found) return reply_and_close(REFUSED);
        // The tunnel goes to the address that was judged, never to a fresh lookup of the name.
        const Endpoint dial = shared_->connector(found->front(), TUNNEL_PORT);
        // Running out of time closes the client too, without a 502; a dial that fails sooner gets
        // one.
        arm(upstream_timer_, CONNECT_TIMEOUT);
        upstream_.async_connect(tcp::endpoint(dial.address, dial.port),
                                [self = shared_from_this()](const error_code& ec) { self->on_connected(ec); });
    }

    void on_connected(const error_code& ec) {
        upstream_timer_.cancel();
        if (ec) return reply_and_close(BAD_GATEWAY);
        // The client hears of success only once the site is connected, since after the 200 it
        // takes the bytes it receives as the site's.
        asio::async_write(client_, asio::buffer(ESTABLISHED.data(), ESTABLISHED.size()),
                          [self = shared_from_this()](const error_code& wec, std::size_t) {
                              if (wec) return self->close();
                              self->send_early();
                          });
    }

    // Bytes the client sent right after its head reach the site first.
    void send_early() {
        // Relaying waits until these bytes are fully written; otherwise newer client data could
        // overtake them or mix with them on upstream_.
        if (early_.empty()) return start_relay();
        asio::async_write(upstream_, asio::buffer(early_),
                          [self = shared_from_this()](const error_code& ec, std::size_t) {
                              if (ec) return self->close();
                              self->start_relay();
                          });
    }

    void start_relay() {
        // Each direction has its own timer and buffer, and each socket is read by one direction
        // and written by the other, so no two reads or two writes overlap on a socket.
        relay(client_, upstream_, client_timer_, to_site_);
        relay(upstream_, client_, upstream_timer_, to_client_);
    }

    // Copies one direction until its end of stream, an error or a minute without data; then both sides are shut,
    // which ends the other direction too.
    void relay(tcp::socket& from, tcp::socket& to, asio::steady_timer& timer, std::array<char, RELAY_CHUNK>& buf) {
        // The timer covers this read and the write after it, so a receiver that takes nothing also
        // runs into the limit.
        arm(timer, READ_TIMEOUT);
        from.async_read_some(asio::buffer(buf), [self = shared_from_this(), &from, &to, &timer, &buf](
                                                    const error_code& ec, std::size_t n) {
            if (ec) return self->close();
            // The next read starts after the whole chunk is written: buf isn't overwritten while
            // in use, and a slow receiver holds the sender back. The references stay valid because
            // self owns what they point to.
            asio::async_write(to, asio::buffer(buf.data(), n),
                              [self, &from, &to, &timer, &buf](const error_code& wec, std::size_t) {
                                  if (wec) return self->close();
                                  self->relay(from, to, timer, buf);
                              });
        });
    }

    // Must stay the first member: upstream_ and the timers are built from its executor, and
    // members are initialised in the order they are declared.
    tcp::socket client_;
    tcp::socket upstream_;
    asio::steady_timer client_timer_;
    asio::steady_timer upstream_timer_;
    std::shared_ptr<Shared> shared_;
    ClientKey key_;
    std::array<char, HEAD_CHUNK> chunk_{};
    std::string head_;
    std::string early_;
    std::string host_;
    std::array<char, RELAY_CHUNK> to_site_{};
    std::array<char, RELAY_CHUNK> to_client_{};
};

// Clients are told apart by the user owning their socket: every program of one user is one client.
ClientKey client_of(const tcp::socket& socket) {
    error_code ec;
    const auto peer = socket.remote_endpoint(ec);
    if (ec || !peer.address().is_v4()) return UNKNOWN_CLIENT;
    const auto ours = socket.local_endpoint(ec);
    if (ec || !ours.address().is_v4()) return UNKNOWN_CLIENT;
    // The pair is given as the client sees it, with its own end first and the guard's end second.
    // Swapped, it would name the guard's socket.
    const auto owner = kavro_os::tcp_owner::owner({peer.address().to_v4().to_uint(), peer.port()},
                                                  {ours.address().to_v4().to_uint(), ours.port()});
    return owner ? static_cast<ClientKey>(*owner) : UNKNOWN_CLIENT;
}

}  // namespace

struct GuardProxy::Impl {
    // Declared before acceptor, which is built on it and has to be destroyed before it. The 1 says
    // that a single thread runs it.
    asio::io_context io{1};
    tcp::acceptor acceptor{io};
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    std::uint16_t port = 0;
    std::thread thread;

    void accept() {
        // The handler holds a bare this, so the Impl must keep its address while io runs;
        // GuardProxy owns it by pointer, and moving the proxy doesn't move it.
        acceptor.async_accept([this](const error_code& ec, tcp::socket socket) {
            // A closed acceptor ends the loop. On other errors the connection is skipped and the
            // next accept is started.
            if (!acceptor.is_open()) return;
            if (!ec) {
                const ClientKey client = client_of(socket);
                // The total is tested first, so when it is reached no slot is taken and none has
                // to be given back.
                if (shared->connections >= MAX_CONNECTIONS || !shared->take_slot(client)) {
                    error_code ignored;
                    socket.close(ignored);  // over a limit: closed without a word
                } else {
                    ++shared->connections;
                    // Nobody keeps this pointer: the handlers started in start hold the session
                    // from here on.
                    std::make_shared<Session>(std::move(socket), shared, client)->start();
                }
            }
            accept();
        });
    }

    ~Impl() {
        asio::post(io, [this] {
            error_code ignored;
            acceptor.close(ignored);
        });
        // run returns after the stop, and the join makes sure that no handler uses the members any
        // longer. The pool is joined next, while io still exists, because a lookup that finishes
        // posts its result there; destruction can thus last as long as a lookup in progress.
        io.stop();
        if (thread.joinable()) thread.join();
        shared->lookups.join();
    }
};

GuardProxy::GuardProxy(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// The moves and the destructor are defaulted here and not in the header because unique_ptr needs
// the complete Impl to delete it.
GuardProxy::GuardProxy(GuardProxy&&) noexcept = default;
GuardProxy& GuardProxy::operator=(GuardProxy&&) noexcept = default;
GuardProxy::~GuardProxy() = default;

tl::expected<GuardProxy, kavro_os::IoError> GuardProxy::start() { return start_with(&system_resolve, &system_connect); }

tl::expected<GuardProxy, kavro_os::IoError> GuardProxy::start_with(GuardResolver resolver, GuardConnector connector,
                                                                   GuardLimits limits) {
    auto impl = std::make_unique<Impl>();
    // Filled in before the first accept, since sessions read these fields without a lock.
    impl->shared->limits = limits;
    impl->shared->resolver = std::move(resolver);
    impl->shared->connector = std::move(connector);
    error_code ec;
    // Loopback only, so other machines can't reach the proxy. Port 0 lets the system choose a free
    // one, which is read back below.
    const tcp::endpoint where(asio::ip::make_address_v4("127.0.0.1"), 0);
    // Each step runs only if the one before succeeded, so ec keeps the first failure.
    impl->acceptor.open(where.protocol(), ec);
    if (!ec) impl->acceptor.bind(where, ec);
    if (!ec) impl->acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec)
        return tl::make_unexpected(
            kavro_os::IoError{ec.value(), ec.message() + " (os error " + std::to_string(ec.value()) + ")"});
    impl->port = impl->acceptor.local_endpoint(ec).port();
    // Queued before the thread starts: run returns at once when there is no work, and the guard
    // would then accept nothing.
    impl->accept();
    // The thread gets the plain pointer because impl is moved into the returned proxy; the object
    // it points to stays where it is.
    Impl* raw = impl.get();
    try {
        impl->thread = std::thread([raw] {
            // Linux allows 15 characters for a thread name; a longer one is rejected and not cut.
            pthread_setname_np(pthread_self(), "kavro-guard");
            raw->io.run();
        });
    } catch (const std::system_error& e) {
        // No thread was started, so the Impl destructor skips its join.
        return tl::make_unexpected(kavro_os::os_error(e.code()));
    }
    return GuardProxy(std::move(impl));
}

// A moved-from proxy has no Impl, so port and address may be asked only of the object that holds
// it now.
std::uint16_t GuardProxy::port() const { return impl_->port; }

std::string GuardProxy::address() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }

}  // namespace kavro_net::guard

#include "kavro_net_testing/test_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace kavro_net::testing {

struct RawServer::Impl {
    RawMode mode;
    std::string reply;
    int listener = -1;
    int wake[2] = {-1, -1};
    std::uint16_t port = 0;
    std::thread thread;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::size_t accepted = 0;
    std::string received;

    struct Client {
        int fd;
        std::string head;
        bool answered = false;
    };

    void serve() {
        std::vector<Client> clients;
        for (;;) {
            std::vector<pollfd> fds{{wake[0], POLLIN, 0}, {listener, POLLIN, 0}};
            for (const auto& c : clients) fds.push_back({c.fd, POLLIN, 0});
            if (poll(fds.data(), fds.size(), -1) < 0) continue;
            if (fds[0].revents != 0) break;
            if (fds[1].revents & POLLIN) {
                const int fd = accept(listener, nullptr, nullptr);
                if (fd >= 0) {
                    {
                        std::lock_guard lock(mutex);
                        ++accepted;
                        changed.notify_all();
                    }
                    if (mode == RawMode::Close)
                        close(fd);
                    else
                        clients.push_back({fd, {}, false});
                }
            }
            for (std::size_t i = 2; i < fds.size(); ++i) {
                if (fds[i].revents == 0) continue;
                Client& c = clients[i - 2];
                char buf[65536];
                const ssize_t n = read(c.fd, buf, sizeof buf);
                if (n <= 0) {
                    close(c.fd);
                    c.fd = -1;
                    continue;
                }
                {
                    std::lock_guard lock(mutex);
                    received.append(buf, static_cast<std::size_t>(n));
                }
                if (mode == RawMode::Echo) {
                    (void)!write(c.fd, buf, static_cast<std::size_t>(n));
                } else if (mode == RawMode::Reply && !c.answered) {
                    c.head.append(buf, static_cast<std::size_t>(n));
                    if (c.head.find("\r\n\r\n") != std::string::npos) {
                        c.answered = true;
                        std::size_t off = 0;
                        while (off < reply.size()) {
                            const ssize_t w = write(c.fd, reply.data() + off, reply.size() - off);
                            if (w <= 0) break;
                            off += static_cast<std::size_t>(w);
                        }
                        shutdown(c.fd, SHUT_WR);
                    }
                }
            }
            std::erase_if(clients, [](const Client& c) { return c.fd < 0; });
        }
        for (const auto& c : clients) close(c.fd);
    }
};

RawServer::RawServer(RawMode mode, std::string reply, std::string host, std::uint16_t port)
    : impl_(std::make_unique<Impl>()) {
    auto& im = *impl_;
    im.mode = mode;
    im.reply = std::move(reply);
    const bool v6 = host.find(':') != std::string::npos;
    im.listener = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (im.listener < 0) throw std::runtime_error("raw server: socket");
    const int on = 1;
    setsockopt(im.listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_storage addr{};
    socklen_t len = 0;
    if (v6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&addr);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(port);
        inet_pton(AF_INET6, host.c_str(), &a->sin6_addr);
        len = sizeof *a;
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&addr);
        a->sin_family = AF_INET;
        a->sin_port = htons(port);
        inet_pton(AF_INET, host.c_str(), &a->sin_addr);
        len = sizeof *a;
    }
    if (bind(im.listener, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(im.listener, 64) != 0) {
        close(im.listener);
        throw std::runtime_error("raw server: cannot listen on " + host);
    }
    len = sizeof addr;
    getsockname(im.listener, reinterpret_cast<sockaddr*>(&addr), &len);
    im.port =
        ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port : reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
    if (pipe2(im.wake, O_CLOEXEC) != 0) {
        close(im.listener);
        throw std::runtime_error("raw server: pipe");
    }
    im.thread = std::thread([&im] { im.serve(); });
}

RawServer::~RawServer() {
    (void)!write(impl_->wake[1], "x", 1);
    impl_->thread.join();
    close(impl_->listener);
    close(impl_->wake[0]);
    close(impl_->wake[1]);
}

std::uint16_t RawServer::port() const { return impl_->port; }

std::size_t RawServer::accepted() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->accepted;
}

bool RawServer::wait_for_accepted(std::size_t n) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, std::chrono::minutes(1), [&] { return impl_->accepted >= n; });
}

std::string RawServer::received() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->received;
}

}  // namespace kavro_net::testing

#include "http/transfer.h"

#include "http/reply_head.h"
#include "kavro_os/fs.h"

#include <curl/curl.h>
#include <fcntl.h>

#include <algorithm>
#include <array>
#include <functional>
#include <mutex>
#include <vector>

namespace kavro_net::http::detail {
namespace {

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

void curl_global() { static const CurlGlobal once; }

struct SlistFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistFree>;

struct UrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

bool tchar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool token(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text)
        if (!tchar(c)) return false;
    return true;
}

// No line break, no NUL, no other control character but tab.
bool field_value(std::string_view text) {
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if ((b < 0x20 && b != '\t') || b == 0x7f) return false;
    }
    return true;
}

bool has_header(const HttpRequest& request, std::string_view name) {
    for (const auto& [n, v] : request.headers)
        if (same_field_name(n, name)) return true;
    return false;
}

Slist append(Slist list, const std::string& line) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (grown == nullptr) return list;  // out of memory: the caller sees the list unchanged and fails
    (void)list.release();
    return Slist(grown);
}

// "Name: value", or "Name;" for an empty value (curl drops a header written "Name:").
std::string header_line(const std::string& name, const std::string& value) {
    if (value.empty()) return name + ";";
    return name + ": " + value;
}

std::string bracketed(const std::string& ip) { return ip.find(':') != std::string::npos ? "[" + ip + "]" : ip; }

// What the callbacks of one transfer share.
struct Progress {
    const Exchange* exchange = nullptr;
    std::stop_token stop;
    ReplyHead head;
    std::string body;
    std::uint64_t written = 0;
    // Where the disk was last asked to start writing from.
    std::uint64_t flushed_to = 0;
    std::optional<kavro_os::TempFile> file;
    bool file_failed = false;
    bool too_big = false;
    // A download that met a non-2xx head stops there: the reply is complete without its body.
    bool head_only = false;
    // A stream's head went to its sink, and whether the sink then ended the call.
    bool head_given = false;
    bool sink_ended = false;
    // The reader of a body written while it is sent.
    std::function<std::size_t(char*, std::size_t)> upload;
};

bool success(std::uint16_t status) { return status >= 200 && status <= 299; }

// The file is flushed to the disk before it is kept. Starting the disk's writing every few megabytes lets it run
// while the network still delivers, so the final flush finds little left: a 1 GB download on loopback took 4.8 s
// with one flush at the end and 3.6 s with this.
void start_writeback(Progress& p) {
#ifdef __linux__
    constexpr std::uint64_t EVERY = 8u << 20;
    if (p.written - p.flushed_to < EVERY) return;
    sync_file_range(p.file->fd(), static_cast<off64_t>(p.flushed_to), static_cast<off64_t>(p.written - p.flushed_to),
                    SYNC_FILE_RANGE_WRITE);
    p.flushed_to = p.written;
#else
    (void)p;
#endif
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto& p = *static_cast<Progress*>(user);
    const size_t n = size * count;
    p.head.feed(std::string_view(data, n));
    if (p.exchange->sink != nullptr && p.head.complete() && !p.head_given) {
        p.head_given = true;
        if (p.exchange->reached != nullptr) p.exchange->reached->delivered = true;
        if (p.exchange->sink->head) {
            HttpReply head;
            head.status = p.head.status();
            head.content_type = p.head.content_type();
            head.location = p.head.location();
            if (!p.exchange->sink->head(head)) {
                p.sink_ended = true;
                return 0;
            }
        }
    }
    if (p.exchange->file != nullptr && p.head.complete() && !p.file && !p.head_only) {
        if (!success(p.head.status())) {
            p.head_only = true;
            return 0;
        }
        auto file = kavro_os::TempFile::create(*p.exchange->file);
        if (!file) {
            p.file_failed = true;
            return 0;
        }
        p.file.emplace(std::move(*file));
    }
    return n;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto& p = *static_cast<Progress*>(user);
    const size_t n = size * count;
    if (p.written + n > p.exchange->limit) {
        p.too_big = true;
        return 0;
    }
    p.written += n;
    if (p.exchange->sink != nullptr) {
        if (p.exchange->sink->chunk && !p.exchange->sink->chunk(std::string_view(data, n))) {
            p.sink_ended = true;
            return 0;
        }
        return n;
    }
    if (p.exchange->file == nullptr) {
        p.body.append(data, n);
        return n;
    }
    if (!p.file || !p.file->write(std::string_view(data, n))) {
        p.file_failed = true;
        return 0;
    }
    start_writeback(p);
    if (p.exchange->received != nullptr) p.exchange->received->store(p.written, std::memory_order_relaxed);
    return n;
}

size_t on_upload(char* buffer, size_t size, size_t count, void* user) {
    auto& p = *static_cast<Progress*>(user);
    if (p.stop.stop_requested() || !p.upload) return CURL_READFUNC_ABORT;
    return p.upload(buffer, size * count);
}

int on_progress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
    auto& p = *static_cast<Progress*>(user);
    if (p.stop.stop_requested()) return 1;
    if (received > 0 && static_cast<std::uint64_t>(received) > p.exchange->limit) {
        p.too_big = true;
        return 1;
    }
    return 0;
}

}  // namespace

bool sendable(const HttpRequest& request) {
    if (!token(request.method)) return false;
    for (const auto& [name, value] : request.headers)
        if (!token(name) || !field_value(value)) return false;
    if (request.body && !field_value(request.body->content_type)) return false;
    return url_host(request.url).has_value();
}

std::optional<UrlHost> url_host(const std::string& url) {
    for (const char c : url) {
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b == 0x7f) return std::nullopt;
    }
    curl_global();
    std::unique_ptr<CURLU, UrlFree> parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return std::nullopt;
    auto part = [&](CURLUPart which, unsigned flags) -> std::optional<std::string> {
        char* text = nullptr;
        if (curl_url_get(parsed.get(), which, &text, flags) != CURLUE_OK || text == nullptr) return std::nullopt;
        std::string out(text);
        curl_free(text);
        return out;
    };
    const auto scheme = part(CURLUPART_SCHEME, 0);
    if (!scheme || (*scheme != "http" && *scheme != "https")) return std::nullopt;
    auto host = part(CURLUPART_HOST, 0);
    const auto port = part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!host || host->empty() || !port) return std::nullopt;
    unsigned value = 0;
    for (const char c : *port) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > 65535) return std::nullopt;
    }
    if (value == 0) return std::nullopt;
    return UrlHost{std::move(*host), static_cast<std::uint16_t>(value)};
}

struct Channels::Impl {
    // One transfer's handles: the multi handle owns the connection pool its easy handle uses, so a channel taken
    // again finds its connections open.
    struct Channel {
        CURLM* multi = nullptr;
        CURL* easy = nullptr;
        ~Channel() {
            if (easy != nullptr) curl_easy_cleanup(easy);
            if (multi != nullptr) curl_multi_cleanup(multi);
        }
    };
    static constexpr std::size_t MAX_IDLE = 8;

    CURLSH* share = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
    std::mutex idle_mutex;
    std::vector<std::unique_ptr<Channel>> idle;

    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
        static_cast<Impl*>(user)->locks[static_cast<std::size_t>(data)].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* user) {
        static_cast<Impl*>(user)->locks[static_cast<std::size_t>(data)].unlock();
    }

    Impl() {
        curl_global();
        share = curl_share_init();
        if (share != nullptr) {
            curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &Impl::lock);
            curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Impl::unlock);
            curl_share_setopt(share, CURLSHOPT_USERDATA, this);
            curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
            curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        }
    }
    ~Impl() {
        idle.clear();
        if (share != nullptr) curl_share_cleanup(share);
    }

    std::unique_ptr<Channel> take() {
        {
            std::lock_guard lock(idle_mutex);
            if (!idle.empty()) {
                auto channel = std::move(idle.back());
                idle.pop_back();
                curl_easy_reset(channel->easy);
                return channel;
            }
        }
        auto channel = std::make_unique<Channel>();
        channel->multi = curl_multi_init();
        channel->easy = curl_easy_init();
        if (channel->multi == nullptr || channel->easy == nullptr) return nullptr;
        return channel;
    }

    void give_back(std::unique_ptr<Channel> channel) {
        std::lock_guard lock(idle_mutex);
        if (idle.size() < MAX_IDLE) idle.push_back(std::move(channel));
    }
};

Channels::Channels() : impl_(std::make_unique<Impl>()) {}
Channels::~Channels() = default;

namespace {

// The request's own part of the easy handle's settings; false when curl refuses one.
// Options set on an easy handle, any failure kept.
struct EasyOptions {
    CURL* easy;
    bool ok = true;
    template <class Value>
    void operator()(CURLoption option, Value value) {
        ok = ok && curl_easy_setopt(easy, option, value) == CURLE_OK;
    }
};

// The address, protocols, time limits, size limit, callbacks, certificates and proxy of the transfer.
void set_transfer_options(EasyOptions& set, const Exchange& ex, Progress& progress) {
    const HttpRequest& request = *ex.request;
    set(CURLOPT_URL, request.url.c_str());
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_NOSIGNAL, 1L);
    // A stream asks for no compression: a server's compressor may hold events back until it has a block to send.
    if (ex.sink == nullptr) set(CURLOPT_ACCEPT_ENCODING, "");
    set(CURLOPT_TIMEOUT_MS, static_cast<long>(ex.timeout.count()));
    if (ex.low_speed != nullptr) {
        const long window = std::max<long>(1, static_cast<long>(ex.low_speed->window.count()));
        set(CURLOPT_LOW_SPEED_TIME, window);
        set(CURLOPT_LOW_SPEED_LIMIT, std::max<long>(1, static_cast<long>(ex.low_speed->bytes) / window));
    }
    // A download's limit is kept by the callbacks: a non-2xx answer announcing a large body is still a reply.
    if (ex.file == nullptr && ex.sink == nullptr) set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(ex.limit));
    set(CURLOPT_HEADERFUNCTION, &on_header);
    set(CURLOPT_HEADERDATA, &progress);
    set(CURLOPT_WRITEFUNCTION, &on_body);
    set(CURLOPT_WRITEDATA, &progress);
    set(CURLOPT_XFERINFOFUNCTION, &on_progress);
    set(CURLOPT_XFERINFODATA, &progress);
    set(CURLOPT_NOPROGRESS, 0L);
    if (ex.ca_file != nullptr && !ex.ca_file->empty()) set(CURLOPT_CAINFO, ex.ca_file->c_str());
    if (ex.proxy != nullptr && !ex.proxy->empty()) {
        set(CURLOPT_PROXY, ex.proxy->c_str());
        set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        // No host bypasses a proxy given here, whatever the environment's no_proxy says.
        set(CURLOPT_NOPROXY, "");
    }
}

// The request's headers, with a content type and an empty "Expect" for a body; whether the request sends a body.
bool set_request_headers(EasyOptions& set, const Exchange& ex, Slist& headers) {
    const HttpRequest& request = *ex.request;
    for (const auto& [name, value] : request.headers) headers = append(std::move(headers), header_line(name, value));
    const bool with_body = ex.file == nullptr && request.body.has_value();
    if (with_body && !has_header(request, "content-type"))
        headers = append(std::move(headers), request.body->content_type.empty()
                                                 ? std::string("Content-Type:")
                                                 : "content-type: " + request.body->content_type);
    // A large body would otherwise wait for a "100 Continue" a plain server never sends.
    if (with_body && !has_header(request, "expect")) headers = append(std::move(headers), "Expect:");
    if (headers) set(CURLOPT_HTTPHEADER, headers.get());
    return with_body;
}

// A download into a file, or the request's method with its body.
void set_method_and_body(EasyOptions& set, const Exchange& ex, Progress& progress, bool with_body) {
    const HttpRequest& request = *ex.request;
    if (ex.file != nullptr) {
        set(CURLOPT_HTTPGET, 1L);
        // Large reads mean fewer writes to the file: a 1 GB download took a third longer with the 16 KB default.
        set(CURLOPT_BUFFERSIZE, 512L * 1024L);
    } else {
        if (with_body && ex.upload != nullptr) {
            // Read piece by piece as the connection takes it; the length is known, so no chunked encoding.
            set(CURLOPT_POST, 1L);
            set(CURLOPT_READFUNCTION, &on_upload);
            set(CURLOPT_READDATA, &progress);
            set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(ex.upload->size));
            // Fewer, larger reads: the 64 KB default left the upload well behind `curl -T` of the same body.
            set(CURLOPT_UPLOAD_BUFFERSIZE, 512L * 1024L);
        } else if (with_body) {
            set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->bytes.size()));
            set(CURLOPT_POSTFIELDS, request.body->bytes.data());
        }
        if (request.method == "HEAD") set(CURLOPT_NOBODY, 1L);
        if (request.method == "GET" && !with_body)
            set(CURLOPT_HTTPGET, 1L);
        else
            set(CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
}

bool configure(CURL* easy, const Exchange& ex, Progress& progress, Slist& headers, Slist& connect_to,
               const UrlHost& target) {
    EasyOptions set{easy};
    set_transfer_options(set, ex, progress);
    const bool with_body = set_request_headers(set, ex, headers);
    set_method_and_body(set, ex, progress, with_body);
    if (ex.only) {
        connect_to = append(std::move(connect_to), target.host + ":" + std::to_string(target.port) + ":" +
                                                       bracketed(ex.only->ip) + ":" + std::to_string(ex.only->port));
        if (!connect_to) return false;
        set(CURLOPT_CONNECT_TO, connect_to.get());
    }
    return set.ok;
}

// Runs the transfer on the channel's multi handle, so that a stop request wakes the wait at once.
CURLcode perform(CURLM* multi, CURL* easy, std::stop_token stop) {
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) return CURLE_FAILED_INIT;
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    {
        std::stop_callback wake(stop, [multi] { curl_multi_wakeup(multi); });
        for (;;) {
            if (stop.stop_requested()) break;
            int running = 0;
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                result = CURLE_FAILED_INIT;
                break;
            }
            int left = 0;
            bool done = false;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) {
                    result = msg->data.result;
                    done = true;
                }
            }
            if (done || running == 0) break;
            if (curl_multi_poll(multi, nullptr, 0, 1000, nullptr) != CURLM_OK) {
                result = CURLE_FAILED_INIT;
                break;
            }
        }
    }
    curl_multi_remove_handle(multi, easy);
    return result;
}

}  // namespace

namespace {

// Where the transfer went and whether the request was sent, for a caller that asks.
void note_reached(CURL* easy, const Exchange& ex) {
    if (ex.reached == nullptr) return;
    char* ip = nullptr;
    long port = 0;
    long request_bytes = 0;
    curl_easy_getinfo(easy, CURLINFO_PRIMARY_IP, &ip);
    curl_easy_getinfo(easy, CURLINFO_PRIMARY_PORT, &port);
    curl_easy_getinfo(easy, CURLINFO_REQUEST_SIZE, &request_bytes);
    if (ip != nullptr && *ip != '\0' && port > 0 && port <= 65535)
        ex.reached->address = Address{ip, static_cast<std::uint16_t>(port)};
    ex.reached->sent = request_bytes > 0;
}

// The reply of a transfer that ran to its end with `code` and `status`: its head only, its body, or its file kept.
tl::expected<HttpReply, Failure> reply_after(const Exchange& ex, Progress& progress, CURLcode code, long status) {
    if (progress.head_only) {
        HttpReply reply;
        reply.status = progress.head.status();
        reply.content_type = progress.head.content_type();
        reply.location = progress.head.location();
        return reply;
    }
    if (progress.too_big || code == CURLE_FILESIZE_EXCEEDED) return tl::make_unexpected(Failure::TooBig);
    if (progress.file_failed) return tl::make_unexpected(Failure::File);
    if (code == CURLE_OPERATION_TIMEDOUT) return tl::make_unexpected(Failure::Stalled);
    if (code != CURLE_OK || status < 100 || status > 999) return tl::make_unexpected(Failure::Transfer);

    HttpReply reply;
    reply.status = static_cast<std::uint16_t>(status);
    reply.content_type = progress.head.content_type();
    reply.location = progress.head.location();
    if (ex.file == nullptr) {
        reply.body = std::move(progress.body);
        return reply;
    }
    if (success(reply.status)) {
        if (!progress.file) {
            // A 2xx head the callback never saw complete: no file was made for it.
            auto file = kavro_os::TempFile::create(*ex.file);
            if (!file) return tl::make_unexpected(Failure::File);
            progress.file.emplace(std::move(*file));
        }
        if (!progress.file->commit()) return tl::make_unexpected(Failure::File);
    }
    return reply;
}

}  // namespace

tl::expected<HttpReply, Failure> Channels::run(const Exchange& ex, std::stop_token stop) {
    const auto target = url_host(ex.request->url);
    if (!target || !sendable(*ex.request)) return tl::make_unexpected(Failure::Unsendable);
    if (stop.stop_requested()) return tl::make_unexpected(Failure::Stopped);
    auto channel = impl_->take();
    if (!channel) return tl::make_unexpected(Failure::Transfer);
    if (impl_->share != nullptr) curl_easy_setopt(channel->easy, CURLOPT_SHARE, impl_->share);

    Progress progress;
    progress.exchange = &ex;
    progress.stop = stop;
    if (ex.upload != nullptr && ex.upload->open) progress.upload = ex.upload->open();
    Slist headers, connect_to;
    if (!configure(channel->easy, ex, progress, headers, connect_to, *target))
        return tl::make_unexpected(Failure::Unsendable);

    const CURLcode code = perform(channel->multi, channel->easy, stop);
    long status = 0;
    curl_easy_getinfo(channel->easy, CURLINFO_RESPONSE_CODE, &status);
    note_reached(channel->easy, ex);
    // A handle whose transfer was cut may still hold the settings of this request; it is reset when taken.
    impl_->give_back(std::move(channel));
    if (ex.head_status != nullptr) *ex.head_status = progress.head.status() >= 200 ? progress.head.status() : 0;

    if (stop.stop_requested() || progress.sink_ended) return tl::make_unexpected(Failure::Stopped);
    return reply_after(ex, progress, code, status);
}

}  // namespace kavro_net::http::detail

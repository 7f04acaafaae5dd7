/*
 * Holds the request pacer and the file and digest helpers that the downloads rely on. Pacer keeps
 * the times of recent requests and makes a caller sleep until the window has room. write_atomic
 * fills a temporary file and renames it over the target, so a reader finds the old content or the
 * new, not a half-written mix. sha256_hex gives digests in the lower-case form that payload
 * records use.
 */
#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "kavro_net/library_client.h"

namespace kavro_net::library {

namespace pacer_detail {
namespace {

namespace fs = std::filesystem;

std::uint64_t system_now_ms() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    // A clock set before 1970 would give a negative count, which would become a huge unsigned
    // number.
    return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

void thread_sleep_ms(std::uint64_t ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace
}  // namespace pacer_detail

using namespace pacer_detail;

Pacer::Pacer(Now now, Sleep sleep, std::size_t limit, std::uint64_t window_ms)
    : now_(std::move(now)), sleep_(std::move(sleep)), limit_(limit), window_(window_ms) {}

// Allows 20 requests in any 10,000 ms, using the real clock and a real sleep; the constructor
// takes other functions for both.
std::shared_ptr<Pacer> Pacer::system() { return std::make_shared<Pacer>(&system_now_ms, &thread_sleep_ms, 20, 10'000); }

// Returns once the caller's request may start, and records it. The mutex stays held during the
// sleep, so other threads queue behind the sleeper.
void Pacer::wait() {
    std::lock_guard lock(mutex_);
    for (;;) {
        const std::uint64_t t = now_();
        // A clock that was set back makes stamps lie in the future. They then count as age 0
        // instead of wrapping to a huge age.
        const auto age = [t](std::uint64_t stamp) { return t > stamp ? t - stamp : 0; };
        while (!stamps_.empty() && age(stamps_.front()) >= window_) stamps_.pop_front();
        // A limit of 0 means no limit. Testing it here also ensures that front() below is called
        // only on a non-empty queue.
        if (stamps_.size() < limit_ || limit_ == 0) {
            stamps_.push_back(t);
            return;
        }
        // Sleeps until the oldest stamp leaves the window. At age 4,000 in a window of 10,000 that
        // is 6,001 ms, after which the loop looks at the clock again.
        sleep_(window_ - age(stamps_.front()) + 1);
    }
}

tl::expected<void, std::error_code> write_atomic(const fs::path& path, std::string_view bytes) {
    // Reads errno when called, so it must run straight after the call that failed.
    const auto fail = [] { return tl::make_unexpected(std::error_code(errno, std::generic_category())); };
    std::error_code ec;
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path(), ec);
        if (ec) return tl::make_unexpected(ec);
    }
    fs::path temp = path;
    // The temporary file lies in the target's own folder because rename works only within one
    // filesystem.
    temp += ".tmp";
    // Whatever sits at the temporary name (a leftover, or a link or FIFO put there) is replaced, never written
    // through: the file is made new and never follows a link.
    if (::unlink(temp.c_str()) != 0 && errno != ENOENT) return fail();
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return fail();
    std::string_view rest = bytes;
    while (!rest.empty()) {
        const ssize_t n = ::write(fd, rest.data(), rest.size());
        // A write interrupted by a signal before any byte was written is repeated. A short write
        // is normal too, and the loop goes on with the rest.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The error is saved before close(), which may overwrite errno. A write of zero bytes
            // counts as an I/O error, since repeating it could loop forever.
            const int err = n < 0 ? errno : EIO;
            ::close(fd);
            return tl::make_unexpected(std::error_code(err, std::generic_category()));
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    // Some filesystems report a write error only at close, so it is checked before the old file is
    // replaced.
    if (::close(fd) != 0) return fail();
    if (::rename(temp.c_str(), path.c_str()) != 0) return fail();
    return {};
}

std::string hex(std::string_view bytes) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        // A plain char may be negative, and shifting it would give an index outside the table. The
        // byte A7 becomes "a7".
        const auto b = static_cast<unsigned char>(c);
        out.push_back(DIGITS[b >> 4]);
        out.push_back(DIGITS[b & 15]);
    }
    return out;
}

std::string sha256_hex(std::string_view bytes) {
    unsigned char sum[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    // Gives an empty text on failure, so callers must compare with a full digest and not take any
    // result as valid.
    if (EVP_Digest(bytes.data(), bytes.size(), sum, &n, EVP_sha256(), nullptr) != 1) return {};
    return hex(std::string_view(reinterpret_cast<const char*>(sum), n));
}

}  // namespace kavro_net::library

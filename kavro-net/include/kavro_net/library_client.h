// What the client of the maker's content library shares with its callers: its one failure (`LibError`), the use
// reports and batch results it trades in, the pacer every request of it waits on, and its small file write.
#pragma once

#include <tl/expected.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <filesystem>

namespace kavro_net::library {

/// Why a request of the library client failed: the server could not be reached; the server took the request and
/// its answer stopped coming (`Stalled`: the server was reached); or anything else (a refusal, a server error, an
/// answer of the wrong shape or size, a file that could not be written, an invalid request).
enum class LibError { Offline, Failed, Stalled };

template <class T>
using LibResult = tl::expected<T, LibError>;

/// One use report: a library item id, the time of use (beginning with a date written YYYY-MM-DD) and how many uses.
struct Use {
    std::string id;
    std::string at;
    std::uint64_t n = 0;
    bool operator==(const Use&) const = default;
};

/// What a batch download did.
struct Many {
    std::vector<std::string> kept;    ///< ids now kept at the downloaded version, in the order processed
    std::vector<std::string> failed;  ///< ids asked of the server that could not be kept
    bool offline = false;             ///< some request of the download could not reach the server
    /// Ids of `failed` whose request the server took and whose answer then stopped coming.
    std::vector<std::string> stalled;
    /// Ids of `failed` whose record the server sent was refused, each with why, as the end of a sentence.
    std::vector<std::pair<std::string, std::string>> refused;
    bool operator==(const Many&) const = default;
};

/// Lets at most `limit` requests start in any `window` milliseconds. Concurrent callers start one after another,
/// in the order in which they came: the lock is held while a caller sleeps.
class Pacer {
  public:
    using Now = std::function<std::uint64_t()>;
    using Sleep = std::function<void(std::uint64_t)>;

    /// A pacer on any clock (milliseconds) and sleep.
    Pacer(Now now, Sleep sleep, std::size_t limit, std::uint64_t window_ms);
    /// The application's pacer: the system clock (milliseconds since 1970, 0 before), a thread sleep, 20 requests
    /// per 10,000 ms.
    [[nodiscard]] static std::shared_ptr<Pacer> system();

    /// Blocks until one more request may start and records its start.
    void wait();

  private:
    Now now_;
    Sleep sleep_;
    std::size_t limit_;
    std::uint64_t window_;
    std::mutex mutex_;
    std::deque<std::uint64_t> stamps_;
};

/// Writes `bytes` to `path` through "<path>.tmp" beside it, then renames it over `path`; missing folders are
/// made. Not flushed to the disk; a failed write leaves the temporary file for the next write to replace.
[[nodiscard]] tl::expected<void, std::error_code> write_atomic(const std::filesystem::path& path,
                                                               std::string_view bytes);

/// Lower-case hexadecimal, two digits per byte.
[[nodiscard]] std::string hex(std::string_view bytes);

/// The SHA-256 of `bytes` as `hex` text.
[[nodiscard]] std::string sha256_hex(std::string_view bytes);

}  // namespace kavro_net::library

#pragma once
// The update log `update.log` in the data folder: one line per thing the updater did ("{UTC time} {text}"), its
// start, each new status, paused checks and the hand-over at quit. It is only appended to, and cut back to its
// newest half when it grows past its limit. No failure of the file reaches the user: the entry is lost.

#include "kavro_net/update/status.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace kavro_editor::updates::log {

/// The file's name in the data folder.
inline constexpr std::string_view FILE_NAME = "update.log";
/// The size past which the log is cut back to its newest half.
inline constexpr std::uint64_t LIMIT = 100'000;

/// The status as one log line: the state's word, the version ("{running} → {new}" once a new one is known) and,
/// for an error, "{kind}: {message}[ [{detail}]]".
[[nodiscard]] std::string status_line(const kavro_net::update::UpdateStatus& status);

/// "2026-03-01T09:30:12.345Z" for milliseconds since the Unix epoch.
[[nodiscard]] std::string utc_stamp(std::uint64_t ms);

class UpdateLog {
  public:
    explicit UpdateLog(std::filesystem::path path, std::uint64_t limit = LIMIT);
    /// Appends one entry, cutting the file back first when it is over the limit.
    void note(std::string_view text);
    /// Appends the status line when it differs from the last one written by this log.
    void status(const kavro_net::update::UpdateStatus& status);

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

  private:
    void trim() const;

    std::filesystem::path path_;
    std::string last_;
    std::uint64_t limit_;
};

}  // namespace kavro_editor::updates::log

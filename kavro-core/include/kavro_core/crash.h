// The crash report: what a crash leaves in the data folder for the next start to offer, built from the facts
// at hand, shortened and stripped of private parts (the home folder, web addresses, query strings).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "kavro_core/json.h"
#include "kavro_core/utc.h"

namespace kavro_core::crash {

/// Which part of the program stopped.
enum class CrashKind { Page, Gpu, Helper, Main };

/// One report. Texts are kept short: reason 60 characters, version 32, system 100, page 200, detail 1,200.
struct CrashReport {
    std::string at;  ///< RFC 3339 UTC with milliseconds and "Z"
    CrashKind kind = CrashKind::Main;
    std::string reason;
    std::optional<std::int64_t> exit_code;
    std::string version;
    std::string system;
    std::optional<std::string> page;  ///< a path beginning with "/"
    std::optional<std::string> detail;
    bool operator==(const CrashReport&) const = default;
};

/// What the caller knows when a crash happens.
struct CrashFacts {
    std::string version;
    std::string system;
    std::optional<std::string> home;  ///< the home folder, replaced by "~" in the detail
    utc::Time now;
};

/// The report file's name in the data folder.
inline constexpr std::string_view FILE_NAME = "crash-report.json";
/// How long a kept report is offered.
inline constexpr std::chrono::seconds OFFERED_FOR{14 * 24 * 3600};
/// Largest report file read back; anything larger is not a report this program wrote.
inline constexpr std::uintmax_t MAX_FILE_BYTES = 64 * 1024;

/// A report from the facts: detail trimmed with the home folder as "~", reason and texts cut, the page reduced to
/// its path without query (none unless it begins with "/").
[[nodiscard]] CrashReport crash_record(CrashKind kind, std::string_view reason, std::optional<std::int64_t> exit_code,
                                       std::optional<std::string_view> page, std::optional<std::string_view> detail,
                                       const CrashFacts& facts);

/// The compact JSON text of a report, keys in their fixed order, absent keys left out.
[[nodiscard]] std::string report_text(const CrashReport& report);

/// A report read from JSON and cleaned; none when a required key is missing or of the wrong type, the kind is
/// unknown or "at" is not RFC 3339.
[[nodiscard]] std::optional<CrashReport> clean_report(const json::Value& value);
/// The same from text, where a key given twice also makes the report unreadable.
[[nodiscard]] std::optional<CrashReport> clean_report_text(std::string_view text);

/// The plain-text message the user sees and sends, at most 2,000 characters.
[[nodiscard]] std::string crash_message(const CrashReport& report);

/// The place of the report, and the time its age is measured against.
struct CrashStore {
    std::filesystem::path path;
    utc::Time now;

    /// Writes the report over any older one (a plain write: it runs while the program crashes); failures ignored.
    void keep_now(const CrashReport& report) const;
    /// The kept report, cleaned, when it is at most 14 days old (or dated later than now); none for a missing,
    /// damaged, oversized or older file. The file stays.
    [[nodiscard]] std::optional<CrashReport> pending() const;
    /// Deletes the report; failures ignored.
    void drop_report() const;
};

/// The mark of the project open in the editor, in the data folder: set as a project opens, cleared as the editor
/// leaves it or quits. A mark found at start names the project that was open when the last run ended without
/// leaving it (a crash, or the process killed), which Home then offers without resuming it unasked.
struct OpenMark {
    /// The mark's file name in the data folder.
    static constexpr std::string_view FILE_NAME = "open-project";

    std::filesystem::path path;

    /// Marks `id` as the open project (a plain write of a few bytes; failures ignored: the mark is a hint).
    void set(std::string_view id) const;
    /// Removes the mark; failures ignored.
    void clear() const;
    /// The project the mark names; none for no mark, or for a file that is no mark this program wrote (not a
    /// regular file, too long, or not a project id).
    [[nodiscard]] std::optional<std::string> left() const;
};

}  // namespace kavro_core::crash

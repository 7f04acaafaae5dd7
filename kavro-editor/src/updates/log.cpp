/*
 * Writes update states and notes to a text file, one stamped line each. `status` words a state and
 * drops repeats, then `note` trims the file, stamps the line and appends it. There is no lock
 * here, so callers must take turns, as the front does with its log mutex.
 */
#include "kavro_editor/updates/log.h"

#include <fmt/format.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <sstream>

#include "kavro_os/fs.h"

namespace kavro_editor::updates::log {

namespace update = kavro_net::update;

// Going from 0.1.0 to 0.2.0, the state's word is followed by "0.1.0 → 0.2.0". An error adds its
// kind, message and bracketed detail.
std::string status_line(const update::UpdateStatus& status) {
    std::string line(update::word_of(status.state));
    const std::string version =
        status.new_version ? fmt::format("{} \u2192 {}", status.version, *status.new_version) : status.version;
    if (!version.empty()) line += " " + version;
    if (status.state == update::UpdateState::Error) {
        const auto kind = update::word_of(status.kind.value_or(update::ErrorKind::Other));
        line += fmt::format(" {}: {}{}", kind, status.message.value_or(""),
                            status.detail ? fmt::format(" [{}]", *status.detail) : std::string{});
    }
    return line;
}

// For example, 1500 gives "1970-01-01T00:00:01.500Z".
std::string utc_stamp(std::uint64_t ms) {
    const auto seconds = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                       tm.tm_hour, tm.tm_min, tm.tm_sec, ms % 1000);
}

UpdateLog::UpdateLog(std::filesystem::path path, std::uint64_t limit) : path_(std::move(path)), limit_(limit) {}

void UpdateLog::trim() const {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path_, ec);
    // A file that does not exist yet reports an error here and needs no trimming.
    if (ec || size <= limit_) return;
    std::ifstream in(path_, std::ios::binary);
    if (!in) return;
    std::ostringstream all;
    all << in.rdbuf();
    in.close();
    const std::string text = all.str();
    // With a limit of 1000 and 1200 bytes of text, the cut starts at byte 700. It then moves past
    // UTF-8 continuation bytes and the next line break, so the file begins with a whole entry.
    std::size_t start = text.size() > limit_ / 2 ? text.size() - limit_ / 2 : 0;
    while (start < text.size() && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) ++start;
    const auto feed = text.find('\n', start);
    const std::string kept = feed == std::string::npos ? std::string{} : text.substr(feed + 1);
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out << kept;
}

void UpdateLog::note(std::string_view text) {
    trim();
    const auto now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    const std::string line = fmt::format("{} {}\n", utc_stamp(now < 0 ? 0 : static_cast<std::uint64_t>(now)), text);
    // No failure of the file reaches the user: the entry is lost.
    (void)kavro_os::append_to(path_, line);
}

void UpdateLog::status(const update::UpdateStatus& status) {
    std::string line = status_line(status);
    // Only the wording is compared, so a change that the line does not show adds no entry.
    if (line == last_) return;
    note(line);
    last_ = std::move(line);
}

}  // namespace kavro_editor::updates::log

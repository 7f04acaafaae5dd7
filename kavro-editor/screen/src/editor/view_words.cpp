/*
 * Turns the step names and saved times of a project's versions into the short words shown for
 * them. Names are first grouped where the same one repeats side by side; the title and the full
 * list are both built from those groups, while the icon is chosen from the first name. Times go
 * from RFC 3339 text to seconds to the local calendar, and a text that fails on the way gives an
 * empty string. The functions that speak of days take the present moment as an argument, so clock
 * and day can be judged against one chosen instant.
 */
#include <time.h>

#include <fmt/format.h>
#include <array>
#include <cctype>

#include "kavro_core/utc.h"
#include "kavro_editor/editor/view.h"

namespace kavro_editor::editor::view {
namespace {

constexpr std::string_view ELLIPSIS = "\xE2\x80\xA6";

// Byte offsets of the Unicode scalar values of a UTF-8 text (continuation bytes are not starts).
std::vector<std::size_t> char_starts(std::string_view s) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // In UTF-8 a byte whose top two bits are 10 continues a character, so "é", two bytes long,
        // counts once.
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            starts.push_back(i);
        }
    }
    return starts;
}

// Days since 1970-01-01 of a local calendar date.
std::int64_t day_number(const std::tm& tm) {
    using namespace std::chrono;
    // std::tm counts years from 1900 and months from 0, so both are shifted before the date is
    // built.
    const year_month_day date{year{tm.tm_year + 1900}, month{static_cast<unsigned>(tm.tm_mon + 1)},
                              day{static_cast<unsigned>(tm.tm_mday)}};
    return sys_days{date}.time_since_epoch().count();
}

// Seconds since 1970 of an RFC 3339 text; none when it does not read as one.
std::optional<std::int64_t> read_rfc3339(std::string_view text) {
    const auto t = kavro_core::utc::parse_rfc3339(text);
    if (!t) {
        return std::nullopt;
    }
    // Rounds towards the earlier second, before 1970 as well, where a plain cast would round
    // towards zero.
    return std::chrono::floor<std::chrono::seconds>(t->time_since_epoch()).count();
}

std::optional<std::tm> local_of(std::int64_t unix_s) {
    const auto t = static_cast<time_t>(unix_s);
    std::tm tm{};
    // Writes into a struct of its own and not into the buffer that localtime shares between
    // callers.
    if (localtime_r(&t, &tm) == nullptr) {
        return std::nullopt;
    }
    return tm;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        // tolower is undefined for negative values, which a plain char can hold for bytes of
        // non-ASCII text.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// The first match wins, so the order carries meaning. "remove" contains "move" and must be tested
// before it, and the subject comes before the general "added": "Added music" gets the note, not
// the plus. A name that matches nothing, an empty one included, gets the pencil.
std::string_view icon_of(std::string_view first) {
    const std::string n = lower(first);
    auto has = [&](std::string_view w) { return n.find(w) != std::string::npos; };
    if (n.starts_with("opened")) return "folder-open";
    if (n.starts_with("undo")) return "undo-2";
    if (n.starts_with("redo")) return "redo-2";
    if (n.starts_with("reverted")) return "rotate-ccw";
    if (has("split")) return "scissors";
    if (has("delete") || has("remove")) return "trash-2";
    if (has("move")) return "move";
    if (has("text") || has("caption")) return "type";
    if (has("speed")) return "gauge";
    if (has("music") || has("sound") || has("volume")) return "music";
    if (has("added") || n.starts_with("add")) return "plus";
    if (has("colour") || has("filter") || has("adjust")) return "palette";
    return "pencil";
}

}  // namespace

std::string short_text(std::string_view text, std::size_t n) {
    // Below 5 there would be no room for two characters on either side of the ellipsis.
    n = std::max<std::size_t>(n, 5);
    const auto starts = char_starts(text);
    if (starts.size() <= n) {
        return std::string(text);
    }
    // The ellipsis counts as one of the n characters, and an odd one left over goes to the head.
    // With n = 5, "abcdefgh" has tail 2 and head 2 and becomes "ab…gh"; with n = 6 the head is 3.
    // Cutting at character starts never splits a UTF-8 sequence.
    const std::size_t tail = (n - 1) / 2;
    const std::size_t head = n - tail - 1;
    std::string out(text.substr(0, starts[head]));
    out += ELLIPSIS;
    out += text.substr(starts[starts.size() - tail]);
    return out;
}

namespace {

// The names of a version's steps with repeats side by side as one: each with how many times it came.
std::vector<std::pair<std::string_view, std::size_t>> step_groups(const std::vector<std::string>& names) {
    // Only neighbours merge: Split, Split, Move, Split gives Split 2, Move 1, Split 1. The groups
    // hold views into `names`, which has to stay alive as long as they do.
    std::vector<std::pair<std::string_view, std::size_t>> groups;
    for (const auto& name : names) {
        if (!groups.empty() && groups.back().first == name) {
            ++groups.back().second;
        } else {
            groups.emplace_back(name, 1);
        }
    }
    return groups;
}

std::string group_words(const std::pair<std::string_view, std::size_t>& g) {
    return g.second == 1 ? std::string(g.first) : fmt::format("{} \u00D7{}", g.first, g.second);
}

}  // namespace

// One or two groups are written out in full; from three on only the first is named and the rest
// are counted. No names at all gives "Saved".
std::pair<std::string_view, std::string> step_words(const std::vector<std::string>& names) {
    const auto groups = step_groups(names);
    std::string title;
    if (groups.empty()) {
        title = "Saved";
    } else if (groups.size() <= 2) {
        title = group_words(groups[0]);
        if (groups.size() == 2) {
            title += " \u00B7 " + group_words(groups[1]);
        }
    } else {
        // Every change after the first group counts, repeats too: "Split ×2 · 7 more changes" holds nine.
        title = fmt::format("{} \u00B7 {} more changes", group_words(groups[0]), names.size() - groups[0].second);
    }
    // Compares the whole title, so it applies only when opening was the single step; "Opened ·
    // Split" stays as it is.
    if (title == "Opened") {
        title = "Opened the project";
    }
    // The icon follows the first step and not the finished title, so the rewording above cannot
    // change it.
    return {icon_of(names.empty() ? std::string_view() : std::string_view(names.front())), std::move(title)};
}

// Unlike the title this leaves no group out: one line for each, in the order the steps came.
std::string step_list(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& g : step_groups(names)) {
        out += out.empty() ? group_words(g) : "\n" + group_words(g);
    }
    return out;
}

std::string time_words(std::string_view rfc3339) {
    const auto t = read_rfc3339(rfc3339);
    const auto tm = t ? local_of(*t) : std::nullopt;
    if (!tm) {
        return {};
    }
    // Hours 0 and 12 both read as 12: 00:05:09 becomes "12:05:09 AM" and 13:05:09 becomes "1:05:09
    // PM".
    const int hour = tm->tm_hour % 12 == 0 ? 12 : tm->tm_hour % 12;
    return fmt::format("{}:{:02}:{:02} {}", hour, tm->tm_min, tm->tm_sec, tm->tm_hour < 12 ? "AM" : "PM");
}

std::string clock_words(std::string_view rfc3339) {
    const auto t = read_rfc3339(rfc3339);
    const auto tm = t ? local_of(*t) : std::nullopt;
    if (!tm) {
        return {};
    }
    return fmt::format("{:02}:{:02}:{:02}", tm->tm_hour, tm->tm_min, tm->tm_sec);
}

std::string day_words_at(std::string_view rfc3339, std::chrono::system_clock::time_point now) {
    static constexpr std::array<std::string_view, 12> MONTHS = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const auto t = read_rfc3339(rfc3339);
    const auto tm = t ? local_of(*t) : std::nullopt;
    const auto today = local_of(std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count());
    if (!tm || !today) {
        return {};
    }
    // Compares calendar days and not spans of 24 hours: something saved at 23:50 and looked at 20
    // minutes later is already "Yesterday". A day after today is written as a date.
    const auto day = day_number(*tm);
    const auto this_day = day_number(*today);
    if (day == this_day) {
        return "Today";
    }
    if (day + 1 == this_day) {
        return "Yesterday";
    }
    return fmt::format("{} {} {}", tm->tm_mday, MONTHS[static_cast<std::size_t>(tm->tm_mon)], tm->tm_year + 1900);
}

std::string day_words(std::string_view rfc3339) { return day_words_at(rfc3339, std::chrono::system_clock::now()); }

std::string saved_words_at(std::string_view rfc3339, std::chrono::system_clock::time_point now) {
    const std::string clock = clock_words(rfc3339);
    const std::string day = day_words_at(rfc3339, now);
    // Either part is empty when the time could not be read, and then nothing is said rather than
    // half of it.
    if (clock.empty() || day.empty()) return {};
    // The day is left out for today: "14:03:09", against "Yesterday, 14:03:09".
    return day == "Today" ? clock : fmt::format("{}, {}", day, clock);
}

}  // namespace kavro_editor::editor::view

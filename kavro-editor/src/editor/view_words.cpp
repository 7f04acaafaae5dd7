#include <time.h>

#include <array>
#include <cctype>
#include <fmt/format.h>

#include "kavro_editor/editor/view.h"

namespace kavro_editor::editor::view {
namespace {

constexpr std::string_view ELLIPSIS = "\xE2\x80\xA6";

// Byte offsets of the Unicode scalar values of a UTF-8 text (continuation bytes are not starts).
std::vector<std::size_t> char_starts(std::string_view s) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            starts.push_back(i);
        }
    }
    return starts;
}

bool digits(std::string_view s, std::size_t at, std::size_t n, int* out) {
    if (at + n > s.size()) {
        return false;
    }
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9') {
            return false;
        }
        v = v * 10 + (s[i] - '0');
    }
    *out = v;
    return true;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// "YYYY-MM-DDTHH:MM:SS[.fff…](Z|±HH:MM)" ("T", "t" or a space; "Z" or "z") as seconds since 1970.
std::optional<std::int64_t> read_rfc3339(std::string_view s) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
    if (!digits(s, 0, 4, &y) || s.size() < 20 || s[4] != '-' || !digits(s, 5, 2, &mo) || s[7] != '-' ||
        !digits(s, 8, 2, &d) || (s[10] != 'T' && s[10] != 't' && s[10] != ' ') || !digits(s, 11, 2, &h) ||
        s[13] != ':' || !digits(s, 14, 2, &mi) || s[16] != ':' || !digits(s, 17, 2, &se)) {
        return std::nullopt;
    }
    static constexpr std::array<int, 12> MONTH_DAYS = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (mo < 1 || mo > 12 || d < 1 || d > MONTH_DAYS[static_cast<std::size_t>(mo - 1)] ||
        (mo == 2 && d == 29 && !leap) || h > 23 || mi > 59 || se > 60) {
        return std::nullopt;
    }
    std::size_t at = 19;
    if (at < s.size() && s[at] == '.') {
        ++at;
        const std::size_t from = at;
        while (at < s.size() && std::isdigit(static_cast<unsigned char>(s[at])) != 0) {
            ++at;
        }
        if (at == from) {
            return std::nullopt;
        }
    }
    int offset_min = 0;
    if (at + 1 == s.size() && (s[at] == 'Z' || s[at] == 'z')) {
        offset_min = 0;
    } else if (at + 6 == s.size() && (s[at] == '+' || s[at] == '-') && s[at + 3] == ':') {
        int oh = 0, om = 0;
        if (!digits(s, at + 1, 2, &oh) || !digits(s, at + 4, 2, &om) || oh > 23 || om > 59) {
            return std::nullopt;
        }
        offset_min = (s[at] == '-' ? -1 : 1) * (oh * 60 + om);
    } else {
        return std::nullopt;
    }
    const std::int64_t days = days_from_civil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d));
    return days * 86400 + h * 3600 + mi * 60 + std::min(se, 59) - offset_min * 60;
}

std::optional<std::tm> local_of(std::int64_t unix_s) {
    const auto t = static_cast<time_t>(unix_s);
    std::tm tm{};
    if (localtime_r(&t, &tm) == nullptr) {
        return std::nullopt;
    }
    return tm;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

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

} // namespace

std::string short_text(std::string_view text, std::size_t n) {
    n = std::max<std::size_t>(n, 5);
    const auto starts = char_starts(text);
    if (starts.size() <= n) {
        return std::string(text);
    }
    const std::size_t tail = (n - 1) / 2;
    const std::size_t head = n - tail - 1;
    std::string out(text.substr(0, starts[head]));
    out += ELLIPSIS;
    out += text.substr(starts[starts.size() - tail]);
    return out;
}

std::pair<std::string_view, std::string> step_words(const std::vector<std::string>& names) {
    std::vector<std::pair<std::string_view, std::size_t>> groups;
    for (const auto& name : names) {
        if (!groups.empty() && groups.back().first == name) {
            ++groups.back().second;
        } else {
            groups.emplace_back(name, 1);
        }
    }
    auto wording = [](const std::pair<std::string_view, std::size_t>& g) {
        return g.second == 1 ? std::string(g.first) : fmt::format("{} \u00D7{}", g.first, g.second);
    };
    std::string title;
    if (groups.empty()) {
        title = "Saved";
    } else if (groups.size() <= 2) {
        title = wording(groups[0]);
        if (groups.size() == 2) {
            title += " \u00B7 " + wording(groups[1]);
        }
    } else {
        title = fmt::format("{} \u00B7 {} more changes", wording(groups[0]), groups.size() - 1);
    }
    if (title == "Opened") {
        title = "Opened the project";
    }
    return {icon_of(names.empty() ? std::string_view() : std::string_view(names.front())), std::move(title)};
}

std::string time_words(std::string_view rfc3339) {
    const auto t = read_rfc3339(rfc3339);
    const auto tm = t ? local_of(*t) : std::nullopt;
    if (!tm) {
        return {};
    }
    const int hour = tm->tm_hour % 12 == 0 ? 12 : tm->tm_hour % 12;
    return fmt::format("{}:{:02}:{:02} {}", hour, tm->tm_min, tm->tm_sec, tm->tm_hour < 12 ? "AM" : "PM");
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
    const auto day = days_from_civil(tm->tm_year + 1900, static_cast<unsigned>(tm->tm_mon + 1),
                                     static_cast<unsigned>(tm->tm_mday));
    const auto this_day = days_from_civil(today->tm_year + 1900, static_cast<unsigned>(today->tm_mon + 1),
                                          static_cast<unsigned>(today->tm_mday));
    if (day == this_day) {
        return "Today";
    }
    if (day + 1 == this_day) {
        return "Yesterday";
    }
    return fmt::format("{} {} {}", tm->tm_mday, MONTHS[static_cast<std::size_t>(tm->tm_mon)], tm->tm_year + 1900);
}

std::string day_words(std::string_view rfc3339) { return day_words_at(rfc3339, std::chrono::system_clock::now()); }

} // namespace kavro_editor::editor::view

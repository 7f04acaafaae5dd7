/*
 * Turns a set of picture file names into an ordered image sequence and gives it a name. order
 * filters by extension and sorts with the frame number that number_of finds in each name. name_of
 * uses the given name or derives one from the first file by cutting its trailing number.
 */
#include "kavro_core/sequence.h"

#include <algorithm>
#include <charconv>
#include <compare>

#include "kavro_core/bin_folders.h"
#include "kavro_core/text.h"

namespace kavro_core::sequence {
namespace {

constexpr std::size_t NAME_UNITS = 60;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The text after the last dot when at least one character follows it.
std::optional<std::string_view> extension(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == name.size()) return std::nullopt;
    return name.substr(dot + 1);
}

// Only a real extension is cut: "shot.png" gives "shot", while "shot." is returned whole.
std::string_view stem(std::string_view name) {
    if (!extension(name)) return name;
    return name.substr(0, name.rfind('.'));
}

}  // namespace

bool is_picture_name(std::string_view name) {
    const auto ext = extension(name);
    if (!ext) return false;
    std::string e(*ext);
    // tolower is undefined for negative values, hence the unsigned char parameter for bytes above
    // 127.
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return e == "png" || e == "jpg" || e == "jpeg" || e == "webp";
}

// Takes the last run of digits in the stem, wherever it stands: "shot2_v010b.png" gives 10. Digits
// in the extension do not count, and a minus sign is not read.
std::optional<double> number_of(std::string_view name) {
    const std::string_view s = stem(name);
    std::size_t end = s.size();
    while (end > 0 && !is_digit(s[end - 1])) --end;
    if (end == 0) return std::nullopt;
    std::size_t start = end;
    while (start > 0 && is_digit(s[start - 1])) --start;
    double v = 0;
    std::from_chars(s.data() + start, s.data() + end, v);
    return v;
}

std::vector<std::size_t> order(const std::vector<std::string>& names) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (is_picture_name(names[i])) out.push_back(i);
    }
    // Indexed by position in names, not in out, so the comparison can look numbers up by the
    // indices being sorted.
    std::vector<std::optional<double>> numbers(names.size());
    for (const std::size_t i : out) numbers[i] = number_of(names[i]);
    std::stable_sort(out.begin(), out.end(), [&](std::size_t a, std::size_t b) {
        if (numbers[a] && numbers[b] && *numbers[a] != *numbers[b]) return *numbers[a] < *numbers[b];
        return bin_folders::natural_cmp(names[a], names[b]) < 0;
    });
    return out;
}

std::string name_of(const std::optional<std::string>& name, const std::optional<std::string>& first) {
    if (name && !name->empty()) return text::utf16_prefix(*name, NAME_UNITS);
    // The stem points into the name, so the name is kept for as long as the stem is read.
    const std::string first_name = first.value_or("");
    std::string_view s = stem(first_name);
    const std::size_t before = s.size();
    while (!s.empty() && is_digit(s.back())) s.remove_suffix(1);
    // Separators go only when a number was cut before them: "trip_001.png" becomes "trip", but
    // "trip_.png" keeps its underscore. A name made only of digits ends up empty.
    if (s.size() != before) {
        // Cutting a separator can expose a space and the reverse, so both steps repeat until
        // nothing changes: "trip - 12.jpg" passes through "trip - ", "trip -" and "trip " to
        // "trip".
        for (;;) {
            while (!s.empty() && (s.back() == '-' || s.back() == '_' || s.back() == '.')) s.remove_suffix(1);
            const std::string_view t = text::trim(s);
            // Counts up to the end of the trimmed text, so only trailing space is dropped and
            // leading space stays.
            const std::size_t kept = t.empty() ? 0 : static_cast<std::size_t>(t.data() - s.data()) + t.size();
            if (kept == s.size()) break;
            s = s.substr(0, kept);
        }
    }
    return text::utf16_prefix(s, NAME_UNITS);
}

}  // namespace kavro_core::sequence

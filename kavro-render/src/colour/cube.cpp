/*
 * Parses .cube text into an optional 1D table, the shaper, and an optional 3D table, stopping at
 * the first error. parse_cube sends each line to keyword or table_line, which share one Reading.
 * The first table line fixes the sizes and ends the settings; after the last line the count is
 * checked and the numbers are split, 1D first, for table_of. title_of reads just the title from
 * the start of a text, and reason puts an error into words.
 */
#include "kavro_render/colour/cube.h"

#include "detail/cube_lines.h"
#include "kavro_core/text.h"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <cmath>

namespace kavro_render::colour::cube {

namespace {

// The title of a TITLE line (comment already cut): the rest after the keyword without double quotes, trimmed.
std::optional<std::string> title_text(std::string_view line) {
    std::string t;
    // The cut is capped at the line's length because substr throws past the end.
    for (char c : kavro_core::text::trim(line.substr(std::min<std::size_t>(5, line.size())))) {
        if (c != '"') t.push_back(c);
    }
    const std::string_view trimmed = kavro_core::text::trim(t);
    return trimmed.empty() ? std::nullopt : std::optional<std::string>(trimmed);
}

using detail::next_line;
using detail::number;
using detail::words_of;

// Below the largest float, about 3.4e38, so the later casts to float stay finite.
constexpr double KEYWORD_LIMIT = 1e37;

bool digit(char c) { return c >= '0' && c <= '9'; }
// Each table line holds at least five bytes ("0 0 0") and all but the last a line break: the most entries the
// rest of a text can give.
std::size_t most_entries(std::size_t rest_bytes) { return (rest_bytes + 1) / 6; }

// The keyword's values as numbers of magnitude at most 1e37, or none when any is not.
std::optional<std::vector<double>> values_of(const std::vector<std::string_view>& words) {
    std::vector<double> out;
    for (std::size_t i = 1; i < words.size(); ++i) {
        auto v = number(words[i]);
        // Written as a negated comparison so that NaN is refused too.
        if (!v || !(std::abs(*v) <= KEYWORD_LIMIT)) return std::nullopt;
        out.push_back(*v);
    }
    return out;
}

// What the lines read so far add up to. The optionals tell a setting not yet given from one given
// twice; data holds the numbers of both tables in text order, three per entry.
struct Reading {
    std::optional<std::string> title;
    std::optional<std::array<double, 3>> dmin, dmax;
    std::size_t domain_line = 0;
    std::optional<std::uint32_t> size1, size3;
    std::optional<std::array<double, 2>> range1, range3;
    std::vector<float> data;
    std::size_t expected = 0, found = 0;
    bool table = false;
};

std::optional<CubeError> keyword(Reading& r, const std::vector<std::string_view>& words, std::string_view line,
                                 std::size_t n) {
    // Once the table has begun, any keyword line, even an unknown one, is an error.
    if (r.table) return NotThree{n};
    const std::string_view key = words[0];
    if (key == "TITLE") {
        // Unlike the other settings, a title may come again; the last one wins.
        r.title = title_text(line);
        return std::nullopt;
    }
    if (key == "DOMAIN_MIN" || key == "DOMAIN_MAX") {
        auto& slot = key == "DOMAIN_MIN" ? r.dmin : r.dmax;
        if (slot) return Twice{n};
        const auto v = values_of(words);
        if (!v || v->size() != 3) return NotThree{n};
        slot = std::array<double, 3>{(*v)[0], (*v)[1], (*v)[2]};
        // Remembers the later of the two domain lines, the one first_table_line names when the
        // bounds do not fit together.
        r.domain_line = n;
        return std::nullopt;
    }
    if (key == "LUT_1D_SIZE" || key == "LUT_3D_SIZE") {
        const bool one = key == "LUT_1D_SIZE";
        auto& slot = one ? r.size1 : r.size3;
        if (slot) return Twice{n};
        const auto v = values_of(words);
        const double most = one ? 65536 : 256;
        // Refuses 2.5, 1 or 257 points per axis for a 3D table. The range is tested before the
        // cast below, which would be undefined for a number that does not fit.
        if (!v || v->size() != 1 || (*v)[0] != std::floor((*v)[0]) || (*v)[0] < 2 || (*v)[0] > most) return BadSize{};
        slot = static_cast<std::uint32_t>((*v)[0]);
        return std::nullopt;
    }
    if (key == "LUT_1D_INPUT_RANGE" || key == "LUT_3D_INPUT_RANGE") {
        auto& slot = key == "LUT_1D_INPUT_RANGE" ? r.range1 : r.range3;
        if (slot) return Twice{n};
        const auto v = values_of(words);
        if (!v || v->size() != 2) return NotThree{n};
        if (!((*v)[0] < (*v)[1])) return BadRange{n};
        slot = std::array<double, 2>{(*v)[0], (*v)[1]};
        return std::nullopt;
    }
    return std::nullopt;  // other settings are not used
}

std::optional<CubeError> first_table_line(Reading& r, std::size_t rest_bytes) {
    if (!r.size1 && !r.size3) return BadSize{};
    // Checked here and not in keyword, as the two bounds may come in either order or alone. A
    // missing one counts as 0 or 1, so a DOMAIN_MIN of 2 without a DOMAIN_MAX fails against 1.
    if (r.dmin || r.dmax) {
        const auto lo = r.dmin.value_or(std::array<double, 3>{0, 0, 0});
        const auto hi = r.dmax.value_or(std::array<double, 3>{1, 1, 1});
        for (int c = 0; c < 3; ++c) {
            if (!(lo[c] < hi[c])) return BadRange{r.domain_line};
        }
    }
    const std::size_t s3 = r.size3.value_or(0);
    // A shaper of 1024 points before a 33-point cube expects 1024 + 35937 = 36961 lines.
    r.expected = r.size1.value_or(0) + s3 * s3 * s3;
    // Room for no more entries than the sizes ask for and the rest of the text can hold: a few bytes of sizes
    // must not claim hundreds of megabytes, and the table never moves while it fills.
    r.data.reserve(std::min(r.expected, most_entries(rest_bytes)) * 3);
    r.table = true;
    return std::nullopt;
}

std::optional<CubeError> table_line(Reading& r, const std::vector<std::string_view>& words, std::size_t n,
                                    std::size_t rest_bytes) {
    // Runs before the line's own numbers are looked at, so a missing size is reported ahead of a
    // malformed first row.
    if (!r.table) {
        if (auto e = first_table_line(r, rest_bytes)) return e;
    }
    if (words.size() != 3) return NotThree{n};
    std::array<double, 3> v{};
    for (int c = 0; c < 3; ++c) {
        auto x = number(words[c]);
        if (!x || !(std::abs(*x) <= KEYWORD_LIMIT)) return NotThree{n};
        v[c] = *x;
    }
    // Surplus lines are counted but not stored: WrongCount can then give the true number while
    // data stays within the room reserved.
    if (r.found < r.expected) {
        for (int c = 0; c < 3; ++c) r.data.push_back(static_cast<float>(v[c]));
    }
    ++r.found;
    return std::nullopt;
}

// A table of `size` points over `data`, its domain from the range or the reading's domain.
lut::LutTable table_of(const Reading& r, std::vector<float> data, std::uint32_t size,
                       std::optional<std::array<double, 2>> range, bool unit) {
    lut::LutTable t;
    t.size = size;
    t.data = std::move(data);
    // A table's own input range goes before the domain. With unit set, as for a 3D table behind a
    // shaper, the domain belongs to the shaper's input and this table keeps LutTable's default
    // bounds.
    if (range) {
        const auto lo = static_cast<float>((*range)[0]), hi = static_cast<float>((*range)[1]);
        t.min = {lo, lo, lo};
        t.max = {hi, hi, hi};
    } else if (!unit) {
        const auto lo = r.dmin.value_or(std::array<double, 3>{0, 0, 0});
        const auto hi = r.dmax.value_or(std::array<double, 3>{1, 1, 1});
        for (int c = 0; c < 3; ++c) {
            t.min[c] = static_cast<float>(lo[c]);
            t.max[c] = static_cast<float>(hi[c]);
        }
    }
    return t;
}

}  // namespace

std::string reason(const CubeError& error) {
    // One overload per error type: std::visit does not compile if an alternative has none that
    // fits.
    struct Text {
        std::string operator()(const BadSize&) const { return "its table size is missing or out of range"; }
        std::string operator()(const Twice& e) const {
            return fmt::format("a setting is given twice (line {})", e.line);
        }
        std::string operator()(const BadRange& e) const {
            return fmt::format("its input range is wrong (line {})", e.line);
        }
        std::string operator()(const NotThree& e) const { return fmt::format("line {} is not three numbers", e.line); }
        std::string operator()(const WrongCount& e) const {
            return fmt::format("it has {} table lines instead of {}", e.found, e.expected);
        }
        std::string operator()(const TooBig&) const { return "the file is bigger than 64 MB"; }
    };
    return std::visit(Text{}, error);
}

// The views own nothing, so the text behind them must outlive the result.
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t from = 0;
    while (const auto line = next_line(text, from)) out.push_back(*line);
    return out;
}

// Checks the form alone, without converting: "1.", ".5" and "-1e-3" pass, while ".", "1e", "0x10"
// and "inf" do not.
bool number_shape(std::string_view t) {
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t whole = 0, frac = 0;
    while (i < t.size() && digit(t[i])) ++i, ++whole;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && digit(t[i])) ++i, ++frac;
    }
    if (whole == 0 && frac == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        std::size_t exp = 0;
        while (i < t.size() && digit(t[i])) ++i, ++exp;
        if (exp == 0) return false;
    }
    // Anything left over after the number, even a blank, refuses it.
    return i == t.size();
}

tl::expected<Parsed, CubeError> parse_cube(std::string_view text) {
    if (text.size() > MAX_CUBE_BYTES) return tl::make_unexpected(TooBig{});
    // Drops a UTF-8 byte order mark. Its first byte is no letter, so a first line that starts with
    // it would be taken for a table row.
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    Reading r;
    // One line at a time: the memory read costs is the table's, however many lines the text has.
    std::vector<std::string_view> words;
    std::size_t from = 0;
    // n also counts the blank and comment lines skipped below, so that an error names the line's
    // place in the whole text.
    for (std::size_t n = 1;; ++n) {
        // The start of this line, so that the bytes passed to table_line include the line itself
        // and most_entries leaves room for it.
        const std::size_t at = from;
        const auto whole = next_line(text, from);
        if (!whole) break;
        if (whole->empty()) continue;
        std::string_view line = *whole;
        if (const auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        line = kavro_core::text::trim(line);
        if (line.empty()) continue;
        words_of(line, words);
        if (words.empty()) continue;
        const char c = line.front();
        // The first character decides, as numbers start with a digit, a sign or a point. A row
        // such as "nan 0 0" therefore goes to keyword.
        const bool is_keyword = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        auto failed = is_keyword ? keyword(r, words, line, n) : table_line(r, words, n, text.size() - at);
        if (failed) return tl::make_unexpected(*failed);
    }
    // Also the answer when sizes were given but no table line followed.
    if (!r.table) return tl::make_unexpected(BadSize{});
    // Must come before the split: equal counts mean that data holds expected * 3 floats, so the
    // shaper's end lies inside it.
    if (r.found != r.expected) return tl::make_unexpected(WrongCount{r.expected, r.found});
    Parsed out;
    out.title = std::move(r.title);
    // The tables take the numbers read rather than copies: the shaper's (small) part is cut off the front.
    const std::size_t n1 = r.size1.value_or(0);
    std::vector<float> shaper(r.data.begin(), r.data.begin() + static_cast<std::ptrdiff_t>(n1 * 3));
    r.data.erase(r.data.begin(), r.data.begin() + static_cast<std::ptrdiff_t>(n1 * 3));
    if (r.size1) out.lut.table1 = table_of(r, std::move(shaper), *r.size1, r.range1, false);
    // table_of reads just the domain from r, so moving r.data out in the same call does not
    // disturb it.
    if (r.size3) out.lut.table3 = table_of(r, std::move(r.data), *r.size3, r.range3, r.size1.has_value());
    return out;
}

// Needs only the beginning of a text, as it stops at the first line that is no keyword. Nothing
// else is checked, so a title can come from a text that parse_cube would refuse.
std::optional<std::string> title_of(std::string_view head) {
    if (head.size() >= 3 && head.substr(0, 3) == "\xEF\xBB\xBF") head.remove_prefix(3);
    std::optional<std::string> title;
    std::size_t from = 0;
    while (const auto whole = next_line(head, from)) {
        std::string_view line = *whole;
        if (const auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        line = kavro_core::text::trim(line);
        if (line.empty()) continue;
        const char c = line.front();
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_')) break;  // the table starts
        // The character after the keyword must be blank, or a longer word such as TITLES would
        // match.
        if (line.starts_with("TITLE") && (line.size() == 5 || detail::blank(line[5]))) title = title_text(line);
    }
    return title;
}

}  // namespace kavro_render::colour::cube

// Reading .3dl LUT text: a grid line, then N³ entries with blue fastest, in integers of some bit depth or in
// decimals. The text is read one line at a time, so the memory it costs is its table's.
#include "kavro_render/colour/cube.h"

#include "detail/cube_lines.h"
#include "kavro_core/text.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace kavro_render::colour::cube {

namespace {

bool word_is(std::string_view word, std::string_view lower) {
    return word.size() == lower.size() && std::equal(word.begin(), word.end(), lower.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
           });
}

double scale_of(std::optional<int> depth, bool decimal, double largest) {
    if (depth) return 1.0 / (std::ldexp(1.0, *depth) - 1);
    if (decimal && largest <= 1) return 1;
    if (largest <= 1023) return 1.0 / 1023;
    if (largest <= 4095) return 1.0 / 4095;
    if (largest <= 16383) return 1.0 / 16383;
    return 1.0 / 65535;
}

// The bit depth a "Mesh" line gives (its second number, 8 to 32), when it gives one.
std::optional<int> mesh_depth(const std::vector<std::string_view>& words) {
    if (words.size() < 3) return std::nullopt;
    const auto d = detail::number(words[2]);
    if (d && std::floor(*d) == *d && *d >= 8 && *d <= 32) return static_cast<int>(*d);
    return std::nullopt;
}

// The entries' numbers as read, and what the scale is judged by: any decimal written, and the largest value.
struct ThreeDlValues {
    std::vector<float> raw;
    bool decimal = false;
    double largest = 0;
};

// One entry's three numbers (not finite: 0); entries past the grid's count only count toward the scale.
void keep_three_dl_entry(const std::vector<std::string_view>& words, bool within, ThreeDlValues& values) {
    for (const std::string_view w : words) {
        const double v = detail::number(w).value_or(0);
        const double kept = std::isfinite(v) ? v : 0;
        if (w.find_first_of(".eE") != std::string_view::npos) values.decimal = true;
        values.largest = std::max(values.largest, kept);
        // Entries past the grid's count are only counted: the text is refused below.
        if (within) values.raw.push_back(static_cast<float>(kept));
    }
}

// The entries, blue fastest in the text, into a table with red fastest, scaled into 0 … 1.
lut::LutTable three_dl_table(const ThreeDlValues& values, std::size_t g, double scale) {
    const std::size_t expected = g * g * g;
    lut::LutTable t;
    t.size = static_cast<std::uint32_t>(g);
    t.data.assign(expected * 3, 0.0f);
    for (std::size_t j = 0; j < expected; ++j) {
        const std::size_t r = j / (g * g), gg = (j / g) % g, b = j % g;
        const std::size_t to = r + g * (gg + g * b);
        for (std::size_t c = 0; c < 3; ++c) {
            t.data[to * 3 + c] = static_cast<float>(std::clamp(values.raw[j * 3 + c] * scale, 0.0, 1.0));
        }
    }
    return t;
}

}  // namespace

tl::expected<lut::Lut, CubeError> parse_three_dl(std::string_view text) {
    if (text.size() > MAX_CUBE_BYTES) return tl::make_unexpected(TooBig{});
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::optional<int> depth;
    std::optional<std::size_t> grid;
    ThreeDlValues values;
    std::size_t entries = 0;
    std::size_t expected = 0;
    std::vector<std::string_view> words;
    std::size_t from = 0;
    for (std::size_t n = 1;; ++n) {
        const auto whole = detail::next_line(text, from);
        if (!whole) break;
        std::string_view line = *whole;
        if (const auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        line = kavro_core::text::trim(line);
        if (line.empty()) continue;
        detail::words_of(line, words);
        if (words.empty()) continue;
        if (word_is(words[0], "mesh")) {
            if (const auto d = mesh_depth(words)) depth = d;
            continue;
        }
        if (word_is(words[0], "3dmesh")) continue;
        if (!std::all_of(words.begin(), words.end(), [](std::string_view w) { return number_shape(w); })) {
            return tl::make_unexpected(NotThree{n});
        }
        if (!grid) {
            if (words.size() != 2 && (words.size() < 4 || words.size() > 256)) return tl::make_unexpected(BadSize{});
            grid = words.size();
            expected = *grid * *grid * *grid;
            // Every entry line holds at least six bytes: no more can follow than the rest of the text allows.
            values.raw.reserve(std::min(expected, (text.size() - std::min(from, text.size())) / 6 + 1) * 3);
            continue;
        }
        if (words.size() != 3) return tl::make_unexpected(NotThree{n});
        ++entries;
        keep_three_dl_entry(words, entries <= expected, values);
    }
    if (!grid) return tl::make_unexpected(BadSize{});
    if (entries != expected) return tl::make_unexpected(WrongCount{expected, entries});
    lut::Lut out;
    out.table3 = three_dl_table(values, *grid, scale_of(depth, values.decimal, values.largest));
    return out;
}

tl::expected<std::string, CubeError> three_dl_to_cube(std::string_view text, std::optional<std::string_view> name) {
    auto lut = parse_three_dl(text);
    if (!lut) return tl::make_unexpected(lut.error());
    std::string out;
    if (name) {
        std::string t(*name);
        std::replace(t.begin(), t.end(), '"', '\'');
        out += fmt::format("TITLE \"{}\"\n", t);
    }
    out += fmt::format("LUT_3D_SIZE {}\n", lut->table3->size);
    const auto& d = lut->table3->data;
    out.reserve(out.size() + d.size() / 3 * 27);
    for (std::size_t i = 0; i + 2 < d.size(); i += 3)
        out += fmt::format("{:.6f} {:.6f} {:.6f}\n", d[i], d[i + 1], d[i + 2]);
    return out;
}

}  // namespace kavro_render::colour::cube

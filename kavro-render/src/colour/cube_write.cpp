// Writing .cube text and making a LUT ready for keeping: what the writer prints reads back to the same tables.
#include "kavro_render/colour/cube.h"

#include "kavro_core/text.h"

#include <fmt/format.h>

#include <algorithm>

namespace kavro_render::colour::cube {

namespace {

// An exact comparison: bounds that are off by the smallest step still get their own lines in the
// text.
bool unit_domain(const lut::LutTable& t) {
    return t.min == std::array<float, 3>{0, 0, 0} && t.max == std::array<float, 3>{1, 1, 1};
}

void entries(std::string& out, const lut::LutTable& t) {
    // The bound i + 2 drops one or two numbers left over at the end instead of reading past it.
    for (std::size_t i = 0; i + 2 < t.data.size(); i += 3) {
        out += number_text(t.data[i]);
        out += ' ';
        out += number_text(t.data[i + 1]);
        out += ' ';
        out += number_text(t.data[i + 2]);
        out += '\n';
    }
}

}  // namespace

// Six decimals with the trailing zeros cut: 0.5 prints as "0.5", 1 as "1" and 0.1234567 as
// "0.123457". A tiny negative number rounds to "-0", which is turned into "0" at the end.
std::string number_text(double value) {
    std::string s = fmt::format("{:.6f}", value);
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    if (s == "-0") s = "0";
    return s;
}

std::string serialize_cube(const lut::Lut& lut, std::optional<std::string_view> title) {
    std::string out;
    if (title) {
        std::string t(*title);
        // The format has no escape for a quote inside the title, and title_text drops quotes on
        // reading as well. If nothing but blanks is left, no TITLE line is written.
        t.erase(std::remove(t.begin(), t.end(), '"'), t.end());
        const std::string_view kept = kavro_core::text::trim(t);
        if (!kept.empty()) out += fmt::format("TITLE \"{}\"\n", kept);
    }
    if (lut.table1) out += fmt::format("LUT_1D_SIZE {}\n", lut.table1->size);
    if (lut.table3) out += fmt::format("LUT_3D_SIZE {}\n", lut.table3->size);
    // With two tables each needs its own range line, since parse_cube would apply a DOMAIN to the
    // 1D table alone. A range line holds one pair for all three channels; the first channel's is
    // used.
    if (lut.table1 && lut.table3) {
        out +=
            fmt::format("LUT_1D_INPUT_RANGE {} {}\n", number_text(lut.table1->min[0]), number_text(lut.table1->max[0]));
        out +=
            fmt::format("LUT_3D_INPUT_RANGE {} {}\n", number_text(lut.table3->min[0]), number_text(lut.table3->max[0]));
    } else if (const lut::LutTable* only = lut.table1   ? &*lut.table1
                                           : lut.table3 ? &*lut.table3
                                                        : nullptr;
               only != nullptr && !unit_domain(*only)) {
        // A single table can have different bounds per channel. For 0 to 1 the lines are left out,
        // as that is what the reader assumes without them.
        out += fmt::format("DOMAIN_MIN {} {} {}\n", number_text(only->min[0]), number_text(only->min[1]),
                           number_text(only->min[2]));
        out += fmt::format("DOMAIN_MAX {} {} {}\n", number_text(only->max[0]), number_text(only->max[1]),
                           number_text(only->max[2]));
    }
    // Nine bytes per number fit "0.123456" and its separator, so that the text seldom has to move
    // while it grows.
    out.reserve(out.size() + (lut.table1 ? lut.table1->data.size() * 9 : 0) +
                (lut.table3 ? lut.table3->data.size() * 9 : 0));
    // The 1D entries must come first, because parse_cube cuts the shaper off the front.
    if (lut.table1) entries(out, *lut.table1);
    if (lut.table3) entries(out, *lut.table3);
    return out;
}

tl::expected<Prepared, CubeError> prepare_cube(std::string_view text, std::uint32_t largest) {
    if (text.size() > MAX_CUBE_BYTES) return tl::make_unexpected(TooBig{});
    auto parsed = parse_cube(text);
    if (!parsed) return tl::make_unexpected(parsed.error());
    Prepared out;
    out.title = std::move(parsed->title);
    // Just the 3D size is held against the limit. A cube that is too large is sampled down and its
    // text written anew, so that text and tables agree; otherwise the given text is kept byte for
    // byte, with its comments and unused settings.
    if (parsed->lut.table3 && parsed->lut.table3->size > largest) {
        out.resized_from = parsed->lut.table3->size;
        out.lut = lut::resample_lut(parsed->lut, largest);
        out.text = serialize_cube(out.lut, out.title);
    } else {
        out.lut = std::move(parsed->lut);
        out.text = std::string(text);
    }
    return out;
}

}  // namespace kavro_render::colour::cube

#include "detail/stand_ins.h"

#include <algorithm>

namespace kavro_editor::widgets::detail {
namespace {

// Stand-ins are taken from the top of the private-use area down, where typed text is least likely to hold private
// characters of its own.

std::string utf8_of(std::uint32_t c) {
    // Every stand-in is three bytes (U+0800 … U+FFFF).
    return {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
            static_cast<char>(0x80 | (c & 0x3F))};
}

bool lead_of_wide(char b) { return (static_cast<unsigned char>(b) & 0xF8) == 0xF0; }

}  // namespace

bool has_wide(std::string_view text) {
    // Asked every frame a field is drawn: blocks of 64 bytes are tested without a branch per byte, so that a pasted
    // book costs a fraction of a millisecond rather than tens.
    constexpr std::size_t BLOCK = 64;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t at = 0;
    for (; at + BLOCK <= text.size(); at += BLOCK) {
        unsigned any = 0;
        for (std::size_t k = 0; k < BLOCK; ++k) any |= static_cast<unsigned>((bytes[at + k] & 0xF8u) == 0xF0u);
        if (any != 0) return true;
    }
    return std::any_of(text.begin() + static_cast<std::ptrdiff_t>(at), text.end(), lead_of_wide);
}

std::string StandIns::shown(std::uint32_t id, std::string_view text) {
    if (!has_wide(text) && !keeps(id)) return std::string(text);
    std::vector<std::string>& table = fields_[id];
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (!lead_of_wide(text[i]) || i + 4 > text.size()) {
            out += text[i++];
            continue;
        }
        const std::string wide(text.substr(i, 4));
        i += 4;
        auto at = std::find(table.begin(), table.end(), wide);
        if (at == table.end()) {
            if (table.size() > LAST_STAND_IN - FIRST_STAND_IN) {
                out += wide;  // no stand-in left: the toolkit shows it as it can
                continue;
            }
            at = table.insert(table.end(), wide);
        }
        out += utf8_of(LAST_STAND_IN - static_cast<std::uint32_t>(at - table.begin()));
    }
    return out;
}

std::string StandIns::wide_of(std::uint32_t id, std::uint32_t c) const {
    const auto field = fields_.find(id);
    if (field == fields_.end() || c > LAST_STAND_IN || LAST_STAND_IN - c >= field->second.size()) return {};
    return field->second[LAST_STAND_IN - c];
}

std::string StandIns::text(std::uint32_t id, std::string_view shown) const {
    const auto field = fields_.find(id);
    if (field == fields_.end()) return std::string(shown);
    const std::vector<std::string>& table = field->second;
    std::string out;
    out.reserve(shown.size());
    for (std::size_t i = 0; i < shown.size();) {
        const auto b0 = static_cast<unsigned char>(shown[i]);
        if ((b0 & 0xF0) == 0xE0 && i + 3 <= shown.size()) {
            const std::uint32_t c = (b0 & 0x0Fu) << 12 | (static_cast<unsigned char>(shown[i + 1]) & 0x3Fu) << 6 |
                                    (static_cast<unsigned char>(shown[i + 2]) & 0x3Fu);
            if (c <= LAST_STAND_IN && LAST_STAND_IN - c < table.size()) {
                out += table[LAST_STAND_IN - c];
                i += 3;
                continue;
            }
        }
        out += shown[i++];
    }
    return out;
}

}  // namespace kavro_editor::widgets::detail

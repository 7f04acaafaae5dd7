// The timeline's light and night colours.
#include "kavro_editor/editor/timeline/paint.h"

namespace kavro_editor::editor::timeline::paint {

namespace {

constexpr Color hex(std::uint32_t rgb) { return Color::hex(rgb); }
// The last value is the alpha: 30 of 255 is about 12 % and 51 is 20 %.
constexpr Color rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) { return {r, g, b, a}; }

}  // namespace

// Fills a fresh set for one mode and returns it by value, so a change of mode needs a new call.
// Colours assigned without pick are the same in light and night.
Colors Colors::of(bool night) {
    Colors c;
    // The light colour comes first: panel is 0xFAFAFA by day and 0x262626 at night.
    auto pick = [night](Color light, Color dark) { return night ? dark : light; };
    c.panel = pick(hex(0xFAFAFA), hex(0x262626));
    c.shade = pick(hex(0xE6E6E6), hex(0x3B3B3B));
    c.raised = pick(hex(0xD9D9D9), hex(0x4F4F4F));
    c.raised_hover = pick(hex(0xCCCCCC), hex(0x636363));
    c.accent_wash = pick(rgba(0x1B, 0x0A, 0x05, 30), rgba(0x2F, 0x11, 0x09, 51));
    c.field = pick(hex(0xFFFFFF), hex(0x1C1C1C));
    c.border = pick(hex(0xDCDCDC), hex(0x404040));
    c.ink_strong = pick(hex(0x141414), hex(0xFAFAFA));
    c.ink_soft = pick(hex(0x262626), hex(0xE0E0E0));
    c.ink_dim = pick(hex(0x3D3D3D), hex(0xCCCCCC));
    c.ink_disabled = pick(hex(0xB8B8B8), hex(0x525252));
    c.ink_muted = pick(hex(0x666666), hex(0x949494));
    c.ruler_text = pick(hex(0x8F8F8F), hex(0x6B6B6B));
    c.ruler_tick = pick(hex(0xC8C8C8), hex(0x414141));
    // An alpha of 127 is about half in both modes.
    c.playhead = pick(rgba(10, 10, 10, 127), rgba(127, 127, 127, 127));
    c.playhead_edge = pick(hex(0x141414), hex(0xFFFFFF));
    c.snap = pick(hex(0xC2410C), hex(0x9A3412));
    // accent stays fixed while accent_ink turns lighter at night. By day the two are equal, so a
    // new accent has to be set in both lines to keep them matched.
    c.accent = hex(0xC9441C);
    c.accent_ink = pick(hex(0xC9441C), hex(0xFF8A5C));
    c.good = pick(hex(0x16A34A), hex(0x4ADE80));
    c.warn = pick(hex(0xD97706), hex(0xFBBF24));
    c.bad = pick(hex(0xDC2626), hex(0xFB8C8C));
    c.ink = pick(hex(0x141414), hex(0xFFFFFF));
    c.effect_clip = hex(0x764980);
    c.filter_clip = hex(0x474088);
    c.adjust_clip = hex(0xAD873F);
    c.on_clip = hex(0xE0E0E0);
    c.lane = pick(hex(0xF4F4F4), hex(0x292929));
    c.lane_picked = pick(hex(0xECECEC), hex(0x2F2F2F));
    c.link_line = pick(hex(0x858585), hex(0x7A7A7A));
    c.media_clip = hex(0x004D51);
    c.layer_clip = hex(0x004D51);
    c.text_clip = hex(0x9F4A3B);
    c.graphic_clip = hex(0xD9943A);
    c.music_clip = hex(0x092F56);
    c.music_wave = hex(0x0080B0);
    c.music_label = hex(0x244467);
    c.level_hot = hex(0xF48B42);
    c.level_clip = hex(0xEF342F);
    c.media_edge = hex(0x0F3B3E);
    c.chip = hex(0x0E5F63);
    c.media_alt = pick(hex(0x6552C4), hex(0x463897));
    c.media_warm = pick(hex(0xA86A12), hex(0x7D510E));
    c.white = hex(0xFFFFFF);
    c.line_block = pick(hex(0xDCD5F8), hex(0x342C63));
    c.line_block_picked = pick(hex(0xC7BCF6), hex(0x4C3E9E));
    c.line_text = pick(hex(0x2A2250), hex(0xE5E0FF));
    c.line_accent = pick(hex(0x5A3CCF), hex(0xB8A7FF));
    // The voice colours repeat the values of music_wave and music_clip, and caption_block repeats
    // text_clip. Nothing ties them together, so changing one side alone makes them differ.
    c.voice_wave = hex(0x0080B0);
    c.voice_clip = hex(0x092F56);
    c.caption_block = hex(0x9F4A3B);
    c.caption_edge = hex(0x9F4A3B);
    c.on_caption = hex(0xF2F2F2);
    return c;
}

}  // namespace kavro_editor::editor::timeline::paint

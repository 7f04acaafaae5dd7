// The built-in backdrop catalogues of a screen recording: its gradients and its wallpapers.
#include "kavro_core/recording/screen.h"

#include <cstdint>

namespace kavro_core::recording::screen {

namespace {

constexpr RGB rgb(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

}  // namespace

const std::vector<Gradient>& gradients() {
    static const std::vector<Gradient> table = {
        {"dusk", "Dusk", rgb(0x5B2A86), rgb(0xF15C29), 135},
        {"ocean", "Ocean", rgb(0x0F2F6B), rgb(0x1FB6C9), 120},
        {"mint", "Mint", rgb(0x0E5E4A), rgb(0x9AE6B4), 140},
        {"peach", "Peach", rgb(0xFF9A76), rgb(0xFFD6A5), 160},
        {"berry", "Berry", rgb(0x3A0C5A), rgb(0xE03E8C), 110},
        {"sky", "Sky", rgb(0x5B8DEF), rgb(0xC6E4FF), 90},
        {"ember", "Ember", rgb(0x2B100A), rgb(0xF15C29), 100},
        {"forest", "Forest", rgb(0x102A1E), rgb(0x4E8D5C), 130},
        {"lilac", "Lilac", rgb(0xB39DDB), rgb(0xF3C6E8), 150},
        {"night", "Night", rgb(0x0B0D17), rgb(0x2A3355), 120},
        {"sand", "Sand", rgb(0xD9C39A), rgb(0xF6EBD5), 140},
        {"graphite", "Graphite", rgb(0x1E1F22), rgb(0x4A4D55), 135},
    };
    return table;
}

const std::vector<Wallpaper>& wallpapers() {
    static const std::vector<Wallpaper> table = {
        {"aurora", "Aurora", "aurora", {rgb(0x0B102A), rgb(0x2EC4B6), rgb(0x8B5CF6)}},
        {"sunrise", "Sunrise", "mesh", {rgb(0xFF9A62), rgb(0xF15C29), rgb(0x7A2E8E)}},
        {"lagoon", "Lagoon", "waves", {rgb(0x062A4F), rgb(0x1F8EC9), rgb(0x9FE7F5)}},
        {"candy", "Candy", "mesh", {rgb(0xFFB3D1), rgb(0xA5B4FC), rgb(0xFDE68A)}},
        {"grid", "Grid", "dots", {rgb(0x14151A), rgb(0x2A2D38), rgb(0x5A6075)}},
        {"glow", "Glow", "bloom", {rgb(0x0E0E12), rgb(0xF15C29), rgb(0x3A1005)}},
        {"rays", "Rays", "rays", {rgb(0x1A1C3A), rgb(0xF6C16B), rgb(0x5B2A86)}},
        {"moss", "Moss", "aurora", {rgb(0x071A12), rgb(0x3F9D5A), rgb(0xC9E265)}},
        {"dune", "Dune", "waves", {rgb(0xE8C39E), rgb(0xC97B4A), rgb(0x6B3A22)}},
        {"ice", "Ice", "bloom", {rgb(0xEEF4FF), rgb(0x8EC5FF), rgb(0xC7D2FE)}},
        {"neon", "Neon", "dots", {rgb(0x0A051C), rgb(0x6D28D9), rgb(0xF04FB0)}},
        {"pastel", "Pastel", "mesh", {rgb(0xCFFAFE), rgb(0xFBCFE8), rgb(0xFEF3C7)}},
    };
    return table;
}

const Gradient* gradient(std::string_view id) {
    for (const auto& g : gradients())
        if (g.id == id) return &g;
    return nullptr;
}

const Wallpaper* wallpaper(std::string_view id) {
    for (const auto& w : wallpapers())
        if (w.id == id) return &w;
    return nullptr;
}

}  // namespace kavro_core::recording::screen

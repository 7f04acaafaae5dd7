#pragma once
// Pictures that reach the interface as `data:` URLs, turned into textures once (plus a small blurred copy) and kept
// while they are in use, in a cache of bounded size.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "kavro_editor/ui.h"
#include "kavro_os/window.h"

namespace kavro_editor::textures {

/// The stable 64-bit key of a text: SipHash-1-3 with both keys zero over its UTF-8 bytes followed by 0xFF.
[[nodiscard]] std::uint64_t key(std::string_view text);

/// The bytes of a base64 text (standard alphabet, padding optional); none when it is not base64.
[[nodiscard]] std::optional<std::string> base64_decode(std::string_view text);

/// The texture cache. A URL that could not be decoded is remembered as none and not tried again. It keeps at most
/// `MAX_ENTRIES` entries: a new one past that lets the least recently used entries go (their textures freed), except
/// those used in this frame or the one before (`ui::Gui::frame`) — a screen showing more pictures than the bound
/// keeps them all rather than decoding them again every frame, and no texture is freed while a frame draws it.
class Textures {
  public:
    static constexpr std::size_t MAX_ENTRIES = 256;

    /// The texture of a `data:` URL ("thumb-{key in hex}"), decoded on first use.
    [[nodiscard]] std::optional<ui::Texture> data_url(ui::Gui& gui, std::string_view url);
    /// A copy fitted into 64 × 64 and blurred (σ = 5), as texture "soft-{blurred key in hex}".
    [[nodiscard]] std::optional<ui::Texture> blurred(ui::Gui& gui, std::string_view url);
    /// How many pictures were decoded (for checking that nothing is decoded twice).
    [[nodiscard]] int decodes() const { return decodes_; }
    /// How many entries are kept (textures and remembered failures).
    [[nodiscard]] std::size_t size() const { return map_.size(); }

  private:
    struct Entry {
        std::optional<ui::Texture> texture;
        std::uint64_t frame = 0;  // the frame it was last used in
        std::uint64_t use = 0;    // when it was last used, counted over all uses
    };
    // The entry of a key, marked as used now; null when there is none.
    Entry* find(const ui::Gui& gui, std::uint64_t key);
    // Stores a new entry, first letting the least recently used ones go while the cache is full.
    std::optional<ui::Texture> keep(ui::Gui& gui, std::uint64_t key, std::optional<ui::Texture> made);
    // The picture of a base64 data URL, counted in `decodes()`; nothing for other URLs or what does not decode.
    std::optional<kavro_os::window::Image> decode(std::string_view url);

    std::unordered_map<std::uint64_t, Entry> map_;
    std::uint64_t uses_ = 0;
    int decodes_ = 0;
};

/// The key of the blurred copy of a URL.
[[nodiscard]] inline std::uint64_t blurred_key(std::string_view url) { return key(url) ^ 0x5EEDu; }

/// The texture range that covers a `rect_w` × `rect_h` rectangle with a `tex_w` × `tex_h` texture, cropped evenly.
struct UvRange {
    float u0 = 0;
    float v0 = 0;
    float u1 = 1;
    float v1 = 1;
};
[[nodiscard]] UvRange cover_range(float tex_w, float tex_h, float rect_w, float rect_h);

/// Paints a texture cropped to cover `rect`, rounded, tinted white at `opacity` (0–1).
void paint_cover(const ui::Ui& ui, const ui::Texture& texture, const ui::Rect& rect, float radius, float opacity);

/// The size a picture is reduced to before blurring: fitted inside 64 × 64, each side rounded and at least 1.
[[nodiscard]] std::pair<int, int> soft_size(int width, int height);

}  // namespace kavro_editor::textures

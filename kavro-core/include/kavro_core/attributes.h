// Copying the look and sound settings of one clip (a main-track cut, a layer or a music clip) and pasting chosen
// groups of them onto other clips, or resetting clips to their plain state. Settings travel in named groups, the
// attribute ids, always visited in the order of `ATTR_PAGES`.
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/model.h"
#include "kavro_core/music.h"
#include "kavro_core/overlays.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

namespace kavro_core::attributes {

/// One section of the paste dialog: its heading and its ids.
struct AttrSection {
    std::string_view heading;
    std::span<const std::string_view> ids;
};

/// One page of the paste dialog.
struct AttrPage {
    std::string_view heading;
    std::span<const AttrSection> sections;
};

/// The dialog's pages, sections and ids; the order of the ids here is the order of every answer below.
[[nodiscard]] std::span<const AttrPage> attr_pages();

/// The 22 ids in table order.
[[nodiscard]] const std::array<std::string_view, 22>& order();

/// The clip attributes were copied from.
using Copied = std::variant<model::Item, overlays::Overlay, music::MusicClip>;

/// Clip kinds as `AttrCopy::kind` numbers them.
inline constexpr std::uint8_t KIND_CUT = 0;
inline constexpr std::uint8_t KIND_LAYER = 1;
inline constexpr std::uint8_t KIND_MUSIC = 2;

/// What the editor keeps after the user copies a clip's attributes.
struct AttrCopy {
    Copied copied;
    double span = 1e-6;     ///< the clip's length in seconds, never below 1e-6
    std::uint8_t kind = 0;  ///< agrees with the variant of `copied`

    /// The copy of a clip, its span and kind filled in.
    [[nodiscard]] static AttrCopy of(Copied clip);

    bool operator==(const AttrCopy&) const = default;
};

/// The ids set on the copied clip, in table order.
[[nodiscard]] std::vector<std::string_view> attrs_of(const AttrCopy& copy);

/// The ids, order kept, that a target of `target_kind` can take.
[[nodiscard]] std::vector<std::string_view> attrs_fit(const AttrCopy& copy, const std::vector<std::string_view>& ids,
                                                      std::uint8_t target_kind, const Copied& target);

/// Whether the copied clip carries keyframes in any of the ids.
[[nodiscard]] bool copy_has_keys(const AttrCopy& copy, const std::vector<std::string_view>& ids);

/// Whether the keyframe track `name` belongs to the id.
[[nodiscard]] bool key_group(std::string_view id, std::string_view name);

// ---- Paste and reset --------------------------------------------------------------------------------

/// Refits a text layer's box to its restyled text: given the layer and its new "graphic", gives the fitted layer.
using Remeasure = std::function<overlays::Overlay(const overlays::Overlay& layer, const json::Value& graphic)>;

/// Whether pasted keyframe times stretch by the ratio of the target's length to the copied clip's.
enum class ScaleKeys { No, Yes };

/// Options of a paste.
struct PasteOpts {
    Remeasure remeasure;  ///< empty for resets
    ScaleKeys scale_keys = ScaleKeys::No;
};

/// Sets the key to a copy of `value` (in place when present, else appended) or removes it when none.
void put(json::Kept& map, std::string_view key, const json::Value* value);
void put(json::Object& map, std::string_view key, const json::Value* value);

/// The cut with the fitting groups of `ids` pasted; a pasted speed refits its footage offset.
[[nodiscard]] model::Item paste_attrs_on_cut(model::Item cut, const AttrCopy& copy,
                                             const std::vector<std::string_view>& ids, const PasteOpts& opts);
/// The layer with the fitting groups pasted; a text style is refitted through `remeasure` when given.
[[nodiscard]] overlays::Overlay paste_attrs_on_overlay(overlays::Overlay layer, const AttrCopy& copy,
                                                       const std::vector<std::string_view>& ids, const PasteOpts& opts);
/// The music clip with the fitting groups of a music copy pasted and its fades fitted to its length.
[[nodiscard]] music::MusicClip paste_attrs_on_music(music::MusicClip clip, const AttrCopy& copy,
                                                    const std::vector<std::string_view>& ids, const PasteOpts& opts);

/// The clip with every set group removed (a text layer keeps its text style and motion); unchanged when none.
[[nodiscard]] model::Item reset_cut(model::Item cut);
[[nodiscard]] overlays::Overlay reset_overlay(overlays::Overlay layer);
/// The music clip at 0 dB without fades, volume keys, voice, effects or fill; ducking stays.
[[nodiscard]] music::MusicClip reset_music(music::MusicClip clip);

}  // namespace kavro_core::attributes

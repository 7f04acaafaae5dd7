/*
 * Words what a copy took and puts one cut's look onto another. The sentence comes from visiting
 * the variant the copy holds, with one branch for each kind of content. The look transfer starts
 * from a copy of the target, replaces or erases the listed keys on it, rebuilds its keyframes from
 * the source's with the target's own volume keys kept, and refits the video offset at the end.
 * Neither changes what it is given.
 */
#include "kavro_editor/editor/clipboard.h"

#include <fmt/format.h>

#include <array>

#include "detail/overloaded.h"
#include "kavro_core/edits/keys.h"
#include "kavro_core/keyframes.h"

namespace kavro_editor::editor::clipboard {
namespace {

namespace json = kavro_core::json;

using kavro_editor::detail::Overloaded;

// The keys that make up a cut's look, in the order they are taken.
constexpr std::array<std::string_view, 13> LOOK_KEYS = {"speed",     "pitch",   "curve", "transform", "adjust",
                                                        "animation", "opacity", "crop",  "flip",      "filter",
                                                        "chroma",    "mask",    "grade"};

// `one` has no number in it and also serves a count of zero. `many` is a runtime format string, so
// its placeholder is checked when the call runs: 3 with "Copied {} overlays" gives "Copied 3
// overlays".
std::string counted(std::size_t n, std::string_view one, std::string_view many) {
    return n <= 1 ? std::string(one) : fmt::format(fmt::runtime(many), n);
}

}  // namespace

std::string Copied::copied_text() const {
    return std::visit(Overloaded{
                          [](const Cuts& c) {
                              // `first` counts from zero: a single piece with first = 4 reads
                              // "Copied cut 5".
                              return c.pieces.size() <= 1 ? fmt::format("Copied cut {}", c.first + 1)
                                                          : fmt::format("Copied {} cuts", c.pieces.size());
                          },
                          [](const kavro_core::lists::List<kavro_core::overlays::Overlay>& o) {
                              return counted(o.size(), "Copied the overlay", "Copied {} overlays");
                          },
                          [](const kavro_core::lists::List<kavro_core::music::MusicClip>& m) {
                              return counted(m.size(), "Copied the music clip", "Copied {} music clips");
                          },
                          [](const kavro_core::effects::EffectClip&) { return std::string("Copied the effect clip"); },
                      },
                      held);
}

kavro_core::model::Item with_look(const kavro_core::model::Item& target,
                                  const kavro_core::edits::cuts::CutContent& look) {
    kavro_core::model::Item out = target;
    const bool video = target.shot().visual && target.shot().visual->kind == "video";
    const bool picture = target.shot().visual.has_value();
    for (const std::string_view key : LOOK_KEYS) {
        // Speed, curve and pitch need a video and adjust and filter need a visual. A key that is
        // not allowed goes to the erase below, so a still also loses a speed it already had.
        const bool allowed = key == "speed" || key == "curve" || key == "pitch" ? video
                             : key == "adjust" || key == "filter"               ? picture
                                                                                : true;
        const json::Value* value = look.keys.if_contains(key);
        if (allowed && value != nullptr) {
            out.extra[key] = *value;
        } else {
            // Erasing makes this a replacement, not a merge: a source without a crop takes the
            // target's crop away.
            out.extra.erase(key);
        }
    }
    json::Object keys;
    if (const json::Value* k = kavro_core::keyframes::stored_keys(look.keys); k != nullptr && k->is_object()) {
        keys = k->get_object();
    }
    // The source's volume keys are dropped even when the target has none, so they do not travel
    // with the look.
    keys.erase("volume");
    if (const json::Value* volume = kavro_core::keyframes::stored_list(target.extra.get(), "volume")) {
        keys["volume"] = *volume;
    }
    kavro_core::edits::set_keys(out.extra, std::move(keys));
    return kavro_core::edits::cuts::fit_video_offset(std::move(out));
}

}  // namespace kavro_editor::editor::clipboard

/*
 * Lays out a fixed four-word sentence in a given look, for a small square tile. The look comes
 * from a library id or from resolved caption settings, and tile_template then gives it the tile's
 * own size and place. From there the steps are those of a track: input, motion, extras, layout.
 * The result carries its motion and a copy of the font table.
 */
#include "kavro_text/captions/sample.h"

#include "kavro_text/captions/motion.h"
#include "kavro_text/captions/track.h"

#include <algorithm>
#include <array>
#include <memory>

namespace kavro_text::captions::sample {
namespace {

constexpr double TILE_SIZE_VMIN = 16.5;
constexpr double SAMPLE_END = 2;

const std::array<TimedWord, 4>& sentence() {
    static const std::array<TimedWord, 4> words{
        {{"The", 0, 0.25, false}, {"sea", 0.3, 0.6, false}, {"is", 0.65, 0.8, false}, {"salty.", 0.85, 1.3, false}}};
    return words;
}

}  // namespace

types::CaptionTemplate tile_template(const types::CaptionTemplate& look) {
    types::CaptionTemplate t = look;
    // The auto-fit floor is scaled by the same ratio as the size, so text shrinks in the same
    // proportion as in the look: size 5.5 with floor 4 becomes 16.5 with floor 12.
    if (t.text.auto_fit)
        t.text.auto_fit->min_vmin = TILE_SIZE_VMIN / look.text.size_vmin * look.text.auto_fit->min_vmin;
    t.text.size_vmin = TILE_SIZE_VMIN;
    t.layout.max_lines = std::max(t.layout.max_lines, 2.0);
    t.animation.in.reset();
    t.animation.out.reset();
    for (types::Place* p : {&t.position.wide, &t.position.tall}) *p = types::Place{50, 92, std::nullopt};
    return t;
}

layout::CaptionLayout sample_layout(const SampleOf& of, const templates::CaptionLibrary& library,
                                    layout::Measure& measure, const std::optional<settings::AnimChoice>& choice) {
    const types::CaptionTemplate look =
        std::holds_alternative<std::string>(of)
            ? *library.find(std::get<std::string>(of))
            : settings::resolve_template(std::get<settings::CaptionSettings>(of), library);
    const types::CaptionTemplate tile = tile_template(look);
    std::optional<settings::AnimChoice> played = choice;
    // A lab look with no choice given is played without entrance or exit; a choice from the caller
    // is kept as it is.
    if (!played && look.lab) {
        played = settings::AnimChoice{};
        played->in = "none";
        played->out = "none";
    }
    static const std::optional<std::vector<bool>> no_breaks;
    const auto input = track::track_input(sentence(), no_breaks, tile, SAMPLE_END);
    auto m = motion::caption_motion(tile, played, library.animations());
    // Laid out as the tile's animations show it, as a track's pages are.
    layout::LayoutExtras extras = input.extras;
    // Must come before the layout, which reads these extras, and before `m` is moved from below.
    if (m) track::page_as_shown(extras, *m);
    auto laid = layout::layout_captions(input.words, input.look, measure, extras, SAMPLE_SIDE, SAMPLE_SIDE);
    if (m) laid.motion = std::make_shared<const motion::CaptionMotion>(std::move(*m));
    laid.fonts = std::make_shared<const fonts::FontTable>(library.fonts());
    return laid;
}

}  // namespace kavro_text::captions::sample

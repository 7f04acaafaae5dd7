/*
 * Starts the previews of effects, transitions, title templates and text recipes. Each start
 * follows the same path: the tile already showing is switched off, otherwise playback and the
 * other previews end and a new demo is stored with the current pick, the clock's time and the
 * playhead. The demo's upkeep later compares that pick and playhead with the session's and ends
 * the demo once they differ. The demo slots are changed through a const Demos.
 */
#include "kavro_editor/editor/demos.h"

#include "editor/demos_clock.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "kavro_core/edits/effects.h"
#include "kavro_core/edits/live_text.h"
#include "kavro_core/frames.h"
#include "kavro_editor/editor/effect_clips.h"
#include "kavro_editor/editor/effect_tiles.h"
#include "kavro_editor/editor/effects/previews.h"
#include "kavro_editor/editor/left_tabs.h"
#include "kavro_editor/editor/playback.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/titles.h"
#include "kavro_editor/editor/transition_previews.h"
#include "kavro_editor/editor/transition_sides.h"
#include "kavro_editor/widgets.h"
#include "kavro_render/frames.h"
#include "kavro_text/live.h"
#include "kavro_text/template_layers.h"

namespace kavro_editor::editor {
namespace {

using demo_clock::Clock;
using demo_clock::since;

// One preview at a time: a new one ends the others.
void end_others(const demos::Demos& previews) {
    // Playback has to stop first: upkeep ends a demo as soon as it finds the player running.
    if (previews.playback.playing) previews.playback.stop();
    demos::end_all(previews);
}

}  // namespace

namespace effects {

void demo_tile(Session& session, const demos::Demos& previews, const EffectTile& tile) {
    auto& demo = previews.effect;
    if (demo && demo->id == tile.id) {
        demo.reset();
        return;
    }
    // Checked before end_others, so a tile that isn't downloaded leaves a running preview of
    // another tile alone.
    if (!tile.ready) {
        session.say(not_downloaded(tile.id, tile.name));
        return;
    }
    end_others(previews);
    demo = EffectDemo{session.editing.pick, tile.id, tile.group, tile.name, Clock::now(), session.playhead};
}

}  // namespace effects

namespace transitions {

// Seconds into a run made of HOLD_A, the transition itself and HOLD_B. Reading the time also ends
// the run: past the total it clears the start, so this and later calls give 0 until the clock is
// started again.
double TransitionDemo::time(Instant now) {
    const double t = since(started, now);
    if (t >= length + HOLD_A + HOLD_B) {
        started.reset();
        return 0;
    }
    return t;
}

// Share of the transition done at t, held at 0 through HOLD_A and at 1 through HOLD_B. With a
// length of 2, half a second after HOLD_A gives 0.25. The floor of 0.05 keeps a zero length from
// dividing by zero.
double TransitionDemo::progress(double t) const {
    if (!started && t == 0) return 0;
    return std::clamp((t - HOLD_A) / std::max(length, 0.05), 0.0, 1.0);
}

void demo_tile(Session& session, const demos::Demos& previews, std::string_view id, std::string_view name,
               double length) {
    auto& demo = previews.transition;
    if (demo && demo->id == id) {
        demo.reset();
        return;
    }
    end_others(previews);
    // A length that is infinite or not a number becomes half a second, since the end test in
    // time() could never be met with it.
    demo = TransitionDemo{
        session.editing.pick, std::string(id), std::string(name), Clock::now(), std::isfinite(length) ? length : 0.5,
        session.playhead};
}

}  // namespace transitions

namespace text::demo {

// The stored layers count from lane 0 and time 0, and a moved copy is returned, so repeated calls
// don't add up. With top 3 and at 12, a layer in lane 1 from 0 to 2 comes out in lane 4 from 12 to
// 14.
std::vector<kavro_core::overlays::Overlay> TextDemo::placed(std::uint64_t top) const {
    std::vector<kavro_core::overlays::Overlay> out = layers;
    for (auto& o : out) {
        o.lane += top;
        o.start += at;
        o.end += at;
    }
    return out;
}

namespace {

// Stops the preview under `key` when it plays; true when it did.
bool stopped(const demos::Demos& previews, std::string_view key) {
    auto& demo = previews.text;
    if (!demo || demo->key != key) return false;
    demo.reset();
    return true;
}

void start(const Session& session, const demos::Demos& previews, std::string_view key, std::string_view label,
           std::vector<kavro_core::overlays::Overlay> layers, double length) {
    end_others(previews);
    previews.text = TextDemo{session.editing.pick, std::string(key), std::string(label), std::move(layers),
                             Clock::now(),         length,           session.playhead};
}

}  // namespace

void play_template(Session& session, const demos::Demos& previews, std::string_view key,
                   const kavro_text::registry::TemplateEntry& entry) {
    if (stopped(previews, key)) return;
    namespace tl = kavro_text::template_layers;
    const auto world = kavro_text::live::world();
    std::vector<kavro_core::overlays::Overlay> layers;
    if (world) {
        // One lane per element of the scene, numbered from 0; placed() lifts them above the
        // project's own lanes later.
        std::vector<std::uint64_t> lanes(tl::element_spans(entry.scene).size());
        for (std::size_t k = 0; k < lanes.size(); ++k) lanes[k] = k;
        std::size_t visuals = 0, made = 0;
        const tl::IdMakers ids{[&visuals] { return fmt::format("demo-visual-{}", ++visuals); },
                               [&made] { return fmt::format("demo-{}", ++made); }};
        layers =
            tl::template_overlays(world->fonts, entry.scene, {session.doc.frame(), lanes, "demo-group", 0, 1}, ids);
    }
    // Without a loaded font world the list stays empty. Returning here, ahead of start, keeps
    // whatever preview was running.
    if (layers.empty()) {
        session.say(titles::FONTS_LOADING);
        return;
    }
    const double length = tl::scene_duration(entry.scene);
    // The finite test comes first because clamp would let a NaN through, and a run of NaN length
    // would never reach its end.
    start(session, previews, key, entry.name, std::move(layers),
          std::isfinite(length) ? std::clamp(length, TEMPLATE_SHORTEST, TEMPLATE_LONGEST) : tl::DEFAULT_DURATION);
}

void play(Session& session, const demos::Demos& previews, std::string_view key, std::string_view label,
          const kavro_core::json::Value& recipe) {
    if (stopped(previews, key)) return;
    // The visual's own counter is not the project's: nothing the preview makes is ever stored.
    std::uint64_t counter = 0;
    auto visual = titles::new_title_visual(recipe, counter);
    if (!visual) {
        session.say(titles::FONTS_LOADING);
        return;
    }
    visual->id = "demo-text";
    kavro_core::overlays::Overlay layer;
    layer.id = "demo-text";
    layer.end = TITLE_LENGTH;
    // The size is read before the visual is moved into the layer; a missing side counts as 1.
    const auto [w, h] = kavro_core::model::stored_size(*visual);
    layer.visual = std::move(*visual);
    namespace lt = kavro_core::edits::live_text;
    // Needs the visual already in the layer, as the scale is worked out from its size and the
    // project's frame.
    lt::place_centred(layer, lt::first_scale(w.value_or(1), h.value_or(1), session.doc.frame()));
    std::vector<kavro_core::overlays::Overlay> layers;
    layers.push_back(std::move(layer));
    start(session, previews, key, label, std::move(layers), TITLE_LENGTH);
}

}  // namespace text::demo

}  // namespace kavro_editor::editor

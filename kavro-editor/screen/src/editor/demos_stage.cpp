// The shown demo: its title and time, its upkeep each frame (it ends once the user picks, plays or moves), the
// clips it adds to the preview's project, the transport clock it lends the player and the transition layer it draws.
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

// Whether a preview started with `pick` at `at` may go on: nothing was picked, played or moved since.
bool undisturbed(const demos::Stage& stage, const Pick& pick, double at) {
    const Session& session = stage.session;
    return session.editing.pick == pick && !stage.previews.playback.playing && stage.shuttle == 0 &&
           std::abs(session.playhead - at) <= 1e-6;
}

// The lane above every lane of `list` (0 when it is empty).
template <class List>
std::uint64_t top_lane(const List& list) {
    std::uint64_t top = 0;
    for (const auto& e : list) top = std::max(top, e.lane + 1);
    return top;
}

}  // namespace

namespace demos {

std::optional<Title> title(const Demos& previews) {
    if (const auto& d = previews.effect) return Title{"Effects", d->name};
    if (const auto& d = previews.transition) return Title{"Transitions", d->name};
    if (const auto& d = previews.text) return Title{"Text", d->label};
    return std::nullopt;
}

bool shown(const Demos& previews) { return previews.effect || previews.transition || previews.text; }

void end_all(const Demos& previews) {
    previews.effect.reset();
    previews.transition.reset();
    previews.text.reset();
}

void upkeep(const ui::Ui& ui, const Stage& stage) {
    const Instant now = Clock::now();
    auto& fx = stage.previews.effect;
    if (fx && (!undisturbed(stage, fx->pick, fx->at) || stage.left_tab != effects::EFFECTS_TAB)) fx.reset();
    if (fx && since(fx->started, now) >= effects::DEMO_LENGTH) fx->started.reset();
    auto& tr = stage.previews.transition;
    if (tr && (!undisturbed(stage, tr->pick, tr->playhead) || stage.left_tab != TRANSITIONS_TAB)) tr.reset();
    auto& tx = stage.previews.text;
    if (tx && !undisturbed(stage, tx->pick, tx->at)) tx.reset();
    if (tx && since(tx->started, now) >= tx->length) tx->started.reset();
    const bool moving = (fx && fx->started) || (tr && tr->started) || (tx && tx->started);
    if (moving) {
        const double rate = std::clamp(stage.session.doc.frame_rate(), 1.0, 120.0);
        ui.gui().window().repaint_after(std::chrono::milliseconds(static_cast<int>(1000 / rate)));
    }
}

std::optional<double> shown_time(const Session& session, const Demos& previews) {
    const Instant now = Clock::now();
    const auto from = [&](double at, const std::optional<Instant>& started, double length) {
        return std::clamp(at + std::min(since(started, now), length), 0.0, std::max(session.length(), 0.0));
    };
    if (const auto& d = previews.effect) return from(d->at, d->started, effects::DEMO_LENGTH);
    if (previews.transition) return std::nullopt;
    if (const auto& d = previews.text) return from(d->at, d->started, d->length);
    return std::nullopt;
}

void add_to(kavro_render::frames::Project& project, const Demos& previews) {
    if (const auto& d = previews.effect) {
        // A whole-frame pass over everything, above every effect of the project, timed from the preview's start,
        // as a new clip of the effect would draw it.
        kavro_core::effects::EffectClip clip;
        clip.id = "demo-effect";
        clip.lane = top_lane(project.effects);
        clip.start = d->at;
        clip.end = d->at + effects::DEMO_LENGTH;
        kavro_core::edits::effects::start_as(clip, d->id);
        project.effects.push_back(std::move(clip));
        // Over a frame with nothing to show, the effect is tried on the demo picture.
        const auto shows = [&](const auto& list) {
            return std::any_of(list.begin(), list.end(),
                               [&](const auto& e) { return e.start <= d->at && d->at < e.end; });
        };
        if (!shows(project.items) && !shows(project.overlays)) {
            if (const auto photo = effects::demo_photo(d->id)) {
                kavro_core::overlays::Overlay layer;
                layer.id = "demo-photo";
                layer.start = d->at;
                layer.end = d->at + effects::DEMO_LENGTH;
                layer.visual.id = "demo-photo";
                layer.visual.kind = "image";
                layer.visual.extra.edit()["linkedPath"] = photo->string();
                project.overlays.push_back(std::move(layer));
            }
        }
    } else if (previews.transition) {
        return;
    } else if (const auto& d = previews.text) {
        for (auto& o : d->placed(top_lane(project.overlays))) project.overlays.push_back(std::move(o));
    }
}

std::string frame_words(const Demos& previews) {
    if (const auto& d = previews.effect) return fmt::format("fx:{}@{}", d->id, d->at);
    if (previews.transition) return {};
    if (const auto& d = previews.text) return fmt::format("tx:{}@{}", d->key, d->at);
    return {};
}

std::optional<PreviewClock> transport_clock(const Demos& previews) {
    const Instant now = Clock::now();
    const auto of = [&](const std::optional<Instant>& started, double length) {
        const double t = since(started, now);
        return PreviewClock{started.has_value(), t < length ? t : 0, length};
    };
    if (const auto& d = previews.effect) return of(d->started, effects::DEMO_LENGTH);
    if (const auto& d = previews.transition) {
        return of(d->started, d->length + transitions::TransitionDemo::HOLD_A + transitions::TransitionDemo::HOLD_B);
    }
    if (const auto& d = previews.text) return of(d->started, d->length);
    return std::nullopt;
}

void toggle_clock(const Demos& previews) {
    const auto flip = [](std::optional<Instant>& started) {
        if (started) {
            started.reset();
        } else {
            started = Clock::now();
        }
    };
    if (auto& d = previews.effect) {
        flip(d->started);
    } else if (auto& t = previews.transition) {
        flip(t->started);
    } else if (auto& x = previews.text) {
        flip(x->started);
    }
}

bool transition_layer(const ui::Ui& ui, const ui::Rect& picture, const Stage& stage) {
    auto& demo = stage.previews.transition;
    if (!demo || stage.previews.effect) return false;
    namespace preview = transitions::preview;
    const double t = demo->time(Clock::now());
    const double p = demo->progress(t);
    auto& shelf = stage.pictures;
    // Between the pictures of the current cut point, at the picture's size in pixels but no more than 960 on its
    // longer side.
    const auto sides = preview_sides(stage.session, stage.media, stage.session.transition_target().value_or(1));
    const double ppp = ui.gui().window().pixels_per_point();
    const double longer = std::max(picture.width(), picture.height()) * ppp;
    const double scale = longer > 0 ? std::min(960 / longer, 1.0) : 1.0;
    const auto pixels = [&](float points) {
        return static_cast<std::uint32_t>(std::max(16.0, std::round(scale * points * ppp)));
    };
    const std::uint32_t w = pixels(picture.width()), h = pixels(picture.height());
    // The pictures of the pass are asked for at once, so the job draws them in a few batches.
    const auto k = std::min(static_cast<std::size_t>(p * preview::PREVIEW_FRAMES), preview::PREVIEW_FRAMES - 1);
    std::optional<ui::Texture> texture;
    for (std::size_t i = 0; i < preview::PREVIEW_FRAMES; ++i) {
        auto shot = preview::frame_shot(demo->id, sides, i);
        shot.width = w;
        shot.height = h;
        const auto shown = shelf.shot(preview::frame_key("demo", i), shot);
        if (i == k) texture = shown;
    }
    if (texture) ui::image(ui, *texture, picture, 0, 0, 1, 1, ui::WHITE);
    widgets::readable(ui, picture, fmt::format("Preview of {}", demo->name));
    return true;
}

}  // namespace demos

}  // namespace kavro_editor::editor

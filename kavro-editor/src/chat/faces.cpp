/*
 * Keeps one animated face per name, gives it the mood and motion of the feel asked for, and draws
 * it. paint gets the face from at, which creates it on first use, applies a changed feel and steps
 * the animation to the current time. As long as at_rest says no, paint asks for another frame 33
 * ms later; a settled face asks for none.
 */
#include "kavro_editor/chat/faces.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace kavro_editor::chat::faces {

namespace {

namespace af = account::face;
using account::Act;
using account::Mood;

// The mood each feel shows.
Mood mood_of(Feel feel) {
    switch (feel) {
        case Feel::Floating:
        case Feel::Asleep:
            return Mood::Neutral;
        case Feel::Shake:
            return Mood::Sad;
        case Feel::Dizzy:
            return Mood::Puzzled;
        case Feel::Calm:
        case Feel::Hop:
            break;
    }
    return Mood::Happy;
}

// Runs only when the feel changes, so a shake or hop gets its start time once and isn't restarted
// by each painted frame.
void apply(Spot& spot, Feel feel, double now) {
    auto& f = spot.face;
    f.set_mood(mood_of(feel));
    f.act = feel == Feel::Asleep ? Act::Asleep : feel == Feel::Dizzy ? Act::Dizzy : Act::Idle;
    if (feel != Feel::Asleep) {
        f.eyes_shut = false;
        f.peeking = false;
    }
    spot.offset = {0, 0};
    if (feel == Feel::Shake) f.shake_at = now;
    if (feel == Feel::Hop) f.hop_at = now;
    spot.feel = feel;
}

bool near(float value, float target, float within) { return std::abs(value - target) <= within; }

}  // namespace

Spot& Faces::at(std::string_view name, bool draw_in, Feel feel, double now) {
    auto found = spots_.find(name);
    if (found == spots_.end()) {
        Spot spot;
        spot.face = draw_in ? af::drawn_in(now, 1.9) : af::drawn_in(now - 30, 0.1);
        spot.face.last = now;
        found = spots_.emplace(std::string(name), std::move(spot)).first;
    }
    Spot& spot = found->second;
    if (feel != spot.feel) apply(spot, feel, now);
    // Computed on each call, not just on a change of feel: x swings between -6 and 6, y between
    // -5.5 and -2.5. apply zeroes the offset when another feel follows.
    if (feel == Feel::Floating) {
        spot.offset = {6 * static_cast<float>(std::sin(0.9 * now)), 1.5f * static_cast<float>(std::cos(1.3 * now)) - 4};
    }
    spot.face.step(now);
    return spot;
}

bool Faces::at_rest(const Spot& spot, double now) {
    const auto& f = spot.face;
    if (spot.feel != Feel::Calm && spot.feel != Feel::Shake && spot.feel != Feel::Hop) return false;
    if (!f.intro_over(now) || f.morph < 1 || f.act != Act::Idle) return false;
    if (!near(f.closed, f.eyes_shut ? 1.0f : 0.0f, 0.01f) || !near(f.peek, f.peeking ? 1.0f : 0.0f, 0.01f)) {
        return false;
    }
    if (f.wink >= 0.001f && f.wink <= 0.999f) return false;
    if (!near(f.look.first, f.look_target.first, 0.05f) || !near(f.look.second, f.look_target.second, 0.05f)) {
        return false;
    }
    // The newest of the three start times decides: with now at 10.0 and hop_at at 9.0 only 1.0
    // second has passed, so the face still counts as moving.
    return now - std::max({f.shake_at, f.hop_at, f.sweat_at}) >= 1.7;
}

const Spot* Faces::find(std::string_view name) const {
    const auto it = spots_.find(name);
    return it == spots_.end() ? nullptr : &it->second;
}

void Faces::paint(const ui::Ui& ui, std::string_view name, bool draw_in, Feel feel, bool on_accent, float x, float y,
                  float size) {
    const double now = ui::clock();
    const Spot& spot = at(name, draw_in, feel, now);
    const float cx = x + spot.offset.first, cy = y + spot.offset.second;
    if (on_accent) {
        spot.face.paint_with(ui, ui::WHITE, ui::WHITE, cx, cy, size, now);
    } else {
        spot.face.paint_with(ui, ORANGE, std::nullopt, cx, cy, 1.4f * size, now);
    }
    if (!at_rest(spot, now)) ui.gui().window().repaint_after(std::chrono::milliseconds(33));
}

}  // namespace kavro_editor::chat::faces

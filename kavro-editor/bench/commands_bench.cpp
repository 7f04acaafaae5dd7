// Every editing command on the large fixture project (5,000 cuts, 2,000 layers, 500 music clips, own footage), and on
// the same project grown to 50,000 cuts with everything else grown alike, through the whole edit transaction. Goal:
// each under a quarter of a 60 Hz frame (4 ms) at both sizes, every time (`max_ms`).
//
// Each iteration picks what the command works on and runs any step it needs first (untimed), times the command
// alone, then undoes every step it made (untimed), so that every iteration starts from the same project. The
// editor gets its quiet frames between commands, as at a person's pace.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kavro_core/edits/layers.h"
#include "kavro_core/own_track.h"
#include "kavro_core/validate.h"
#include "kavro_editor/editor/state.h"
#include "large_editor.h"

using namespace kavro_editor::editor;

namespace {

using Ms = std::chrono::duration<double, std::milli>;

void quiet(EditorState& s) {
    for (int frame = 0; frame < 50 && s.tidy(); ++frame) {
    }
    bench_editor::take_copy(s);
}

Pick cut_pick(std::uint64_t i) {
    Pick p;
    p.cut = i;
    return p;
}

// One command: what it works on (untimed; false when it cannot be set up) and the command itself (true when it
// made an edit).
// Both take the cut the command works at (the middle cut of the track).
struct Command {
    const char* name;
    std::function<bool(EditorState&, std::size_t)> prepare;
    std::function<bool(EditorState&, std::size_t)> run;
};

bool nothing(EditorState&, std::size_t) { return true; }

// How many cuts after the middle one a command may reach.
constexpr std::size_t REACH = 100;

// Lifting onto a layer track is refused at 100 layers: the lift runs with the first 50 layers of the fixture,
// set as an edit step of its own that the iteration undoes.
bool keep_fifty_layers(EditorState& s, std::size_t /*middle*/) {
    return s.edit({.label = "Kept 50 layers"}, [](Snapshot snap) {
        if (snap.overlays.size() > 50) {
            snap.overlays.erase(snap.overlays.begin() + 50, snap.overlays.end());
        }
        return snap;
    });
}

const std::string& layer_id(const EditorState& s) { return s.doc.overlays[s.doc.overlays.size() / 2].id; }

// The first cut from `from` on that `fits` accepts; none when no cut does.
template <class Fits>
std::optional<std::size_t> first_cut(const EditorState& s, std::size_t from, Fits fits) {
    const auto& items = s.doc.project.items;
    for (std::size_t i = from; i < items.size(); ++i) {
        if (fits(items[i])) {
            return i;
        }
    }
    return std::nullopt;
}

bool video(const kavro_core::model::Item& cut) { return cut.shot().visual && cut.shot().visual->kind == "video"; }

// The first video cut from `middle` on, whose source has room to slip.
std::size_t first_video(const EditorState& s, std::size_t middle) {
    return first_cut(s, middle, video).value_or(middle);
}

// The look a paste of the look carries: a video cut with a speed of its own, and a video cut without one to take it.
bool copy_a_look(EditorState& s, std::size_t mid) {
    const auto from =
        first_cut(s, mid, [](const kavro_core::model::Item& c) { return video(c) && c.extra.contains("speed"); });
    if (!from) {
        return false;
    }
    s.editing.pick = cut_pick(*from);
    if (!s.copy_selection()) {
        return false;
    }
    const auto onto = first_cut(
        s, *from + 20, [](const kavro_core::model::Item& c) { return video(c) && !c.extra.contains("speed"); });
    s.editing.pick = onto ? cut_pick(*onto) : Pick{};
    return onto.has_value();
}

// A video cut from `mid` on whose sound is heard, picked for its volume.
bool pick_cut_with_sound(EditorState& s, std::size_t mid) {
    const auto cut =
        first_cut(s, mid, [](const kavro_core::model::Item& c) { return video(c) && c.extra.contains("sound"); });
    s.editing.pick = cut ? cut_pick(*cut) : Pick{};
    return cut.has_value();
}

// The fixture's layers fill every lane wherever they lie: the layer in front of the middle layer is deleted first
// (a step of its own that the iteration undoes), so that the middle layer has a lane to come forward to.
bool free_a_lane_in_front(EditorState& s, std::size_t /*middle*/) {
    const auto& picked = s.doc.overlays[s.doc.overlays.size() / 2];
    const kavro_core::overlays::Overlay* front = nullptr;
    for (const auto& o : s.doc.overlays) {
        if (o.id != picked.id && o.start < picked.end && picked.start < o.end && o.lane > picked.lane &&
            (front == nullptr || o.lane > front->lane)) {
            front = &o;
        }
    }
    if (front == nullptr) {
        return false;
    }
    const std::string picked_id = picked.id;
    s.editing.pick = Pick::of_overlay(front->id);
    if (!s.delete_selection()) {
        return false;
    }
    s.editing.pick = Pick::of_overlay(picked_id);
    return true;
}
const std::string& music_id(const EditorState& s) { return s.doc.music[s.doc.music.size() / 2].id; }
const std::string& effect_id(const EditorState& s) { return s.doc.effects[s.doc.effects.size() / 2].id; }

std::vector<Command> commands() {
    return {
        {"Split",
         [](EditorState& s, std::size_t mid) {
             const auto& c = s.doc.project.items[mid];
             s.playhead = c.start + (c.end - c.start) * 0.505;
             return true;
         },
         [](EditorState& s, std::size_t /*mid*/) { return s.split_at_playhead(); }},
        {"DeleteCut",
         [](EditorState& s, std::size_t mid) {
             s.editing.pick = cut_pick(mid);
             return true;
         },
         [](EditorState& s, std::size_t /*mid*/) { return s.delete_selection(); }},
        {"DeleteLayer",
         [](EditorState& s, std::size_t /*mid*/) {
             s.editing.pick = Pick::of_overlay(layer_id(s));
             return true;
         },
         [](EditorState& s, std::size_t /*mid*/) { return s.delete_selection(); }},
        {"AddMarker",
         [](EditorState& s, std::size_t mid) {
             const auto& c = s.doc.project.items[mid];
             s.playhead = c.start + (c.end - c.start) * 0.25;
             return true;
         },
         [](EditorState& s, std::size_t /*mid*/) { return s.add_marker_at_playhead(false).has_value(); }},
        {"TrimCutEnd", nothing,
         [](EditorState& s, std::size_t mid) {
             const auto& c = s.doc.project.items[mid];
             return s.trim_cut_edge(mid, c.end - (c.end - c.start) * 0.25);
         }},
        {"TrimLayerEnd", nothing,
         [](EditorState& s, std::size_t /*mid*/) {
             const std::string id = layer_id(s);
             const auto& o = s.doc.overlays[s.doc.overlays.size() / 2];
             return s.trim_clip_edge(ClipKind::Overlay, id, true, o.end - (o.end - o.start) * 0.4 / 1.5).has_value();
         }},
        {"TrimMusicEnd", nothing,
         [](EditorState& s, std::size_t /*mid*/) {
             const std::string id = music_id(s);
             const auto& m = s.doc.music[s.doc.music.size() / 2];
             return s.trim_clip_edge(ClipKind::Music, id, true, m.end - (m.end - m.start) / 8).has_value();
         }},
        {"TrimEffectEnd", nothing,
         [](EditorState& s, std::size_t /*mid*/) {
             const std::string id = effect_id(s);
             const auto& e = s.doc.effects[s.doc.effects.size() / 2];
             return s.trim_clip_edge(ClipKind::Effect, id, true, e.end - (e.end - e.start) / 5).has_value();
         }},
        {"MoveLayer", nothing,
         [](EditorState& s, std::size_t /*mid*/) {
             const auto& o = s.doc.overlays[s.doc.overlays.size() / 2];
             const std::string id = o.id;
             return s.move_clip_to(ClipKind::Overlay, id, o.lane, Copy::No, o.start + (o.end - o.start) / 15)
                 .has_value();
         }},
        {"MoveMusic", nothing,
         [](EditorState& s, std::size_t /*mid*/) {
             const auto& m = s.doc.music[s.doc.music.size() / 2];
             const std::string id = m.id;
             return s.move_clip_to(ClipKind::Music, id, m.lane, Copy::No, m.start + (m.end - m.start) / 16).has_value();
         }},
        {"MoveCut", nothing, [](EditorState& s, std::size_t mid) { return s.move_own(mid, mid + 100, Copy::No); }},
        {"PlaceCut", nothing,
         [](EditorState& s, std::size_t mid) {
             return s.place_own(mid, Copy::No, s.doc.project.items[mid + 50].start);
         }},
        {"Slip",
         [](EditorState& s, std::size_t mid) {
             s.editing.pick = cut_pick(first_video(s, mid));
             return true;
         },
         [](EditorState& s, std::size_t /*mid*/) { return s.slip_picked(5); }},
        {"Swap",
         [](EditorState& s, std::size_t mid) {
             s.editing.pick = cut_pick(mid);
             return true;
         },
         [](EditorState& s, std::size_t /*mid*/) { return s.swap_picked(1); }},
        {"LiftCut", keep_fifty_layers,
         [](EditorState& s, std::size_t mid) {
             return s.lift_cut_to(mid, std::nullopt, Copy::No, s.doc.project.items[mid].start).has_value();
         }},
        {"LowerLayer",
         [](EditorState& s, std::size_t mid) {
             return keep_fifty_layers(s, mid) &&
                    s.lift_cut_to(mid, std::nullopt, Copy::Yes, s.doc.project.items[mid].start);
         },
         [](EditorState& s, std::size_t mid) {
             const std::string id = *s.editing.pick.overlay;
             return s.lower_layer_to(id, s.doc.project.items[mid + 10].start, Copy::No).has_value();
         }},
        {"CutToClipboard",
         [](EditorState& s, std::size_t mid) {
             s.editing.pick = cut_pick(mid);
             return true;
         },
         [](EditorState& s, std::size_t /*mid*/) { return s.cut_selection(); }},
        {"PasteCuts",
         [](EditorState& s, std::size_t mid) {
             s.editing.pick = cut_pick(mid);
             if (!s.copy_selection()) {
                 return false;
             }
             s.editing.pick = cut_pick(mid + 20);
             return true;
         },
         [](EditorState& s, std::size_t /*mid*/) { return s.paste_selection(Look::Whole); }},
        {"PasteLook", copy_a_look, [](EditorState& s, std::size_t /*mid*/) { return s.paste_selection(Look::Only); }},
        {"PasteInsert",
         [](EditorState& s, std::size_t mid) {
             s.editing.pick = cut_pick(mid);
             if (!s.copy_selection()) {
                 return false;
             }
             s.playhead = s.doc.project.items[mid + 20].start;
             return true;
         },
         [](EditorState& s, std::size_t /*mid*/) { return s.paste_insert(); }},
        {"DuplicateLayer",
         [](EditorState& s, std::size_t mid) {
             if (!keep_fifty_layers(s, mid)) {
                 return false;
             }
             s.editing.pick = Pick::of_overlay(layer_id(s));
             return true;
         },
         [](EditorState& s, std::size_t /*mid*/) { return s.duplicate_selection(); }},
        {"TurnOff",
         [](EditorState& s, std::size_t mid) {
             s.editing.pick = cut_pick(mid);
             return true;
         },
         [](EditorState& s, std::size_t /*mid*/) { return s.toggle_off(); }},
        {"NudgeVolume", pick_cut_with_sound, [](EditorState& s, std::size_t /*mid*/) { return s.nudge_volume(1); }},
        {"BringLayerForward", free_a_lane_in_front,
         [](EditorState& s, std::size_t /*mid*/) {
             const std::size_t before = s.editing.history.undo_steps().size();
             s.arrange(kavro_core::edits::layers::ArrangeStep::BringToFront);
             return s.editing.history.undo_steps().size() > before;
         }},
        {"CloseGaps",
         [](EditorState& s, std::size_t mid) {
             s.editing.magnet = false;
             s.editing.pick = cut_pick(mid);
             return s.delete_selection();
         },
         [](EditorState& s, std::size_t /*mid*/) { return s.close_every_gap(); }},
    };
}

// On the project grown to `bench.range(0)` cuts, the command works at the cut as far along the track as the
// fixture's middle cut.
void BM_Command(benchmark::State& bench, const Command& command) {
    const int cuts = static_cast<int>(bench.range(0));
    const std::size_t middle = bench_editor::middle_cut_at(cuts);
    auto state = bench_editor::large_own_editor(bench_editor::grown(cuts));
    if (!state) {
        bench.SkipWithError("the fixture project did not validate");
        return;
    }
    // The commands work at the middle cut and at cuts up to `REACH` after it (a move, a paste, a place).
    if (const std::size_t have = state->doc.project.items.size(); middle + REACH >= have) {
        const std::string why = fmt::format(
            "the fixture opened with {} cuts, too few to work at cut {} and the {} after it", have, middle, REACH);
        bench.SkipWithError(why.c_str());
        return;
    }
    quiet(*state);
    const bool magnet = state->editing.magnet;
    std::vector<double> times;
    for (auto _ : bench) {
        bench.PauseTiming();
        const std::size_t steps = state->editing.history.undo_steps().size();
        state->editing.pick = {};
        state->editing.magnet = magnet;
        if (!command.prepare(*state, middle)) {
            bench.SkipWithError("the command could not be set up");
            break;
        }
        quiet(*state);
        bench.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        const std::size_t before = state->editing.history.undo_steps().size();
        const bool made = command.run(*state, middle) && state->editing.history.undo_steps().size() > before;
        const double ms = Ms(std::chrono::steady_clock::now() - t0).count();
        bench.SetIterationTime(ms / 1000);
        times.push_back(ms);
        bench.PauseTiming();
        if (!made) {
            const std::string why = state->messages.empty() ? "no edit was made" : state->messages.back();
            bench.SkipWithError(why.c_str());
            break;
        }
        while (state->editing.history.undo_steps().size() > steps && state->undo()) {
        }
        quiet(*state);
        bench.ResumeTiming();
    }
    std::sort(times.begin(), times.end());
    bench.counters["median_ms"] = times.empty() ? 0 : times[times.size() / 2];
    bench.counters["max_ms"] = times.empty() ? 0 : times.back();
}

const int registered = [] {
    static const std::vector<Command> all = commands();
    for (const Command& c : all) {
        benchmark::RegisterBenchmark((std::string("BM_Command/") + c.name).c_str(), BM_Command, c)
            ->Arg(kavro_core::fixtures::LargeSizes{}.cuts)
            ->Arg(50000)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(20);
    }
    return 0;
}();

}  // namespace

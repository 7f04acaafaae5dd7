// A seeded walk of editing steps over small own-footage projects: clips of 24 to 60 frames a second with texts,
// sounds and captions over the clips and the gaps. After every step whatever still lies on the pictures lies on the
// same footage (the same file at the same time in it) as before, what Delete and Delete right or left of the
// playhead took off is named in the step, and undo and redo give back exactly the documents before and after.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "../../../kavro-core/tests/support/temp_dir.h"
#include "kavro_core/editor_doc.h"
#include "kavro_core/frame_grid.h"
#include "kavro_core/json.h"
#include "kavro_core/kept_clips.h"
#include "kavro_core/model.h"
#include "kavro_core/speed.h"
#include "kavro_core/validate.h"
#include "kavro_editor/editor/captions/actions.h"
#include "kavro_editor/editor/captions/transcript.h"
#include "kavro_editor/editor/freeze_work.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/speed_tab.h"
#include "support/project_text.h"

namespace on_the_pictures_walk_test {
namespace {

namespace pt = session_support::project_text;
namespace speed_tab = kavro_editor::editor::speed_tab;
namespace cap = kavro_editor::editor::captions;
using kavro_editor::editor::Session;
using kavro_editor::editor::Side;
using kavro_editor::editor::Snapshot;

constexpr double RATES[] = {24, 25, 29.97, 30, 50, 59.94, 60};

// A cut showing file `clip{k}.mp4` (60 s long) from `offset` seconds into it.
std::string cut_of(int index, double start, double end, int k, double offset) {
    return fmt::format(R"({{"index":{},"start":{},"end":{},"visual":{{"id":"clip{}","kind":"video","source":"local",)"
                       R"("localPath":"media/clip{}.mp4","durationSeconds":60,"creatorName":"Take {}.MOV",)"
                       R"("pexelsId":0,"sourceUrl":"","thumbnailUrl":""}},"videoOffset":{},"phraseIndex":0,)"
                       R"("motion":{{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0}},"keyword":"take"}})",
                       index, start, end, k, k, k, offset);
}

// The footage under time `t`: the file and the time in it, for a video cut; none over a gap, a still or nothing.
struct Footage {
    std::string file;
    double time = 0;
};
std::optional<Footage> footage_at(const Snapshot& s, double t) {
    for (const auto& c : s.items) {
        if (!(c.start <= t + 1e-6 && t < c.end - 1e-6)) continue;
        const auto* v = c.shot().visual.get();
        if (kavro_core::model::is_gap(c) || v == nullptr || v->kind != "video") return std::nullopt;
        const double rate = kavro_core::speed::rate_of(kavro_core::model::shown(c));
        return Footage{v->id, c.shot().video_offset + (t - c.start) * rate};
    }
    return std::nullopt;
}

// Where footage `f` lay on the track of `s`: every time showing it (to within `slack` of its time in the file).
std::vector<double> times_showing(const Snapshot& s, const Footage& f, double slack) {
    std::vector<double> out;
    for (const auto& c : s.items) {
        const auto* v = c.shot().visual.get();
        if (kavro_core::model::is_gap(c) || v == nullptr || v->kind != "video" || v->id != f.file) continue;
        const double rate = kavro_core::speed::rate_of(kavro_core::model::shown(c));
        const double from = c.shot().video_offset;
        const double to = from + (c.end - c.start) * rate;
        if (f.time >= from - slack && f.time <= to + slack) out.push_back(c.start + (f.time - from) / rate);
    }
    return out;
}

// Whether part of [a, b] of the track of `s` shows no footage (a gap or a still).
bool off_footage(const Snapshot& s, double a, double b) {
    return std::any_of(s.items.begin(), s.items.end(), [&](const auto& c) {
        const auto* v = c.shot().visual.get();
        const bool footage = !kavro_core::model::is_gap(c) && v != nullptr && v->kind == "video";
        return !footage && c.start < b - 1e-6 && c.end > a + 1e-6;
    });
}

// The main track in words, for a failure's message: "0–4 clip0@10, 4–6 gap, …".
std::string track_words(const Snapshot& s) {
    std::string out;
    for (const auto& c : s.items) {
        const auto* v = c.shot().visual.get();
        const std::string what = kavro_core::model::is_gap(c) ? "gap"
                                 : v == nullptr               ? "none"
                                                              : fmt::format("{}@{}", v->id, c.shot().video_offset);
        out += fmt::format("{}{}\u2013{} {}", out.empty() ? "" : ", ", c.start, c.end, what);
    }
    return out;
}

// One thing that lies on the pictures: a layer, a sound or a caption word, by its id (a word by its text).
struct Lying {
    std::string id;
    double start = 0, end = 0;
};
std::vector<Lying> lying_of(const Session& s) {
    std::vector<Lying> out;
    for (const auto& o : s.doc.overlays) out.push_back({o.id, o.start, o.end});
    for (const auto& m : s.doc.music) out.push_back({m.id, m.start, m.end});
    for (const auto& w : cap::transcript::words(s, 0)) out.push_back({"word " + w.text, w.start, w.end});
    return out;
}

// What still lies on the pictures lies on the footage it lay on: its start now shows footage that lay under it
// before, at or after its start (a clip whose first pictures went keeps the part over the footage kept after). A
// word's middle shows footage that lay under the word.
void expect_same_footage(const Snapshot& before, const std::vector<Lying>& was, const Snapshot& after,
                         const std::vector<Lying>& now, double fps) {
    std::map<std::string, Lying> earlier;
    for (const auto& l : was) earlier.emplace(l.id, l);
    for (const auto& l : now) {
        const auto it = earlier.find(l.id);
        if (it == earlier.end()) continue;
        const bool word = l.id.starts_with("word ");
        const double at_before = word ? (it->second.start + it->second.end) / 2 : it->second.start;
        const auto under_before = footage_at(before, at_before);
        if (!under_before) continue;  // over a gap or a still
        const double at = word ? (l.start + l.end) / 2 : l.start;
        const auto under = footage_at(after, at);
        SCOPED_TRACE(fmt::format("{} at {} (was at {}, over {} at {}); track before: {}; after: {}", l.id, at,
                                 at_before, under_before->file, under_before->time, track_words(before),
                                 track_words(after)));
        if (!under) {
            // Its footage went and what is left of it lies over a gap or a still: it lay over one before too.
            EXPECT_TRUE(off_footage(before, at_before, it->second.end)) << "it no longer lies on footage";
            continue;
        }
        const double slack = 2.0 / fps;
        const auto times = times_showing(before, *under, slack);
        const bool same = std::any_of(times.begin(), times.end(), [&](double t) {
            return t >= (word ? it->second.start : at_before) - slack && t <= it->second.end + slack;
        });
        EXPECT_TRUE(same) << "it lies over " << under->file << " at " << under->time;
    }
}

// The ids of the layers and sounds of `before` missing from `after`.
std::vector<std::string> gone(const Snapshot& before, const Snapshot& after) {
    std::vector<std::string> out;
    const auto missing = [&](const auto& was, const auto& now) {
        for (const auto& c : was) {
            if (std::none_of(now.begin(), now.end(), [&](const auto& x) { return x.id == c.id; })) {
                out.push_back(c.id);
            }
        }
    };
    missing(before.overlays, after.overlays);
    missing(before.music, after.music);
    return out;
}

const kavro_core::model::Visual& still() {
    static const auto v = kavro_core::model::read_visual_text(
                              R"({"id":"still","kind":"image","source":"local","localPath":"media/still.png",)"
                              R"("pexelsId":0,"sourceUrl":"","thumbnailUrl":""})")
                              .value();
    return v;
}

// A small project: 3 to 6 cuts, each of its own file, a gap now and then, texts and sounds over cuts and gaps, and
// captions of a word per cue, each word its own.
struct Made {
    pt::Doc doc;
    std::vector<cap::Cue> cues;
};
Made make_project(std::mt19937& random) {
    const auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(random); };
    const auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    Made m;
    m.doc.fps = RATES[below(static_cast<int>(std::size(RATES)))];
    const auto frame = [&](double t) { return kavro_core::frame_grid::snap(t, m.doc.fps); };
    const int cuts = 3 + below(4);
    double at = 0;
    int index = 0;
    for (int k = 0; k < cuts; ++k) {
        if (k > 0 && below(4) == 0) {
            const double end = frame(at + uniform(1, 3));
            m.doc.items.push_back(pt::gap(index++, at, end));
            at = end;
        }
        const double end = frame(at + uniform(2, 5));
        m.doc.items.push_back(cut_of(index++, at, end, k, 10));
        at = end;
    }
    m.doc.duration = at;
    const int texts = 2 + below(4);
    for (int k = 0; k < texts; ++k) {
        const double a = frame(uniform(0, at - 1));
        m.doc.overlays.push_back(pt::layer(fmt::format("text{}", k), k, a, std::min(at, a + uniform(0.5, 2)), "text"));
    }
    const int sounds = 1 + below(3);
    for (int k = 0; k < sounds; ++k) {
        const double a = frame(uniform(0, at - 1));
        m.doc.music.push_back(
            pt::sound(fmt::format("sound{}", k), k, a, std::min(at, a + uniform(0.6, 2)), fmt::format("S{}", k)));
    }
    // Captions a word each, apart from one another.
    for (double t = uniform(0.2, 1); t + 0.4 < at; t += uniform(0.8, 2.5)) {
        m.cues.push_back({t, t + 0.4, fmt::format("w{}", m.cues.size())});
    }
    return m;
}

// A cut of the main track (not a gap), at random; none when there is none.
std::optional<std::size_t> some_cut(const Session& s, std::mt19937& random) {
    std::vector<std::size_t> cuts;
    for (std::size_t i = 0; i < s.doc.project.items.size(); ++i) {
        if (!kavro_core::model::is_gap(s.doc.project.items[i])) cuts.push_back(i);
    }
    if (cuts.empty()) return std::nullopt;
    return cuts[std::uniform_int_distribution<std::size_t>(0, cuts.size() - 1)(random)];
}

enum class Step {
    Delete,
    Right,
    Left,
    Split,
    TrimEnd,
    TrimStart,
    Move,
    Speed,
    Freeze,
    CloseGap,
    CutOut,
    KeepOnly,
    Magnet,
    Undo,
    Redo
};
constexpr Step STEPS[] = {Step::Delete,    Step::Right,    Step::Left,   Step::Split,  Step::TrimEnd,
                          Step::TrimStart, Step::Move,     Step::Speed,  Step::Freeze, Step::CloseGap,
                          Step::CutOut,    Step::KeepOnly, Step::Magnet, Step::Undo,   Step::Redo};
constexpr const char* STEP_NAMES[] = {"delete",     "W",         "Q",      "split",  "trim end",
                                      "trim start", "move",      "speed",  "freeze", "close gap",
                                      "cut out",    "keep only", "magnet", "undo",   "redo"};

// Runs one step of kind `step` at random places; true when the session took it.
bool run_step(Session& s, Step step, std::mt19937& random) {
    const auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(random); };
    const double fps = s.doc.frame_rate();
    const auto frame = [&](double t) { return kavro_core::frame_grid::snap(t, fps); };
    const auto& items = s.doc.project.items;
    const auto i = some_cut(s, random);
    if (!i) return false;
    const auto& c = items[*i];
    const auto inside = [&] { return frame(uniform(c.start + 0.1, std::max(c.start + 0.1, c.end - 0.1))); };
    s.editing.pick = {};
    s.editing.pick.cut = *i;
    switch (step) {
        case Step::Delete:
            return s.delete_picked_cuts(nullptr);
        case Step::Right:
        case Step::Left:
            s.playhead = inside();
            return s.delete_side(step == Step::Right ? Side::Right : Side::Left);
        case Step::Split:
            s.playhead = inside();
            return s.split_at_playhead();
        case Step::TrimEnd:
            return s.trim_cut_edge(*i, frame(uniform(c.start + 0.5, c.end + 1)));
        case Step::TrimStart:
            return s.trim_cut_start(*i, frame(uniform(c.start - 1, c.end - 0.5)));
        case Step::Move:
            return s.editing.magnet && items.size() > 1 &&
                   s.move_own(*i, std::uniform_int_distribution<std::size_t>(0, items.size() - 1)(random),
                              kavro_editor::editor::Copy::No);
        case Step::Speed: {
            constexpr double SPEEDS[] = {0.5, 1.5, 2};
            return speed_tab::set_clip_speed(s, kavro_editor::editor::details::Cut{*i}, {},
                                             SPEEDS[std::uniform_int_distribution<int>(0, 2)(random)]);
        }
        case Step::Freeze: {
            s.playhead = inside();
            auto ask = speed_tab::freeze_ask(s);
            return ask && speed_tab::put_freeze(s, *ask, still());
        }
        case Step::CloseGap:
            for (std::size_t g = 0; g < items.size(); ++g) {
                if (kavro_core::model::is_gap(items[g])) return s.close_gap_at(g);
            }
            return false;
        case Step::CutOut: {
            const double a = frame(uniform(0, s.length() - 0.5));
            return cap::transcript::cut_out_spans(s, "Cut stretches out", {{a, frame(a + uniform(0.3, 2))}});
        }
        case Step::KeepOnly: {
            const double a = frame(uniform(0, s.length() / 3));
            const double b = frame(uniform(s.length() * 2 / 3, s.length()));
            std::vector<cap::transcript::Span> spans;
            if (a > 0) spans.push_back({0, a});
            if (b < s.length()) spans.push_back({b, s.length()});
            return !spans.empty() && cap::transcript::cut_out_spans(s, "Kept the chosen parts", std::move(spans));
        }
        case Step::Magnet:
            s.toggle_magnet();
            return true;
        case Step::Undo:
        case Step::Redo:
            return false;  // walked by the caller against its own record
    }
    return false;
}

TEST(OnThePicturesWalk, WhatLiesOnThePicturesStaysOnTheSameFootageAtEveryStep) {
    std::mt19937 random(172);
    int changed_steps = 0;
    for (int project = 0; project < 18; ++project) {
        const Made made = make_project(random);
        SCOPED_TRACE(fmt::format("project {} at {} fps", project, made.doc.fps));
        kavro_test::TempDir dir;
        auto s = pt::open(made.doc, dir.path());
        for (int k = 0; k < 6; ++k) kavro_test::put(dir.path() / fmt::format("media/clip{}.mp4", k), "x");
        ASSERT_TRUE(cap::import_cues(*s, 0, made.cues));
        ASSERT_TRUE(s->editing.linkage);
        // The documents before each step the session recorded, and those it undid, as this walk saw them.
        std::vector<std::pair<Snapshot, Snapshot>> done;
        std::vector<std::pair<Snapshot, Snapshot>> undone;
        for (int n = 0; n < 28; ++n) {
            const Step step = STEPS[std::uniform_int_distribution<std::size_t>(0, std::size(STEPS) - 1)(random)];
            SCOPED_TRACE(fmt::format("step {}: {}", n, STEP_NAMES[static_cast<int>(step)]));
            if (step == Step::Undo || step == Step::Redo) {
                auto& from = step == Step::Undo ? done : undone;
                auto& to = step == Step::Undo ? undone : done;
                if (from.empty()) continue;
                ASSERT_TRUE((step == Step::Undo ? s->undo() : s->redo()).has_value());
                const auto& [before, after] = from.back();
                EXPECT_TRUE(s->snapshot() == (step == Step::Undo ? before : after)) << "undo and redo are exact";
                to.push_back(from.back());
                from.pop_back();
                continue;
            }
            const Snapshot before = s->snapshot();
            const auto was = lying_of(*s);
            const std::size_t steps_before = s->editing.history.undo_steps().size();
            if (!run_step(*s, step, random)) continue;
            const Snapshot after = s->snapshot();
            if (after == before) continue;
            ++changed_steps;
            expect_same_footage(before, was, after, lying_of(*s), s->doc.frame_rate());
            const auto& history = s->editing.history.undo_steps();
            ASSERT_GT(history.size(), steps_before) << "a step that changed the document can be undone";
            if (step == Step::Delete || step == Step::Right || step == Step::Left) {
                const auto went = gone(before, after);
                if (!went.empty()) {
                    EXPECT_NE(history.back().label.find("removed"), std::string::npos)
                        << history.back().label << " took " << went.front();
                }
            }
            done.emplace_back(before, after);
            undone.clear();
        }
    }
    EXPECT_GT(changed_steps, 200) << "the walk edits enough to mean something";
}

// What a save writes of a document the editor holds: the document as the store checks it.
std::string written(const kavro_core::json::Value& data) {
    auto valid = kavro_core::validate::validate(data);
    EXPECT_TRUE(valid.has_value());
    if (!valid) return {};
    EXPECT_TRUE(valid->repairs.empty()) << kavro_core::validate::told(*valid);
    return kavro_core::json::to_text(kavro_core::json::Value(valid->data()));
}

// The editor's document of a project opened from `text`, as the editor opens a file.
kavro_core::editor_doc::EditorDoc opened(const std::string& text, const std::filesystem::path& folder) {
    auto valid =
        kavro_core::validate::validate(kavro_core::json::parse(text).value(), kavro_core::validate::Origin::Text);
    EXPECT_TRUE(valid.has_value());
    if (!valid) return {};
    EXPECT_TRUE(valid->repairs.empty()) << kavro_core::validate::told(*valid);
    return kavro_core::editor_doc::EditorDoc::make(valid->take_project(), folder);
}

// Songs whose file ends a little after the clip's end, played from a few milliseconds in: the clip's end and the
// file's end worked out from its offset and length are one time that doubles may tell apart in the last digit.
Made with_short_songs(Made m, std::mt19937& random) {
    for (std::string& song : m.doc.music) {
        auto o = kavro_core::json::parse(song).value();
        auto& clip = o.as_object();
        const double length = clip.at("end").to_number<double>() - clip.at("start").to_number<double>();
        const double offset = std::uniform_int_distribution<int>(1, 999)(random) / 1000.0;
        clip["offset"] = offset;
        clip["track"].as_object()["duration"] = kavro_core::json::round_us(offset + length);
        song = kavro_core::json::to_text(o);
    }
    return m;
}

TEST(OnThePicturesWalk, WhatTheEditorHoldsIsWhatReopeningGivesAtEveryStep) {
    std::mt19937 random(179);
    for (int project = 0; project < 14; ++project) {
        const Made made = with_short_songs(make_project(random), random);
        SCOPED_TRACE(fmt::format("project {} at {} fps", project, made.doc.fps));
        kavro_test::TempDir dir;
        auto s = pt::open(made.doc, dir.path());
        for (int k = 0; k < 6; ++k) kavro_test::put(dir.path() / fmt::format("media/clip{}.mp4", k), "x");
        ASSERT_TRUE(cap::import_cues(*s, 0, made.cues));
        // Half the projects are edited with the magnet off, where gaps stay and cuts move past them.
        if (project % 2 == 1) s->toggle_magnet();
        for (int n = 0; n < 24; ++n) {
            Step step = STEPS[std::uniform_int_distribution<std::size_t>(0, std::size(STEPS) - 1)(random)];
            if (step == Step::Undo || step == Step::Redo || step == Step::Magnet) continue;
            SCOPED_TRACE(fmt::format("step {}: {}", n, STEP_NAMES[static_cast<int>(step)]));
            if (step == Step::Move && !s->editing.magnet) {
                // With the magnet off a cut moves past its neighbour, gaps included.
                const auto i = some_cut(*s, random);
                if (!i) continue;
                s->editing.pick = {};
                s->editing.pick.cut = *i;
                if (!s->swap_picked(std::uniform_int_distribution<int>(0, 1)(random) == 0 ? -1 : 1)) continue;
            } else if (!run_step(*s, step, random)) {
                continue;
            }
            const kavro_core::json::Value held = s->doc.data();
            const std::string saved = written(held);
            const auto reopened = opened(saved, dir.path());
            EXPECT_TRUE(reopened.said.changes.empty() && reopened.dropped == 0)
                << kavro_core::kept_clips::sentence(reopened.dropped, reopened.said).value_or("");
            EXPECT_TRUE(reopened.data() == held) << "the editor holds what reopening the saved file gives:\n"
                                                 << kavro_core::json::to_text(held) << "\nreopened as\n"
                                                 << kavro_core::json::to_text(reopened.data());
            EXPECT_EQ(written(reopened.data()), saved) << "the saved file reopens and saves byte for byte";
        }
    }
}

}  // namespace
}  // namespace on_the_pictures_walk_test

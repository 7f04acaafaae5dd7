// Editors over small projects built in a line, with a clock the test moves by hand, for the edit tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../../kavro-core/tests/support/clips.h"
#include "editor_fixture.h"
#include "kavro_core/own_track.h"
#include "kavro_core/validate.h"
#include "kavro_editor/editor/edit/snapshot.h"
#include "kavro_editor/editor/state.h"

namespace edit_fixture {

using namespace kavro_editor::editor;
using namespace std::chrono_literals;
using kavro_core::model::Item;
using kavro_core::model::Kind;
namespace clips = kavro_core::test_clips;

/// The tracks of a test project; `kind` none for a project made from a script.
struct Tracks {
    std::optional<Kind> kind = Kind::Own;
    std::vector<Item> cuts;
    std::vector<kavro_core::overlays::Overlay> layers;
    std::vector<kavro_core::music::MusicClip> music;
    std::vector<kavro_core::effects::EffectClip> effects;
    std::optional<double> duration;  ///< none: the end of the last cut

    Tracks& of_kind(std::optional<Kind> k) {
        kind = k;
        return *this;
    }
    Tracks& with_layers(std::vector<kavro_core::overlays::Overlay> l) {
        layers = std::move(l);
        return *this;
    }
    Tracks& with_music(std::vector<kavro_core::music::MusicClip> m) {
        music = std::move(m);
        return *this;
    }
    Tracks& with_effects(std::vector<kavro_core::effects::EffectClip> e) {
        effects = std::move(e);
        return *this;
    }
    Tracks& lasting(double d) {
        duration = d;
        return *this;
    }
};

/// An own project with these cuts.
inline Tracks cuts(std::vector<Item> c) {
    Tracks t;
    t.cuts = std::move(c);
    return t;
}

/// The document of `t` as an editor opens it, without an editor (and without its media jobs).
inline kavro_core::editor_doc::EditorDoc doc_of(Tracks t) {
    auto text = kavro_core::json::parse(editor_fixture::small_project("trip-1", "Trip"));
    auto valid = kavro_core::validate::validate(*text);
    EXPECT_TRUE(valid.has_value());
    kavro_core::model::Project project = valid->take_project();
    project.kind = t.kind;
    for (Item& cut : t.cuts) {
        // What a stored cut always has, so that saved versions of the project read back.
        if (cut.shot().motion.is_null()) {
            cut.edit_shot().motion = kavro_core::own_track::neutral_motion();
        }
        if (cut.shot().visual && !cut.shot().visual->extra.contains("sourceUrl")) {
            auto& shot = cut.edit_shot();
            shot.visual.edit().extra["sourceUrl"] = "media/" + cut.shot().visual->id + ".mp4";
            shot.visual.edit().extra["pexelsId"] = 0;
        }
    }
    project.items = clips::track(std::move(t.cuts));
    project.duration = t.duration ? *t.duration : project.items.empty() ? 0 : project.items.back().end;
    auto doc = kavro_core::editor_doc::EditorDoc::make(std::move(project), "/nonexistent/trip-1");
    doc.overlays = std::move(t.layers);
    doc.music = std::move(t.music);
    doc.effects = std::move(t.effects);
    doc.refresh_windows();
    return doc;
}

inline std::unique_ptr<EditorState> editor_of(Tracks t, bool silent = true) {
    auto state = std::make_unique<EditorState>("trip-1", doc_of(std::move(t)), silent);
    // As the opening's job leaves it: the memory for copies of every cut made ready.
    const std::size_t cuts = state->doc.project.items.size();
    (void)kavro_core::lists::List<kavro_core::model::Item>::make_ready(cuts, cuts);
    return state;
}

/// The label of the newest undo step.
inline std::string last_label(const EditorState& s) { return s.editing.history.undo_steps().back().label; }

/// Media as the bin hands it over: a video of some seconds, or a picture, in the project's media folder.
inline kavro_core::model::Visual video(std::string id, double seconds) {
    kavro_core::model::Visual v{std::move(id), "video", {}};
    v.extra["durationSeconds"] = seconds;
    v.extra["sourceUrl"] = "media/" + v.id + ".mp4";
    v.extra["pexelsId"] = 0;
    return v;
}
inline kavro_core::model::Visual picture(std::string id) {
    kavro_core::model::Visual v{std::move(id), "image", {}};
    v.extra["sourceUrl"] = "media/" + v.id + ".png";
    v.extra["pexelsId"] = 0;
    return v;
}

/// A pick of cuts by index: `first` is the focused cut, `rest` the others held with it.
inline Pick cuts_pick(std::optional<std::uint64_t> first, std::set<std::uint64_t> rest = {}) {
    Pick p;
    p.cut = first;
    p.cut_set = std::move(rest);
    return p;
}

/// The start and end of each item of the main track, in order.
using Spans = std::vector<std::pair<double, double>>;
inline Spans spans(const EditorState& s) {
    Spans out;
    for (const auto& c : s.doc.project.items) {
        out.emplace_back(c.start, c.end);
    }
    return out;
}

/// An editor with a hand-moved clock.
struct EditorTest : ::testing::Test {
    kavro_editor::editor::Instant now = kavro_editor::editor::Instant{} + 1000s;
    std::unique_ptr<EditorState> state;

    void open(Tracks t, bool silent = true) {
        state = editor_of(std::move(t), silent);
        state->clock = [this] { return now; };
    }
    void wait(std::chrono::milliseconds dt) { now += dt; }
    /// The document as it would be saved.
    std::string saved_text() const { return kavro_core::json::to_text(state->doc.data()); }
    std::size_t steps() const { return state->editing.history.undo_steps().size(); }
    /// The editor's own shared lists agree with its document.
    void expect_in_step() const {
        EXPECT_TRUE(state->snapshot() == edit::snapshot_of(state->doc)) << "the shared lists left the document";
    }
    /// Undo then redo must give back exactly the document before and after the last step.
    void expect_undo_redo_exact(const std::string& before) {
        const std::string after = saved_text();
        ASSERT_TRUE(state->undo());
        EXPECT_EQ(saved_text(), before);
        ASSERT_TRUE(state->redo());
        EXPECT_EQ(saved_text(), after);
        expect_in_step();
    }
};

}  // namespace edit_fixture

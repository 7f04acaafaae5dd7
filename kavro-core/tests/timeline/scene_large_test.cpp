// The scene of a large open project at several zooms and scroll positions: every visible element gets its
// record and nothing outside the view does.
#include "fixtures.h"
#include "kavro_core/compound.h"
#include "kavro_core/editor_doc.h"
#include "kavro_core/timeline/geometry.h"
#include "kavro_core/timeline/scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

using namespace kavro_core;
using namespace kavro_core::timeline::scene;

namespace {

struct Large {
    editor_doc::EditorDoc doc;
    std::vector<CaptionSpan> captions;
};

// The large fixture opened, with two compound clips and a caption page per script line.
const Large& large() {
    static const Large l = [] {
        auto project = model::read_project(json::parse(fixtures::large_project_text()).value()).value();
        Large out{editor_doc::EditorDoc::make(std::move(project), "/tmp/large"), {}};
        auto& items = out.doc.project.items;
        items = compound::make_compound(items, std::vector<std::size_t>{104, 105, 106}, "cc-1", "Opening").value();
        items =
            compound::make_compound(items, std::vector<std::size_t>{2000, 2001, 2002, 2003, 2004}, "cc-2", std::nullopt)
                .value();
        out.doc.refresh_windows();
        for (const lines::LineSpan& s : out.doc.spans) out.captions.push_back({"Page", s.start, s.end});
        return out;
    }();
    return l;
}

SceneInput input_of(const Large& l) {
    const editor_doc::EditorDoc& doc = l.doc;
    SceneInput in(doc.project.items, doc.project.duration, doc.frame_rate());
    in.words = doc.words;
    in.line_starts = doc.line_starts;
    in.lines = doc.spans;
    in.windows = doc.windows;
    in.overlays = doc.overlays;
    in.music = doc.music;
    in.captions = l.captions;
    return in;
}

struct View {
    double scale;
    double scroll;
    double width;
};

bool shows(const View& v, double start, double end) {
    const double t0 = (v.scroll - 16) / v.scale;
    const double t1 = (v.scroll + v.width - 16) / v.scale;
    return end >= t0 && start <= t1;
}

}  // namespace

TEST(LargeScene, EveryVisibleElementAndNothingElse) {
    const Large& l = large();
    const kavro_core::lists::List<model::Item>& items = l.doc.project.items;
    const SceneInput in = input_of(l);
    const double mid = 16 + 4321.5;  // seconds into the 10,000 s project, as pixels at scale 1

    for (const View& v : {View{0.2, 0, 1400}, View{5, 0, 1400}, View{100, 0, 1400}, View{0.2, mid * 0.2, 1400},
                          View{5, 16 + 5 * 205.3, 1400}, View{100, 16 + 100 * 4001, 1400}}) {
        SCOPED_TRACE(testing::Message() << "scale " << v.scale << " scroll " << v.scroll);
        const Scene s = build_scene(in, v.scale, v.scroll, v.width);

        // Main track: the boxes cover exactly the visible cuts, in order, compound clips folded.
        std::vector<std::size_t> expected;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (shows(v, items[i].start, items[i].end)) expected.push_back(i);
        }
        ASSERT_FALSE(expected.empty());
        std::vector<std::size_t> covered;
        std::set<std::size_t> inner;  // cuts inside a compound clip after its first
        for (const ClipDraw& c : s.clips) {
            const std::size_t n = c.compound ? c.compound->cuts : 1;
            const model::Item& head = items[c.index];
            const model::Item& tail = items[c.index + n - 1];
            EXPECT_EQ(c.x, 16 + head.start * v.scale);
            EXPECT_EQ(c.width, std::max((tail.end - head.start) * v.scale - 1, 1.0));
            EXPECT_EQ(c.gap, model::is_gap(head));
            for (std::size_t k = c.index; k < c.index + n; ++k) {
                if (k > c.index) inner.insert(k);
                if (shows(v, items[k].start, items[k].end)) covered.push_back(k);
            }
        }
        EXPECT_EQ(covered, expected);

        // Joins: every visible cut with a transition, not the first, not a gap, not inside a compound clip.
        std::vector<std::size_t> joins;
        for (std::size_t i : expected) {
            if (i > 0 && !model::is_gap(items[i]) && model::transition_in(items[i]) && !inner.contains(i)) {
                joins.push_back(i);
            }
        }
        std::vector<std::size_t> drawn;
        for (const JoinDraw& j : s.joins) {
            drawn.push_back(j.cut);
            EXPECT_EQ(j.transition.has_value(), l.doc.windows.contains(j.cut));
        }
        EXPECT_EQ(drawn, joins);

        // Layers and music: scanned whole, kept in list order when in view.
        std::vector<std::string> layers;
        for (const overlays::Overlay& o : l.doc.overlays) {
            if (shows(v, o.start, o.end)) layers.push_back(o.id);
        }
        std::vector<std::string> drawn_layers;
        for (const OverlayDraw& o : s.overlays) drawn_layers.push_back(o.id);
        EXPECT_EQ(drawn_layers, layers);
        std::vector<std::string> songs;
        for (const music::MusicClip& m : l.doc.music) {
            if (shows(v, m.start, m.end)) songs.push_back(m.id);
        }
        std::vector<std::string> drawn_songs;
        for (const MusicDraw& m : s.music) drawn_songs.push_back(m.id);
        EXPECT_EQ(drawn_songs, songs);
        EXPECT_EQ(s.overlay_lanes, 10u);
        EXPECT_EQ(s.music_lanes, 4u);

        // Script lines and captions: one record each in view.
        const auto lines_in_view = std::count_if(l.doc.spans.begin(), l.doc.spans.end(),
                                                 [&](const lines::LineSpan& sp) { return shows(v, sp.start, sp.end); });
        EXPECT_EQ(static_cast<std::ptrdiff_t>(s.lines.size()), lines_in_view);
        EXPECT_EQ(static_cast<std::ptrdiff_t>(s.captions.size()), lines_in_view);

        // Words: only visible ones, at most one per pixel column, never more than the view is wide.
        std::set<double> word_x;
        for (const lines::TimedWord& w : l.doc.words) {
            if (shows(v, w.start, w.end)) word_x.insert(16 + w.start * v.scale);
        }
        double prev_column = -1;
        for (const WordDraw& w : s.words) {
            EXPECT_TRUE(word_x.contains(w.x)) << w.x;
            EXPECT_GT(std::floor(w.x + 0.5), prev_column);
            prev_column = std::floor(w.x + 0.5);
        }
        EXPECT_LE(s.words.size(), static_cast<std::size_t>(v.width) + 2);
        EXPECT_FALSE(s.words.empty());

        // Ruler: ticks across the view only.
        const auto steps = timeline::geometry::ruler_ticks_at(v.scale, in.fps);
        ASSERT_FALSE(s.ticks.empty());
        EXPECT_GE(s.ticks.front().x, v.scroll - steps.minor * v.scale - 1e-6);
        EXPECT_LE(s.ticks.back().x, v.scroll + v.width + 1e-6);
        EXPECT_LE(s.ticks.size(), static_cast<std::size_t>(v.width / (steps.minor * v.scale)) + 2);
    }
}

TEST(LargeScene, CompoundClipsFoldAndOpen) {
    const Large& l = large();
    SceneInput in = input_of(l);
    // 200 px/s around cuts 2000 to 2004 (4,000 s to 4,010 s).
    const View v{200, 16 + 200 * 3998, 1400};
    Scene s = build_scene(in, v.scale, v.scroll, v.width);
    auto box = std::find_if(s.clips.begin(), s.clips.end(), [](const ClipDraw& c) { return c.compound; });
    ASSERT_NE(box, s.clips.end());
    EXPECT_EQ(box->index, 2000u);
    EXPECT_EQ(box->compound, (CompoundTag{"Compound clip 1", 5}));
    EXPECT_EQ(box->label, "Compound clip 1");
    EXPECT_EQ(box->width, 10 * 200 - 1);

    in.open_compound = "cc-2";
    s = build_scene(in, v.scale, v.scroll, v.width);
    EXPECT_TRUE(std::none_of(s.clips.begin(), s.clips.end(), [](const ClipDraw& c) { return c.compound; }));
    for (const ClipDraw& c : s.clips) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(c.dimmed, c.index < 2000 || c.index > 2004);
    }
}

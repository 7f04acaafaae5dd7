// One frame of the timeline panel, in steps that run in a fixed order; later steps read what earlier ones wrote.
// The steps live in frame.cpp (geometry, wheel and hover), frame_scene.cpp (what the lanes are drawn from),
// frame_toolbar.cpp, frame_pointer.cpp (presses, drags and the marquee) and frame_marks.cpp (what is drawn over
// the lanes: effect clips, cut points, labels, the ruler and the playhead).
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "editor/timeline/media_sources.h"
#include "kavro_editor/editor/timeline/widget.h"

namespace kavro_editor::editor::timeline {

// What the lanes are drawn from, beside the scene and lane layout built from it. The document's lists are held, so
// that a list changed since (copied on change) is told apart by its storage alone; the derived word and line lists
// never change while the document is open. An idle frame, or one that only moves the playhead, takes the scene
// built for an earlier one instead of walking every cut, layer, clip and word of the project again.
struct View::Drawn {
    edit::List<kavro_core::model::Item> items;
    edit::List<kavro_core::overlays::Overlay> overlays;
    edit::List<kavro_core::music::MusicClip> music;
    edit::List<kavro_core::effects::EffectClip> effects;
    kavro_core::lines::Words words;
    const void* spans = nullptr;
    std::size_t span_count = 0;
    const std::set<std::uint64_t>* line_starts = nullptr;
    std::size_t line_start_count = 0;
    double duration = 0;
    double fps = 0;
    double zoom = 0;
    double scroll = 0;
    double width = 0;
    double height = 0;
    edit::Pick pick;
    bool voiceover = false;  ///< the session has a voiceover (`SessionCore::has_voice`)
    std::optional<std::size_t> hover_join;
    std::optional<std::string> open_compound;
    kavro_core::timeline::scene::TrackSet muted;
    bool link_marks = false;
    kavro_core::linkage::LinkKinds link_kinds;
    int track_size = 0;
    int wave_size = 0;
    std::map<std::string, std::string> lane_sizes;
    /// The caption rows of the shown caption track (none: no caption row), as the captions panel last made them.
    std::shared_ptr<const std::vector<kavro_core::timeline::scene::CaptionSpan>> captions;

    kavro_core::timeline::scene::Scene scene;
    geometry::LaneLayout layout;
    geometry::LaneInput lanes;
    /// Per clip of `scene.clips`, the filmstrip its video draws (none for other clips).
    std::vector<std::optional<paint::Strip>> cut_strips;
    std::map<std::string, paint::Strip> layer_strips;
    /// The marks of `items` (its transitions for the cut points among them).
    std::shared_ptr<const kavro_core::timeline::scene::TrackMarks> marks;

    /// An accessible node's id and label, made the first frame that shows it: idle frames showing the same scene
    /// formatted and hashed the same thousand labels again (about a quarter of a frame at fit zoom).
    struct Label {
        std::uint32_t id = 0;  ///< 0: not made yet
        std::string text;
    };
    /// The labels of this scene's clips, layers and music (by their place in `scene`) and of its cut points (by
    /// cut), with ids salted by the area id `label_salt`; made as frames first draw them.
    mutable std::uint32_t label_salt = 0;
    mutable std::vector<Label> cut_labels;
    mutable std::vector<Label> layer_labels;
    mutable std::vector<Label> music_labels;
    mutable std::unordered_map<std::size_t, Label> point_labels;
    /// The label kept at `at` in `labels` for the area `ui` (made by `text()` when it is not yet), with its id as
    /// `ui.id_of(key, text)` gives it.
    template <class Text>
    const Label& label(std::vector<Label>& labels, std::size_t at, const ui::Ui& ui, std::string_view key,
                       Text&& text) const {
        forget_labels_of_other_salt(ui.id());
        if (labels.size() <= at) {
            labels.resize(at + 1);
        }
        return made(labels[at], ui, key, std::forward<Text>(text));
    }
    /// The label of the point of cut `cut`, kept as `label` keeps the clips'.
    template <class Text>
    const Label& point_label(std::size_t cut, const ui::Ui& ui, std::string_view key, Text&& text) const {
        forget_labels_of_other_salt(ui.id());
        return made(point_labels[cut], ui, key, std::forward<Text>(text));
    }

    /// Whether `o` was drawn from the same things.
    [[nodiscard]] bool same_input(const Drawn& o) const {
        return items.shares(o.items) && overlays.shares(o.overlays) && music.shares(o.music) &&
               effects.shares(o.effects) && words.all().data() == o.words.all().data() &&
               words.size() == o.words.size() && spans == o.spans && span_count == o.span_count &&
               line_starts == o.line_starts && line_start_count == o.line_start_count && duration == o.duration &&
               fps == o.fps && zoom == o.zoom && scroll == o.scroll && width == o.width && height == o.height &&
               pick == o.pick && voiceover == o.voiceover && hover_join == o.hover_join &&
               open_compound == o.open_compound && muted == o.muted && link_marks == o.link_marks &&
               link_kinds == o.link_kinds && track_size == o.track_size && wave_size == o.wave_size &&
               lane_sizes == o.lane_sizes && captions == o.captions;
    }

  private:
    void forget_labels_of_other_salt(std::uint32_t salt) const {
        if (label_salt != salt) {
            label_salt = salt;
            cut_labels.clear();
            layer_labels.clear();
            music_labels.clear();
            point_labels.clear();
        }
    }
    template <class Text>
    static const Label& made(Label& l, const ui::Ui& ui, std::string_view key, Text&& text) {
        if (l.id == 0) {
            l.text = text();
            l.id = ui.id_of(key, l.text);
        }
        return l;
    }
};

/// One row's head: where its row lies in layout points, its kind ("text", "video", "audio", "effect" or
/// "sticker"), its name and its track.
struct HeadRow {
    double top = 0;
    double height = 0;
    std::string_view kind;
    std::string name;
    TrackId id;
};

class Frame {
  public:
    Frame(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, const Parts& parts);
    void run();

  private:
    /// Height of the ruler band above the tracks, and how far a press moves before it becomes a drag, in points.
    static constexpr float RULER = 24;
    static constexpr float DRAG_SLOP = 4;

    // The toolbar, left to right, then the zoom controls and the mode buttons from the right edge.
    void toolbar();
    void tool_menu(const ui::Ui& bar);
    void history_buttons(const ui::Ui& bar);
    void edit_buttons(const ui::Ui& bar);
    /// A toolbar button that runs command `id` of the command table, enabled as the table says.
    void run_command(const ui::Ui& bar, float left, std::string_view icon, std::string_view label, std::string_view id);
    void zoom_controls(const ui::Ui& bar);
    void mode_buttons(const ui::Ui& bar);
    void keyframe_button(const ui::Ui& bar, float left, float y0);
    /// A toolbar icon button at `left`, filled while `on`; true when it was clicked and is enabled.
    bool bar_button(const ui::Ui& bar, float left, std::string_view icon, std::string_view label, bool enabled,
                    bool on = false);
    void bar_separator(const ui::Ui& bar, float x);

    // What this frame draws from: the scene, its lane layout and the painters' arguments.
    void assemble();
    void hover_join(const edit::List<kavro_core::model::Item>& items);
    [[nodiscard]] std::optional<drag::MediaLanding> media_landing();
    [[nodiscard]] std::shared_ptr<View::Drawn> drawn_input(const edit::Snapshot* preview);
    void build_scene(View::Drawn& next, const edit::Snapshot* preview, const std::optional<drag::MediaLanding>& media);
    void lane_sizes(geometry::LaneInput& lanes) const;
    void place_lanes();
    void paint_args();

    // The heads left of the lanes, and what one of them asked for (run after the ruler).
    struct HeadRequest {
        enum class Kind : std::uint8_t { Lock, Hide, Mute, Options, Move, Cover };
        Kind kind = Kind::Lock;
        TrackId row;
        TrackId to;
        std::pair<float, float> at{0, 0};
    };
    void heads();
    void head_drag(const std::vector<HeadRow>& rows);
    void cover_button(const TrackId& row, const ui::Rect& r);
    void head_action();
    void head_options();
    void lane_volume_pop();
    std::optional<HeadRequest> head_request_;

    // The pointer over the lanes.
    void wheel(const ui::Response& lanes);
    void pointer(const ui::Response& lanes);
    void hover_preview(const std::optional<std::pair<float, float>>& pointer, bool held);
    void press(const ui::Response& lanes, const std::optional<std::pair<float, float>>& p);
    void held(std::pair<float, float> p);
    void drag_target(std::pair<float, float> p, float moved);
    void marquee(std::pair<float, float> p, float moved);
    void release(const std::optional<std::pair<float, float>>& p);
    void edge_scroll(float x);
    void cursor(const std::optional<std::pair<float, float>>& p);
    void paint_marquee();

    // Over the lanes.
    void paint_lanes();
    void clip_labels();
    void cut_points();
    void drop_landing();
    void transition_handles();
    [[nodiscard]] std::vector<std::size_t> shown_cut_points(const edit::List<kavro_core::model::Item>& items) const;
    void effect_clips();
    void trim_label();
    void ruler();
    void ruler_marks(const ui::Rect& band);
    void playhead();
    void compound_bar();

    [[nodiscard]] double time_at(float screen_x) const;
    [[nodiscard]] std::pair<double, double> content(float x, float y) const;
    [[nodiscard]] double fps() const;
    [[nodiscard]] bool own() const;
    [[nodiscard]] bool lyric() const;
    /// The tracks below the ruler, on screen.
    [[nodiscard]] ui::Rect tracks() const;
    /// Adds a node of the accessibility tree.
    void node(std::string_view key, std::string label, const ui::Rect& bounds,
              ui::a11y::Role role = ui::a11y::Role::Label) const;
    /// Adds a node whose id and label were made before.
    void node(const View::Drawn::Label& label, const ui::Rect& bounds,
              ui::a11y::Role role = ui::a11y::Role::Label) const;

    const ui::Ui& ui_;
    const tokens::Ed& ed_;
    const Parts& p_;
    Session& session_;  ///< the parts' session
    paint::Colors colors_;
    ui::Rect rect_;
    ui::Rect r_;        ///< the panel below the tabs row
    ui::Rect lanes_;    ///< L: ruler and tracks
    double width_ = 0;  ///< W
    std::pair<float, float> origin_{0, 0};
    paint::PaintArgs args_;
    std::optional<MediaSources> sources_;  ///< the editor's media cache, for this frame's painters
    /// This frame's scene, built for it or kept from an earlier frame drawn from the same things.
    std::shared_ptr<const View::Drawn> drawn_;
    [[nodiscard]] const kavro_core::timeline::scene::Scene& scene() const;
    geometry::LaneLayout layout_;
    geometry::LaneInput lane_input_;
};

/// The part of `a` inside `b` (empty or inverted when they do not meet).
[[nodiscard]] inline ui::Rect intersect(const ui::Rect& a, const ui::Rect& b) {
    return {std::max(a.min_x, b.min_x), std::max(a.min_y, b.min_y), std::min(a.max_x, b.max_x),
            std::min(a.max_y, b.max_y)};
}

}  // namespace kavro_editor::editor::timeline

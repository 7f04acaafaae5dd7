// One frame of the timeline panel, in steps that run in a fixed order; later steps read what earlier ones wrote.
#pragma once

#include <memory>
#include <optional>

#include "editor/timeline/media_sources.h"
#include "kavro_editor/editor/timeline/widget.h"

namespace kavro_editor::editor::timeline {

class Frame {
  public:
    Frame(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, EditorState& state);
    void run();

  private:
    void toolbar();
    void assemble();
    void wheel(const ui::Response& lanes);
    void pointer(const ui::Response& lanes);
    void hover_preview(const std::optional<std::pair<float, float>>& pointer, bool held);
    void keyframe_button(const ui::Ui& bar, float left, float y0);
    void paint_lanes();
    void clip_labels();
    void cut_points();
    void effect_clips();
    void trim_label();
    void ruler();
    void playhead();

    [[nodiscard]] double time_at(float screen_x) const;
    [[nodiscard]] std::pair<double, double> content(float x, float y) const;

    const ui::Ui& ui_;
    const tokens::Ed& ed_;
    EditorState& state_;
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

}  // namespace kavro_editor::editor::timeline

// What a frame of the timeline draws over the lanes: effect clips, cut points and the picked transition's length
// handles. The ruler, the playhead and the labels are in frame_ruler.cpp.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "editor/timeline/draw.h"
#include "editor/timeline/frame.h"
#include "editor/timeline/rules.h"
#include "kavro_core/compound.h"
#include "kavro_core/frame_grid.h"
#include "kavro_editor/editor/compound_clips.h"
#include "kavro_editor/editor/effects.h"
#include "kavro_editor/editor/panels.h"
#include "kavro_editor/editor/transitions.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::timeline {

namespace {

namespace scene = kavro_core::timeline::scene;

}  // namespace

// Paints the effect clips on their lanes and gives the visible part of each one a named node.
// Positions are worked out in content points, with 16 points before time zero, and the origin is
// added only where a rectangle on screen is needed.
void Frame::effect_clips() {
    const paint::draw::Pen pen{ui_, origin_};
    // While a drag has a preview, its effects are drawn instead of the document's, so the clips
    // follow the pointer before anything is committed.
    const auto& effects = p_.live_drag && p_.live_drag->preview ? p_.live_drag->preview->effects : session_.doc.effects;
    const auto font = fonts::sf(400, 11);
    for (const auto& e : effects) {
        // A clip whose lane has no box in the layout is skipped; the index below would otherwise
        // run past the end.
        if (e.lane >= layout_.effects.size()) {
            continue;
        }
        const auto& box = layout_.effects[e.lane];
        const double x = 16 + e.start * p_.zoom;
        // One point is taken off so that neighbouring clips show a gap, and 2 points is the least
        // width, so a very short clip stays visible. At 50 points per second a clip from 2 s to 5
        // s has x = 16 + 100 = 116 and w = 150 - 1 = 149.
        const double w = std::max((e.end - e.start) * p_.zoom - 1, 2.0);
        if (x + w < p_.scroll || x > p_.scroll + width_) {
            continue;
        }
        using Kind = kavro_core::effects::LayerKind;
        // The kind is optional: without one the clip is a plain effect named after what it
        // applies, with one it is an adjustment or a filter. The empty case is tested first here
        // and in the two choices below, because the later tests read the value.
        const std::string name = !e.kind                   ? effects::effect_name(e.effect)
                                 : *e.kind == Kind::Adjust ? std::string("Adjustment")
                                                           : std::string("Filter");
        const std::string_view icon = !e.kind ? "sparkles" : *e.kind == Kind::Adjust ? "sliders-horizontal" : "palette";
        ui::Color body = !e.kind                   ? colors_.effect_clip
                         : *e.kind == Kind::Adjust ? colors_.adjust_clip
                                                   : colors_.filter_clip;
        if (e.off) {
            body = body.times(0.5f);  // premultiplied: half transparent
        }
        const double y = box.top + 1;
        const double h = box.height - 2;
        paint::draw::fill(pen, x, y, w, h, body, 4);
        paint::draw::outline(pen, x, y, w, h, ui::Color{0, 0, 0, 71}, 4, 1);
        if (session_.editing.pick.effect == e.id) {
            paint::draw::outline(pen, x, y, w, h, colors_.ink, 4, 1.5);
        }
        // The node covers just the part inside the lanes, and a clip scrolled fully under the
        // heads or the ruler gets none.
        const ui::Rect r =
            intersect({static_cast<float>(x + origin_.first), static_cast<float>(y + origin_.second),
                       static_cast<float>(x + w + origin_.first), static_cast<float>(y + h + origin_.second)},
                      lanes_);
        if (r.width() > 0 && r.height() > 0) {
            node("tl-effect", name + " effect", r);
        }
        // Up to 20 points there is no room for the icon, so the clip stays a bare bar, still with
        // its node.
        if (w > 20) {
            paint::draw::clip(pen, x, y, w, h);
            const double mid = y + h / 2;
            const float cx = static_cast<float>(x + 11.5 + origin_.first);
            const float cy = static_cast<float>(mid + origin_.second);
            icons::paint(ui_, {cx - 5.5f, cy - 5.5f, cx + 5.5f, cy + 5.5f}, icon, colors_.white, 11);
            // The pill takes the text and 5 points on either side, but ends at least 4 points
            // before the clip's right edge, since it starts at 21 and is at most w - 25 wide. For
            // w = 60 and a text of 50 points it is min(60, 35) = 35 wide and the clip region cuts
            // the text. At w = 24 the result is negative and the icon stands alone.
            const double pill = std::min(paint::text_width(name, font) + 10, w - 25);
            if (pill > 0) {
                paint::draw::fill(pen, x + 21, mid - 8, pill, 16, ui::Color{255, 255, 255, 41}, 3);
                // A second clip region inside the first; each has its own unclip, this one within
                // the same condition.
                paint::draw::clip(pen, x + 21, mid - 8, pill, 16);
                paint::draw::text(pen, name, font, x + 26, mid, colors_.on_clip);
                paint::draw::unclip(pen);
            }
            paint::draw::unclip(pen);
        }
    }
}

// The points that show: those of the cuts a transition leads into, the picked and the near one, and the one under
// the pointer; a project's other cuts are not walked. In order, each once.
std::vector<std::size_t> Frame::shown_cut_points(const edit::List<kavro_core::model::Item>& items) const {
    // Gathers indices from three sources: transitions in view, the picked and near points, and
    // points close to the pointer. Both binary searches need their lists in time order: the items
    // by start and the transitions by cut. The result may still hold indices outside the items or
    // the view; cut_points filters those.
    std::vector<std::size_t> shown;
    const auto p = ui::pointer();
    const scene::TrackMarks& marks = *drawn_->marks;
    const auto& with_transition = marks.transitions;
    // The drawing formula x = 16 + start * zoom solved for time, with 20 points of margin for
    // marks that reach in from outside. With scroll 536 and zoom 50 it gives (536 - 36) / 50 = 10
    // s. The zoom is raised to at least MIN_SCALE to keep the division bounded.
    const double from = (p_.scroll - 20 - 16) / std::max(p_.zoom, rules::MIN_SCALE);
    const auto first = std::lower_bound(with_transition.begin(), with_transition.end(), from,
                                        [&](const scene::TrackMarks::Transition& w, double t) {
                                            // A cut past the end of the items counts as not before
                                            // the time. Such cuts gather at the end of the ordered
                                            // list, so the search stays valid and the loop below
                                            // stops at the first of them. This matters because
                                            // cut_points may pass a drag's preview, while the
                                            // marks belong to the drawn scene.
                                            return w.cut < items.size() && items[w.cut].start < t;
                                        });
    const double to = (p_.scroll + width_ + 20 - 16) / std::max(p_.zoom, rules::MIN_SCALE);
    for (auto it = first; it != with_transition.end() && it->cut < items.size() && items[it->cut].start <= to; ++it) {
        shown.push_back(it->cut);
    }
    // These two are added without a look at the view, as they may have no transition and so be
    // missing from the list above.
    for (const auto& i : {session_.editing.pick.transition, p_.view.hover_join}) {
        if (i) {
            shown.push_back(static_cast<std::size_t>(*i));
        }
    }
    if (p && tracks().contains(p->first, p->second)) {
        // Points whose button (18 points wide) may hold the pointer.
        const double t = (p->first - origin_.first - 16 - 9) / std::max(p_.zoom, rules::MIN_SCALE);
        // Starts at the first point whose button could still reach the pointer and goes on until a
        // button begins right of it. With the pointer 125 points from the origin and zoom 50, t is
        // (125 - 16 - 9) / 50 = 2.0 s, and the walk ends after 2.36 s, where 16 + 118 = 134 = 125
        // + 9. Just the horizontal place is tested; cut_points checks the whole button.
        const auto at = std::lower_bound(items.begin(), items.end(), t,
                                         [](const kavro_core::model::Item& c, double t) { return c.start < t; });
        for (auto i = static_cast<std::size_t>(at - items.begin()); i < items.size(); ++i) {
            if (16 + items[i].start * p_.zoom + origin_.first > p->first + 9) {
                break;
            }
            shown.push_back(i);
        }
    }
    // unique removes equal neighbours only, so the sort has to come first. A point that is both
    // picked and under the pointer arrives twice and would otherwise be drawn twice.
    std::sort(shown.begin(), shown.end());
    shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
    return shown;
}

// A cut point without a transition shows its add button while picked, near or under the pointer; one with a
// transition is a mark as wide as the picked transition's half length.
void Frame::cut_points() {
    // Lyric mode and a hidden main track have no cut points.
    if (lyric() || layout_.main.height <= 0) {
        return;
    }
    const auto& items =
        p_.live_drag && p_.live_drag->preview ? p_.live_drag->preview->items : session_.doc.project.items;
    const paint::draw::Pen pen{ui_, origin_};
    const double z = layout_.main.top;
    const double h = layout_.main.height;
    // Puts a mark 16 points high in the middle of the track: for h = 60 it runs from 22 to 38
    // below the top. The length pill in transition_handles uses the same formula to sit above it.
    const double icon_top = z + 1 + (h - 18) * 0.5;
    const auto p = ui::pointer();
    const auto& pick = session_.editing.pick;
    const ui::Rect tracks = this->tracks();
    auto screen = [this](double x0, double y0, double x1, double y1) {
        return ui::Rect{static_cast<float>(x0 + origin_.first), static_cast<float>(y0 + origin_.second),
                        static_cast<float>(x1 + origin_.first), static_cast<float>(y1 + origin_.second)};
    };
    const scene::TrackMarks& marks = *drawn_->marks;
    for (const std::size_t i : shown_cut_points(items)) {
        // Point i joins items i - 1 and i, so the start of the first item is none. The upper test
        // also drops a picked or near index that the list no longer reaches, for instance while a
        // preview has fewer items.
        if (i < 1 || i >= items.size()) {
            continue;
        }
        const double b = 16 + items[i].start * p_.zoom;
        if (b < p_.scroll - 20 || b > p_.scroll + width_ + 20) {
            continue;
        }
        // Splits the two looks of a point: null leads to the add button, anything else to the mark
        // of an existing transition.
        const scene::TrackMarks::Transition* transition = marks.transition_at(i);
        if (transition == nullptr) {
            const ui::Rect button = screen(b - 9, z + h - 22, b + 9, z + h - 4);
            // While media is carried over the track its landing is the one mark shown there: a cut point's add
            // button would offer what the release does not do.
            const bool hovered =
                !p_.media_drag && p && tracks.contains(p->first, p->second) && button.contains(p->first, p->second);
            const bool picked = pick.transition == i;
            const bool near = p_.view.hover_join == i;
            // Needed although the list is already narrowed: the pointer walk looked at the
            // horizontal place alone, and while media is carried hovered stays false.
            if (!(picked || near || hovered)) {
                continue;
            }
            // The states can overlap and have different priorities: near decides the fill before
            // picked does, while hovered decides the edge before picked does.
            const ui::Color fill = near ? colors_.good.times(0.55f) : picked ? colors_.accent : ui::Color{0, 0, 0, 153};
            const ui::Color edge = hovered  ? colors_.white
                                   : picked ? colors_.accent_ink
                                            : ui::Color{255, 255, 255, 230};
            paint::draw::fill(pen, b - 9, z + h - 22, 18, 18, fill, 5);
            paint::draw::outline(pen, b - 9, z + h - 22, 18, 18, edge, 5, 1);
            // The plus sign: two strokes of 9 points crossing at the centre of the button, 13
            // points above the bottom of the track.
            paint::draw::segment(pen, b - 4.5, z + h - 13, b + 4.5, z + h - 13, colors_.white, 1.5);
            paint::draw::segment(pen, b, z + h - 17.5, b, z + h - 8.5, colors_.white, 1.5);
            const ui::Rect shown = intersect(button, tracks);
            if (shown.width() > 0 && shown.height() > 0) {
                // Clips are named from 1, so i = 3, between items[2] and items[3], reads "3 → 4".
                node(drawn_->point_label(i, ui_, "tl-cut-point",
                                         [&] { return fmt::format("Cut point {} → {}: add a transition", i, i + 1); }),
                     shown, ui::a11y::Role::Button);
            }
        } else {
            const bool is_picked = pick.transition == i;
            // An unpicked mark is 16 points wide whatever its length; a picked one takes its width
            // from its length, and transition_handles uses the same function, so the handles sit
            // at its ends.
            const double w = is_picked ? rules::picked_mark_half(session_, p_.zoom, i) : 8.0;
            const ui::Rect whole = screen(b - w, icon_top, b + w, icon_top + 16);
            const ui::Rect mark = intersect(whole, tracks);
            if (mark.width() > 0 && mark.height() > 0) {
                // A cut's transition is part of the marks this scene was drawn from: its label stays with them.
                node(drawn_->point_label(i, ui_, "tl-cut-point",
                                         [&] {
                                             // Names the point as the add button does, followed by
                                             // the transition's name and its length in seconds.
                                             return fmt::format("Cut point {} → {}: {}, {:.1f} s", i, i + 1,
                                                                transitions::name_of(transition->type),
                                                                transition->length);
                                         }),
                     mark, ui::a11y::Role::Button);
            }
            // The hover outline is for marks not yet picked; a picked one has its two handles
            // instead.
            if (!is_picked && p && tracks.contains(p->first, p->second) && whole.contains(p->first, p->second)) {
                paint::draw::outline(pen, b - w, icon_top, 2 * w, 16, ui::Color{255, 255, 255, 204}, 4, 1);
            }
        }
    }
}

// Where the media carried over the main track lands when let go, named for those who read the screen aloud: the
// insertion line at a cut point or after the last cut, or the cut whose picture it replaces (both drawn by the
// scene).
void Frame::drop_landing() {
    // Adds nodes only and paints nothing. Without a target under the carried media, or with the
    // main track hidden, there is no landing to name.
    if (!p_.media_drag || !p_.media_drag->target || layout_.main.height <= 0) {
        return;
    }
    const auto& items = session_.doc.project.items;
    const double z = layout_.main.top;
    const double h = layout_.main.height;
    // Takes both x values first and then both y values, unlike the lambda in cut_points, and cuts
    // the result to the visible tracks.
    auto shown = [this](double x0, double x1, double y0, double y1) {
        return intersect({static_cast<float>(x0 + origin_.first), static_cast<float>(y0 + origin_.second),
                          static_cast<float>(x1 + origin_.first), static_cast<float>(y1 + origin_.second)},
                         tracks());
    };
    const auto& target = *p_.media_drag->target;
    if (const auto* at = std::get_if<media_actions::MainAt>(&target)) {
        const std::size_t i = at->cut;
        // An index past the last item means the end of the track, and an empty track starts at 0.
        // With three items, index 1 gives the start of the second and index 3 the end of the
        // third.
        const double t = i < items.size() ? items[i].start : items.empty() ? 0.0 : items.back().end;
        const double x = 16 + t * p_.zoom;
        // Before the first and after the last item there is no pair of clips to name, so the label
        // speaks of adding instead of inserting.
        const std::string label = i == 0 || i >= items.size()
                                      ? std::string("Drop adds the clip here")
                                      : fmt::format("Drop inserts the clip at cut point {} \u2192 {}", i, i + 1);
        // The insertion line has no width of its own, so its node reaches 4 points to either side.
        if (const ui::Rect r = shown(x - 4, x + 4, z, z + h); r.width() > 0 && r.height() > 0)
            node("tl-landing", label, r);
    } else if (const auto* onto = std::get_if<media_actions::OntoCut>(&target); onto && onto->cut < items.size()) {
        // The branch condition has already checked the index, so a target whose cut is gone gets
        // no node. The label counts from 1.
        const auto& cut = items[onto->cut];
        const ui::Rect r = shown(16 + cut.start * p_.zoom, 16 + cut.end * p_.zoom, z, z + h);
        if (r.width() > 0 && r.height() > 0) {
            node("tl-landing", fmt::format("Drop replaces the picture of cut {}", onto->cut + 1), r);
        }
    }
}

// The picked transition's two length handles at the ends of its mark, taller while dragged or under the pointer,
// and while one is dragged the length it gives on a pill above the mark.
void Frame::transition_handles() {
    // Reads the document's items and not a drag's preview. The change a length drag would make
    // comes in through the drag's shown length instead.
    const auto& pick = session_.editing.pick;
    const auto& items = session_.doc.project.items;
    if (lyric() || layout_.main.height <= 0 || !pick.transition) {
        return;
    }
    const std::size_t j = *pick.transition;
    // A picked point need not have a transition, as cut_points also shows its add button while
    // picked. Handles need a real one, and an index that still lies in the list.
    if (j < 1 || j >= items.size() || !kavro_core::model::transition_in(items[j])) {
        return;
    }
    const paint::draw::Pen pen{ui_, origin_};
    const double top = layout_.main.top;
    const double h = layout_.main.height;
    const double mid = top + 1 + (h - 2) / 2;
    const double c = 16 + items[j].start * p_.zoom;
    const auto p = ui::pointer();
    const ui::Rect tracks = this->tracks();
    const drag::TlDrag* d = p_.live_drag ? &*p_.live_drag : nullptr;
    // Asks for real movement, so a mere press on a handle does not yet replace the stored length
    // with the drag's.
    const bool dragging =
        d != nullptr && d->target.kind == drag::Target::Kind::TransitionEdge && d->target.index == j && d->moved;
    // While dragged, the handles stay at the ends of the mark the drag's length draws.
    const double w = dragging ? std::max(d->shown * p_.zoom * 0.5, 8.0) : rules::picked_mark_half(session_, p_.zoom, j);
    for (const bool left : {true, false}) {
        // Each handle's centre lies 2.5 points outside the mark. For a cut at 200 and a half width
        // of 30 that is 167.5 and 232.5.
        const double x = left ? c - w - 2.5 : c + w + 2.5;
        // The pointer counts as near within 4 points sideways and over nearly the full height of
        // the track, which is more than the bar that is drawn.
        const bool near = p && tracks.contains(p->first, p->second) && std::abs(p->first - origin_.first - x) <= 4 &&
                          p->second - origin_.second >= top + 1 && p->second - origin_.second <= top + h - 1;
        // While dragging, both handles grow, not just the one held; under the pointer it is the
        // near one alone.
        const double half = dragging || near ? 14 : 10;
        // A dark backing one point larger on every side is painted first, so the light bar stands
        // out against bright pictures.
        paint::draw::fill(pen, x - 1.5 - 1, mid - half - 1, 5, 2 * half + 2, ui::Color{0, 0, 0, 115}, 2);
        paint::draw::fill(pen, x - 1.5, mid - half, 3, 2 * half, colors_.ink, 2);
        const ui::Rect r =
            intersect({static_cast<float>(x - 4 + origin_.first), static_cast<float>(mid - half + origin_.second),
                       static_cast<float>(x + 4 + origin_.first), static_cast<float>(mid + half + origin_.second)},
                      tracks);
        if (r.width() > 0 && r.height() > 0) {
            node("tl-transition-edge", fmt::format("Transition length: its {} edge", left ? "left" : "right"), r);
        }
    }
    // Unlike dragging above, this does not ask for movement, so the length shows from the moment
    // the handle is held.
    if (d != nullptr && d->target.kind == drag::Target::Kind::TransitionEdge && d->target.index == j) {
        const std::string text = fmt::format("{:.1f} s", d->shown);
        const auto font = fonts::sf(590, 11);
        // The 12 points are 6 on either side of the text, which is why the text below starts 6
        // points in.
        const double pw = paint::text_width(text, font) + 12;
        constexpr double PH = 15;  // the text's height and 4 points
        const double icon_top = top + 1 + (h - 18) * 0.5;
        // Centres the pill 12 points above the top of the mark. For h = 60 the mark begins 22
        // below the track's top and the pill runs from 2.5 to 17.5, which leaves 4.5 points
        // between them.
        const double py = icon_top - 12 - PH / 2;
        paint::draw::fill(pen, c - pw / 2, py, pw, PH, colors_.ink, 4);
        paint::draw::text(pen, text, font, c - pw / 2 + 6, py + PH / 2, colors_.panel);
    }
}

}  // namespace kavro_editor::editor::timeline

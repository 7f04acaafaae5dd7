// Arranging clips without dragging them: aligning and distributing picked layers on the picture, mirroring and
// turning the single picked clip, and moving picked layers and music clips in time.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <compare>
#include <limits>

#include "editor/actions/common.h"
#include "kavro_core/edits/groups.h"
#include "kavro_core/edits/music.h"
#include "kavro_core/keyframes.h"
#include "kavro_core/looks/edit.h"
#include "kavro_editor/editor/session.h"
#include "kavro_render/placement.h"

namespace kavro_editor::editor {
namespace {

using menu_actions::AlignHow;
using menu_actions::LayerBox;
using menu_actions::LayerMove;

// Positions and times the arranging actions write are kept to whole millionths.
double snap6(double v) { return std::floor(v * 1'000'000 + 0.5) / 1'000'000; }

// Smallest shift, in the boxes' own units, that counts as a move. The centre and gap sums leave
// rounding residue, which would otherwise report a box already in place as moved.
constexpr double TINY = 1e-9;

// Lines boxes up on the edges or centre of the area they cover together, not on the frame. With
// boxes spanning 10 to 30 and 50 to 90, Center aims at (10 + 90) / 2 = 50, so the first moves by
// 50 - 20 = 30 and the second by 50 - 70 = -20. Boxes already in place are left out of the result.
std::vector<LayerMove> line_up(const std::vector<LayerBox>& boxes, AlignHow how) {
    if (boxes.size() < 2) {
        return {};
    }
    // fmin and fmax pass over a NaN edge.
    double left0 = NAN, right1 = NAN, top0 = NAN, bottom1 = NAN;
    // Starting from NaN lets the first box set the extremes without a separate first step.
    for (const LayerBox& b : boxes) {
        left0 = std::fmin(left0, b.left);
        right1 = std::fmax(right1, b.right);
        top0 = std::fmin(top0, b.top);
        bottom1 = std::fmax(bottom1, b.bottom);
    }
    std::vector<LayerMove> out;
    for (const LayerBox& b : boxes) {
        double dx = 0;
        double dy = 0;
        switch (how) {
            case AlignHow::Left:
                dx = left0 - b.left;
                break;
            case AlignHow::Center:
                dx = (left0 + right1) / 2 - (b.left + b.right) / 2;
                break;
            case AlignHow::Right:
                dx = right1 - b.right;
                break;
            case AlignHow::Top:
                dy = top0 - b.top;
                break;
            case AlignHow::Middle:
                dy = (top0 + bottom1) / 2 - (b.top + b.bottom) / 2;
                break;
            case AlignHow::Bottom:
                dy = bottom1 - b.bottom;
                break;
            default:
                break;
        }
        // A NaN shift fails both comparisons, so a box with an unusable edge is left where it is.
        if (std::abs(dx) > TINY || std::abs(dy) > TINY) {
            out.push_back({b.id, dx != 0 ? snap6(dx) : 0, dy != 0 ? snap6(dy) : 0});
        }
    }
    return out;
}

// Evens out the gaps between boxes along one axis while the first and last by centre stay put. For
// 0 to 10, 20 to 30 and 90 to 100 the widths total 30, the gap is (100 - 0 - 30) / 2 = 35, and the
// middle box should start at 10 + 35 = 45, a move of 25. The boxes are taken by value because they
// are sorted here.
std::vector<LayerMove> spread(std::vector<LayerBox> boxes, bool horizontal) {
    if (boxes.size() < 3) {
        return {};
    }
    const auto near = [&](const LayerBox& b) { return horizontal ? b.left : b.top; };
    const auto far = [&](const LayerBox& b) { return horizontal ? b.right : b.bottom; };
    // The sum of both edges is twice the centre, which orders just as well. `strong_order` keeps
    // the comparison a valid ordering even with NaN, where a plain `<` would break the sort's
    // precondition; equal centres keep their incoming order.
    std::stable_sort(boxes.begin(), boxes.end(), [&](const LayerBox& a, const LayerBox& b) {
        return std::strong_order(near(a) + far(a), near(b) + far(b)) < 0;
    });
    double total = 0;
    for (const LayerBox& b : boxes) {
        total += far(b) - near(b);
    }
    // Negative when the boxes are together wider than the span, in which case they overlap by
    // equal amounts. The size check above keeps the divisor at 2 or more.
    const double gap = (far(boxes.back()) - near(boxes.front()) - total) / static_cast<double>(boxes.size() - 1);
    double next = far(boxes.front()) + gap;
    std::vector<LayerMove> out;
    for (std::size_t i = 1; i + 1 < boxes.size(); ++i) {
        const double diff = next - near(boxes[i]);
        if (std::abs(diff) > TINY) {
            out.push_back({boxes[i].id, horizontal ? snap6(diff) : 0, horizontal ? 0 : snap6(diff)});
        }
        // Steps on from the planned position, unrounded, whether or not the box was moved, so the
        // rounding of one move does not carry into the next.
        next += gap + (far(boxes[i]) - near(boxes[i]));
    }
    return out;
}

// Where a target sits in the undo labels: "cut 3", or the overlay's track counted from 1.
std::string cut_or_track(const details::Target& target, const kavro_core::editor_doc::EditorDoc& doc,
                         std::string_view cut_label, std::string_view layer_label) {
    if (const auto* cut = std::get_if<details::Cut>(&target)) {
        return fmt::format(fmt::runtime(cut_label), cut->index + 1);
    }
    // The layer is looked up again by id, and a layer no longer in the document is labelled as
    // track 1.
    const auto* layer = actions::detail::find_id(doc.overlays, std::get<details::Layer>(target).id);
    return fmt::format(fmt::runtime(layer_label), layer ? layer->lane + 1 : 1);
}

}  // namespace

std::string_view menu_actions::align_label(AlignHow how) {
    static constexpr std::array<std::string_view, 8> LABELS = {"Align left",
                                                               "Align center",
                                                               "Align right",
                                                               "Align top",
                                                               "Align middle",
                                                               "Align bottom",
                                                               "Distribute horizontally",
                                                               "Distribute vertically"};
    // The enum value is the index, so the table must keep the order of `AlignHow`; a value past
    // its end throws.
    return LABELS.at(static_cast<std::size_t>(how));
}

// Moves may be fewer than the boxes, and distributing returns them in centre order, so callers
// match them by id and not by position.
std::vector<LayerMove> menu_actions::align_moves(const std::vector<LayerBox>& boxes, AlignHow how) {
    if (how == AlignHow::DistributeHorizontally || how == AlignHow::DistributeVertically) {
        return spread(boxes, how == AlignHow::DistributeHorizontally);
    }
    return line_up(boxes, how);
}

std::string menu_actions::plain_seconds(double t) {
    std::array<char, 400> text{};
    const auto done = std::to_chars(text.data(), text.data() + text.size(), t, std::chars_format::fixed);
    return done.ec == std::errc{} ? std::string(text.data(), done.ptr) : fmt::format("{}", t);
}

// Works on its own copy of the snapshot, so when one move is refused the none returned leaves no
// half-moved state behind.
std::optional<Snapshot> menu_actions::moved_picked(Snapshot s, const std::vector<std::string>& layers,
                                                   const std::vector<std::string>& musics, double dt, double limit) {
    double earliest = std::numeric_limits<double>::infinity();
    for (const auto& o : s.overlays) {
        if (std::find(layers.begin(), layers.end(), o.id) != layers.end()) {
            earliest = std::min(earliest, o.start);
        }
    }
    for (const auto& m : s.music) {
        if (std::find(musics.begin(), musics.end(), m.id) != musics.end()) {
            earliest = std::min(earliest, m.start);
        }
    }
    // A move to the left stops when the earliest picked clip reaches 0, and all keep their
    // spacing: starts of 2 and 5 with `dt` -3 shift by -2, to 0 and 3. When no id matches, the
    // bound is 0 instead of minus infinity.
    const double bound = std::isfinite(earliest) ? -earliest : 0;
    const double shift = std::max(dt, bound);
    const double end_limit = std::max(limit, 1e9);
    if (!layers.empty()) {
        // Every layer grouped with a picked one moves along.
        std::vector<std::string> all;
        for (const std::string& id : layers) {
            for (std::string& member : kavro_core::edits::groups::group_members(s.overlays, id)) {
                // Two picked layers of one group each bring the same members, which must be listed
                // once.
                if (std::find(all.begin(), all.end(), member) == all.end()) {
                    all.push_back(std::move(member));
                }
            }
        }
        auto moved = kavro_core::edits::groups::move_group(s.overlays, all, shift, end_limit);
        if (!moved) {
            return std::nullopt;
        }
        s.overlays = std::move(*moved);
    }
    for (const std::string& id : musics) {
        // Looked up afresh on each turn, since replacing `s.music` below leaves earlier pointers
        // into it dangling. An id that is not found is passed over and does not refuse the move.
        const auto* clip = actions::detail::find_id(s.music, id);
        if (clip == nullptr) {
            continue;
        }
        auto moved = kavro_core::edits::music::move_clip(s.music, id, clip->lane, clip->start + shift, end_limit);
        if (!moved) {
            return std::nullopt;
        }
        s.music = std::move(*moved);
    }
    return s;
}

bool SessionClips::align_selected(menu_actions::AlignHow how) {
    const std::vector<std::string> ids = editing.pick.overlays();
    // Two layers have none between them to distribute.
    if (ids.size() < 2 || (ids.size() == 2 && menu_actions::distributes(how))) {
        return false;
    }
    const auto [W, H] = project_settings::pixel_size(doc.frame(), doc.project.options.quality);
    std::vector<LayerBox> boxes;
    std::vector<kavro_core::looks::Transform> transforms;
    for (const std::string& id : ids) {
        const auto* layer = actions::detail::find_id(doc.overlays, id);
        if (layer == nullptr) {
            continue;
        }
        const auto box = box_now(details::Layer{id});
        if (!box) {
            continue;
        }
        const auto [stored_w, stored_h] = kavro_core::model::stored_size(layer->visual);
        const double width = stored_w.value_or(W);
        const double height = stored_h.value_or(H);
        std::pair<double, double> size{W, H};
        if (width > 0 && height > 0) {
            // Scales the layer to fit inside the frame with its proportions kept: 1000 by 500 in
            // 1920 by 1080 gives k = min(1.92, 2.16) = 1.92, so 1920 by 960. A size that is not
            // positive falls back to the whole frame.
            const double k = std::min(W / width, H / height);
            size = {width * k, height * k};
        }
        const auto placed = kavro_render::placement::frame_box(*box, size, W, H);
        // `boxes` and `transforms` grow together, because the write loop below pairs them by
        // index.
        boxes.push_back({id, placed.min.first, placed.min.second, placed.max.first, placed.max.second});
        transforms.push_back(*box);
    }
    const std::vector<LayerMove> moves = menu_actions::align_moves(boxes, how);
    if (moves.empty()) {
        return false;
    }
    // Built once before the first write, so that every layer of this alignment is written under
    // the same key.
    const std::string key = fmt::format("align-{}", editing.edit_count);
    bool any = false;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const auto move =
            std::find_if(moves.begin(), moves.end(), [&](const LayerMove& m) { return m.id == boxes[i].id; });
        if (move == moves.end()) {
            continue;
        }
        kavro_core::looks::Transform next = transforms[i];
        // Moves are in pixels while the transform holds fractions of the frame: 96 pixels of 1920
        // add 0.05.
        next.x = snap6(next.x + move->dx / W);
        next.y = snap6(next.y + move->dy / H);
        // The write stands before `|| any` on purpose; the other way round, the first success
        // would skip the writes of all later layers.
        any = write_box(details::Layer{boxes[i].id}, next, menu_actions::align_label(how), key) || any;
    }
    return any;
}

bool SessionClips::mirror_picked() {
    const auto target = frame_target();
    if (!target) {
        return false;
    }
    const std::string label = cut_or_track(*target, doc, "Flipped cut {}", "Flipped the overlay on track {}");
    return edit({.label = label, .merge = "mirror"}, [target = *target](Snapshot s) {
        const auto flip_in = [](kavro_core::json::Kept& kept) { kavro_core::looks::toggle_mirror(kept); };
        if (const auto* cut = std::get_if<details::Cut>(&target)) {
            // The index was taken before the edit runs, so it is checked against the snapshot
            // being edited; a cut out of range changes nothing.
            if (cut->index < s.items.size()) {
                flip_in(s.items.edit(cut->index).extra);
            }
        } else {
            const std::string& id = std::get<details::Layer>(target).id;
            for (std::size_t i = 0; i < s.overlays.size(); ++i) {
                if (s.overlays[i].id == id) {
                    flip_in(s.overlays.edit(i).extra);
                    break;
                }
            }
        }
        return s;
    });
}

bool SessionClips::rotate_picked() {
    const auto target = frame_target();
    if (!target) {
        return false;
    }
    auto box = box_now(*target);
    if (!box) {
        return false;
    }
    const auto extra = target_extra(*target);
    const bool keyed = extra && kavro_core::keyframes::rotation_keyed(*extra);
    if (keyed) {
        // Keyframed rotation is not wrapped: 170 becomes 260 and not -100, which would turn the
        // motion from a neighbouring key back the other way. It stops at 3600.
        box->rotation = std::min(box->rotation + 90, 3600.0);
    } else {
        // Adds a quarter turn and wraps the result to above -180 and up to 180. From 0, 270 - 180
        // gives 90; from 90, 360 wraps to 0 and the resulting -180 is written as 180; from 180,
        // 450 wraps to 90 and gives -90. The second `fmod` brings negative remainders back into
        // range.
        const double r = std::fmod(std::fmod(box->rotation + 270, 360) + 360, 360);
        box->rotation = r - 180 == -180 ? 180 : r - 180;
    }
    const std::string label = cut_or_track(*target, doc, "Rotate cut {}", "Rotate the overlay on track {}");
    return write_box(*target, *box, label, "rotate-picked");
}

commands::Result SessionClips::move_picked_by(double dt) {
    const std::vector<std::string> layers = editing.pick.overlays();
    const std::vector<std::string> musics = editing.pick.musics();
    const double limit = rules().latest_end();
    auto moved = menu_actions::moved_picked(snapshot(), layers, musics, dt, limit);
    if (!moved) {
        return refuse("No room for them there.");
    }
    // The result was worked out beforehand, so the edit ignores the snapshot it is handed and
    // moves the prepared one out. That makes the function good for a single run, and the document
    // must not change between `snapshot()` and here.
    return commands::result_of(edit({.label = fmt::format("Moved {} clips", layers.size() + musics.size())},
                                    [next = std::move(*moved)](Snapshot) mutable { return std::move(next); }));
}

}  // namespace kavro_editor::editor

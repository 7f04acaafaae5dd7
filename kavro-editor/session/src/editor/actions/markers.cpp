// Markers, and the playhead's steps between markers, cut points, cuts and the in and out points.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "editor/actions/common.h"
#include "kavro_core/cut_marks.h"
#include "kavro_core/edits/markers.h"
#include "kavro_core/format.h"
#include "kavro_core/frame_grid.h"
#include "kavro_core/names.h"
#include "kavro_editor/editor/actions.h"
#include "kavro_editor/editor/session_markers.h"

namespace kavro_editor::editor {
namespace {

namespace mk = kavro_core::edits::markers;
using kavro_core::frame_grid::frames;
using kavro_core::frame_grid::snap;

// The colours markers added in the next colour go through, in order.
constexpr const auto& MARKER_COLOURS = mk::COLOR_NAMES;

// The colour after the given one, going round from the last to the first. An unknown colour counts
// as the first, so it yields the second.
std::string_view colour_after(std::string_view colour) {
    const auto it = std::find(MARKER_COLOURS.begin(), MARKER_COLOURS.end(), colour);
    const std::size_t at = it == MARKER_COLOURS.end() ? 0 : static_cast<std::size_t>(it - MARKER_COLOURS.begin());
    return MARKER_COLOURS[(at + 1) % MARKER_COLOURS.size()];
}

}  // namespace

// Keeps to one marker a frame: when the playhead's frame already has one, that marker is picked
// and its id returned with no edit. This is checked before the limit, so it works with a full list
// too. Nothing is returned when the limit is reached, the marker can't be added or the edit fails.
std::optional<std::string> SessionMarkers::add_marker_at_playhead(bool next_colour) {
    const double r = doc.frame_rate();
    const double at = playhead_frame_start();
    // Times are compared as frames at the project's rate, so two times that differ slightly within
    // the rounding still count as the same place.
    const double f = frames(at, r);
    for (const auto& m : doc.markers) {
        if (frames(m.time, r) == f) {
            editing.pick = Pick::of_marker(m.id);
            return m.id;
        }
    }
    if (doc.markers.size() >= mk::MAX_MARKERS) {
        say(fmt::format("At most {} markers.", mk::MAX_MARKERS));
        return std::nullopt;
    }
    std::string colour = "yellow";
    if (next_colour) {
        // next_marker_colour holds the colour handed out last, so it is moved on first and then
        // used.
        colour = colour_after(next_marker_colour);
        next_marker_colour = colour;
    }
    std::string id = "mk-" + kavro_core::names::short_id();
    auto added = mk::add_marker(doc.markers, id, colour, at, doc.project.duration);
    if (!added) {
        return std::nullopt;
    }
    const bool done =
        edit({.label = fmt::format("Added a marker at {}", kavro_core::format::format_timecode(playhead))},
             [list = std::move(*added)](Snapshot s) mutable {
                 s.markers = std::move(list);
                 return s;
             });
    if (!done) {
        return std::nullopt;
    }
    editing.pick = Pick::of_marker(id);
    return id;
}

bool SessionMarkers::move_marker_to(std::string_view id, double t) {
    const double duration = doc.project.duration;
    return edit({.label = fmt::format("Moved {}", marker_name(id))}, [id = std::string(id), t, duration](Snapshot s) {
        actions::detail::replace_list(s.markers,
                                      [&](const auto& markers) { return mk::move_marker(markers, id, t, duration); });
        return s;
    });
}

bool SessionMarkers::rename_marker(std::string_view id, std::string_view name) {
    // Read before the edit, so the label gives the name the marker had and not the new one.
    const std::string was = marker_name(id);
    return edit({.label = fmt::format("Renamed {}", was)},
                [id = std::string(id), name = std::string(name)](Snapshot s) {
                    s.markers = mk::rename_marker(s.markers, id, name);
                    return s;
                });
}

bool SessionMarkers::colour_marker(std::string_view id, std::string_view colour) {
    const std::string was = marker_name(id);
    return edit({.label = fmt::format("Coloured {}", was)},
                [id = std::string(id), colour = std::string(colour)](Snapshot s) {
                    s.markers = mk::recolour_marker(s.markers, id, colour);
                    return s;
                });
}

// A marker without a name goes by its place in the list, counted from one: the third is "Marker
// 3". That number can change when markers before it come or go.
std::string SessionMarkers::marker_name(std::string_view id) const {
    const auto& markers = doc.markers;
    for (std::size_t i = 0; i < markers.size(); ++i) {
        if (markers[i].id == id) {
            return markers[i].name.empty() ? fmt::format("Marker {}", i + 1) : markers[i].name;
        }
    }
    // An unknown marker is named like one past the end, so that a label never comes out empty.
    return fmt::format("Marker {}", markers.size() + 1);
}

// A positive direction goes to the next marker, any other to the one before. Both searches count
// on doc.markers being in order of time. Markers on the playhead's own grid frame are passed over,
// so repeated steps move on.
bool SessionMarkers::go_to_marker(int direction) {
    const double f = frames(playhead, mk::MARKER_GRID_FPS);
    const auto& markers = doc.markers;
    const mk::Marker* found = nullptr;
    if (direction > 0) {
        const auto it = std::find_if(markers.begin(), markers.end(),
                                     [&](const mk::Marker& m) { return frames(m.time, mk::MARKER_GRID_FPS) > f; });
        found = it != markers.end() ? &*it : nullptr;
    } else {
        // Runs through the whole list without stopping, so the last match stays: the nearest
        // marker before the playhead.
        for (const auto& m : markers) {
            if (frames(m.time, mk::MARKER_GRID_FPS) < f) {
                found = &m;
            }
        }
    }
    if (found == nullptr) {
        return false;
    }
    // Copied before the seek, so the pick does not depend on the pointer into the list afterwards.
    const std::string id = found->id;
    seek(found->time);
    editing.pick = Pick::of_marker(id);
    return true;
}

// Steps between the start of the video, its end and the start of every item, gaps included.
// Returns false and leaves the playhead alone when no point lies that way.
bool SessionMarkers::jump_cut_point(int direction) {
    std::vector<double> points{0, doc.project.duration};
    for (const auto& c : doc.project.items) {
        points.push_back(c.start);
    }
    // std::strong_order gives the sort a full order over every double, where a plain less-than
    // breaks down on NaN. It also puts -0 before +0, and the equality test below then merges the
    // two.
    std::sort(points.begin(), points.end(), [](double a, double b) { return std::strong_order(a, b) < 0; });
    points.erase(std::unique(points.begin(), points.end(), [](double a, double b) { return a == b; }), points.end());
    // Each point is the first frame of the cut after it, within the video; the nearest whose frame differs from the
    // one on screen is the next or the one before. Compared as frames, a cut inside a frame is not met twice.
    namespace fg = kavro_core::frame_grid;
    const double r = fg::usable_rate(doc.frame_rate());
    const double len = length();
    const std::int64_t at = fg::player_frame(playhead, r, len);
    std::optional<double> to;
    // The points rise in time, so going forward the first later frame is the answer, while going
    // back each earlier one replaces the last. From frame 50 with points on frames 0, 30 and 90,
    // forward lands on 90 and back on 30.
    for (const double x : points) {
        const double landed = within_video(fg::first_start_from(x, r));
        const std::int64_t frame = fg::player_frame(landed, r, len);
        if (direction > 0 && frame > at) {
            to = landed;
            break;
        }
        if (direction < 0 && frame < at) {
            to = landed;
        }
    }
    if (!to) {
        return false;
    }
    // The playhead is set directly here and not through seek, so the listener is told to halt
    // first.
    listener().halt();
    playhead = *to;
    return true;
}

// Steps from the picked cut if there is one, else from the item under the playhead. The target is
// held within the track, so a step past either end stays on the end item and still returns true;
// only an empty track returns false.
bool SessionMarkers::step_cut(std::int64_t count) {
    const auto& items = doc.project.items;
    if (items.empty()) {
        return false;
    }
    // Stands for no item found: a step of 1 then lands on item 0.
    std::int64_t at = -1;
    if (editing.pick.cut) {
        at = static_cast<std::int64_t>(*editing.pick.cut);
    } else {
        for (std::size_t i = 0; i < items.size(); ++i) {
            // The end is left out, so a playhead exactly where two items meet belongs to the later
            // one.
            if (items[i].start <= playhead && playhead < items[i].end) {
                at = static_cast<std::int64_t>(i);
                break;
            }
        }
    }
    const auto last = static_cast<std::int64_t>(items.size()) - 1;
    const auto target = static_cast<std::size_t>(std::clamp(at + count, std::int64_t{0}, last));
    editing.pick = actions::detail::pick_of_cut(target);
    const double start = items[target].start;
    seek_to_cut(start);
    return true;
}

bool SessionMarkers::go_to_cut(std::uint64_t index) {
    const auto& items = doc.project.items;
    if (index >= items.size()) {
        // Indexes count from zero and the words from one: index 7 in a track of five says there is
        // no cut 8.
        say(fmt::format("There is no cut {}.", index + 1));
        return false;
    }
    editing.pick = actions::detail::pick_of_cut(index);
    const double start = items[index].start;
    seek_to_cut(start);
    return true;
}

bool SessionMarkers::pick_weak_cuts() {
    const auto& items = doc.project.items;
    edit::Pick pick;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!kavro_core::cut_marks::is_weak_cut(items[i])) continue;
        // The first weak cut becomes the main one, where the playhead goes; it is in the set as
        // well, with all the others.
        if (!pick.cut) pick.cut = i;
        pick.cut_set.insert(i);
    }
    if (!pick.cut) {
        say("No cut is weak.");
        return false;
    }
    const double start = items[*pick.cut].start;
    editing.pick = std::move(pick);
    seek_to_cut(start);
    return true;
}

void SessionMarkers::set_point(Point which) {
    const double r = doc.frame_rate();
    const double h = 0.5 / r;
    // Snapping can round up past the end of the video, so the time is held to its duration.
    const double t = std::min(snap(playhead, r), doc.project.duration);
    if (which == Point::Out) {
        mark_out = t;
        if (mark_in && *mark_in >= t - h) {
            mark_in.reset();
        }
    } else {
        mark_in = t;
        if (mark_out && *mark_out <= t + h) {
            mark_out.reset();
        }
    }
}

void SessionMarkers::go_to_point(Point which) {
    const auto& point = which == Point::Out ? mark_out : mark_in;
    if (point) {
        seek(*point);
    }
}

// Counts by what a removal would leave, so the number follows the same rule for the range's ends
// as delete_markers_in.
std::size_t SessionClips::markers_in(double start, double end) const {
    return doc.markers.size() - mk::remove_markers_in(doc.markers, start, end).size();
}

bool SessionClips::delete_markers_in(double start, double end) {
    const std::size_t n = markers_in(start, end);
    if (n == 0) {
        return false;
    }
    const bool done = edit({.label = actions::plural(n, "Deleted {count} marker", "Deleted {count} markers")},
                           [start, end](Snapshot s) {
                               s.markers = mk::remove_markers_in(s.markers, start, end);
                               return s;
                           });
    if (done) {
        // The picked marker may be among those deleted, so the pick lets go of it in either case.
        editing.pick.marker.reset();
    }
    return done;
}

}  // namespace kavro_editor::editor

// The picked clip's commands: how it plays its footage, its opacity, box and volume written at the playhead, and
// the commands this build does not have yet.
#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "kavro_core/looks.h"
#include "kavro_editor/editor/commands.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/speed_tab.h"

#include "editor/commands/editing_rows.h"

namespace kavro_editor::editor::commands {
namespace {

using detail::act;
using detail::label_of;

/// The ids whose command this build does not have yet: running one says so.
constexpr std::string_view NOT_BUILT[] = {"speedPanel", "curvePanel"};

// How the picked clip plays its footage, and the freeze frame at the playhead.
void add_clip_speed(Table& t) {
    act(t, "freeze", [](Session& s, const Args&) { return s.freezing.start(s); });
    act(
        t, "clipSpeed",
        [](Session& s, const Args& a) {
            const auto target = speed_tab::speed_target(s);
            const auto speed = seconds_arg(a.tail);
            return target && speed && speed_tab::set_clip_speed(s, *target, std::nullopt, *speed);
        },
        {}, "Clip speed");
    act(
        t, "clipCurve",
        [](Session& s, const Args& a) {
            const auto target = speed_tab::speed_target(s);
            return target &&
                   speed_tab::set_clip_curve(s, *target, a.tail.empty() ? std::nullopt : std::optional(a.tail));
        },
        {}, "Speed curve");
    act(
        t, "clipPitch",
        [](Session& s, const Args& a) {
            const auto target = speed_tab::speed_target(s);
            return target && (a.tail == "on" || a.tail == "off") &&
                   speed_tab::set_clip_pitch(s, *target, a.tail == "on");
        },
        {}, "Change audio pitch");
    act(
        t, "velocity",
        [](Session& s, const Args& a) {
            const auto& cut = s.editing.pick.cut;
            return cut && speed_tab::start_velocity(s, *cut, a.tail);
        },
        {}, "Velocity");
}

// The commands that say they are not in this build yet.
void add_not_built(Table& t) {
    for (const std::string_view id : NOT_BUILT) {
        const std::string label = label_of(id);
        act(t, id, [label](Session& s, const Args&) {
            s.say(not_built(label));
            return false;
        });
    }
}

// A merge key of its own for each write, so that two writes in a row stay two steps (callers fold what they want).
std::string own_key(const Session& s, std::string_view what) {
    return fmt::format("{}-{}", what, s.editing.history.undo_steps().size());
}

bool write_opacity(Session& s, const Args& a) {
    const auto target = speed_tab::speed_target(s);
    const auto share = seconds_arg(a.tail);
    if (!target || !share) {
        return false;
    }
    const std::pair<std::string, double> values[] = {{"opacity", std::clamp(*share, 0.0, 1.0)}};
    return s.write_values(*target, values, "Opacity", own_key(s, "opacity"));
}

// "x,y,scale,rotation": the four numbers, or none when there are not four.
std::optional<std::array<double, 4>> box_parts(std::string_view rest) {
    std::array<double, 4> parts = {};
    std::size_t n = 0;
    while (n < 4) {
        const auto comma = rest.find(',');
        const auto v = seconds_arg(rest.substr(0, comma));
        if (!v) {
            return std::nullopt;
        }
        parts[n++] = *v;
        if (comma == std::string_view::npos) {
            break;
        }
        rest = rest.substr(comma + 1);
    }
    if (n != 4) {
        return std::nullopt;
    }
    return parts;
}

bool write_clip_box(Session& s, const Args& a) {
    // "x,y,scale,rotation": the middle's place as shares of the frame, 1 = the clip's own size, degrees.
    const auto target = speed_tab::speed_target(s);
    const auto parts = box_parts(a.tail);
    if (!parts || !target) {
        return false;
    }
    kavro_core::looks::Transform box = s.box_now(*target).value_or(kavro_core::looks::Transform{});
    box.x = (*parts)[0];
    box.y = (*parts)[1];
    box.scale = std::clamp((*parts)[2], 0.05, 5.0);
    box.scale_y.reset();
    box.rotation = (*parts)[3];
    return s.write_box(*target, box, "Transform", own_key(s, "box"));
}

bool write_clip_volume(Session& s, const Args& a) {
    const auto target = speed_tab::speed_target(s);
    const auto db = seconds_arg(a.tail);
    if (!target || !db) {
        return false;
    }
    const std::pair<std::string, double> values[] = {{"volume", *db}};
    return s.write_values(*target, values, "Clip sound volume", own_key(s, "volume"));
}

bool write_music_volume(Session& s, const Args& a) {
    const auto db = seconds_arg(a.tail);
    if (!s.editing.pick.music || !db) {
        return false;
    }
    const double v = std::clamp(*db, -60.0, 20.0);
    return s.edit({.label = "Music volume"}, [id = *s.editing.pick.music, v](Snapshot snap) {
        for (std::size_t k = 0; k < snap.music.size(); ++k) {
            if (snap.music[k].id == id) {
                snap.music.edit(k).volume_db = v;
            }
        }
        return snap;
    });
}

// The picked clip's opacity, transform box and sound volume, written at the playhead as its inspector writes them,
// and the picked music clip's volume.
void add_clip_values(Table& t) {
    act(t, "clipOpacity", write_opacity, {}, "Opacity");
    act(t, "clipBox", write_clip_box, {}, "Transform");
    act(t, "clipVolume", write_clip_volume, {}, "Clip sound volume");
    act(t, "musicVolume", write_music_volume, {}, "Music volume");
}

}  // namespace

namespace detail {

void add_clip_steps(Table& t) {
    add_clip_speed(t);
    add_clip_values(t);
    add_not_built(t);
}

}  // namespace detail

}  // namespace kavro_editor::editor::commands

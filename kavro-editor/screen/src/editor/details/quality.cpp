/*
 * Draws the Quality card of a picture or video and runs the clip readings that some of its
 * switches need. Settings live in the target's extra JSON object: sections read them from `values`
 * and write through session.change_extra, erasing a key to turn its effect off. Noise, enhancement
 * and frame blending are plain edits. Stabilizing and flicker removal first need the clip itself
 * read, so their jobs are kept in QualityParts between draws, and the record they leave holds a
 * strength next to what was read. A finished stabilize reading is stored by poll_stabilize, which
 * stabilize_section calls at the start of a draw.
 */
#include "kavro_editor/editor/details/quality.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <system_error>

#include "kavro_core/deflicker.h"
#include "kavro_core/look_num.h"
#include "kavro_core/media_files.h"
#include "kavro_core/picture.h"
#include "kavro_core/stabilize.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/session_clips.h"
#include "kavro_editor/editor/upscale_job.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/inspector/cards.h"
#include "kavro_editor/inspector/fields.h"
#include "kavro_editor/widgets.h"
#include "kavro_export/stabilize.h"

namespace kavro_editor::editor::details {
namespace {

namespace json = kavro_core::json;
namespace look_num = kavro_core::look_num;
namespace stab = kavro_core::stabilize;

// The height of one switch or slider row. Sections add it up for the height they return, so what
// is drawn and what is counted must both use it.
constexpr float ROW = 34;
constexpr std::string_view UNREAD_MOVES = "Couldn’t read the clip’s moves.";
constexpr std::string_view NOT_A_CLIP = "Stabilize works on a clip.";

// A strength switch over one key: what it writes and says.
struct Strength {
    std::string_view key;
    std::string_view title;
    std::string_view help;
    std::string_view slider;
    std::string_view label;  // "{}" takes the clip phrase
    std::string_view switch_merge;
    std::string_view slider_merge;
    double first;  // written when turned on
};

constexpr Strength DENOISE{kavro_core::picture::DENOISE,
                           "Reduce image noise",
                           "Calms grain that flickers from frame to frame — edges and moving things keep their own "
                           "pixels",
                           "Strength",
                           "Reduce image noise on {}",
                           "pn-switch",
                           "pn-strength",
                           50};
constexpr Strength ENHANCE{kavro_core::picture::ENHANCE,
                           "Enhance quality",
                           "Sharper and cleaner: detail and clarity brought out, haze lifted, colour richer, a clip's "
                           "grain calmed",
                           "Enhance strength",
                           "Enhance quality on {}",
                           "enh-switch",
                           "enh-strength",
                           60};

// A value limited to 1..100 and taken to the nearest whole number, halves up.
std::int64_t whole_strength(double v) {
    // The limit is applied before the rounding, so 0.2 becomes 1 and 250 becomes 100. The result
    // is never 0, which strength_of would read as off.
    return static_cast<std::int64_t>(look_num::round_up(look_num::clamp(v, 1, 100), 1));
}

// The strength a key shows: none (off) unless it holds a finite number of at least 1.
std::optional<std::int64_t> strength_of(const json::Object& values, std::string_view key) {
    const auto v = look_num::finite(values, key);
    // The test runs on the raw number, before whole_strength would lift it to 1: 0.9 counts as
    // off, while 1.4 shows as 1.
    if (!v || *v < 1) return std::nullopt;
    return whole_strength(*v);
}

float strength_section(const ui::Ui& ui, const tokens::Ed& ed, SessionClips& session, const QualityParts& parts,
                       const Target& target, const json::Object& values, const Strength& s, float x, float y, float w) {
    const inspector::Colours c = kit_colours(ed);
    // Read once, before the switch can change anything. On a click the slider row and the returned
    // height still follow the old state, so the two agree with each other within one draw.
    const auto on = strength_of(values, s.key);
    // fmt::runtime is needed because the format string comes from the struct and can't be checked
    // at compile time.
    const std::string label = fmt::format(fmt::runtime(s.label), session.track_what(target));
    if (inspector::switch_busy(ui, c, {x, y, x + w, y + ROW}, s.title, on.has_value(), s.help, false)) {
        (void)session.change_extra(target, label, s.switch_merge, [&](json::Object& o) {
            if (on) {
                // Off is stored as no key at all, so the strength that was set is forgotten and
                // turning the switch on again starts from s.first.
                o.erase(s.key);
            } else {
                o[s.key] = whole_strength(s.first);
            }
        });
    }
    if (!on) return ROW;
    const auto spec = slider_spec(parts.shift_step, s.slider, "", 0, 1, 100, 1);
    if (const auto v = inspector::slider_with(ui, c, spec, x, y + ROW, w, static_cast<double>(*on))) {
        (void)session.change_extra(target, label, s.slider_merge,
                                   [&](json::Object& o) { o[s.key] = whole_strength(*v); });
    }
    return 2 * ROW;
}

// Whether the reading under way is for the clip `target` names now (it may have moved since it began).
bool reading_here(const SessionClips& session, const std::optional<StabJob>& job, const Target& target) {
    if (!job) return false;
    // The job remembers its clip, not a position, so the place is looked up at each call. A clip
    // that can no longer be found counts as not here.
    const auto at = job->clip.find(session);
    return at && *at == target;
}

// Writes `settings` (none: removes the key) as one step.
void write_settings(SessionClips& session, const Target& target, std::string_view label, std::string_view merge,
                    const std::optional<stab::Stabilize>& settings) {
    (void)session.change_extra(target, label, merge, [&](json::Object& o) {
        if (settings) {
            o[stab::STABILIZE] = stab::stabilize_json(*settings);
        } else {
            o.erase(stab::STABILIZE);
        }
    });
}

// The first text of an option is its id and also the strength it stands for. stabilize_section
// compares it with the current strength and parses the picked one with std::stod, so it has to be
// a plain number.
constexpr std::array<SegOption, 3> LEVELS = {
    {{"50", "Recommended"}, {"25", "Minimal cropping"}, {"100", "Most stable"}}};

// The progress row of a reading (26 high): its text with the share and the stop button, asking for a frame within
// 100 ms so the number moves. True when the stop was clicked.
bool progress_row(const ui::Ui& ui, const tokens::Ed& ed, std::string_view text, std::string_view stop_tip, float x,
                  float y, float w) {
    view::text(ui, widgets::LEFT_CENTER, text, 400, ed.text, x, y + 10, 11.5f);
    widgets::readable(ui, {x, y, x + w - 26, y + 20}, text);
    // Without this the percentage could stand still while there is no input, since nothing else in
    // the row asks for a new frame.
    ui.gui().window().repaint_after(std::chrono::milliseconds(100));
    return view::icon_btn(ui, ed, {x + w - 22, y, x + w, y + 22}, "x", stop_tip, ed.text_muted, 13, true).clicked;
}

// Writes the flicker record (none: removes it) as one step "Remove flickers".
void write_light(SessionClips& session, const Target& target, std::string_view merge,
                 const std::optional<kavro_core::deflicker::DeflickerData>& data) {
    (void)session.change_extra(target, "Remove flickers", merge, [&](json::Object& o) {
        if (data) {
            o[kavro_core::deflicker::DEFLICKER] = kavro_core::deflicker::deflicker_json(*data);
        } else {
            o.erase(kavro_core::deflicker::DEFLICKER);
        }
    });
}

// The worker is made on first use and then stays in the caller's optional, so a reading carries on
// from one draw to the next.
light_work::LightWork& light_of(std::optional<light_work::LightWork>& light) {
    if (!light) light.emplace();
    return *light;
}

// The share of a reading as a whole percentage, halves away from zero.
unsigned whole_percent(double share) { return static_cast<unsigned>(std::lround(std::clamp(share, 0.0, 1.0) * 100)); }

}  // namespace

// Draws the flicker switch, the progress of a reading and the strength slider, and returns their
// height. The worker is polled before anything else, so the rest of the draw sees its latest
// state. A record with strength 0 counts as off but still holds what was read; switching on then
// sets 60 without a new reading. Switching off erases the record, so the next switch on has to
// read the clip again.
float deflicker_section(const ui::Ui& ui, const tokens::Ed& ed, SessionClips& session, const QualityParts& parts,
                        const Target& target, const json::Object& values, float x, float y, float w) {
    light_work::LightWork& light = light_of(parts.light);
    (void)light.poll(session);
    const inspector::Colours c = kit_colours(ed);
    const auto data = kavro_core::deflicker::deflicker_of(values);
    const bool on = data && data->strength > 0;
    const bool here = light.busy() && light.target(session) == target;
    const float top = y;
    // The switch already stands on while this clip is being read. A click on it is ignored then,
    // and the stop button in the progress row is the way to end the reading.
    if (inspector::switch_busy(ui, c, {x, y, x + w, y + ROW}, "Remove flickers", on || here,
                               "Smooths flickering light — lamps, screens, time-lapses (read from the clip itself)",
                               false) &&
        !here) {
        if (on) {
            write_light(session, target, "deflicker-off", std::nullopt);
        } else if (data) {
            // The reading is reused as it is and only the strength changes.
            auto again = *data;
            again.strength = 60;
            write_light(session, target, "deflicker-on", again);
        } else {
            (void)light.start(session, target);
        }
    }
    y += ROW;
    // Asked again instead of using `here`, because the click above may just have started a
    // reading; its progress row then appears in this same draw.
    if (light.busy() && light.target(session) == target) {
        const std::string text = fmt::format("Reading the clip’s light… {} %", whole_percent(light.progress()));
        if (progress_row(ui, ed, text, "Stop reading the light", x, y, w)) light.cancel();
        y += 26;
    }
    if (on) {
        const auto spec = slider_spec(parts.shift_step, "Flicker strength", "", 0, 0, 100, 1);
        if (const auto v = inspector::slider_with(ui, c, spec, x, y, w, data->strength)) {
            auto next = *data;
            // 0 is allowed here, unlike in whole_strength. It turns the effect off while keeping
            // the record for later.
            next.strength = look_num::round_away(look_num::clamp(*v, 0, 100), 1);
            write_light(session, target, "deflicker-strength", next);
        }
        y += ROW;
    }
    return y - top;
}

float denoise_section(const ui::Ui& ui, const tokens::Ed& ed, SessionClips& session, const QualityParts& parts,
                      const Target& target, const json::Object& values, float x, float y, float w) {
    return strength_section(ui, ed, session, parts, target, values, DENOISE, x, y, w);
}

float enhance_section(const ui::Ui& ui, const tokens::Ed& ed, SessionClips& session, const QualityParts& parts,
                      const Target& target, const json::Object& values, float x, float y, float w) {
    return strength_section(ui, ed, session, parts, target, values, ENHANCE, x, y, w);
}

float frame_blend_section(const ui::Ui& ui, const tokens::Ed& ed, SessionClips& session, const Target& target,
                          const json::Object& values, float x, float y, float w) {
    // Taken from the parsed picture settings, and used again in the edit below, so a click writes
    // the opposite of the state that was drawn.
    const bool on = kavro_core::picture::picture_of(values).frame_blend;
    if (inspector::switch_busy(ui, kit_colours(ed), {x, y, x + w, y + ROW}, "Frame blending", on,
                               "Mixes each frame with the next, so slow motion glides instead of repeating frames",
                               false)) {
        (void)session.change_extra(target, fmt::format("Frame blending on {}", session.track_what(target)),
                                   "frame-blend", [&](json::Object& o) {
                                       if (on) {
                                           o.erase(kavro_core::picture::FRAME_BLEND);
                                       } else {
                                           o[kavro_core::picture::FRAME_BLEND] = true;
                                       }
                                   });
    }
    return ROW;
}

std::string stab_what(const SessionClips& session, const Target& target) {
    return session.track_what(target, "overlay");
}

// Starts reading the camera moves of the target's clip in `job`; true when the reading has begun.
// The checks run from cheap to costly, and a refusal says its reason to the user and leaves `job`
// as it was. A reading already in `job` would be replaced, so stabilize_section makes sure there
// is none before it calls this.
bool start_stabilize(SessionClips& session, std::optional<StabJob>& job, const Target& target) {
    const kavro_core::model::Visual* visual = session.visual_of(target);
    if (visual == nullptr || visual->kind != "video") {
        session.say(NOT_A_CLIP);
        return false;
    }
    const auto duration = kavro_core::model::stored_duration(*visual);
    if (duration && *duration > kavro_export::stabilize::MOST_SECONDS) {
        session.say("Stabilize reads clips up to 3 minutes long.");
        return false;
    }
    const auto file = kavro_core::media_files::local_file(session.doc.folder, *visual);
    if (!file) {
        session.say(UNREAD_MOVES);
        return false;
    }
    // A clip with no stored duration, or one of 0 or less, passes the length check above, so its
    // reading is bounded by the longest allowed length instead.
    const double length = duration && *duration > 0 ? *duration : kavro_export::stabilize::MOST_SECONDS;
    // Keeps hold of the clip itself rather than `target`, so that poll_stabilize can find it again
    // if it moves during the reading.
    auto clip = JobClip::of(session, target);
    if (!clip) {
        session.say(NOT_A_CLIP);
        return false;
    }
    try {
        job.emplace(StabJob{std::move(*clip), clip_job::ClipJob<tl::expected<stab::StabilizePath, EditorError>>(
                                                  [file = *file, length](const clip_job::Work& w) {
                                                      return kavro_export::stabilize::analyze_clip(file, 0, length,
                                                                                                   w.report, w.cancel)
                                                          .map_error([](kavro_export::job::ExportError e) {
                                                              return editor_error(std::move(e.message));
                                                          });
                                                  },
                                                  {})});
    } catch (const std::system_error&) {
        session.say(UNREAD_MOVES);
        return false;
    }
    return true;
}

// Collects a finished reading; true when one has ended, whether it was stored, cancelled, failed
// or lost its clip, and false while there is none or it is still running. A caller can't take true
// to mean that the clip is now stabilized.
bool poll_stabilize(SessionClips& session, std::optional<StabJob>& reading) {
    if (!reading) return false;
    auto result = reading->work.take();
    if (!result) return false;
    // The job is moved out and the slot emptied before the outcome is looked at, so every way out
    // below leaves room for the next reading.
    StabJob job = std::move(*reading);
    reading.reset();
    // A stopped reading ends without a message, and this comes before the error check so that
    // stopping isn't reported as a failure. The job stays in its slot until take() gives a result,
    // so a stop may not free it at once.
    if (job.work.cancelled()) return true;
    if (!*result) {
        session.say(UNREAD_MOVES);
        return true;
    }
    // The path is the clip's own: it lands on that clip wherever it now is, or nowhere, saying why.
    const auto at = job.clip.find(session);
    if (!at) {
        session.say(lost_sentence(at.error(), "its camera moves were being read"));
        return true;
    }
    // A first reading starts at 50, the level LEVELS calls Recommended. The outer star opens the
    // optional from take() and the inner one the expected value, which was checked above.
    write_settings(session, *at, fmt::format("Stabilize {}", stab_what(session, *at)), "stab-on",
                   stab::Stabilize{50, std::move(**result)});
    return true;
}

// Draws the switch, the reading's progress, the three levels and the fine slider, and returns
// their height. The state follows deflicker_section: strength 0 counts as off but keeps the path,
// so switching on again costs no reading, while switching off erases both. One StabJob slot serves
// all clips, so a second clip has to wait.
float stabilize_section(const ui::Ui& ui, const tokens::Ed& ed, SessionClips& session, const QualityParts& parts,
                        const Target& target, const json::Object& values, float x, float y, float w) {
    (void)poll_stabilize(session, parts.stab);
    const inspector::Colours c = kit_colours(ed);
    const auto settings = stab::stabilize_of(values);
    const bool on = settings && settings->strength > 0;
    const bool here = reading_here(session, parts.stab, target);
    const std::string what = stab_what(session, target);
    const float top = y;
    if (inspector::switch_busy(ui, c, {x, y, x + w, y + ROW}, "Stabilize", on || here,
                               "Smooths the camera's shake (read from the clip itself; the picture grows a little to "
                               "hide the edges)",
                               false) &&
        !here) {
        // The order of these cases matters. A kept path is used even while another clip is being
        // read, since it needs no job; the busy message is for a clip that has nothing stored yet.
        if (on) {
            write_settings(session, target, fmt::format("Stabilize off for {}", what), "stab-off", std::nullopt);
        } else if (settings) {
            write_settings(session, target, fmt::format("Stabilize {}", what), "stab-on",
                           stab::Stabilize{50, settings->path});
        } else if (parts.stab) {
            session.say(READING_BUSY);
        } else {
            (void)start_stabilize(session, parts.stab, target);
        }
    }
    y += ROW;
    // Looked up afresh, since a click above may have filled parts.stab. It also guarantees that
    // parts.stab holds a job before it is used below.
    if (reading_here(session, parts.stab, target)) {
        const unsigned percent = clip_job::percent_of(parts.stab->work.progress());
        const std::string text = fmt::format("Reading the camera’s moves… {} %", percent);
        if (progress_row(ui, ed, text, "Stop reading", x, y, w)) parts.stab->work.cancel();
        y += 26;
    }
    if (on) {
        // The strength becomes text to be compared with the ids in LEVELS: 50 gives "50" and
        // matches Recommended, while 62 matches none of the three.
        const std::string strength = fmt::format("{}", static_cast<std::int64_t>(settings->strength));
        if (const auto picked =
                seg(ui, ed, {x, y + 4, x + w, y + 32}, "ed-stab-level", "Stabilize level", LEVELS, strength)) {
            const double level = std::stod(std::string(*picked));
            // The level row and the slider below write the same key under the same label and merge
            // name, and both carry the path along; a record written without it would lose the
            // reading.
            write_settings(session, target, fmt::format("Stabilize strength of {}", what), "stab-strength",
                           stab::Stabilize{level, settings->path});
        }
        y += 36;
        const auto spec = slider_spec(parts.shift_step, "Strength", "", 0, 0, 100, 1);
        if (const auto v = inspector::slider_with(ui, c, spec, x, y, w, settings->strength)) {
            // Rounded to a whole number within 0 to 100. At 0 the levels and the slider go away,
            // but the path stays stored.
            write_settings(session, target, fmt::format("Stabilize strength of {}", what), "stab-strength",
                           stab::Stabilize{look_num::round_up(look_num::clamp(*v, 0, 100), 1), settings->path});
        }
        y += ROW;
    }
    return y - top;
}

float quality_card(const ui::Ui& ui, const tokens::Ed& ed, SessionClips& session, const QualityParts& parts,
                   const Target& target, const json::Object& values, float x, float y, float w) {
    const inspector::Colours c = kit_colours(ed);
    const kavro_core::model::Visual* visual = session.visual_of(target);
    // Settled before the sections run and kept as a plain bool, because they can edit the document
    // and the `visual` pointer isn't looked at again after that.
    const bool video = visual != nullptr && visual->kind == "video";
    return inspector::cards::wrap(ui, c, x, y, w, [&](const ui::Ui& in, float cx, float cy, float cw) {
        inspector::cards::card_title(in, c, "sparkles", "Quality", cx, cy);
        // The title takes 30. From here h is both the running height and the offset of the next
        // section, so a section has to return exactly what it drew.
        float h = 30;
        // Things that aren't video get the Enhance section alone. The others work across frames or
        // read the clip over time, which a still picture doesn't offer.
        if (video) h += denoise_section(in, ed, session, parts, target, values, cx, cy + h, cw);
        h += enhance_section(in, ed, session, parts, target, values, cx, cy + h, cw);
        if (video) {
            // An empty folder is passed on as no folder, so the upscale section can tell that none
            // is set.
            const auto data = parts.data_folder.empty() ? std::nullopt : std::optional(parts.data_folder);
            h += upscale::section(in, ed, session, parts.upscale, data, target, cx, cy + h, cw, parts.shift_step);
            h += stabilize_section(in, ed, session, parts, target, values, cx, cy + h, cw);
            h += deflicker_section(in, ed, session, parts, target, values, cx, cy + h, cw);
        }
        return h;
    });
}

}  // namespace kavro_editor::editor::details

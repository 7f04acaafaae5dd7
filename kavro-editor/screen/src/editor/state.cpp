/*
 * Keeps the playhead moving, drives the sound that goes with it, and lends the editor's state to
 * its panels as bundles of parts. In forward play tick works the time out from an anchor, the pair
 * play_clock and play_from, or from the sample position the sound device has reached; reverse play
 * steps back from the previous tick instead. Code that moves the playhead or changes the speed
 * during play therefore has to set the anchor again with restart_clock and, where play is audible,
 * call sound_at. The lifecycle functions at the end create an editor, start it from the kept
 * preferences and, after a frame, save what changed.
 */
#include "kavro_editor/editor/state.h"

#include "kavro_core/format.h"
#include "kavro_editor/editor/audio_tab.h"
#include "kavro_editor/editor/bin_panel.h"
#include "kavro_editor/editor/clip_tools.h"
#include "kavro_editor/editor/colour/colour_tab.h"
#include "kavro_editor/editor/colour/filters_tab.h"
#include "kavro_editor/editor/cutout.h"
#include "kavro_editor/editor/demos.h"
#include "kavro_editor/editor/details/mask_card.h"
#include "kavro_editor/editor/details/parts.h"
#include "kavro_editor/editor/details/quality.h"
#include "kavro_editor/editor/editor_ptr.h"
#include "kavro_editor/editor/effects/tab.h"
#include "kavro_editor/editor/export_window.h"
#include "kavro_editor/editor/handles.h"
#include "kavro_editor/editor/isolate.h"
#include "kavro_editor/editor/keys.h"
#include "kavro_editor/editor/lifecycle.h"
#include "kavro_editor/editor/menus.h"
#include "kavro_editor/editor/player_paint.h"
#include "kavro_editor/editor/player_row.h"
#include "kavro_editor/editor/prefs.h"
#include "kavro_editor/editor/screen_commands.h"
#include "kavro_editor/editor/services.h"
#include "kavro_editor/editor/text/tab.h"
#include "kavro_editor/editor/timeline/widget.h"
#include "kavro_editor/editor/timelines.h"
#include "kavro_editor/editor/transitions_tab.h"
#include "kavro_editor/editor/use_rows.h"
#include "kavro_editor/editor/view.h"
#include "kavro_os/window.h"

#include <algorithm>
#include <cmath>

namespace kavro_editor::editor {
namespace {

// The result is signed: it is negative when `to` lies before `from`.
double seconds_between(Instant from, Instant to) { return std::chrono::duration<double>(to - from).count(); }

// What a loop plays: the marked range when it is longer than half a frame, otherwise the whole project.
struct LoopSpan {
    double start = 0, end = 0;
    double smallest = 0;  ///< half a frame (1/60 s without a rate): a time this near the end is at the end
};

// Marks are first held inside 0 to len, and a missing mark stands for that end of the project. At
// 25 frames per second smallest is 0.02 s, so marks at 2.00 and 2.01 are too close and the loop
// covers 0 to len, while marks at 2 and 5 loop over 2 to 5.
LoopSpan loop_span_of(const Session& s, double len) {
    const double start = s.mark_in ? std::max(*s.mark_in, 0.0) : 0;
    const double end = s.mark_out ? std::min(*s.mark_out, len) : len;
    const auto& fps = s.doc.project.options.frame_rate;
    const double smallest = fps && *fps > 0 ? 0.5 / *fps : 1.0 / 60.0;
    // The difference is negative when the out mark lies before the in mark, so swapped marks also
    // fall back to the whole project.
    const bool ranged = end - start > smallest;
    return {ranged ? start : 0, ranged ? end : len, smallest};
}

}  // namespace

// The screen's commands are added beside the session's, over parts of the state made once here: the references
// stay valid for the state's life, which the command table shares.
EditorState::EditorState(std::string project_id, kavro_core::editor_doc::EditorDoc opened, bool no_audio,
                         std::optional<media::Found> files)
    : Session(std::move(project_id), std::move(opened)), sound(no_audio), silent(no_audio) {
    // With a list of found files, media takes it over together with the project's folder; without
    // one, media is given the document to work from.
    if (files) {
        media.take_files(doc.folder, std::move(*files));
    } else {
        media.refresh(doc);
    }
    SessionCore::listen(this);
    commands::add_editing(command_table);
    // The table keeps these parts, and their callbacks capture this object, so the state has to
    // stay at one address. It runs in the constructor's body, where the members the parts refer to
    // already exist.
    screen_commands::add(command_table, screen_command_parts());
    use_rows::add(command_table, *this);
}

// Sets both halves of the anchor together: during play the time is play_from plus the speed times
// the seconds since play_clock. Changing the speed without this would rescale time already played.
// Ten seconds plus 4 s at speed 1 is 14, but a switch to speed 2 on the old anchor would jump to
// 18.
void EditorState::restart_clock() {
    play_clock = clock();
    play_from = playhead;
}

// The position is a whole number of samples: at a sample rate of 48000, 1.5 s becomes 72000, and a
// negative time becomes 0. The sounding flag is raised last, when position and step are already in
// place.
void EditorState::sound_at(double t) {
    sound.position.store(std::round(std::max(t, 0.0) * sound.sample_rate()));
    sound.step.store(tools_ui.rate > 0 ? tools_ui.rate : 1.0);
    sound.sounding.store(true);
}

// A speed of zero or less becomes 1. The step is stored even while paused, but clock and sound are
// anchored again only during play, from the playhead as it stands.
void EditorState::set_rate(double speed) {
    tools_ui.rate = speed > 0 ? speed : 1.0;
    sound.step.store(tools_ui.rate);
    if (playing) {
        restart_clock();
        sound_at(playhead);
    }
}

void EditorState::clear_ruler_guides() {
    tools_ui.guides_x.clear();
    tools_ui.guides_y.clear();
}

void EditorState::open_sound(std::shared_ptr<kavro_os::audio::Output> output,
                             const std::optional<std::string>& device) {
    // This has to come before the next line, which moves the output away and leaves the pointer
    // empty.
    if (!silent) listen.use(output, device);
    sound.open(std::move(output), device);
    sound.remix(doc, editing.muted);
}

// The remix is skipped for edits that left the sound alone, while media is told of the document
// either way.
void EditorState::installed(bool sound_changed) {
    if (sound_changed) {
        sound.remix(doc, editing.muted);
    }
    // An edit may have brought media the timeline has not seen (a reversed copy, a placed song).
    media.learn(doc);
}

// Drops the stop time set by play_around, since it belonged to the old position. During play the
// anchor moves to the new playhead; with the old one, the next tick would carry on from where play
// was before and undo the move.
void EditorState::sought() {
    stop_at.reset();
    if (playing) {
        restart_clock();
        sound_at(playhead);
    }
}

void EditorState::halt() {
    if (playing) {
        stop();
    }
}

void EditorState::placed(const kavro_core::model::Visual& visual) { media.add_visual(visual); }

// Moves the bulky data out into one holder whose type the caller doesn't see, so the caller
// decides when it is destroyed: it goes with the last copy of the pointer. The shared pointer
// remembers how to delete the local struct although it is returned as void. The marks and drawn
// data left in timeline_view are moved-from and must be filled again before use.
std::shared_ptr<void> EditorState::take_heavy_parts() {
    struct Heavy {
        std::shared_ptr<void> session;
        decltype(timeline_view.marks) marks;
        decltype(timeline_view.drawn) drawn;
    };
    return std::make_shared<Heavy>(
        Heavy{Session::take_heavy_parts(), std::move(timeline_view.marks), std::move(timeline_view.drawn)});
}

// Scrubbing is heard only while paused, with the setting on, and once the playhead has moved at
// least one frame, which is 0.04 s at 25 frames per second. The distance is measured on the
// playhead before and after the seek, not on t, so a seek that leaves it in place makes no sound.
void EditorState::scrub_to(double t) {
    const double before = playhead;
    seek(t);
    const double fps = doc.frame_rate();
    if (!playing && edit_settings.scrub_audio && std::abs(playhead - before) >= 1 / fps) {
        scrub_sound(playhead);
    }
}

// Plays a short piece from t at normal speed, whatever rate is chosen for playback. Each call sets
// the end to 100 ms from now, so steady scrubbing keeps the sound going. Nothing here ends it:
// end_scrub_sound has to be called regularly for that.
void EditorState::scrub_sound(double t) {
    sound.position.store(std::round(std::max(t, 0.0) * sound.sample_rate()));
    sound.step.store(1.0);
    sound.sounding.store(true);
    scrub_sound_until = clock() + std::chrono::milliseconds(100);
}

void EditorState::end_scrub_sound() {
    if (scrub_sound_until && clock() >= *scrub_sound_until) {
        scrub_sound_until.reset();
        // Playback may have started within those 100 ms, and then the sounding flag belongs to it
        // and must stay up.
        if (!playing) {
            sound.sounding.store(false);
        }
    }
}

// The playhead is settled before restart_clock and sound_at, because both read it; at the end of
// the video it goes back to 0 first. An earlier stop time is cleared, so a caller that wants one
// must set it after this call.
void EditorState::play() {
    stop_at.reset();
    if (playhead_at_end()) {
        playhead = 0;
    }
    playing = true;
    played = true;
    restart_clock();
    sound_at(playhead);
}

// Moves the playhead back to where the shown frame begins, so that play starts with the whole of
// that frame and not from somewhere inside it.
void EditorState::play_from_shown_frame() {
    // At the end the frame shown is the last one: playback still starts from 0 there.
    if (!playhead_at_end()) playhead = playhead_frame_start();
    play();
}

// Plays from one second before the start of the item to one second after it, held inside the
// video. In a 20 s video, an item starting at 5 plays from 4 to 6, and one starting at 0.4 plays
// from 0 to 1.4. An index past the last item does nothing.
void EditorState::play_around(std::size_t index) {
    const auto& cuts = doc.project.items;
    if (index >= cuts.size()) return;
    const double c = cuts[index].start;
    const double d = length();
    if (playing) stop();
    double from = std::min(std::max(c - 1.0, 0.0), std::max(d, 0.0));
    // A start this close to the end of the video would leave nothing to play, so play begins at 0.
    if (from >= d - 0.001) from = 0;
    seek(from);
    play();
    // Set last because play clears stop_at.
    stop_at = std::min(c + 1.0, d);
}

// Clearing play_clock makes tick leave the playhead where it is. The stop time and the shuttle
// speed are not touched here; callers that want them gone clear them themselves.
void EditorState::stop() {
    playing = false;
    play_clock.reset();
    sound.sounding.store(false);
}

// Either way the shuttle ends. Reverse shuttling can run in tick while playing is false, and then
// this call turns it into ordinary forward play from the current playhead.
void EditorState::play_pause() {
    stop_at.reset();
    shuttle = 0;
    reverse_clock.reset();
    if (playing) {
        stop();
    } else {
        play();
    }
}

namespace {

// The time whose frame the player shows, worked out as the timeline does.
double player_time(EditorState& state) { return timeline::preview_time(state.timeline_parts()); }

}  // namespace

isolate::Parts EditorState::isolate_parts() { return {isolate_ui, data_folder, reveal_request}; }

timelines::Parts EditorState::timelines_parts() { return {timelines_ui, captions_ui.track, zoom}; }

// Made afresh on each call. The callbacks capture this object, so a bundle must not outlive the
// state.
timeline::Parts EditorState::timeline_parts() {
    timeline::Services services{.scrub_to = [this](double t) { scrub_to(t); },
                                .scrub_sound = [this](double t) { scrub_sound(t); },
                                .end_scrub_sound = [this] { end_scrub_sound(); },
                                .zoom_to = [this](double z) { zoom_to(z); },
                                .fit = [this] { return fit(); },
                                .toggle_recorder = [this] { toggle_recorder(); },
                                .recorder_open = [this] { return recorder_open; },
                                .open_screen_recorder = [this] { open_screen_recorder(); },
                                .open_menu = [this](const std::optional<timeline::drag::Target>& hit, float x, float y,
                                                    double time) { menus::open_at(menu_parts(), hit, x, y, time); },
                                .menus =
                                    [this](const ui::Ui& ui, const tokens::Ed& ed, double time) {
                                        // A choice made in the menu comes back as a request and is
                                        // carried out at once, in the same call that drew the
                                        // menu.
                                        if (auto ask = menus::menu(ui, ed, menu_parts(), time)) {
                                            menus::serve(menu_parts(), *ask);
                                        }
                                    },
                                .shown_demo = [this] { return demos::shown_time(*this, demo_parts()); },
                                .menu_open = [this] { return open_menu.has_value(); }};
    return {.session = *this,
            .playback = *this,
            .zoom = zoom,
            .scroll = scroll,
            .view_width = view_width,
            .view = timeline_view,
            .live_drag = timeline_drag,
            .key_lanes = key_lanes,
            .track_size = track_size,
            .wave_size = wave_size,
            .lane_sizes = lane_sizes,
            .looping = looping,
            .follow_trim = edit_settings.follow_trim,
            .shift_step = edit_settings.shift_step,
            .media_drag = media_drag,
            .sound_drag = sound_drag,
            .transition_drag = transition_drag,
            .captions = captions_ui,
            .media = media,
            .commands = command_table,
            .cover = cover,
            .ps_draft = ps_draft,
            .timelines = timelines_parts(),
            .services = std::move(services)};
}

player_row::Parts EditorState::player_row_parts() {
    player_row::Services services{.play_pause = [this] { play_pause(); },
                                  .clock_text = [this](double t) { return clock_text(t); },
                                  .set_rate = [this](double speed) { set_rate(speed); },
                                  .clear_ruler_guides = [this] { clear_ruler_guides(); },
                                  .demo_clock = [this] { return demos::transport_clock(demo_parts()); },
                                  .toggle_demo_clock = [this] { demos::toggle_clock(demo_parts()); },
                                  .demo_title = [this] { return demos::title(demo_parts()); }};
    // The player field is bound to player_ui here, whereas handles_parts and player_parts bind
    // theirs to the player member.
    return {.session = *this,
            .playback = *this,
            .player = player_ui,
            .tools = tools_ui,
            .looping = looping,
            .frames_clock = frames_clock,
            .preview_quality = preview_quality,
            .shuttle = shuttle,
            .commands = command_table,
            .services = std::move(services)};
}

// The preview time is handed over as a function, so it is worked out when asked for and follows
// the playhead after the bundle was made.
handles::Parts EditorState::handles_parts() {
    return {
        .session = *this,
        .playback = *this,
        .player = player,
        .handles = handles_ui,
        .pin = pin_ui,
        .mask = mask_ui,
        .draw = stickers_ui.draw,
        .text = text_ui,
        .tools = tools_ui,
        .caption_track = captions_ui.track,
        .preview_time = [this] { return player_time(*this); },
        .pipette = [this](const ui::Ui& ui, const tokens::Ed& ed,
                          const ui::Rect& picture) { return colour::pipette(ui, ed, picture, *this, colour_parts()); }};
}

player::Parts EditorState::player_parts() {
    return {.session = *this,
            .playback = *this,
            .player = player,
            .ui = player_ui,
            .tools = tools_ui,
            .shuttle = shuttle,
            .preview_quality = preview_quality,
            .render_cache_mb = edit_settings.render_cache_mb,
            .preview_time = [this] { return player_time(*this); },
            .demo_words = [this] { return demos::frame_words(demo_parts()); },
            .add_demo = [this](kavro_render::frames::Project& project) { demos::add_to(project, demo_parts()); }};
}

demos::Demos EditorState::demo_parts() { return {*this, effects_ui.demo, transitions_ui.demo, text_ui.demo}; }

// The transition previews are dereferenced here, so they must exist before this is called.
demos::Stage EditorState::demo_stage() {
    return {.session = *this,
            .previews = demo_parts(),
            .shuttle = shuttle,
            .left_tab = left_tab,
            .media = media,
            .pictures = *transitions_ui.previews};
}

// The job slots lent out here are the ones lifecycle::busy looks at, so a new kind of job has to
// be known in both places.
clip_tools::Parts EditorState::clip_tool_parts() {
    return {.session = *this,
            .reverse_job = reverse_job,
            .upscale = upscale,
            .tool_job = tool_job,
            .bake_job = bake_job,
            .stab_job = stab_job,
            .light_job = light_job,
            .colour_looks = details_ui.colour.looks,
            .looks = looks,
            .text_ui = text_ui,
            .open_compound = timeline_view.open_compound};
}

// The constructor calls this once and the command table keeps the result, so a field that should
// follow later changes has to refer to the member and not copy it.
screen_commands::Parts EditorState::screen_command_parts() {
    screen_commands::Services services{
        .play_pause = [this] { play_pause(); },
        .shuttle_forward = [this] { shuttle_forward(); },
        .zoom_to = [this](double z) { zoom_to(z); },
        .fit = [this] { return fit(); },
        .open_menu = [this](float x, float y, double now) { menus::open_for_pick(menu_parts(), x, y, now); },
        .open_link = [this](std::string text) { open_link(std::move(text)); }};
    return {.session = *this,
            .playback = *this,
            .services = std::move(services),
            .shuttle = shuttle,
            .reverse_clock = reverse_clock,
            .many_frames = edit_settings.many_frames,
            .looping = looping,
            .key_lanes = key_lanes,
            .zoom = zoom,
            .left_tab = left_tab,
            .timeline_view = timeline_view,
            .timeline_drag = timeline_drag,
            .layer_drag = layer_drag,
            .media_drag = media_drag,
            .sound_drag = sound_drag,
            .transition_drag = transition_drag,
            .bin = bin_ui,
            .tools = tools_ui,
            .stickers = stickers_ui,
            .details = details_ui,
            .captions = captions_ui,
            .reveal_request = reveal_request,
            .demos = demo_parts(),
            .timelines = timelines_parts(),
            .clip_tools = clip_tool_parts()};
}

keys::Parts EditorState::key_parts() {
    // While a recording counts in, runs or is being kept, the editor is hidden behind the recording bar: keys typed
    // into the bar are none of the editor's shortcuts (the stop key is grabbed on its own).
    const bool recorder = screen_ui.open || screen_ui.show_permissions || screen_ui.phase != record_screen::Phase::Idle;
    return {.session = *this,
            .commands = command_table,
            .player = player_ui,
            .font_list_drawn = text_ui.font_list_drawn,
            .shortcuts_open = shortcuts_open,
            .recorder_open = recorder,
            .project_settings = ps_draft,
            .export_win = export_win,
            .open_menu = open_menu,
            .layout = *this,
            .link = link_ui,
            .details = details_ui,
            .timeline = timeline_view,
            .timelines = timelines_ui,
            .captions = captions_ui};
}

// Gives nothing when the host has no editor open, so callers have to test the result before using
// it.
std::optional<keys::Parts> keys::open_parts(const Services& host) {
    EditorState* const editor = host.project.editor();
    if (editor == nullptr) {
        return std::nullopt;
    }
    return editor->key_parts();
}

view::TopBarParts EditorState::top_bar_parts() {
    return {
        .session = *this, .shortcuts_open = shortcuts_open, .layout_menu_at = layout_menu_at, .export_win = export_win};
}

effects::TabParts EditorState::effects_tab_parts() {
    return {{effects_ui, pin_ui, mask_ui}, library, layer_drag, demo_parts()};
}

TransitionsTabParts EditorState::transitions_tab_parts() {
    return {transitions_ui, library, media, transition_drag, demo_parts()};
}

// Defined where EditorState is a complete type, because deleting through an incomplete one is
// undefined and could skip its destructor.
void DropEditor::operator()(EditorState* state) const noexcept { delete state; }

// after_frame compares this value with written_flags to see whether preferences need saving.
EditorFlags EditorState::editor_flags() const {
    return prefs::flags_of(editing, tools_ui, track_size, wave_size, lane_sizes);
}

// The reopen_sound callback reads the chosen output device when it runs, not when the parts are
// made, so a device picked in between is the one opened. It holds a reference to the state and
// must not outlive it.
prefs::Parts prefs::parts_of(EditorState& s) {
    return {.project = s.id,
            .layout = s,
            .editing = s.editing,
            .tools = s.tools_ui,
            .bin = s.bin,
            .bin_list = s.bin_list,
            .record = s.record_prefs,
            .screen_ui = s.screen_ui,
            .written_record = s.written_record,
            .track_size = s.track_size,
            .wave_size = s.wave_size,
            .lane_sizes = s.lane_sizes,
            .frames_clock = s.frames_clock,
            .preview_quality = s.preview_quality,
            .edit = s.edit_settings,
            .panels = {s.looks, s.text_ui, s.captions_ui, s.stickers_ui, s.transitions_ui, s.effects_ui, s.anim_ui,
                       s.audio_ui, s.library},
            .data_folder = s.data_folder,
            .written_sizes = s.written_sizes,
            .written_flags = s.written_flags,
            .reopen_sound = [&s](std::shared_ptr<kavro_os::audio::Output> output) {
                s.open_sound(std::move(output), s.edit_settings.output);
            }};
}

// Filled by position, so the order here must match the order of the members in menus::Parts; two
// neighbours of the same type could be swapped without an error.
menus::Parts EditorState::menu_parts() {
    return {*this,
            open_menu,
            command_table,
            captions_ui,
            bake_job,
            tool_job,
            reverse_job,
            details_ui.sound_work,
            timeline_view.open_compound,
            key_lanes,
            replace_request,
            export_selection_request};
}

export_window::Parts EditorState::export_parts() { return {*this, export_win, export_ended}; }

std::optional<export_window::Parts> export_window::open_parts(const Services& host) {
    EditorState* const editor = host.project.editor();
    if (editor == nullptr) {
        return std::nullopt;
    }
    return editor->export_parts();
}

// Also filled by position, including the nested groups, so a member added to details::Parts or to
// one of those groups needs its value at the same place here.
details::Parts EditorState::details_parts() {
    return {details_ui,
            text_ui,
            *this,
            edit_settings.shift_step,
            motion_parts(),
            mask_parts(),
            colour_parts(),
            quality_parts(),
            {details_ui, {sound, edit_settings.shift_step}, isolate_parts()},
            {details_ui, {sound, edit_settings.shift_step}, isolate_parts(), tool_job},
            {details_ui.speed, command_table, edit_settings.shift_step},
            {*this, media, transitions_ui, text_ui, command_table, edit_settings.shift_step},
            effects_ui,
            stickers_ui.chart,
            captions_ui,
            anim_ui.prefs,
            timeline_view.open_compound,
            pin_ui,
            cutout_ui,
            data_folder,
            ps_draft,
            all_media_ui.relink_target};
}

details::QualityParts EditorState::quality_parts() {
    return {stab_job, light_job, upscale, data_folder, edit_settings.shift_step};
}

colour::FiltersParts EditorState::filters_parts() {
    return {details_ui.colour, looks, effects_ui, library, layer_drag};
}

audio::Parts EditorState::audio_parts() { return {audio_ui, listen, sound_drag, library}; }

bin_panel::Parts EditorState::bin_parts() { return {bin_ui, bin_list, media, *this, media_drag, audio_parts()}; }

text::TabParts EditorState::text_tab_parts() { return {text_ui, library, media_drag, demo_parts(), captions_ui.track}; }

colour::Parts EditorState::colour_parts() { return {details_ui.colour, looks, player, left_tab, mask_parts()}; }

details::MaskParts EditorState::mask_parts() {
    return {*this, mask_ui, pin_ui, details_ui.colour, text_ui, edit_settings.shift_step};
}

std::string EditorState::clock_text(double t) const {
    return kavro_core::format::clock_text(t, doc.frame_rate(), frames_clock, edit_settings.drop_frame);
}

// Job results and the state of the sound device are handled first, whether or not anything plays.
// Then one of the clocks gives the new time, and the loop, the stop time and the end of the video
// are tested in that order. Forward time is always counted from the anchor, so slow or uneven
// frames don't add up to an error.
void EditorState::tick() {
    // The voice isolation job's messages and the better cut-out network's download.
    isolate::collect(*this, isolate_ui, sound);
    cutout::collect(*this, cutout_ui);
    const auto checked = sound.check(doc, editing.muted);
    if (checked.gone) {
        say(*checked.gone);
    }
    // Above speed 1 the shuttle is silent, so a device that joins then must not start sounding.
    if (checked.joined && playing && shuttle <= 1 && play_clock) {
        // The device opened while play ran by the wall clock: its sound joins where that clock has got to.
        sound_at(play_from + tools_ui.rate * seconds_between(*play_clock, clock()));
    }
    // Read once, so the instant that ends one stretch of time also begins the next and nothing is
    // lost between them.
    const Instant now = clock();
    if (shuttle < 0) {
        // The first reverse tick has no earlier instant, so it moves nothing and only sets the
        // clock. After that, a shuttle of -4 and a frame of 0.05 s move the playhead back by 0.2
        // s.
        const double elapsed = reverse_clock ? seconds_between(*reverse_clock, now) : 0;
        reverse_clock = now;
        playhead = std::max(playhead - elapsed * std::abs(shuttle), 0.0);
        // Reaching the start ends the reverse shuttle, and its clock is cleared so that the next
        // one doesn't count the pause in between.
        if (!(playhead > 0)) {
            shuttle = 0;
            reverse_clock.reset();
        }
        // Going backwards skips everything below, so neither the loop nor the stop time acts on
        // it.
        return;
    }
    if (!playing || !play_clock) {
        return;
    }
    const double len = length();
    double t = 0;
    if (shuttle > 1) {
        // The shuttle speed replaces the chosen rate and is not multiplied by it. The sound is off
        // at these speeds, so its position can't serve as the clock.
        t = play_from + shuttle * seconds_between(*play_clock, now);
    } else if (sound.streaming() && sound.ready() && sound.sounding.load()) {
        // The picture follows the samples the device actually took.
        t = sound.position.load() / sound.sample_rate();
    } else {
        // Until the device is streaming, ready and sounding, the wall clock carries the picture
        // from the same anchor.
        t = play_from + tools_ui.rate * seconds_between(*play_clock, now);
    }

    const LoopSpan loop = loop_span_of(*this, len);
    // The loop turns half a frame early: a 10 s project at 25 frames per second wraps at 9.98.
    // This comes before the tests below, which would otherwise stop play at the end of the video.
    // A playhead that starts before the marked range plays up to it and on to its end before
    // wrapping.
    if (looping && t >= loop.end - loop.smallest) {
        // Clock, anchor and playhead go to the loop's start together, and any time past the end is
        // dropped.
        play_clock = now;
        play_from = loop.start;
        playhead = loop.start;
        if (shuttle <= 1) {
            sound_at(loop.start);
        }
        return;
    }
    if (stop_at && t >= *stop_at) {
        // The stop time was set while the video may have been longer (an undo since shortened it).
        playhead = within_video(*stop_at);
        stop();
        stop_at.reset();
    } else if (t >= len) {
        // The playhead is put exactly at the end, not at the overshoot, and the next play then
        // starts from 0.
        playhead = len;
        stop();
    } else {
        playhead = t;
    }
}

// Each press goes one step faster: 1, 2, 4, 8, then 16, where it stays. From a pause, from
// ordinary play and from reverse, the first press gives 1.
void EditorState::shuttle_forward() {
    double speed = 1;
    if (playing) {
        if (shuttle > 0) {
            speed = shuttle < 1 ? 1 : shuttle < 2 ? 2 : shuttle < 4 ? 4 : shuttle < 8 ? 8 : 16;
        }
        reverse_clock.reset();
    } else {
        stop_at.reset();
        shuttle = 0;
        reverse_clock.reset();
        play();
    }
    // Set after play has run, since the branch above puts the shuttle back to 0. The anchor
    // follows at once, so the new speed counts only from the current playhead.
    shuttle = speed;
    restart_clock();
    if (speed == 1) {
        // At shuttle 1 both this call and tick use the chosen rate, so picture and sound stay
        // together.
        sound_at(playhead);
    } else {
        sound.sounding.store(false);  // fast play is silent
    }
}

// Keeps one point of the content still on the screen while the scale changes: the playhead if it
// is in view, otherwise the middle of the view. With scroll at 100 and the playhead at content
// position 400, that point is 300 from the left edge. The zoom is held to its limits first, so the
// ratio used for scrolling is the one really applied.
void EditorState::zoom_to(double z) {
    z = std::clamp(z, MIN_ZOOM, MAX_ZOOM);
    if (!(zoom > 0)) {
        // Not fitted yet: there is no content position to keep.
        zoom = z;
        scroll = 0;
        return;
    }
    const double p = playhead * zoom + TIMELINE_LEFT;
    const double anchor = scroll <= p && p <= scroll + view_width ? p - scroll : view_width * 0.5;
    const TimelineZoom next = zoomed_about({zoom, scroll}, z / zoom, anchor);
    zoom = next.zoom;
    scroll = next.scroll;
}

// Picks a zoom at which the project takes 77 percent of the usable width. A project of 77 s gives
// a span of 100 s, and a view 1036 wide leaves 1000 after the 36 of margin, so the zoom is 10 per
// second.
double EditorState::fit() {
    double d = doc.project.duration;
    const bool own = kavro_core::model::is_own(doc.project);
    if (!(d > 0)) {
        if (!own || !doc.project.items.empty()) {
            return zoom;
        }
        d = 50;
    }
    const double span = d / 0.77;
    const double z = std::max(view_width - 32 - 4, 0.0) / span;
    // A view of 36 or narrower gives 0. Zoom and scroll are then kept, but the caller still
    // receives the 0.
    if (z > 0) {
        zoom = z;
        scroll = 0;
    }
    return z;
}

void EditorState::open_project_settings() { ps_draft = settings_draft(); }

}  // namespace kavro_editor::editor

namespace kavro_editor::editor::lifecycle {

using namespace std::chrono_literals;

EditorPtr make(std::string id, kavro_core::editor_doc::EditorDoc doc, bool silent, media::Found files) {
    return EditorPtr{new EditorState(std::move(id), std::move(doc), silent, std::move(files))};
}

// Turning an EditorState into its base needs the complete type, so code that knows the class only
// by name can go through these functions.
Session& session(EditorState& editor) { return editor; }

const Session& session(const EditorState& editor) { return editor; }

commands::Table& commands(EditorState& editor) { return editor.command_table; }

const commands::Table& commands(const EditorState& editor) { return editor.command_table; }

void keep_marks(EditorState& editor, std::vector<kavro_core::timeline::scene::ListMarks> marks) {
    editor.timeline_view.marks = std::move(marks);
}

void start(EditorState& editor, const kavro_core::json::Object& kept, const std::filesystem::path& data_folder,
           const std::function<void()>& waker, std::shared_ptr<kavro_os::audio::Output> output,
           std::shared_ptr<const library::web::WebPictures> web) {
    // The preferences come first because opening the sound at the end uses the output device they
    // hold.
    prefs::take(prefs::parts_of(editor), kept, data_folder);
    editor.player.set_waker(waker);
    editor.media.set_web(std::move(web));
    editor.look_for_voice();
    editor.media.open(editor, waker);
    // The waker is in place before the device is opened on the next line.
    editor.sound.set_waker(waker);
    editor.open_sound(std::move(output), editor.edit_settings.output);
}

void open_pinned(EditorState& editor) { (void)timelines::open_pinned(editor, editor.timelines_parts()); }

std::uint64_t& layer_counter(EditorState& editor) { return editor.text_ui.layer_counter; }

// Runs once the frame is drawn. Messages are shown once and then cleared; the preferences are
// written only when something differs from what was last written.
void after_frame(const Services& services, kavro_os::window::Context& ctx) {
    EditorState* state = services.project.editor();
    if (state == nullptr) {
        return;  // the screen left the project in this frame
    }
    state->autosave();
    for (const auto& message : state->messages) {
        services.toasts.toast(message, false);
    }
    state->messages.clear();
    // Asks for another frame even without input, so that autosave gets another turn while a save
    // is still waiting.
    if (state->save_pending()) {
        ctx.repaint_after(250ms);
    }
    // What edits left to do is done in frames without an edit, a piece per frame; a copy the frames started is
    // taken in one.
    if (state->tidy() || state->copying()) {
        ctx.repaint_after(50ms);
    }
    // A drag (of a panel's edge, or of the camera bubble) is saved once, where it ends.
    const bool dragging = state->edge_drag.edge != EdgeDrag::Edge::None || state->screen_ui.bubble_held;
    const prefs::Parts parts = prefs::parts_of(*state);
    if (!dragging && (state->panel_sizes() != state->written_sizes || state->editor_flags() != state->written_flags ||
                      prefs::panels_changed(parts) || prefs::record_changed(parts))) {
        auto& kept_text = services.prefs.prefs().kept;
        auto kept = kavro_core::json::parse(kept_text);
        kavro_core::json::Object doc;
        // Starting from the kept text preserves entries that the calls below don't write. Text
        // that can't be parsed, or isn't an object, counts as empty.
        if (kept && kept->is_object()) {
            doc = std::move(kept->get_object());
        }
        // Each result has its own variable because all four calls must run; joined with "or", the
        // first one to report a change would skip the rest.
        const bool sizes = prefs::put_sizes(parts, doc);
        const bool panels = prefs::put_panels(parts, doc);
        const bool flags = prefs::put_flags(parts, doc);
        const bool record = prefs::put_record(parts, doc);
        // Noted even when nothing below gets saved, so the same sizes and flags don't lead here
        // again in the next frame.
        state->written_sizes = state->panel_sizes();
        state->written_flags = state->editor_flags();
        if (sizes || panels || flags || record) {
            kept_text = kavro_core::json::to_text(doc);
            services.prefs.save();
        }
    }
}

// An export window that is merely open doesn't count, only one with an export running. For the
// others, a filled job slot is enough.
bool busy(const EditorState& editor) {
    return (editor.export_win && editor.export_win->running.has_value()) || editor.reverse_job || editor.upscale.job ||
           editor.tool_job || editor.bake_job || editor.stab_job || editor.light_job;
}

// Narrower than the test in key_parts: the other phases, such as counting in, give false here
// although the editor's shortcuts are already off.
bool recording_bar(const EditorState& editor) { return editor.screen_ui.phase == record_screen::Phase::Recording; }

std::shared_ptr<void> take_heavy_parts(EditorState& editor) { return editor.take_heavy_parts(); }

void brand_kit_changed(EditorState& editor) { editor.yours_ui.kit.reset(); }

void show_shortcuts(EditorState& editor) { editor.shortcuts_open = true; }

}  // namespace kavro_editor::editor::lifecycle

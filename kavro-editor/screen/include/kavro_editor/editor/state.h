#pragma once
// `EditorState`: the open project on the editor screen — the editing session (`Session`: the document, undo,
// saving and every editing action) and what only the screen has: the preview player and mixer, the play clocks,
// the timeline view, the screen layout and the state of every panel, window and tool job. It lives on the UI
// thread and is dropped whole when the project closes.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "kavro_core/preferences.h"
#include "kavro_editor/editor/commands.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/state_parts.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {

class EditorState : public Session, public Playback, public ScreenLayout, private SessionListener {
  public:
    /// Builds the state of project `id` from its opened document. `silent` opens no audio output. `files`: the
    /// document's media files when they were looked up already (`media::files_of`, off the UI thread); looked up
    /// here otherwise. Reads no preferences; cannot fail. The command table holds the session's editing commands
    /// and the screen's (`screen_commands::add`, which holds the list).
    EditorState(std::string id, kavro_core::editor_doc::EditorDoc doc, bool silent,
                std::optional<media::Found> files = std::nullopt);
    EditorState(const EditorState&) = delete;
    EditorState& operator=(const EditorState&) = delete;

    // ---- Playback and timeline view (the edit point `playhead` and `seek` are the session's) ----

    /// The playhead dragged by the pointer: `seek`, and while paused with `scrub_audio` on and a move of at least one
    /// frame, a scrub sound from `t`.
    void scrub_to(double t);
    /// A scrub sound: 100 ms of the soundtrack from `t` (the playhead dragged, or a frame hovered on the preview
    /// axis), until `scrub_sound_until`. A newer one replaces one still sounding.
    void scrub_sound(double t);
    /// Ends the scrub sound once its time has passed (silent again unless playing). Called every frame.
    void end_scrub_sound();
    void play() override;
    /// As `play`, from the start of the frame the player shows rather than a time between two frames, so that what
    /// is heard keeps in step with the picture it goes with (a take recorded over it).
    void play_from_shown_frame();
    void stop() override;
    void play_around(std::size_t index) override;
    /// The play button: pauses while playing, else plays from the playhead (from 0 at the end); clears the stop
    /// time and the shuttle either way.
    void play_pause();
    /// The clock text of a time as the transport shows it (`kavro_core::format::clock_text`).
    [[nodiscard]] std::string clock_text(double t) const;
    /// The per-frame advance of play and of the backwards shuttle.
    void tick();
    /// Opens the soundtrack output on the device named in the preferences (none: the system default; nothing when
    /// the editor is silent) and starts the first premix. The device is opened on a worker that holds `output`.
    void open_sound(std::shared_ptr<kavro_os::audio::Output> output, const std::optional<std::string>& device);
    /// Sets the playback speed; while playing, picture and sound go on from the playhead at the new speed.
    void set_rate(double speed);
    /// Removes every guide line dragged out of the rulers.
    void clear_ruler_guides();
    /// The forward shuttle key: starts play at 1×, or steps 1 → 2 → 4 → 8 → 16 while playing.
    void shuttle_forward();
    /// Sets the timeline zoom (points per second, clamped to [0.2, 3000]) keeping the playhead or the middle of
    /// the view in place.
    void zoom_to(double z);
    /// Zooms so that the whole video takes 77 % of the usable width; returns the zoom computed.
    double fit();

    /// Takes out what holds every cut of the project (the session's heavy parts, the timeline's marks and kept
    /// scene) for another thread to free. Only the editor's destruction may follow.
    [[nodiscard]] std::shared_ptr<void> take_heavy_parts();

    // ---- Recorders ----

    /// Opens the voiceover recorder's panel (listing the microphones) or closes it; closing drops whatever the
    /// recorder was doing: a take counted in, recording or being kept is discarded, the project's sound is heard
    /// again and a take's playback stops.
    void toggle_recorder();
    /// Opens the microphone and begins the 3-2-1 count-in; only while idle and not in a lyric video.
    void start_recording();
    /// The voiceover recorder's per-frame step: the count-in, the take's start (the project plays from the
    /// playhead), its end when playback stops, and the kept take placed. Gives when the next frame is wanted.
    std::optional<std::chrono::milliseconds> tick_recorder();
    /// Ends the take and keeps it (on a worker): too short a take is said and dropped.
    void stop_recording();
    /// Puts a kept take on the music lanes at `at` as one step, and picks it.
    bool place_take(const kavro_core::music::MusicTrack& track, double at);
    /// Opens the record-screen panel (closes it when open); only while the recorder is idle.
    void open_screen_recorder();
    /// Lists the screens and windows again, keeping the picked one when still listed, else the first screen.
    void refresh_sources();
    /// Begins the 3-2-1 countdown, or says why not (nothing picked, too little storage).
    void start_screen_recording();
    /// The recorder's per-frame step: the countdown, the running recording's checks, the finishing result. Gives
    /// when the next frame is wanted (none: no hurry).
    std::optional<std::chrono::milliseconds> tick_screen();
    /// Stops a running recording and finishes its files on a worker.
    void stop_screen_recording();
    /// Puts a finished recording into the project.
    void place_recording(const record_screen::Made& made);

    /// Opens the project settings dialog with a fresh draft of the open project's settings.
    void open_project_settings();

    // ---- The clip from a link (its card is `link::window::window`) ----

    /// Opens the "Clip from a link" card afresh with `text` in its link field (earlier jobs are forgotten).
    void open_link(std::string text);
    /// Starts reading the link field's page (nothing without a worker or with a blank field). `in_place` runs the
    /// job on this thread; `window` (none in tests) is asked for a frame when a job ends and makes the textures.
    void read_link(bool in_place, kavro_os::window::Context* window);
    /// Loads the minute of the read page that begins at `start` seconds (clamped to the video); an older minute's
    /// answer is dropped when it comes.
    void show_minute(bool in_place, kavro_os::window::Context* window, double start);
    /// Takes the answers of the link jobs that finished.
    void collect_link(bool in_place, kavro_os::window::Context* window);
    /// Starts adding the marked stretch to the project (only with a read page, marks, no add running, not in a
    /// lyric video).
    void add_link(bool in_place, kavro_os::window::Context* window);
    /// Puts a clip from a link into the project: the end of an own video's main track, else the picked cut's
    /// picture, else a layer at the playhead. False when it could not.
    bool place_link_visual(kavro_core::model::Visual visual);

    /// What the Motion page works with of this editor.
    [[nodiscard]] details::MotionParts motion_parts() {
        return {*this, details_ui.motion, anim_ui.prefs, media, edit_settings.shift_step, &library};
    }
    /// What the Mask cards work with of this editor.
    [[nodiscard]] details::MaskParts mask_parts();
    /// What the details panel works with of this editor.
    [[nodiscard]] details::Parts details_parts();
    /// What the Filters tab works with of this editor.
    [[nodiscard]] colour::FiltersParts filters_parts();
    /// What the Text tab works with of this editor.
    [[nodiscard]] text::TabParts text_tab_parts();
    /// What the Audio tab works with of this editor.
    [[nodiscard]] audio::Parts audio_parts();
    /// What the media bin works with of this editor.
    [[nodiscard]] bin_panel::Parts bin_parts();
    /// What the Quality card works with of this editor.
    [[nodiscard]] details::QualityParts quality_parts();
    /// What the Colour page and the key cards work with of this editor.
    [[nodiscard]] colour::Parts colour_parts();
    /// What the voice isolation sections work with of this editor.
    [[nodiscard]] isolate::Parts isolate_parts();
    /// What the timelines' tabs work with of this editor.
    [[nodiscard]] timelines::Parts timelines_parts();
    /// What the timeline panel works with of this editor, its services calling back into it.
    [[nodiscard]] timeline::Parts timeline_parts();
    /// What the player's row, header and menus work with of this editor.
    [[nodiscard]] player_row::Parts player_row_parts();
    /// What the on-picture editors work with of this editor.
    [[nodiscard]] handles::Parts handles_parts();
    /// What the player's painting works with of this editor.
    [[nodiscard]] player::Parts player_parts();
    /// The library previews of this editor and the playback they stop.
    [[nodiscard]] demos::Demos demo_parts();
    /// What the library previews follow of this editor around the player.
    [[nodiscard]] demos::Stage demo_stage();
    /// What the clip tools and their jobs work with of this editor.
    [[nodiscard]] clip_tools::Parts clip_tool_parts();
    /// What the top bar works with of this editor.
    [[nodiscard]] view::TopBarParts top_bar_parts();
    /// What the Transitions tab works with of this editor.
    [[nodiscard]] TransitionsTabParts transitions_tab_parts();
    /// What the Effects tab works with of this editor.
    [[nodiscard]] effects::TabParts effects_tab_parts();
    /// What the timeline's context menu works with of this editor.
    [[nodiscard]] menus::Parts menu_parts();
    /// What the export window works with of this editor.
    [[nodiscard]] export_window::Parts export_parts();
    /// What the key dispatch works with of this editor.
    [[nodiscard]] keys::Parts key_parts();
    /// The editor settings of the timeline now.
    [[nodiscard]] EditorFlags editor_flags() const;

    // ---- Record, in release order ----
    EditorMedia media;
    Player player;
    PlayerUi player_ui;
    sound::Sound sound;
    std::optional<cover::CoverWin> cover;  ///< the cover window, while open
    std::optional<TlDrag> timeline_drag;
    TransitionsUi transitions_ui;
    EffectsUi effects_ui;
    AnimUi anim_ui;
    std::optional<LayerDrag> layer_drag;
    std::optional<PsDraft> ps_draft;
    std::optional<ReverseJob> reverse_job;
    Upscale upscale;  ///< the AI upscale at work and the strength last chosen
    std::optional<ToolJob> tool_job;
    std::optional<BakeJob> bake_job;
    ToolsUi tools_ui;
    BinUi bin_ui;
    all_media::AllMediaUi all_media_ui;
    listen::Listen listen;  ///< previews of sounds outside the soundtrack, on their own stream
    std::optional<OpenMenu> open_menu;
    RecordUi record_ui;
    bool recorder_open = false;  ///< the voiceover recorder's panel is shown
    ScreenUi screen_ui;
    RecordPrefs record_prefs;
    std::optional<ExportWin> export_win;
    std::optional<export_window::Ended> export_ended;  ///< the last export's end once its window let it go
    std::optional<StabJob> stab_job;
    std::optional<LightJob> light_job;
    LookLibrary looks;
    TextUi text_ui;
    details::DetailsUi details_ui;
    CaptionsUi captions_ui;
    TimelinesUi timelines_ui;
    IsolateUi isolate_ui;
    CutoutUi cutout_ui;
    StickersUi stickers_ui;
    MaskEditUi mask_ui;
    pin_edit::PinEditUi pin_ui;
    handles::HandlesUi handles_ui;
    LibraryHub library;
    AudioUi audio_ui;
    LibraryUi library_ui;
    YoursUi yours_ui;
    LinkUi link_ui;
    stock_shelf::StockShelf stock_shelf;
    library_search::Searches library_search;
    std::shared_ptr<LinkWork> link_work;

    // Playback and timeline view.
    bool played = false;
    bool looping = false;
    bool key_lanes = false;
    std::optional<Instant> play_clock;
    double play_from = 0;
    double shuttle = 0;
    std::optional<Instant> reverse_clock;
    double zoom = 0;
    double scroll = 0;
    double view_width = 0;
    timeline::View timeline_view;  ///< the timeline's own view and pointer state
    std::uint8_t rail_tab = 0;
    bool silent = false;

    // The editor screen (the layout and panel sizes are `ScreenLayout`'s).
    std::uint8_t left_tab = 0;    ///< 0 Media … 10 Templates
    std::uint8_t media_view = 6;  ///< 0 Everything, 1 Favourites, 2 Processed, 3 Library, 4 Yours, 5 Link, 6 Import
    EdgeDrag edge_drag;
    bool over_media = false;
    bool shortcuts_open = false;
    std::optional<TransitionDrag> transition_drag;
    std::optional<MediaDrag> media_drag;
    /// A sound dragged from the media bin; the music lanes find where it lands.
    std::optional<SoundDrag> sound_drag;
    /// A clip whose media the user asked to replace; the editor screen takes it and asks for the file.
    std::optional<details::Target> replace_request;
    /// Every command of the editor by id: the session's editing commands and the screen's own (keys, menus and
    /// outside callers run them from here).
    commands::Table command_table;
    /// A file to show in the system's file manager; the editor screen takes it after drawing.
    std::optional<std::filesystem::path> reveal_request;
    /// The context menu asked to export the picked clips; the editor screen opens the export window for them.
    bool export_selection_request = false;

    // Settings taken from the preferences when the project opens (the timeline switches live in `editing`).
    bool bin_list = false;
    TrackSize track_size = TrackSize::Default;
    WaveSize wave_size = WaveSize::Middle;
    bool frames_clock = true;
    PreviewQuality preview_quality = PreviewQuality::High;
    /// The edit settings, as taken when the project opened and whenever they are saved. The editor follows the sound
    /// output, the clock's drop-frame count, the many-frames step of the keys, the Shift+arrow step of the sliders,
    /// the drawn preview frames kept, the scrubbing sound and the playhead following a dragged edge.
    kavro_core::preferences::EditSettings edit_settings;
    std::optional<Instant> scrub_sound_until;       ///< when the scrub sound ends (`scrub_sound`)
    std::map<std::string, std::string> lane_sizes;  ///< lane key → "short", "default" or "tall"
    std::filesystem::path data_folder;              ///< for the editor's own caches
    PanelSizes written_sizes;                       ///< as last copied into the preferences
    EditorFlags written_flags;                      ///< as last copied into the preferences
    RecordPrefs written_record;                     ///< as last copied into the preferences

  private:
    /// What the screen's commands act on of this editor; made once, for the command table.
    [[nodiscard]] screen_commands::Parts screen_command_parts();
    void restart_clock();
    void sound_at(double t);
    // What the session tells the screen.
    void installed(bool sound) override;
    void sought() override;
    void halt() override;
    void placed(const kavro_core::model::Visual& visual) override;
};

}  // namespace kavro_editor::editor

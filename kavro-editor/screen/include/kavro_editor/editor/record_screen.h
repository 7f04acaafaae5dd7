#pragma once
// The screen recorder of an open project: its state (`ScreenUi`, one per `EditorState`), the record-screen panel
// with the countdown and saving cards, and the recording bar shown in place of the editor while recording.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kavro_capture/access.h"
#include "kavro_capture/camera.h"
#include "kavro_capture/capture.h"
#include "kavro_capture/screen.h"
#include "kavro_capture/sound.h"
#include "kavro_core/recording.h"
#include "kavro_editor/editor/clip_job.h"
#include "kavro_editor/editor/record_prefs.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class EditorState;
}

namespace kavro_editor::editor::record_screen {

/// A screen or window, by kind and id.
struct SourceKey {
    kavro_capture::Source::Kind kind = kavro_capture::Source::Kind::Screen;
    std::uint32_t id = 0;
    bool operator==(const SourceKey&) const = default;
};

/// A sound file recorded with the screen and its start in seconds from the start of the video.
struct MadeSound {
    std::filesystem::path file;  ///< inside the project's media folder
    double offset = 0.0;
    double duration = 0.0;
    bool microphone = false;  ///< the microphone, else the computer's sound
};

/// Where the cameras come from: the machine's devices, or a test's stand-in.
struct CameraDevices {
    std::function<std::vector<kavro_capture::Camera>()> list = [] { return kavro_capture::camera::list_cameras(); };
    std::function<tl::expected<std::shared_ptr<kavro_capture::camera::CameraRun>, kavro_capture::CaptureError>(
        const std::string&)>
        open = [](const std::string& id) { return kavro_capture::camera::CameraRun::open(id); };
};

/// Where the microphones come from and how a sound is opened: the sound server, or a test's stand-in.
struct SoundDevices {
    /// The names of the sources that record, in the server's order.
    std::function<std::vector<std::string>()> list = [] { return kavro_capture::sound::microphones(); };
    /// The source the server records from when none is chosen; none when it names none.
    std::function<std::optional<std::string>()> default_source = [] {
        return kavro_capture::sound::default_microphone();
    };
    std::function<tl::expected<kavro_capture::sound::Recorder, kavro_capture::CaptureError>(
        kavro_capture::sound::Spec, std::shared_ptr<kavro_capture::clock::SharedClock>)>
        open = [](kavro_capture::sound::Spec spec, std::shared_ptr<kavro_capture::clock::SharedClock> clock) {
            return kavro_capture::sound::start(std::move(spec), std::move(clock));
        };
};

/// A place of the bubble window: its top-left corner and side, in points.
struct BubbleAt {
    float x = 0;
    float y = 0;
    float side = 200;
    bool operator==(const BubbleAt&) const = default;
};

/// What the finishing worker hands back: the files of a finished recording.
struct Made {
    std::vector<MadeSound> sounds;
    std::filesystem::path video;                   ///< inside the project's media folder
    std::optional<std::filesystem::path> pointer;  ///< its pointer track file
    std::string title;                             ///< "local-rec-" and 12 hex digits
    std::uint64_t frames = 0;
    std::uint64_t dropped = 0;
    std::uint32_t width = 0;  ///< the screen video's size
    std::uint32_t height = 0;
    /// The camera file and its start from the start of the screen video.
    std::optional<std::pair<std::filesystem::path, double>> camera;
    /// Where the bubble sat over the recorded picture, when the recording had a camera.
    std::optional<kavro_core::recording::BubblePlace> bubble;
};
/// The sentence said after a recording in which `dropped` of its `frames` frames repeat the picture before them
/// because the screen was not grabbed in time.
[[nodiscard]] std::string dropped_sentence(std::uint64_t frames, std::uint64_t dropped);

/// The worker's one message: the files or the sentence to say.
using Finished = std::variant<Made, std::string>;

enum class Phase : std::uint8_t { Idle, CountingDown, Recording, Finishing };

/// The screen recorder state.
struct ScreenUi {
    bool open = false;     ///< the record-screen panel is shown
    bool windows = false;  ///< the list shows windows (else screens)
    std::vector<kavro_capture::Source> sources;
    std::optional<SourceKey> picked_source;
    std::optional<kavro_capture::CaptureError> error;  ///< shown at the top of the panel
    Phase phase = Phase::Idle;
    std::uint8_t countdown = 0;  ///< steps left while counting down; 0 once the last disc is gone
    std::chrono::steady_clock::time_point deadline;
    bool quick_countdown = false;      ///< 5 ms steps instead of 1 s
    std::optional<double> stop_after;  ///< seconds recorded after which the recording stops by itself
    double place_at = 0.0;             ///< the playhead at the start, to the millisecond
    std::optional<std::chrono::steady_clock::time_point> last_storage_check;
    std::optional<kavro_capture::screen::Recording> recording;
    std::string recording_name;
    std::optional<clip_job::ClipJob<Finished>> finish;
    /// The main-track cut the last stopped recording became, as its placing reported it; none while a recording
    /// is under way or finishing, and when the last one was not placed.
    std::optional<std::size_t> landed;
    // The choices below start as the kept choices' defaults (`ScreenPrefs`) and are kept with them.
    std::uint32_t fps = 60;    ///< 30 or 60
    bool draw_pointer = true;  ///< the editor draws the pointer smooth: the system cursor is left out
    bool auto_zoom = true;
    bool keys = false;         ///< record the keys pressed into the pointer track
    bool mic = true;           ///< record the microphone
    bool system_sound = true;  ///< record what the computer plays
    std::vector<std::pair<bool, kavro_capture::sound::Recorder>> sounds;  ///< (microphone?, recorder) while recording
    SoundDevices sound_devices;
    /// The microphones, as listed when the panel opened; the one recorded is the recording choices' "mic".
    std::vector<std::string> mic_names;
    /// The source the system records from when no microphone is chosen, as read when the panel opened.
    std::optional<std::string> mic_default;
    /// The panel's drop-down whose list is open ("ed-screen-mic" or "ed-screen-camera"), if any.
    std::optional<std::string> picking;
    /// The window's place before it became the recording bar; none while it is not the bar.
    std::optional<kavro_os::window::Placement> bar_rect;
    bool bar_tried = false;  ///< the bar was asked for in this recording
    /// The key that stops the recording from any program, taken while recording.
    std::optional<kavro_capture::screen::StopKey> stop_key;
    CameraDevices devices;
    std::vector<kavro_capture::Camera> cameras;  ///< found when the sources were listed
    std::optional<std::string> camera;           ///< the camera to record beside the screen; none: no camera
    std::optional<std::string> camera_id;        ///< the camera the live camera was opened for
    /// The live camera: the bubble's picture, and the camera file while recording.
    std::shared_ptr<kavro_capture::camera::CameraRun> camera_run;
    BubblePrefs bubble;  ///< the bubble's shape, mirror, side and place, kept in the recording choices
    /// The bubble window's picture of the camera, and the preview last put into it.
    std::optional<kavro_os::window::TextureId> bubble_texture;
    std::uint64_t bubble_frame = 0;
    /// Where the bubble window is asked to be (top-left corner and side, in points), and the source it was
    /// placed for.
    std::optional<BubbleAt> bubble_place;
    std::optional<SourceKey> bubble_source;
    /// Where the window system says the bubble window is; none while there is no camera.
    std::optional<kavro_os::window::Bounds> bubble_rect;
    /// Whether the user is moving or sizing the bubble: its place is saved once the drag ends.
    bool bubble_held = false;
    /// What this computer gives a recording, by need, as last read, and when it was read.
    std::array<kavro_capture::Access, 4> access{kavro_capture::Access::NotAsked, kavro_capture::Access::NotAsked,
                                                kavro_capture::Access::NotAsked, kavro_capture::Access::NotAsked};
    std::optional<std::chrono::steady_clock::time_point> access_read;
    /// Whether the screen comes from the desktop's portal (a Wayland session), as last read.
    bool portal = false;
    bool show_permissions = false;  ///< the permissions card shows in place of the panel
    /// How an access is read: from the services themselves, or a test's answers.
    std::function<kavro_capture::Access(kavro_capture::Need, const std::string& display,
                                        const std::optional<std::string>& camera)>
        check = [](kavro_capture::Need need, const std::string& display, const std::optional<std::string>& camera) {
            return kavro_capture::access::of(need, display, camera);
        };
};

/// Whether the choices made need `need` (the screen always; the sound server for either sound; the camera when
/// one is chosen; the key presses when keystrokes are recorded).
[[nodiscard]] bool needed(const ScreenUi& ui, kavro_capture::Need need);
/// The accesses the choices need and this computer doesn't give, in need order.
[[nodiscard]] std::vector<kavro_capture::Need> missing(const ScreenUi& ui);
/// Why the choices can't be recorded now, as the last read of the accesses has it: the sentence of the first access
/// they need and don't have (what would give it, or how to record without it); none when nothing is missing. The
/// one answer of a start that is refused for an access, shown in the panel and given to an outside caller alike.
[[nodiscard]] std::optional<kavro_capture::CaptureError> start_refused(const ScreenUi& ui);
/// Reads every access again.
void refresh_access(ScreenUi& ui);
/// The permissions card over `content`: each access, allowed or why not, "Check again" and Done (or Later).
void permissions(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& content, EditorState& state);

/// Where the bubble sits over `source` (its centre as fractions, its side as a fraction of the width, at most
/// 0.5): at its own corner when that puts its centre on the source, else 40 points from the source's left and
/// 90 above its bottom.
[[nodiscard]] kavro_core::recording::BubblePlace bubble_over(const BubblePrefs& bubble,
                                                             const kavro_capture::Source& source);

/// The screen recorder's choices as they stand, and (when an editor opens) taken from the kept ones.
[[nodiscard]] ScreenPrefs prefs_of(const ScreenUi& ui);
void take_prefs(ScreenUi& ui, const ScreenPrefs& prefs);

/// A recording's file name: "local-rec-" and 12 lower-case hex digits of a value mixed from the wall clock and a
/// process-wide counter.
[[nodiscard]] std::string recording_name();

/// `text` whole when it has at most `fits` characters, else its first `fits` − 1 characters and "…".
[[nodiscard]] std::string cut_label(std::string_view text, std::size_t fits);

/// A drop-down field in `rect` showing `choices[shown]` ("None" past the list), its list open while `open` is set
/// (a click on the field flips it); clickable only with choices. Gives (changed, index): changed only when an
/// entry other than the shown one was chosen.
std::pair<bool, std::size_t> pick(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, std::string_view id,
                                  std::string_view label, const std::vector<std::string>& choices, std::size_t shown,
                                  bool& open);

/// Draws the countdown disc, the saving card and the record-screen panel over `content`; true when the user
/// changed `prefs` (the working copy of the recording choices: the microphone to use) this frame.
bool panel(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& content, EditorState& state,
           record::RecordPrefs& prefs);
/// Turns the window into the recording bar when a recording has started (not with the quick countdown, and not
/// when the window system does not say where the window is) and back into the editor's window at its old place
/// once it has stopped. Called every frame, after `EditorState::tick_screen`.
void follow_bar(kavro_os::window::Context& window, EditorState& state);

/// The camera bubble, every frame: while there is a live camera, its picture in a small window of its own above
/// every other, placed at the lower left of the picked source (or where the user last left it) and following the
/// user's moves and sizing. True when that changed the bubble's "pos" or "size".
bool bubble(kavro_os::window::Context& window, EditorState& state);

/// Draws the recording bar over `content` while recording and handles its buttons; true when it drew it (the
/// editor then draws nothing else).
bool bar(const ui::Ui& ui, const ui::Rect& content, EditorState& state);

}  // namespace kavro_editor::editor::record_screen

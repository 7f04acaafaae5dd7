#pragma once
// The voiceover recorder of an open project: a microphone take recorded while the project plays, cleaned, kept
// as a sound file of the project and placed at the playhead where it began. Its state (`RecordUi`, one per
// `EditorState`), the microphone (`Mic`), the take's cleaning and keeping, the "Record audio" panel and what it
// draws over the preview (the prompter and the count-in).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <tl/expected.hpp>

#include "kavro_capture/clock.h"
#include "kavro_capture/sound.h"
#include "kavro_core/music.h"
#include "kavro_editor/editor/record_prefs.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class EditorState;
}

namespace kavro_editor::editor::record {

/// An open microphone: read from the sound server from the moment it opens (so its level moves), its samples
/// kept from the moment `keep` starts its clock.
struct Mic {
    kavro_capture::sound::Recorder recorder;
    std::shared_ptr<kavro_capture::clock::SharedClock> clock;
    std::uint32_t rate = 48'000;

    /// The level of the latest read, 0–1.
    [[nodiscard]] float level() const { return recorder.level(); }
    /// Starts keeping samples from now (what came before is dropped).
    void keep() { clock->start(kavro_capture::clock::host_now()); }
    /// Seconds kept so far.
    [[nodiscard]] double kept() const { return clock->elapsed(); }
};

/// What a recorder says when no microphone can be opened: the voiceover recorder and the screen recorder alike.
inline constexpr std::string_view NO_MICROPHONE = "No microphone was found.";

/// Why no microphone could be opened: its code and one sentence for the user.
struct MicError {
    enum class Code {
        NoMicrophone,  ///< no source records: no sound server, or none of its sources opens
    };
    Code code = Code::NoMicrophone;
    std::string message;
    bool operator==(const MicError&) const = default;
};

/// Opens the microphone named `name` (the sound server's source name), or the server's default when none is
/// given or no source of that name records. `NO_MICROPHONE` when there is no sound server to record from.
[[nodiscard]] tl::expected<Mic, MicError> open_mic(const std::optional<std::string>& name);
/// The names of the sources that record; empty when they can't be listed.
[[nodiscard]] std::vector<std::string> mic_names();

/// The echo reduction: the quiet tails after speech (blocks of about 10 ms more than about 30 dB under the
/// loudest block of the second before) brought towards a quarter of their amplitude, the gain gliding.
void reduce_tails(std::vector<float>& samples, std::uint32_t rate);
/// Cleans a mono take: with `enhance` an 80 Hz low cut (above 160 samples per second), noise reduction and
/// loudness to -16 LUFS under a -1 dBTP ceiling; with `echo` the echo reduction.
[[nodiscard]] std::vector<float> finish_take(std::vector<float> samples, std::uint32_t rate, bool echo, bool enhance);
/// One more than the largest N among the titles "Voiceover N", else 1.
[[nodiscard]] std::uint64_t next_voiceover_number(const std::vector<std::string>& titles);

/// What keeping a take gives: the track and where it goes on the timeline, or the sentence to say.
using Kept = std::variant<std::pair<kavro_core::music::MusicTrack, double>, std::string>;

/// A take handed to the keeper.
struct Take {
    std::vector<float> samples;  ///< mono
    std::uint32_t rate = 48'000;
    bool echo = true;
    bool enhance = true;
    std::filesystem::path project;  ///< the project folder
    std::uint64_t number = 1;       ///< its "Voiceover N"
    double start = 0;               ///< timeline seconds
    std::filesystem::path temp_folder = std::filesystem::temp_directory_path();
};
/// Cleans the take, writes it as a 16-bit mono WAV into the temporary folder, brings that into the project's
/// media and titles its track "Voiceover N". The temporary file is removed whatever happened.
[[nodiscard]] Kept keep_take(Take take);

/// Where the keeper's one message is left for the UI thread; the keeper holds its own share, so dropping the
/// recorder's share discards the message.
struct KeptSlot {
    std::mutex lock;
    std::optional<Kept> kept;
};

enum class Phase : std::uint8_t { Idle = 0, CountingIn = 1, Recording = 2, Keeping = 3 };

/// The recorder's state.
struct RecordUi {
    std::shared_ptr<KeptSlot> take_result;  ///< the take being kept, while keeping
    std::vector<std::string> devices;       ///< the sources that record, read when the panel opens
    Phase phase = Phase::Idle;
    std::uint8_t count = 0;  ///< the count-in number shown (3, 2, 1)
    std::chrono::steady_clock::time_point due;
    double start = 0;  ///< the playhead when the take began, to the millisecond
    std::chrono::steady_clock::time_point started_at;
    std::optional<Mic> mic;
    bool mic_open = false;  ///< the microphone drop-down is open
    bool quick = false;     ///< 5 ms count steps and the take kept on the UI thread (tests)
    /// How a microphone is opened and the sources listed: the sound server, or a test's stand-in.
    std::function<tl::expected<Mic, MicError>(const std::optional<std::string>&)> open = open_mic;
    std::function<std::vector<std::string>()> list = mic_names;
    /// The source the server records from when none is chosen, read with the list; none when it names none.
    std::function<std::optional<std::string>()> default_source = [] {
        return kavro_capture::sound::default_microphone();
    };
    std::optional<std::string> default_device;  ///< what `default_source` said when the panel opened
};

/// The name of the microphone choice that leaves it to the system, with the device it records from when known:
/// "This computer's choice (Desk microphone)".
[[nodiscard]] std::string system_choice(const std::optional<std::string>& device);

/// The "Record audio" panel while it is open, placed by the toolbar button's rectangle `anchor` inside
/// `content`; true when it changed `prefs`.
bool panel(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& content, EditorState& state, RecordPrefs& prefs,
           const ui::Rect& anchor);
/// The prompter text and the 3-2-1 count-in over the preview picture, every frame.
void over_player(const ui::Ui& ui, EditorState& state, const RecordPrefs& prefs);

/// The status line under the Record button: "00:00", "Starting in N…", the minutes and seconds recorded or
/// "Saving…".
[[nodiscard]] std::string status_text(const RecordUi& r, std::chrono::steady_clock::time_point now);
/// The panel's rectangle for `anchor` inside `content`.
[[nodiscard]] ui::Rect panel_place(const ui::Rect& content, const ui::Rect& anchor, bool prompter);
/// The prompter's scroll speed in points per second for "prompterSpeed".
[[nodiscard]] double prompter_speed(std::uint64_t speed);

}  // namespace kavro_editor::editor::record

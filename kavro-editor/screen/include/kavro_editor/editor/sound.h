#pragma once
// The soundtrack output of the open project. The editor does not mix while it plays: a worker mixes the soundtrack
// in advance (the premix) each time the project changes — again only over the time the change touched — and the
// output stream reads the premix on the
// audio thread at a shared, fractional position that the editor sets when play starts, seeks or changes speed.
// While play runs the editor reads that position back, so the picture follows the sound actually played.
// Opening the device can take a tenth of a second or more (the system walks its sound configuration), so a worker
// opens it and the editor takes the opened stream at its next per-frame `check`; until then play runs by the wall
// clock without sound, and a stream that arrives during play joins at the playhead.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kavro_core/editor_doc.h"
#include "kavro_core/sound/dsp.h"
#include "kavro_core/sound/meter.h"
#include "kavro_core/timeline/scene.h"
#include "kavro_core/work/job.h"
#include "kavro_export/premix.h"
#include "kavro_os/audio.h"

namespace kavro_editor::editor::sound {

using Channels = kavro_core::sound::Channels;
using TrackSet = kavro_core::timeline::scene::TrackSet;

/// Mixes the soundtrack of a document copy at `rate` frames per second with the silenced rows left out. Runs on a
/// remix worker.
using Mixdown =
    std::function<Channels(const kavro_core::editor_doc::EditorDoc& doc, std::uint32_t rate, const TrackSet& silenced)>;

/// Mixes samples [from, from + count) of the soundtrack of a document copy, as `Mixdown` would give them there: the
/// premix of a long project is made of such pieces. Runs on the remix worker.
using PieceMixdown = std::function<Channels(const kavro_core::editor_doc::EditorDoc& doc, std::uint32_t rate,
                                            const TrackSet& silenced, std::size_t from, std::size_t count)>;

/// The premix installed for the output: the soundtrack in pieces of `piece_frames` sample frames, each none until
/// it is mixed. A short project's is one piece of its whole length; a long project's holds only the pieces around
/// the playhead, which the mixer makes ahead of it.
struct Premix {
    std::size_t frames = 0;        ///< samples per channel of the whole premix
    std::size_t piece_frames = 1;  ///< samples per channel of each piece but the last
    std::size_t channels = 1;
    std::uint64_t mix = 0;  ///< the remix it belongs to
    std::vector<std::shared_ptr<const Channels>> pieces;

    /// A premix of one piece: the whole soundtrack.
    [[nodiscard]] static Premix whole(std::shared_ptr<const Channels> channels, std::uint64_t mix = 0);
    /// Sample `i` of channel `c` (the last channel for a higher one); 0 where no piece is mixed, past the end and
    /// for a piece shorter than it should be.
    [[nodiscard]] float sample(std::size_t c, std::size_t i) const;
    /// Whether the piece holding sample `i` is mixed.
    [[nodiscard]] bool has(std::size_t i) const;
};

/// The loudness at a time of play; LUFS, minus infinity without a value.
struct Loudness {
    double momentary = 0;
    double short_term = 0;
    std::optional<kavro_core::sound::meter::Programme> summary;  ///< present once the premix was measured
};

/// The cells the output's audio thread, the remix workers and the UI thread share.
struct Shared {
    std::mutex premix_lock;
    std::shared_ptr<const Premix> premix;  ///< guarded by `premix_lock`; none until the first mix is done
    std::mutex programme_lock;
    std::shared_ptr<const kavro_core::sound::meter::Programme> programme;  ///< guarded by `programme_lock`
    std::mutex waker_lock;
    std::function<void()> waker;      ///< asks the GUI for a repaint; guarded by `waker_lock`
    std::atomic<double> position{0};  ///< read position in premix frames, fractional
    std::atomic<double> step{1};      ///< premix frames per output frame: the playback speed
    std::atomic<bool> sounding{false};
    std::atomic<bool> hushed{false};
    std::atomic<std::uint64_t> wanted_mix{0};
    std::atomic<std::uint64_t> installed_mix{0};
    /// The next mix is made from scratch (`Sound::remix_from_files`); cleared by the worker that does so.
    std::atomic<bool> from_scratch{false};
    /// The newest remix asked for and not yet started, with its own copy of what the mix reads; one worker at a time
    /// takes it, so a burst of edits never runs more than one mix (guarded by `work_lock`).
    struct Job {
        kavro_core::editor_doc::EditorDoc doc;
        TrackSet silenced;
        std::uint32_t rate = 0;
        std::uint64_t n = 0;
        Mixdown mixdown;      ///< the mix a test stands in for the premixer's, when set
        PieceMixdown pieces;  ///< the range mix a test stands in for `soundtrack_range`, when set
    };
    std::mutex work_lock;
    std::optional<Job> next_job;
    bool working = false;
    /// Wakes the mixer, which waits for the next job (with `work_lock`) while none is waiting.
    std::condition_variable_any work_wake;
    std::atomic<bool> dropped{false};  ///< the editor's sound is gone: waiting remixes are not mixed
    /// Someone reads the loudness figures (`Sound::loudness`): each premix is measured once it is installed. Until
    /// then none is: measuring minutes of sound costs far more than mixing the span an edit touched.
    std::atomic<bool> measuring{false};
    /// The sounds the installed premix left out because their files are not here, and those `check` said last
    /// (guarded by `missing_lock`).
    std::mutex missing_lock;
    std::vector<std::string> missing;
    std::vector<std::string> missing_said;
    std::atomic<std::uint64_t> finished_mix{0};  ///< remix workers that have ended, installed or not
    std::atomic<std::uint64_t> rendered{0};      ///< output frames the stream took from the premix
    std::atomic<std::size_t> largest_piece{0};   ///< the most sample frames one mixed piece of a premix held
    kavro_export::sound::Premixer premixer;      ///< used by the one remix worker running

    /// The device open asked for last and not yet taken by the opener, and the opener's result (guarded by
    /// `open_lock`). `n` numbers the requests: a result of an older request is closed, never installed.
    struct OpenRequest {
        std::optional<std::string> device;
        std::uint64_t n = 0;
        bool fallback = false;  ///< the default output after the chosen one went away
    };
    struct Opened {
        tl::expected<std::unique_ptr<kavro_os::audio::Stream>, kavro_os::PlatformError> stream;
        std::uint64_t n = 0;
        bool fallback = false;
    };
    std::mutex open_lock;
    std::optional<OpenRequest> next_open;
    std::optional<Opened> opened;
    bool opening = false;                       ///< an opener runs (guarded by `open_lock`)
    std::atomic<std::uint64_t> wanted_open{0};  ///< the newest open asked for

    void wake();
};

/// Fills one output buffer from the premix at the shared position (the audio thread's render function): output
/// channel c plays premix channel min(c, premix channels − 1), linearly interpolated; silence without a premix,
/// while not sounding, past the premix's end and while hushed. The position moves on while sounding, premix or not,
/// so that the play clock keeps running while a premix is being made.
void render(Shared& shared, std::span<float> out, int channels);

/// The sentence for sounds a mix left out because their files are missing (`kavro_export::sound::missing_sounds`):
/// one named, or the count with the first three names; none for none.
[[nodiscard]] std::optional<std::string> missing_sentence(const std::vector<std::string>& names);

class Sound {
  public:
    /// No output yet; the rate is 48,000 Hz until a stream is opened. `silent` keeps it that way (no device).
    explicit Sound(bool silent);
    ~Sound();
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    /// Asks a worker to open the output on `device` (none or an unknown name: the system default) unless silent;
    /// returns at once. The stream is taken at a later `check` (the waker asks for that frame), and the premix is
    /// then made again when the device's rate differs. A device that cannot be opened leaves the editor without
    /// sound; a stream already playing plays on until the new one is taken. The opener holds `output` while it
    /// runs, which may be after this object is gone.
    void open(std::shared_ptr<kavro_os::audio::Output> output, const std::optional<std::string>& device);
    /// Whether an open asked for has not been taken by `check` yet.
    [[nodiscard]] bool opening() const;
    /// Replaces the mixdown, which is the export's premixer (the same samples as the export's soundtrack mix
    /// `kavro_export::sound::soundtrack_muted`, remixed over the changed span only), so that the preview plays
    /// what an export would write (tests give their own).
    void set_mixdown(Mixdown mixdown) { mixdown_ = std::move(mixdown); }
    /// Replaces the range mix a long project's premix is made of, piece by piece (`soundtrack_range`; tests give
    /// their own).
    void set_piece_mixdown(PieceMixdown mixdown) { piece_mixdown_ = std::move(mixdown); }
    /// Asks the GUI for a repaint when a premix or a loudness programme arrives.
    void set_waker(std::function<void()> waker);

    /// Starts a new premix from a copy of the document on a worker thread; returns at once. The last one asked for
    /// wins: an older worker that finishes later installs nothing. A project whose sound lasts longer than a whole
    /// premix holds (`kavro_export::sound::premixed_whole`) is premixed in pieces around the playhead, made ahead
    /// of it while it plays and again where it is put. Which it is, is asked by the mixer, never here: a file that
    /// states no length is decoded to count it.
    void remix(const kavro_core::editor_doc::EditorDoc& doc, const TrackSet& silenced);
    /// `remix` made from scratch, for a change of the sound files the mix reads that the document does not show
    /// (an isolated voice written to the project's cache).
    void remix_from_files(const kavro_core::editor_doc::EditorDoc& doc, const TrackSet& silenced);
    /// Remixes asked for so far.
    [[nodiscard]] std::uint64_t remixes() const { return shared_->wanted_mix.load(); }
    /// Remixes that ran to their end, installed or not; one replaced while it waited is not counted.
    [[nodiscard]] std::uint64_t finished_mixes() const { return shared_->finished_mix.load(); }
    /// Whether a remix worker runs (a worker mixes with the mixdown it started with, also for the remixes asked
    /// for while it runs).
    [[nodiscard]] bool mixing() const;
    /// The number of the remix whose premix plays now (0: none yet); equal to `remixes` once the last change is
    /// heard. The loudness of that premix is measured after it is installed, so this leads `finished_mixes`.
    [[nodiscard]] std::uint64_t installed_mix() const { return shared_->installed_mix.load(); }
    /// Whether a premix is installed.
    [[nodiscard]] bool ready() const;
    /// Whether an output stream plays: with a premix installed, the play clock follows its position.
    [[nodiscard]] bool streaming() const { return stream_ != nullptr; }
    [[nodiscard]] bool silent() const { return silent_; }
    /// Frames per second of the premix and the stream.
    [[nodiscard]] double sample_rate() const { return rate_; }
    /// Per premix channel, the largest absolute sample in the `window` seconds before `t`; two zeros without a
    /// premix.
    [[nodiscard]] std::vector<double> peaks(double t, double window) const;
    /// The loudness at `t` from the installed premix's programme. Premixes are measured only once the figures are
    /// read: the first call finds none and has the installed premix measured (every later premix is measured as it
    /// is installed); the waker asks for a frame when the figures arrive.
    [[nodiscard]] Loudness loudness(double t);
    /// The most sample frames (per channel) one piece of a premix in pieces has held; 0 while every premix was
    /// whole.
    [[nodiscard]] std::size_t largest_piece() const { return shared_->largest_piece.load(); }
    /// Output frames the stream has taken from the premix so far.
    [[nodiscard]] std::uint64_t rendered() const { return shared_->rendered.load(); }
    /// What a `check` found.
    struct Checked {
        std::optional<std::string> gone;  ///< the sentence to show when sound was given up
        bool joined = false;              ///< a newly opened stream was taken: play should resume sound from the
                                          ///< playhead
    };
    /// Once per frame on the UI thread: takes a newly opened stream (remixing when its rate differs); a lost device
    /// falls back to the system default, then to no sound. Also says once for each new set of sound files the
    /// premix had to leave out (`missing_sentence`).
    [[nodiscard]] Checked check(const kavro_core::editor_doc::EditorDoc& doc, const TrackSet& silenced);

  private:
    [[nodiscard]] Checked check_output(const kavro_core::editor_doc::EditorDoc& doc, const TrackSet& silenced);
    void ask_open(const std::optional<std::string>& device, bool fallback);
    void install(std::unique_ptr<kavro_os::audio::Stream> stream, const kavro_core::editor_doc::EditorDoc& doc,
                 const TrackSet& silenced);

    std::shared_ptr<Shared> shared_;
    Mixdown mixdown_;
    PieceMixdown piece_mixdown_;
    std::shared_ptr<kavro_os::audio::Output> output_;
    std::unique_ptr<kavro_os::audio::Stream> stream_;
    std::uint32_t rate_ = 48000;
    bool silent_;
    kavro_core::work::Job opener_;  ///< the job that opens devices; joined on the closing job once this object goes
    kavro_core::work::Job mixer_;   ///< the job that remixes; joined on a job of its own once this object goes
    /// The last remix asked for that could be mixed (what the mix reads, and the rows left out), remixed when the
    /// loudness is first read so that its premix is measured.
    std::optional<std::pair<kavro_core::editor_doc::EditorDoc, TrackSet>> last_mix_;

  public:
    // The shared cells the editor writes: position in premix frames, speed, and whether the output plays.
    std::atomic<double>& position;
    std::atomic<double>& step;
    std::atomic<bool>& sounding;
    std::atomic<bool>& hushed;
};

}  // namespace kavro_editor::editor::sound

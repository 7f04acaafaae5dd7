#pragma once
// The "Clip from a link" card: a pasted page address is read by the link worker, one minute of its video at a time
// is cut and shown, In and Out are marked on it and that stretch is added to the project. The card owns no
// thread: the editor state's link methods start the worker's jobs and take their answers, the card plays the loaded
// minute, scrubs it and marks it.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include <tl/expected.hpp>

#include "kavro_core/model/visual.h"
#include "kavro_core/work/channel.h"
#include "kavro_editor/editor/link/work.h"
#include "kavro_editor/ui.h"
#include "kavro_media/decode.h"
#include "kavro_net/link.h"
#include "kavro_net/ytdlp.h"

namespace kavro_editor::editor {

namespace tokens {
struct Ed;
}
class EditorState;

namespace link {

namespace work {
class LinkWork;
}

/// The longest stretch shown at once and the longest one added, in seconds.
inline constexpr double MINUTE = 60;
/// The shortest stretch added, in seconds.
inline constexpr double SHORTEST_MARKS = 0.5;
/// The largest frame the minute's reader gives.
inline constexpr std::uint32_t FRAME_WIDTH = 640;
inline constexpr std::uint32_t FRAME_HEIGHT = 360;

/// What the worker said of a read: the page's facts and its first still's bytes, or why it cannot be clipped.
struct ReadAnswer {
    tl::expected<kavro_net::link::LinkInfo, kavro_net::ytdlp::Skip> page;
    std::optional<std::string> still;
    /// Why no page could be read at all: the web-video reader is missing and could not be installed.
    std::optional<std::string> problem{};
};
/// What a minute job says: the request's number and the minute's file, or why it could not be cut.
struct MinuteAnswer {
    std::uint64_t generation = 0;
    tl::expected<std::filesystem::path, work::LinkError> file;
};
/// Why a clip was not added: the sentence to show.
struct AddError {
    std::string sentence;
    bool operator==(const AddError&) const = default;
};
/// What an add job says: the clip's record, or why not.
using AddAnswer = tl::expected<kavro_core::model::Visual, AddError>;

/// The receiving end of a job's one answer.
template <class T>
using Receiver = std::shared_ptr<kavro_core::work::Channel<T>>;

/// Runs `job` on a thread of its own (not joined: an answer nobody waits for any more is dropped), or at once on
/// this thread when `in_place`; the receiving end of its answer. `unstarted` is the answer when no thread can be
/// started.
template <class T>
Receiver<T> run(bool in_place, std::function<T()> job, T unstarted) {
    auto rx = std::make_shared<kavro_core::work::Channel<T>>();
    if (in_place) {
        rx->send(job());
        return rx;
    }
    try {
        std::thread([weak = std::weak_ptr<kavro_core::work::Channel<T>>(rx), job = std::move(job)] {
            T answer = job();
            if (const auto alive = weak.lock()) alive->send(std::move(answer));
        }).detach();
    } catch (const std::system_error&) {
        rx->send(std::move(unstarted));
    }
    return rx;
}

namespace stage {
struct Idle {};
struct Reading {};
struct Failed {
    std::string text;
};
struct Ready {
    kavro_net::link::LinkInfo info;
};
}  // namespace stage
/// How far the link has been read.
using Stage = std::variant<stage::Idle, stage::Reading, stage::Failed, stage::Ready>;

namespace minute {
struct None {};
struct Loading {};
struct Failed {};
struct Ready {
    std::filesystem::path file;
};
}  // namespace minute
/// The loaded minute's file.
using Minute = std::variant<minute::None, minute::Loading, minute::Failed, minute::Ready>;

/// A (from, to) or (In, Out) pair of seconds of the page's video.
using Span = std::pair<double, double>;

/// The card's state, kept by the editor state; its link methods and the card both write it.
struct LinkUi {
    bool open = false;
    bool adding = false;
    std::string link_text;
    std::string minute_text;  ///< the "Minute from" field
    Stage stage = stage::Idle{};
    std::optional<Span> span;   ///< the loaded minute
    std::optional<Span> marks;  ///< In and Out, always within `span`
    Minute minute = minute::None{};
    std::optional<kavro_media::decode::VideoReader> reader;      ///< the loaded minute's frames
    std::optional<ui::Texture> still;                            ///< "ed-link-still"
    std::optional<std::pair<std::uint64_t, ui::Texture>> frame;  ///< "ed-link-frame" and the frame it shows
    std::optional<std::chrono::steady_clock::time_point> playing_since;
    double play_from = 0;
    double playhead = 0;           ///< seconds from the span's start
    std::uint64_t generation = 0;  ///< the latest minute request; older answers are dropped
    Receiver<ReadAnswer> read_rx;
    Receiver<MinuteAnswer> minute_rx;
    Receiver<AddAnswer> add_rx;
    /// Textures let go of that the card frees on its next frame (the state cannot reach the window).
    std::vector<ui::Texture> stale;

    /// Back to the closed state; the textures it held wait in `stale`, running jobs' answers are dropped.
    void close();
    /// The page's facts once read.
    [[nodiscard]] const kavro_net::link::LinkInfo* ready() const;
};

/// The sentence for a page that cannot be read.
[[nodiscard]] std::string_view skip_text(kavro_net::ytdlp::Skip skip);

/// The clock text of the card: "m:ss", with ".t" when the tenth is not 0 (0 → "0:00", 65.34 → "1:05.3").
[[nodiscard]] std::string fine_clock(double seconds);
/// "m:ss" of whole seconds (rounded; negative counts as 0).
[[nodiscard]] std::string whole_clock(double seconds);
/// `x` rounded to milliseconds.
[[nodiscard]] double millis(double x);
/// The start the "Minute from" field chooses for a video `duration` long: its decimal number, 0 when unreadable,
/// not finite or negative, at most the whole seconds of the duration.
[[nodiscard]] double chosen_start(std::string_view text, double duration);
/// The minute shown from `start` of a video `duration` long: at most `MINUTE` long, within the video.
[[nodiscard]] Span minute_span(double start, double duration);
/// The marks after "Set In" at `p` (seconds of the video) within `span`.
[[nodiscard]] Span set_in(const Span& span, const std::optional<Span>& marks, double p);
/// The marks after "Set Out" at `p`.
[[nodiscard]] Span set_out(const Span& span, const std::optional<Span>& marks, double p);
/// `x` rounded to tenths, written shortest ("0" when 0).
[[nodiscard]] std::string tenths(double x);

/// The three jobs of the card, run by `run` on the worker.
[[nodiscard]] ReadAnswer read_job(work::LinkWork& work, const std::string& text);
[[nodiscard]] MinuteAnswer minute_job(work::LinkWork& work, const std::string& page,
                                      const std::filesystem::path& output, double from, double to,
                                      std::uint64_t generation);
[[nodiscard]] AddAnswer add_job(work::LinkWork& work, const std::filesystem::path& project,
                                const kavro_net::link::LinkInfo& info, double in, double out);

namespace window {
/// Draws the card for one frame when it is open and carries out at most one action. `in_place` runs the link
/// jobs on this thread (tests).
void window(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& screen, EditorState& state, bool in_place);
}  // namespace window

}  // namespace link
}  // namespace kavro_editor::editor

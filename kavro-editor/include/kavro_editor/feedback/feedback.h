#pragma once
// Notes to the maker: the feedback panel's state (the note, its screenshots, the running send) and the one way a
// note goes out, shared with the crash card: on a short thread of its own, or at once where calls run inline,
// its result left in a slot the UI thread polls once per frame.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_editor/ui.h"
#include "kavro_net/feedback.h"
#include "kavro_os/window.h"

namespace kavro_editor::app {
class PageServices;
}

namespace kavro_editor::feedback {

using kavro_net::account::AccountResult;

/// Where the result of one send lands. The sending side fills it once; the UI side takes it.
struct SendSlot {
    std::mutex mutex;
    std::optional<AccountResult<void>> result;
    /// Takes the result when it is there.
    [[nodiscard]] std::optional<AccountResult<void>> take();
};

/// The account client a note goes through, and whether calls run on the UI thread (tests).
struct Sender {
    std::shared_ptr<kavro_net::library::LibraryApi> api;
    bool inline_calls = false;
};
/// The signed-in account's client of `app` (any account with a real server); none for the local test account.
[[nodiscard]] std::optional<Sender> sender_of(app::PageServices& app);

/// Sends `note`: this computer's facts are put into its context, then the feedback client sends it. Inline: at
/// once on this thread; otherwise on a detached thread that asks for a frame (`wake`) when done. The result lands
/// in the returned slot.
[[nodiscard]] std::shared_ptr<SendSlot> start_send(kavro_net::feedback::FeedbackNote note, const Sender& sender,
                                                   std::function<void()> wake);
/// The note's context with the entries of `facts` set in it: a key already there keeps its place and takes the
/// new value, new keys go to the end. Anything but an object leaves it as it is.
void add_facts(kavro_net::feedback::Value& context, const kavro_net::feedback::Value& facts);

/// What the note's context says of the screen: `page`, language "en", the look, the window's size in points (the
/// screen's too, the window's when the screen is not known), its pixels per point, and the beta channel.
[[nodiscard]] kavro_net::feedback::PageContext page_context(app::PageServices& app, std::string_view page);
/// Whether reports say the beta channel: a version text holding "-beta".
[[nodiscard]] bool beta_version(std::string_view version);

/// What the panel shows.
struct State {
    enum class Kind : std::uint8_t { Idle, Sending, Sent, Failed };
    Kind kind = Kind::Idle;
    /// `Failed` only: the sentence to show; none says "Check your connection and try again.".
    std::optional<std::string> message;
    bool operator==(const State&) const = default;
};

/// The screenshot asked for.
struct ShotPick {
    enum class Kind : std::uint8_t { None, WholeApp, Area, Picking };
    Kind kind = Kind::None;
    /// `Area`: the rectangle in points, window coordinates.
    ui::Rect area{};
    /// `Picking`: where the drag started, and the latest point of it.
    std::optional<std::pair<float, float>> start;
    std::optional<std::pair<float, float>> latest;
    /// `WholeApp` and `Area`: the window was asked for its picture.
    bool asked = false;
    bool operator==(const ShotPick&) const = default;
};

/// The smallest drag that picks an area, in points each way.
inline constexpr float MIN_PICK = 8;
/// The widest picture sent, and the width it falls back to when that does not fit the size limit.
inline constexpr int MAX_SHOT_WIDTH = 1600;
inline constexpr int SMALL_SHOT_WIDTH = 1100;

/// The window's picture as a JPEG of at most 1.5 MiB when it can be made so: cut to the picked area (for
/// `ShotPick::Area`, `scale` pixels per point), at most 1,600 pixels wide, at quality 82, else 60, else the cut
/// picture at most 1,100 wide at quality 60 whatever its size. None when the picture is short of its bytes or
/// the encoder fails.
[[nodiscard]] std::optional<std::string> shot_jpeg(const kavro_os::window::Image& picture, const ShotPick& pick,
                                                   float scale);

class FeedbackUi {
  public:
    /// Takes a finished send's result: success empties the note and the screenshots; a failure keeps them.
    void collect(kavro_os::window::Context& window);
    /// Keeps a screenshot, unless four are kept already.
    void add_shot(std::string jpeg);
    /// Drops screenshot `index` and frees its thumbnail; an index out of range does nothing.
    void remove_shot(std::size_t index, kavro_os::window::Context& window);
    /// Takes the picture the window left in `got`.
    [[nodiscard]] std::optional<kavro_os::window::Image> take_got();
    /// The thumbnail of screenshot `index`, made and uploaded on its first use (fitted into 160 × 120 pixels);
    /// none when the picture cannot be decoded.
    [[nodiscard]] std::optional<ui::Texture> thumb(std::size_t index, kavro_os::window::Context& window);
    /// Frees every thumbnail.
    void free_thumbs(kavro_os::window::Context& window);

    /// The running send's slot.
    std::shared_ptr<SendSlot> rx;
    std::string note;
    std::vector<std::string> shots;
    std::vector<std::optional<ui::Texture>> thumbs;
    State state;
    ShotPick pick;
    /// Where the window's picture arrives.
    struct Got {
        std::mutex mutex;
        std::optional<kavro_os::window::Image> picture;
    };
    std::shared_ptr<Got> got = std::make_shared<Got>();
    bool open = false;
};

}  // namespace kavro_editor::feedback

#pragma once
// The pick card: when the video run's picture check leaves line parts without a good picture, the run asks the
// owner, and the card over the chat pages shows each part's line and candidates. Per part the owner picks a
// candidate, asks for a search with own words, brings an own picture or clip, or leaves it; the card sends one
// answer back to the waiting run. Every answer is also appended to the owner's pick records ("picks.jsonl").
//
// The card's values live here, without the interface; `draw` paints it over the page.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <boost/json/object.hpp>

#include "kavro_core/work/channel.h"
#include "kavro_run/pick.h"

namespace kavro_editor::chat {
class AppSide;
}
namespace kavro_editor::chat::screens {
struct ChatUi;
}

namespace kavro_editor::chat::pick_card {

namespace fs = std::filesystem;
using kavro_run::pick::PickAnswer;
using kavro_run::pick::PickAsk;
using kavro_run::pick::Visual;

/// The answers to one card, one per question; none when no answer came (stopped or dropped).
using Answers = std::vector<PickAnswer>;
/// The one-slot channel a card answers on. The card closes it when it goes without sending.
using Reply = kavro_core::work::Channel<std::optional<Answers>>;

/// The owner's current choice for one part.
struct Choice {
    struct Tile {
        std::size_t index = 0;
        bool operator==(const Tile&) const = default;
    };
    struct Search {
        bool operator==(const Search&) const = default;
    };
    struct Own {
        Visual visual;
        std::string name;  ///< the file name shown to the owner
        bool operator==(const Own&) const = default;
    };
    struct Leave {
        bool operator==(const Leave&) const = default;
    };
    std::variant<Tile, Search, Own, Leave> what = Leave{};
    bool operator==(const Choice&) const = default;
};

/// The card the chat video run holds while the run waits for the owner. Only the UI thread touches it.
class PickCard {
  public:
    /// Every choice `Leave`, every words field empty.
    PickCard(std::vector<PickAsk> asks, std::shared_ptr<Reply> sender, fs::path project_folder);
    PickCard(PickCard&&) noexcept = default;
    PickCard& operator=(PickCard&& other) noexcept;
    PickCard(const PickCard&) = delete;
    PickCard& operator=(const PickCard&) = delete;
    /// A card that goes unsent closes its channel: the run's wait ends with no answer.
    ~PickCard();

    /// The answers of "Use my picks": a tile's candidate id (skipped when the index is out of range), the trimmed
    /// words of a search (skipped when blank or when the part may not search), the own visual, or skipped.
    [[nodiscard]] Answers answers() const;
    /// Sends `answers` and closes the channel; a run no longer waiting drops it without a word.
    void send(std::optional<Answers> answers) &&;

    std::optional<std::size_t> focus;  ///< the part whose words field takes the keyboard when next drawn
    std::vector<PickAsk> asks;
    std::vector<Choice> choices;
    std::vector<std::string> words;
    fs::path project_folder;  ///< where the owner's own files are copied ("media")
    float height = 0;         ///< the scrolling content's height in points, measured last frame

  private:
    void close();
    std::shared_ptr<Reply> sender_;
};

/// Draws the chat video run's card, if it holds one, over the page (the last thing a chat page draws), and sends
/// its answer when the owner gives one: "Use my picks", "Leave them all", or "Stop the video" (which also stops
/// a working run and answers nothing).
void draw(AppSide& app, screens::ChatUi& state);

// ---- Texts -------------------------------------------------------------------------------------

/// The subtitle for `parts` questions (singular for one).
[[nodiscard]] std::string subtitle(std::size_t parts);
/// "Part {} of {} · line {}", all counted from 1.
[[nodiscard]] std::string part_label(std::size_t index, std::size_t parts, std::size_t line);
/// Why the part needs the owner: a named person or place, a kept but weak candidate, or nothing that fits.
[[nodiscard]] std::string_view reason_of(const PickAsk& ask);

// ---- Pictures ----------------------------------------------------------------------------------

/// The one picture address that stands for a visual: a clip's first preview frame, else its thumbnail; a
/// picture's "thumbnailUrl", "checkImageUrl" or "imageUrl" (the first non-empty). None when it has none.
[[nodiscard]] std::optional<std::string> tile_url(const Visual& visual);

// ---- Records -----------------------------------------------------------------------------------

/// One record per question: what was asked and offered and what the owner answered (a missing answer counts as
/// skipped), stamped `at`.
[[nodiscard]] std::vector<boost::json::object> records(const std::vector<PickAsk>& asks, const Answers& answers,
                                                       std::string_view at);
/// Appends the records to "learning/picks.jsonl" in `data_folder`, one compact line each. Never fails towards its
/// caller: a folder or file that cannot be written leaves the answers unrecorded.
void keep_records(const fs::path& data_folder, const std::vector<PickAsk>& asks, const Answers& answers,
                  std::string_view at);

}  // namespace kavro_editor::chat::pick_card

#pragma once
// What the thread of a chat shows: each saved event becomes zero, one or a few drawn items, built once when the
// chat is opened, with the pictures they name registered in the thread's picture list.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kavro_core/chats.h"

namespace kavro_editor::chat::real_chat {

/// An index into the thread's pictures.
using Pic = std::optional<std::size_t>;

/// A step's mark.
enum class Mark : std::uint8_t { Done = 0, Failed = 1, Stopped = 2, NotDone = 3 };

namespace item {
struct Script {
    std::uint32_t words = 0;
    /// The script itself; empty when only its word count is known (a script file).
    std::string text;
};
struct Owner {
    std::string text;
};
/// The head of a reply no AI answered, before its time.
inline constexpr std::string_view NO_AI_ANSWERED = "No AI answered";
struct AiReply {
    std::string head, body, foot;
    std::vector<std::pair<std::string, std::string>> sources;  ///< (title, address), in display order
    std::vector<kavro_core::chats::AgentTool> tools;           ///< the reply's tool calls, in order
    std::optional<std::string> undo_key;
    std::size_t index = 0;
    bool undone = false;
    /// The turn ended without an answer: the body is its error and what to do next.
    bool failed = false;
};
struct Said {
    std::string text;
    std::optional<std::string> quote;
};
/// The look choice: format 0–3, visuals 0–2, transition 0–4, hook 0–1, style 0–11, speed 0–1.
struct LookAsk {
    std::uint8_t format = 0, visuals = 0, transition = 0, hook = 0, style = 0, speed = 0;
    bool answered = false;
};
struct Trailer {
    std::uint8_t music = 0;  ///< 0 automatic, 1 the owner's file, 2 the free library
    std::uint32_t seconds = 0;
    bool answered = false;
};
struct VoiceAsk {
    std::string service, voice;
    std::uint32_t characters = 0;
};
struct StepLine {
    std::string text;
    Mark mark = Mark::Done;
};
/// A step of a running run: its progress, and the parts done of how many when the step counts parts (0 of 0:
/// it does not). `live`: the run is running in this chat now, so the card offers Stop; a sample's card is not.
struct Working {
    std::string title, subtitle;
    float progress = 0;
    std::vector<Pic> pictures;
    std::uint32_t done = 0, total = 0;
    bool live = false;
};
struct Found {
    std::string subtitle;
    std::vector<Pic> pictures;
    std::vector<std::pair<std::string, std::string>> rows;
    std::uint32_t count = 0;
};
struct Checking {
    std::string subtitle;
    std::vector<Pic> pictures;
    std::uint32_t count = 0;
};
struct Heading {};
struct WeakCut {
    std::string words, reason;
    Pic picture;
    std::uint32_t line = 1;
    bool usable = false;
    /// The cut's place on the main track when the video was made, counted from 0.
    std::uint64_t cut = 0;
};
struct WeakCuts {
    std::vector<WeakCut> cuts;
    std::uint32_t more = 0;
};
struct Video {
    std::string title, subtitle, duration;
    Pic cover;
    /// What the card's "Details" unfolds, as (label, value) rows: the voice, the cuts and the stock credits.
    std::vector<std::pair<std::string, std::string>> details;
};
struct Credits {
    std::uint32_t count = 0;
};
struct Failure {
    std::string title, message;
    std::vector<std::string> buttons;
};
struct Review {
    std::vector<Pic> pictures;
    std::uint32_t watched = 0, total = 0;
};
struct LyricSettings {
    std::optional<std::uint8_t> answer;  ///< 0 the best part, 1 the whole song, 2 let me choose
};
struct LyricLine {
    float start = 0, end = 0;
    std::string text;
};
struct LyricLines {
    std::vector<LyricLine> lines;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> chosen;
};
struct LyricPlan {
    std::uint32_t step = 0;
};
struct LyricVideo {
    std::string title, duration;
    std::uint32_t synced = 0;
};
struct Actions {
    std::vector<std::string> ids;
    /// The tab of the AI & keys page that "Open Settings" shows: 1 ("Stock pictures") when the text asks for a
    /// stock site's key, else 0 ("AI").
    std::uint8_t keys_tab = 0;
};
}  // namespace item

/// One drawn item of a thread; the kinds' order is their number (0 `Script` … 21 `Actions`).
using Event = std::variant<item::Script, item::Owner, item::AiReply, item::Said, item::LookAsk, item::Trailer,
                           item::VoiceAsk, item::StepLine, item::Working, item::Found, item::Checking, item::Heading,
                           item::WeakCuts, item::Video, item::Credits, item::Failure, item::Review, item::LyricSettings,
                           item::LyricLines, item::LyricPlan, item::LyricVideo, item::Actions>;

/// The head of a thread.
struct Header {
    Pic picture;
    std::string title;
    std::string subtitle;
    bool in_project = false;
};

/// A shown thread: its head and its items.
struct Thread {
    Header header;
    std::vector<Event> items;
};

/// The pictures a thread names, each once: a data address, or a file relative to the project's folder.
struct Pics {
    struct Source {
        enum class Kind : std::uint8_t { File, DataUrl } kind = Kind::File;
        std::string text;  ///< the path, or the data address
    };
    std::vector<Source> sources;
    std::optional<std::filesystem::path> folder;
    std::map<std::string, std::size_t, std::less<>> seen;

    /// The picture index of a text; none when it names nothing that can be shown.
    Pic add(std::string_view text);
};

/// The project a chat belongs to, as the lists give it.
struct ProjectInfo {
    std::string name;
    double seconds = 0;  ///< the video's length; 0 without one
    std::optional<std::filesystem::path> folder;
    std::optional<std::uint64_t> clips;  ///< the cuts of its video; none when not known
    /// Its voiceover file is gone (`restore_points::voice_in_place`): the video in place plays without a voice.
    bool voice_gone = false;
};

/// A run step id's short name: "search" → "Footage"; ids not known stay as they are.
[[nodiscard]] std::string_view step_name(std::string_view id);
/// A run step id's name while it runs: "search" → "Footage from Pexels and Pixabay".
[[nodiscard]] std::string_view step_long_name(std::string_view id);
/// A look style's place in the styles table; none (a missing style) is 11.
[[nodiscard]] std::uint8_t style_place(std::optional<std::string_view> id);

/// Appends the items of event `index` of a chat titled `title`; `voice` is the voice the chat's run settled on
/// before it (a video's details; empty: none); `live_turn` the event of the turn that is answering right now.
void push_event(std::vector<Event>& items, std::size_t index, const kavro_core::chats::ChatEvent& event,
                std::string_view title, Pics& pics, bool live, bool last, std::string_view voice = {},
                std::optional<std::size_t> live_turn = std::nullopt);

/// The head and items of a chat; `live` when the chat's video run works right now, `live_turn` the event of the
/// chat's turn that is answering right now.
[[nodiscard]] Thread events_live(const kavro_core::chats::ChatRecord& record, const std::optional<ProjectInfo>& project,
                                 Pics& pics, bool live, std::optional<std::size_t> live_turn = std::nullopt);

/// The thread shown for a chat that cannot be read.
[[nodiscard]] Thread unreadable();

}  // namespace kavro_editor::chat::real_chat

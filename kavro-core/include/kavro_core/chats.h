// A project's saved chats: the typed, read-only view of one chat document, the one gate every read and write of a
// chat passes (`validate_chat`), the rules of its events, and the chat file itself. The JSON tree stays the stored
// form: nothing turns a record back into JSON, so keys the view does not know survive every save.
#pragma once

#include "kavro_core/chat_error.h"
#include "kavro_core/json.h"

#include <tl/expected.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kavro_core::chats {

// ---- Sub-records ------------------------------------------------------------------------------

/// The owner's answers to the questions card of a script-to-video chat.
struct Answers {
    std::string format, visuals, transition;
    std::optional<std::string> hook, style, speed;
    bool operator==(const Answers&) const = default;
};

/// One chat tool call made during an agent reply.
struct AgentTool {
    std::string name, summary;
    bool ok = false;
    bool operator==(const AgentTool&) const = default;
};

/// One web source an agent reply cites.
struct SourceRef {
    std::string ref, title, domain, url;
    bool operator==(const SourceRef&) const = default;
};

/// One line of a song's lyrics with its time in the song, in seconds.
struct SongLine {
    double index = 0;
    std::string text;
    double start = 0;
    std::optional<double> end;
    bool operator==(const SongLine&) const = default;
};

/// The stretch of song lines the owner picked, counted from 0.
struct LinePick {
    double first = 0, last = 0;
    bool operator==(const LinePick&) const = default;
};

/// A stretch of a song in seconds.
struct Span {
    double from = 0, to = 0;
    bool operator==(const Span&) const = default;
};

/// How many of a video's words were checked against the sung voice, and how many were out of sync.
struct SyncCount {
    double checked = 0, out = 0;
    bool operator==(const SyncCount&) const = default;
};

// ---- Events -----------------------------------------------------------------------------------

struct User {
    std::string text;
    std::optional<json::Value> file;
    std::optional<std::string> script;
    std::optional<json::Value> topic, song;
};

struct AiText {
    std::string text;
    std::optional<std::vector<std::string>> actions;
    std::optional<json::Value> says;
};

struct Questions {
    std::optional<Answers> answers;
    std::optional<json::Value> style;
};

struct Trailer {
    std::int64_t seconds = 0;
    json::Value music;  ///< null is a value here
    bool decided = false;
};

struct Hook {
    std::string line;
    std::optional<std::vector<std::string>> cards;
    std::optional<std::string> title;
    std::string formula, why;
};

struct Voice {
    std::optional<std::string> decision, voice;
    std::optional<double> characters;
};

struct Run {
    std::string started_at;
    std::optional<std::string> ended_at;
    json::Object steps;
    std::vector<std::string> activity;
    std::optional<std::vector<json::Value>> plan;
    std::optional<json::Value> card;
};

struct Video {
    double duration = 0, lines = 0, cuts = 0, weak = 0;
    std::string format;
    std::vector<json::Value> shots, parts;
    std::optional<bool> unchecked;
};

struct Error {
    std::string message;
    std::optional<std::string> step, service;
    /// The owner stopped the run: nothing went wrong.
    std::optional<bool> stopped;
};

struct Review {
    std::string started_at;
    std::optional<std::string> ended_at;
    std::string state, by;
    std::optional<std::string> error;
    std::optional<double> changed;
    std::optional<json::Value> review;
};

/// The "provider" of a reply no AI answered (its "model" is then empty): no AI was set up to be asked.
inline constexpr std::string_view NO_PROVIDER = "none";

struct Agent {
    std::string turn;
    /// Who answered: "claude-cli", "codex-cli", "gemini-api", "anthropic-api", "openai-api", or `NO_PROVIDER`;
    /// none (older chats) reads as "claude-cli".
    std::optional<std::string> provider;
    std::string model, started_at;
    std::optional<std::string> ended_at;
    std::string state;
    std::optional<std::string> stop_reason, error;
    /// "not-setup", "old-cli", "limit" or "failed" when the turn ended in an error.
    std::optional<std::string> error_code;
    std::string text;
    std::vector<AgentTool> tools;
    std::optional<double> edits;
    std::optional<bool> undone;
    std::vector<SourceRef> sources;  ///< empty when the key is absent
};

/// Which part of the song a lyric video uses: "best", "whole" or "choose"; none until the owner answers.
struct LyricSettings {
    std::optional<std::string> part;
};

struct LyricLines {
    std::vector<SongLine> lines;
    std::optional<LinePick> pick;  ///< none until the owner picks
};

struct LyricRun {
    std::string started_at;
    std::optional<std::string> ended_at;
    std::optional<std::string> waiting;  ///< "lines" or "lyrics"
    json::Value card;
};

struct LyricVideo {
    std::string file;  ///< relative to the project folder
    double duration = 0;
    std::string title;
    Span part;
    double scenes = 0;
    SyncCount sync;
    std::optional<std::string> poster;  ///< a JPEG data address
};

/// One entry of a chat's event list, told apart in the file by its "type".
using ChatEvent = std::variant<User, AiText, Questions, Trailer, Hook, Voice, Run, Video, Error, Review, Agent,
                               LyricSettings, LyricLines, LyricRun, LyricVideo>;

/// The "type" text of an event's kind.
[[nodiscard]] std::string_view type_of(const ChatEvent& e);

/// One saved chat. A plain value: a copy shares nothing with the record it was made from.
struct ChatRecord {
    std::uint8_t version = 0;  ///< 1, 2 or 3
    std::string id;
    std::optional<std::string> project_id;
    std::string title, created_at, updated_at;
    bool pinned = false, archived = false;
    std::vector<ChatEvent> events;
};

/// Reads one event object. The failure's words are for the reader's own tests; callers show only the event's
/// position. Only `validate_chat` reads events for the program; the event rules run before it.
[[nodiscard]] json::Read<ChatEvent> read_event(const json::Value& v);

// ---- Validation -------------------------------------------------------------------------------

/// The typed record of a chat document, or the one-line reason it is refused ("bad chat id", "event 3 is
/// damaged", ...). Pure: reads only its argument; safe on any thread.
[[nodiscard]] ChatResult<ChatRecord> validate_chat(const json::Value& doc);

/// Whether one event of a chat's list is acceptable by the rules of its kind.
[[nodiscard]] bool event_ok(const json::Value& v);

/// A look style: one of the built-in style words, or "own:" and twelve lower-case hex digits.
[[nodiscard]] bool style_form(const json::Value& v);

/// A JSON number with a finite value.
[[nodiscard]] bool num(const json::Value& v);
/// A JSON array of at most 200 elements, each passing `check`.
[[nodiscard]] bool list_of(const json::Value& v, const std::function<bool(const json::Value&)>& check);

/// A JSON string of at most 300 UTF-16 code units.
[[nodiscard]] bool text(const json::Value& v);

/// Whether a text is one of the interface message keys a reply may name.
[[nodiscard]] bool says_key(std::string_view key);

/// The length of valid UTF-8 text in UTF-16 code units, counted on the bytes without decoding.
[[nodiscard]] std::size_t units(std::string_view s);

// ---- Checks inside an event's free payloads ---------------------------------------------------

namespace deep {

/// The key is present and holds a finite number.
[[nodiscard]] bool is_num(const json::Object& o, std::string_view key);
/// A music track's `author` is text of at most 120.
[[nodiscard]] bool is_text(const json::Object& track);
/// An object whose `from` and `to` are finite numbers.
[[nodiscard]] bool span(const json::Value& v);
/// One of the source words of a picture.
[[nodiscard]] bool site(const json::Value& v);
/// A picture of a cut.
[[nodiscard]] bool picture(const json::Value& v);
/// A run's steps: one object per id, in order.
[[nodiscard]] bool steps_are(const json::Value& steps, const std::vector<std::string_view>& ids);
/// A review report's findings.
[[nodiscard]] bool review_facts(const json::Value& v);
/// A key may be left out; present, it must pass `check`.
[[nodiscard]] bool opt(const json::Object& o, std::string_view key,
                       const std::function<bool(const json::Value&)>& check);
/// A run's progress card: its steps and the blocks of each stage of the run.
[[nodiscard]] bool plan_facts(const json::Value& v);
/// A lyric run's card: its five steps and the blocks of song, voice, words, plan and render.
[[nodiscard]] bool song_plan_facts(const json::Value& v);
/// A trailer's music: chosen by the assistant, or a track of the library or the owner's own file.
[[nodiscard]] bool trailer_music(const json::Value& v);
/// An https address on exactly `host` whose path starts with `prefix`.
[[nodiscard]] bool music_url_ok(std::string_view address, std::string_view host, std::string_view prefix);

/// The named patterns of the payload checks.
enum class Named { LyricFile, SongAsset, YoutubeId, Hex, Ytimg, OwnMusic };
[[nodiscard]] bool matches(Named which, std::string_view text);

}  // namespace deep

// ---- The chat file ----------------------------------------------------------------------------

/// A chat id: "chat-" and 6 to 32 lower-case letters or digits.
[[nodiscard]] bool is_chat_id(std::string_view text);
/// A project id a chat may name: 1 to 80 lower-case letters, digits and "-", beginning with a letter or digit.
[[nodiscard]] bool is_project_id(std::string_view text);

/// A chat file larger than this is refused before it is read.
inline constexpr std::uint64_t MAX_CHAT_FILE_BYTES = 64ull << 20;

/// A chat read from its file: the stored tree, kept whole for the next save, and its typed view.
struct LoadedChat {
    json::Value tree;
    ChatRecord record;
};

/// Reads and validates one chat file; a missing, oversized, truncated or refused file gives one sentence.
[[nodiscard]] ChatResult<LoadedChat> read_chat_file(const std::filesystem::path& path);

/// Validates the tree and writes it unchanged with the atomic write: a refused tree is not written, and a write
/// stopped at any moment leaves the old file or the new one, whole.
[[nodiscard]] ChatResult<void> write_chat_file(const std::filesystem::path& path, const json::Value& tree);

}  // namespace kavro_core::chats

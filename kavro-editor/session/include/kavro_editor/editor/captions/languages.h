#pragma once
// The caption languages of a project: the main captions (track 0) and up to three more caption tracks, each under a
// language code and an optional name of the user's. Lists them as chips, the languages still free to add, and adds,
// renames and removes a language as one undo step each.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "kavro_editor/editor/commands.h"

namespace kavro_editor::editor {
class SessionCore;
}

namespace kavro_editor::editor::captions::languages {

/// The most caption tracks a video keeps: the main captions and three languages.
inline constexpr std::size_t MAX_TRACKS = 4;
/// The longest name the user gives a language, in characters.
inline constexpr std::size_t MAX_NAME = 40;

/// One caption track as the language row, the timeline and the tools list it.
struct Chip {
    std::string name;  ///< the user's name, else the language's English name; "Main" for main captions of no language
    std::string lang;  ///< the language code; empty for main captions of no language
    std::size_t index = 0;  ///< the track: 0 the main captions
    bool on = false;        ///< the track's captions are shown
    bool operator==(const Chip&) const = default;
};

/// A language offered for adding.
struct Language {
    std::string_view code;
    std::string_view name;  ///< English
};

/// The languages a caption track can be added in, in the order offered.
[[nodiscard]] std::span<const Language> table();

/// The English name of a language code ("es" → "Spanish"); the code itself when it has none.
[[nodiscard]] std::string language_name(std::string_view code);

/// How a new language's captions start.
enum class Start : std::uint8_t { CopyMain = 0, File = 1, Speech = 2, Empty = 3 };

/// A start mode as the add form offers it.
struct StartMode {
    Start start;
    std::string_view label;
    std::string_view hint;
};
/// The start modes, in the order offered.
[[nodiscard]] std::span<const StartMode> start_modes();

/// Why a new language's words are not translated: said where the main captions' words are copied to type over.
inline constexpr std::string_view NO_TRANSLATION =
    "Kavro can't translate captions on this computer (this build has no translation engine), so type the "
    "translated words over the copied ones in All captions.";

/// Every caption track of the project, track 0 first.
[[nodiscard]] std::vector<Chip> chips(const SessionCore& session);

/// The track of a language code: 0 for an empty code or "main", else the language stored under exactly that code.
[[nodiscard]] std::optional<std::size_t> track_of(const SessionCore& session, std::string_view code);

/// A language no caption track has yet (the main captions' heard language counts), with its place in `table()`.
struct FreeLanguage {
    std::size_t table_index = 0;
    Language language;
};
[[nodiscard]] std::vector<FreeLanguage> free_languages(const SessionCore& session);

/// Where a new language's captions go, in percent of the frame height: above the main captions when there is room,
/// else below them; 5 to 95, to a tenth.
[[nodiscard]] double place_for_new(const SessionCore& session);

/// Adds a caption track in language `code` as one step "Added {name} captions", in the main captions' look at
/// `place_for_new`, shown. With `Start::CopyMain` it starts with the words the main captions show (refused with a
/// sentence when they show none); otherwise it starts empty. Refused with a sentence at four tracks or when a track
/// has the code already. Gives the new track.
[[nodiscard]] tl::expected<std::size_t, commands::CommandError> add_language(SessionCore& session,
                                                                             std::string_view code, Start start);

/// Names language `track` (1 … languages) `text`, trimmed and cut to 40 characters, as one step "Renamed a caption
/// language"; a blank text or the code's English name removes the name. False when nothing changed.
bool rename_language(SessionCore& session, std::size_t track, std::string_view text);

/// Removes caption language `track` (1 … languages) as one step "Removed {name} captions"; the list's key goes with
/// the last language.
bool remove_language(SessionCore& session, std::size_t track);

/// The codes of the stored caption languages, in track order (track n is entry n − 1).
[[nodiscard]] std::vector<std::string> languages_of(const SessionCore& session);

}  // namespace kavro_editor::editor::captions::languages

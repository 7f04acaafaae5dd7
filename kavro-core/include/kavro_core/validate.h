// The gate every project document passes: ordered refusals, repairs with notes, and a rebuild of the whole
// document from the keys this program knows, read at last into the typed `model::Project`.
//
// Everything here is pure: it reads its arguments only and changes none but a document handed over.
#pragma once

#include "kavro_core/error.h"
#include "kavro_core/json.h"
#include "kavro_core/model.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_core::validate {

// ---- Result -----------------------------------------------------------------------------------

/// One repair made while validating; the number is the order in which the checks run.
enum class Repair : std::uint8_t {
    BackupRestored,  ///< put first by the project store after falling back to the backup; never by `validate`
    VersionUnreadable,
    CutLengthMode,
    CutLength,
    Captions,
    CaptionLanguage,
    SavedTimeline,
    Hook,
    FrameShape,
    FitBackground,
    FrameRate,
    CutsUnreadable,
    CutsOrder,
    CutsWithoutLength,
    CutsPastLast,
    CutBeforeZero,
    CutsOverlap,
    CutsApart,
    CutJoins,
    EndGap,
    LengthUnreadable,
    TrackLength,
    CaptionWords,
    CutValues,
    Sources,
    LineItems,
    LineParts,
    Lyric,
    NameLength,
};

inline constexpr std::size_t REPAIR_COUNT = 29;

/// The notes shown for the repairs, indexed by the variant's number.
inline constexpr std::array<std::string_view, REPAIR_COUNT> REPAIR_NOTES = {
    "The last save was damaged; the previous save was restored.",
    "The saved file version couldn't be read, so it was worked out from what the project holds.",
    "The cut-length mode was reset to \"Locked\".",
    "The cut length was reset to 1.5\u20133.0 s.",
    "The saved caption settings were damaged, so captions are off. Switch them on again in the editor's Text tab.",
    "A saved caption language was damaged and was removed. The other captions are kept.",
    "A saved timeline was damaged and was removed. The other timelines are kept.",
    "The saved cinematic hook was damaged, so its look and sounds are off.",
    "The saved frame shape was damaged, so the video is in its first shape again.",
    "The saved Fit background was damaged, so every picture fills the frame again.",
    "The saved frame rate was damaged, so the video is at 30 fps again.",
    "Some saved cuts couldn't be read, so they were left out.",
    "The saved cuts were out of order, so they are now in time order.",
    "Some saved cuts had no length, so they were taken out of the video.",
    "The saved cuts ran past 10 hours, so the video now ends at 10 hours.",
    "The first saved cut started before the video does, so it now starts at 0:00.",
    "Some saved cuts overlapped, so each now ends where the next one starts.",
    "The saved cuts left empty stretches between them, so each stretch is now a gap.",
    "Some saved cuts missed each other by less than a microsecond, so they now meet.",
    "The saved cuts ended before the rest of the video, so the time after them is now a gap.",
    "The saved length of the video couldn't be read, so the video now ends where its cuts and clips end.",
    "The saved length of the video didn't match its cuts, so the video now ends where its last cut ends.",
    "Some saved caption words lay outside the video, so each now lies within it.",
    "Some saved cuts held a speed, a speed curve, key frames, a source length or a picture size past what the "
    "editor allows, so each was brought within it.",
    "Some saved details were unreadable, so when you send the script again in the chat, the services are asked "
    "again.",
    "The saved item pictures were damaged and were removed. To find them again, send the script again in the chat "
    "(the voiceover is reused).",
    "The saved parts were damaged and were removed. To cut the lines again, send the script again in the chat (the "
    "voiceover is reused).",
    "The saved lyric video details were damaged and were removed. Send the song again in the chat to make it again.",
    "The saved name was longer than the 100 characters a name can have, so it is cut to them; the file as it was, "
    "with the whole name, is kept beside the project.",
};

/// The one-sentence note of a repair.
[[nodiscard]] constexpr std::string_view note(Repair r) { return REPAIR_NOTES[static_cast<std::size_t>(r)]; }

/// The notes of `repairs` in their order, one after another with a space between; empty for none.
[[nodiscard]] inline std::string notes_of(std::span<const Repair> repairs) {
    std::string out;
    for (const Repair r : repairs) {
        if (!out.empty()) out += ' ';
        out += note(r);
    }
    return out;
}

class Validated;

/// What opening changed, for the person: the notes of `v.repairs` in their order, the cuts left out named by their
/// places ("Saved cuts 2 and 5 couldn't be read, so they were left out."), and so the cuts whose values were
/// bounded ("Saved cut 1 held its speed past what the editor allows, so it was brought within it."); empty for none.
[[nodiscard]] std::string told(const Validated& v);

/// A document that passed validation: the repairs made and the rebuilt document, which is known to read as a
/// typed project. The typed project is read from the document when it is first asked for, not by `validate`: a
/// caller that needs only one of the two forms never pays for the other. `project()` copies what the project
/// keeps out of the document and keeps both; `take_project()` moves it out of the document, which is then gone.
/// One thread uses a result at a time.
class Validated {
  public:
    Validated(json::Object data, std::vector<Repair> repairs) : repairs(std::move(repairs)), data_(std::move(data)) {}

    std::vector<Repair> repairs;  ///< each at most once, in ascending order
    /// The stored main-track entries left out because they couldn't be read, by their place in the file (from 1),
    /// ascending; not empty exactly when `repairs` holds `CutsUnreadable`.
    std::vector<std::size_t> unreadable_cuts;
    /// The main-track entries whose values were brought within bounds (`Repair::CutValues`), by their place on the
    /// opened track (from 1), ascending, and what of them was: "its speed" and the others of `clip_bounds`.
    std::vector<std::size_t> bounded_cuts;
    std::vector<std::string_view> bounded_parts;

    /// The rebuilt document ("schemaVersion" first, "requires" last when present); empty once the project was
    /// taken out of it.
    [[nodiscard]] const json::Object& data() const { return data_; }
    /// The document to change before it is written. A project read after a change reads the changed document.
    [[nodiscard]] json::Object& data() { return data_; }
    /// Hands the document over; the project, when not yet read, can no longer be.
    [[nodiscard]] json::Object take_data() { return std::move(data_); }

    /// The typed project, read from the document the first time (copying what it keeps) and kept.
    [[nodiscard]] const model::Project& project() const;
    /// Hands the typed project over. When it was not read yet it is moved out of the document, which is left
    /// empty (and a project read from it afterwards is empty too): cheaper than `project()` where the document is
    /// not needed any more.
    [[nodiscard]] model::Project take_project();

  private:
    json::Object data_;
    mutable std::optional<model::Project> project_;
};

/// Refuses the document with one finished sentence ("This project file can't be opened: …"), or returns it
/// rebuilt and repaired, checked to read as a project. The document is borrowed and left as it is.
[[nodiscard]] tl::expected<Validated, CoreError> validate(const json::Value& document);
/// Where a document handed to `validate` was made.
enum class Origin : std::uint8_t {
    Memory,  ///< built or changed in memory: any number may be NaN or infinite, and is turned into null
    Text,    ///< just read from JSON text (`json::parse`, `fsx::read_json`), which has no such numbers
};

/// The same for a document handed over: the parts it keeps are moved into the rebuilt document, not copied.
/// What is left of `document` afterwards is unspecified. A document of `Origin::Text` is not searched for NaN
/// and infinities.
[[nodiscard]] tl::expected<Validated, CoreError> validate(json::Value&& document, Origin origin = Origin::Memory);

/// The project id rule: 1 to 80 characters, the first a digit or a lowercase letter a–z, every one a digit, a
/// lowercase letter or "-". Folder names that break it are never treated as projects.
[[nodiscard]] bool is_project_id(std::string_view id);

/// The text an ECMAScript `String(value)` gives (nullptr is undefined), except that numbers never use an
/// exponent: whole numbers below 10^21 in magnitude as their exact digits, others as their shortest decimal text.
[[nodiscard]] std::string js_string(const json::Value* value);

// ---- Options ----------------------------------------------------------------------------------

/// The cut-length range to write for a stored "cutLength" value, and whether it had to be reset.
struct RangeRepair {
    json::Object range;  ///< {"min", "max"} in seconds
    bool reset = false;
};

/// A stored range on the tenth-of-a-second grid with 0.8 <= min <= 2.5, 1.6 <= max <= 6 and max >= min + 0.5
/// is kept (rounded to the grid); anything else becomes {1.5, 3} and is reset.
[[nodiscard]] RangeRepair repair_range(const json::Value& stored);

/// The cinematic hook rebuilt as {"on", "line", "cards", "seconds" when stored}, or none when unreadable.
[[nodiscard]] std::optional<json::Object> saved_hook(const json::Value& stored);

/// The own-style form: "own:" followed by 12 characters, each a digit or a letter from a to f.
struct OwnStyleForm {
    [[nodiscard]] constexpr bool operator()(std::string_view style) const {
        if (style.size() != 16 || style.substr(0, 4) != "own:") return false;
        for (char c : style.substr(4)) {
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
        }
        return true;
    }
};
inline constexpr OwnStyleForm OWN_STYLE{};

// ---- Script lists and picture plan ------------------------------------------------------------

/// A test of one entry of a script list.
using EntryRule = bool (*)(const json::Value& entry);

/// The refusal reason of a script list (nullptr when absent): "\"{key}\" must be a list." when it is not an
/// array, "\"{key}\" entry {n} is invalid." for the first entry (counting from 1) that fails `rule`; none when
/// it passes (an empty array passes).
[[nodiscard]] std::optional<std::string> check_array(const json::Value* list, std::string_view key, EntryRule rule);

/// A phrase: "index", "wordStart", "wordEnd", "charStart", "charEnd" numbers and a "text" string.
[[nodiscard]] bool is_phrase(const json::Value& entry);
/// A keyword: a "phraseIndex" number; "keyword", "query" and "fallbackQuery" strings.
[[nodiscard]] bool is_keyword(const json::Value& entry);
/// A timed word: a "text" string; "start" and "end" numbers.
[[nodiscard]] bool is_word(const json::Value& entry);
/// An entry of "candidatesByPhrase": an array of visual records.
[[nodiscard]] bool is_visual_list(const json::Value& entry);
/// A main-track entry: "index", "start", "end", "phraseIndex", "videoOffset" numbers; "visual" null or a visual
/// record; "motion" an object with "zoomFrom", "zoomTo", "panX", "panY" numbers; a "keyword" string.
[[nodiscard]] bool is_item(const json::Value& entry);

/// A visual record: "id" a string, "kind" "image" or "video", "pexelsId" a number, "sourceUrl" a string.
[[nodiscard]] bool is_visual(const json::Value& value);

/// An array of arrays of visual records.
[[nodiscard]] bool lists_of_visuals(const json::Value& value);

/// Where a line item or part lies in the script.
struct ScriptBounds {
    std::size_t phrase_count = 0;
    double last_word_end = 0;  ///< the last phrase's "wordEnd" when a number, else 0
};

/// The kinds of a line item.
inline constexpr std::array<std::string_view, 4> LINE_ITEM_KINDS = {"thing", "action", "name", "number"};
/// The kinds of a line part.
inline constexpr std::array<std::string_view, 7> LINE_PART_KINDS = {"thing", "action", "name", "number",
                                                                    "place", "idea",   "topic"};

/// The entry is anchored in the script: a whole "phraseIndex" below the phrase count, a "kind" among `kinds`,
/// whole "wordStart" < "wordEnd" <= the last word end, and a "text" string.
[[nodiscard]] bool in_script(const json::Object& entry, const ScriptBounds& bounds,
                             std::span<const std::string_view> kinds);

/// A keyword entry rebuilt as "phraseIndex", "keyword", "query", "fallbackQuery" (null when missing) and a
/// cleaned "beat" when the stored one is usable.
[[nodiscard]] json::Object clean_keyword(const json::Value& entry);

// ---- Main track -------------------------------------------------------------------------------

/// The latest time a main track reaches, in seconds: the latest end the editor's own tools give a clip; a longer
/// track opens cut there.
inline constexpr double MAX_TRACK_TIME = model::LATEST_END;

/// The main track is continuous: it starts at 0, each entry ends after it starts and the next starts exactly
/// where it ends, and the last ends within 0.000001 s of `duration`. An empty list holds. A track that does not
/// hold is mended by validation, each fault where it lies (see the cut repairs above), never emptied.
[[nodiscard]] bool timeline_invariants_hold(const json::Array& items, double duration);

/// Merges neighbouring gaps of the same hook-intro flag, removes transitions into and out of gaps, and makes
/// every "index" its position. A list without gaps comes back unchanged.
[[nodiscard]] json::Array tidy_gaps(json::Array items);

}  // namespace kavro_core::validate

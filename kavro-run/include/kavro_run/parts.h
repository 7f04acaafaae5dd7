// Line parts: the runs of a line's words that each get their own picture, the AI's parts as read from its answer,
// the picture brief of a part, and the resolution and guard that decide each line's parts.
#pragma once

#include <kavro_run/items.h>
#include <kavro_run/marks.h>
#include <kavro_run/phrases.h>
#include <kavro_run/topic.h>

#include <boost/json/value.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro_run::keywords {
struct PhraseKeyword;
}

namespace kavro_run::parts {

using keywords::PhraseKeyword;
using phrases::ScriptPhrase;

/// The eight camera styles an imagined picture may imitate, in their stored spelling.
inline constexpr std::array<std::string_view, 8> CAMERAS = {"documentary photo",
                                                            "phone video",
                                                            "trail camera at night",
                                                            "CCTV",
                                                            "camcorder",
                                                            "aerial from a helicopter window",
                                                            "museum display",
                                                            "old illustrated page"};

/// A part as the AI's answer gave it, cleaned.
struct AiPart {
    std::string words;  ///< trimmed, never empty
    std::string kind;   ///< "thing", "name", "number", "action", "place", "idea" or "topic"
    std::vector<std::string> queries;
    std::string show;
    std::string avoid;
    std::string prefer;  ///< "any", "clip" or "photo"
    std::string big;
    std::string label;
    std::string look;    ///< "real", "imagined" or "unseen"
    std::string camera;  ///< one of `CAMERAS`, or empty
    std::string sound;   ///< at most four words
    std::uint64_t phrase_index = 0;

    bool operator==(const AiPart&) const = default;
};

/// The picture brief of a part.
struct VisualBrief {
    std::array<std::string, 3> queries;  ///< exact to broad, each at most 5 words
    std::string show;                    ///< at most 12 words
    std::string avoid;                   ///< at most 12 words
    std::string prefer;                  ///< "any", "clip" or "photo"
    std::optional<std::string> sound;
    std::optional<std::string> look;    ///< "imagined" or "unseen"; none for a real look
    std::optional<std::string> camera;  ///< imagined looks only

    bool operator==(const VisualBrief&) const = default;
};

/// The look of a brief.
struct Look {
    std::optional<std::string> look;
    std::optional<std::string> camera;
    std::optional<std::string> sound;

    [[nodiscard]] static Look of_brief(const VisualBrief& brief) { return {brief.look, brief.camera, brief.sound}; }
    bool operator==(const Look&) const = default;
};

/// One final part of a line.
struct LinePart {
    std::uint64_t phrase_index = 0;
    std::string kind;
    std::uint64_t word_start = 0;
    std::uint64_t word_end = 0;
    std::string text;
    VisualBrief brief;
    std::optional<items::Overlay> overlay;
    std::string source;  ///< "ai", "mark" or "rule"

    bool operator==(const LinePart&) const = default;
};

[[nodiscard]] boost::json::value brief_json(const VisualBrief& brief);
[[nodiscard]] boost::json::value part_json(const LinePart& part);

/// The answer item's "parts" elements that name words, cleaned, for line `phrase_index`.
[[nodiscard]] std::vector<AiPart> ai_parts_from_json(std::span<const boost::json::value> parts,
                                                     std::uint64_t phrase_index);

/// A brief with exactly three distinct searches (repeating the last when fewer are usable).
[[nodiscard]] VisualBrief make_brief(std::span<const std::string> first, std::span<const std::string> more,
                                     std::string_view show, std::string_view avoid, std::string_view prefer,
                                     const Look& look);

/// The first 12 words of the text.
[[nodiscard]] std::string cap_prose(std::string_view text);
/// True when the text names a symbol, concept, abstraction, metaphor or representation.
[[nodiscard]] bool symbolic(std::string_view text);

/// The number drawn over a part: the AI's big when the text holds it, else the whole text; the label cut to 5 words.
[[nodiscard]] items::Overlay number_overlay(std::string_view text, std::string_view big, std::string_view label);

/// `keyword` is the line's keyword or null throughout.
[[nodiscard]] LinePart from_ai(const AiPart& part, std::uint64_t word_start, std::uint64_t word_end,
                               std::span<const std::string> words, const PhraseKeyword* keyword,
                               std::string_view source);
[[nodiscard]] LinePart idea_part(std::uint64_t phrase_index, std::uint64_t word_start, std::uint64_t word_end,
                                 std::span<const std::string> words, const PhraseKeyword* keyword);
[[nodiscard]] LinePart item_part(const items::LineItem& item, const PhraseKeyword* keyword);
/// The part of a marked run that no AI part covers exactly.
[[nodiscard]] LinePart mark_part(std::uint64_t phrase_index, const marks::WordRange& range,
                                 std::span<const std::string> words, const PhraseKeyword* keyword);

/// Parts and the sentences about lines that were changed.
struct Resolved {
    std::vector<LinePart> parts;
    std::vector<std::string> notes;
};

/// One AI part laid over a run of the line's words.
struct Tile {
    AiPart part;
    std::uint64_t word_start = 0;
    std::uint64_t word_end = 0;
};

/// The AI parts of one line laid over its words, or none when they do not cover them exactly (or number over 8).
[[nodiscard]] std::optional<std::vector<Tile>> tile_parts(std::span<const AiPart> parts, const ScriptPhrase& line,
                                                          std::span<const std::string> words);

/// The given parts of a line with the words between and after them filled.
[[nodiscard]] std::vector<LinePart> around_runs(std::vector<LinePart> parts, const ScriptPhrase& line,
                                                std::span<const std::string> words, const PhraseKeyword* keyword);

/// Every line's parts from the AI's parts, the owner's marks or the rule-found items.
[[nodiscard]] Resolved resolve_line_parts(std::span<const ScriptPhrase> lines, std::span<const std::string> words,
                                          std::span<const marks::WordRange> marks,
                                          std::span<const marks::WordRange> broken, std::span<const AiPart> ai_parts,
                                          std::span<const std::uint64_t> parted_lines,
                                          std::span<const PhraseKeyword> keywords);

/// The parts with abstract searches, symbolic shots and words about the video rewritten toward the topic.
[[nodiscard]] Resolved guard_line_parts(std::vector<LinePart> parts, const std::optional<topic::VideoTopic>& topic);

/// The text in curly quotes, cut to 59 UTF-16 units and an ellipsis when longer than 60.
[[nodiscard]] std::string quoted(std::string_view text);
/// The texts without repeats ignoring case, first spelling kept.
[[nodiscard]] std::vector<std::string> unique(std::span<const std::string> texts);

}  // namespace kavro_run::parts

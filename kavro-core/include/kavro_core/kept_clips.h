// What opening a project made of its stored layers, music and effects, said by the names a person knows the clips
// by: the text's words, the song's title, the effect's name.
#pragma once

#include "kavro_core/json.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kavro_core::kept_clips {

/// Left-out clips named one by one in a sentence; the rest are counted.
inline constexpr std::size_t NAMED = 5;

/// What cleaning one or more stored lists said of the clips it left out (which its count of them tells how many)
/// and of those it kept but changed.
struct Said {
    std::vector<std::string> names;    ///< the names of the first `NAMED` left out that were read, in stored order
    std::vector<std::string> changes;  ///< one sentence for each clip kept but changed, in stored order

    /// Names one more entry left out (as `layer_name` and the others name it), among the first few only.
    void leave_out(std::string name);
    /// Takes in what another list said, after what this one holds.
    void add(const Said& other);

    bool operator==(const Said&) const = default;
};

/// The name of a stored layer: "the text “Hello”" (its words), "the picture “…”" or "the clip “…”" (its file's
/// name), or "a layer" when nothing names it.
[[nodiscard]] std::string layer_name(const json::Value& stored);
/// The name of a stored music entry: "the song “Bed”" or "the sound “Door”" (its track's title), else "a music clip".
[[nodiscard]] std::string music_name(const json::Value& stored);
/// The name of a stored effect entry: "the effect “blur”", else "an effect".
[[nodiscard]] std::string effect_name(const json::Value& stored);

/// The name with its first letter a capital, to begin a sentence with.
[[nodiscard]] std::string capital(std::string name);

/// What was left out (`left_out` entries, those `said` names first) and changed, in sentences: "The text “Hello”
/// could not be kept and was left out.", "3 saved clips could not be kept and were left out: the text “a”, the song
/// “b” and an effect.", then each change. None when nothing was left out or changed.
[[nodiscard]] std::optional<std::string> sentence(std::uint64_t left_out, const Said& said);

}  // namespace kavro_core::kept_clips

// The sound skeleton of a word in Arabic script or Devanagari: its consonants as a few Latin class letters, so that
// two spellings of one spoken word (other vowels, nukta dots, aspiration, letter variants) compare equal.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kavro_voice::skeleton {

/// The skeleton of `text` (normally one word, UTF-8): absent when it holds no Arabic-script or Devanagari character;
/// otherwise its consonant classes in order with equal classes in a row written once ("S" for the sh sounds, the
/// rest lower case), or the text's compatibility form (NFKC) when none of its characters has a class.
/// Pure and safe from any thread.
[[nodiscard]] std::optional<std::string> sound_skeleton(std::string_view text);

}  // namespace kavro_voice::skeleton

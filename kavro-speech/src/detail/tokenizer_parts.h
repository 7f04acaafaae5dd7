#pragma once
// The parts of a tokenizer file as the encoder runs them: the normaliser's and pre-tokeniser's steps, the
// vocabulary, the merges and the template of one sequence.

#include "kavro_speech/tokenizer.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kavro_speech::tokenizer {

// One step of the normaliser, in the file's order.
struct Norm {
    enum class Kind { Replace, Prepend, Lowercase } kind = Kind::Replace;
    std::string from, to;
};

// How a split keeps the delimiter.
enum class Keep { Removed, Isolated, WithPrevious, WithNext };

// One step of the pre-tokeniser.
struct Pre {
    std::string delimiter;  // split on this text
    Keep keep = Keep::Removed;
    std::optional<std::string> replace_space;  // Metaspace: spaces become this first
    bool prepend = false;                      // Metaspace: the replacement goes before the first piece
};

struct Tokenizer::Impl {
    std::vector<Norm> norms;
    std::vector<Pre> pres;
    std::unordered_map<std::string, std::int64_t> vocab;
    // The merge of two tokens: its rank (earlier merges first) and the merged text.
    std::map<std::pair<std::string, std::string>, std::size_t> merges;
    bool byte_fallback = false;
    std::optional<std::int64_t> unk;
    // The template of one sequence: special ids, with -1 standing for the text's own ids.
    std::vector<std::int64_t> single{-1};

    [[nodiscard]] std::string normalized(std::string_view text) const;

    [[nodiscard]] std::vector<std::string> pieces(std::string s) const;

    // The ids of one piece: its characters merged by rank, then looked up (bytes or the unknown id for the rest).
    tl::expected<void, SpeechError> bpe(const std::string& piece, std::vector<std::int64_t>& out) const;
};

}  // namespace kavro_speech::tokenizer

// Caption words as the project stores them: the signature that ties the user's word edits to the words they were
// made on, and where a caption track's words end.
#pragma once

#include <span>
#include <string>

#include "kavro_core/json.h"

namespace kavro_text::captions {

/// A timed word of a caption track.
struct TimedWord {
    std::string text;
    double start = 0;  ///< seconds
    double end = 0;    ///< seconds
    bool cut = false;  ///< the user cut the word out of the captions

    bool operator==(const TimedWord&) const = default;
};

/// The signature of a word list: "{count}:{hash}", the hash a 32-bit djb2 over the UTF-16 units of each word's
/// "text|start ms|end ms;" (milliseconds rounded half up), written in base 36. An empty list gives "0:45h".
[[nodiscard]] std::string words_signature(std::span<const TimedWord> words);

/// Where the words of a caption track end, in seconds, from its stored settings (the options' "captions", or a
/// caption language's "captions"): the end of the last heard word, or of the last edited word while the edits
/// still belong to the heard words. 0 for no value, settings that are not usable or are off, or no heard words.
[[nodiscard]] double captions_end_of(const kavro_core::json::Value* settings);

}  // namespace kavro_text::captions

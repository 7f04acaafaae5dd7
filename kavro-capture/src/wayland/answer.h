// Reading the portal's answers: the results of a Response signal, checked for the types the portal's interface
// states (anything else in them is left alone).
#pragma once

#include "kavro_capture/portal.h"

#include <glib.h>

#include <optional>
#include <string>
#include <vector>

namespace kavro_capture::portal::detail {

/// The results of Start: its streams (those with a node id), and the restore token when one was given.
struct Started {
    std::vector<Stream> streams;
    std::string restore_token;
};

/// Reads Start's results (an a{sv} dictionary); none when `results` is not one.
[[nodiscard]] std::optional<Started> read_started(GVariant* results);

/// The text value of key `key` in an a{sv} dictionary of strings or object paths; none when absent or of
/// another type.
[[nodiscard]] std::optional<std::string> text_of(GVariant* results, const char* key);

}  // namespace kavro_capture::portal::detail

// The project's options of the typed project document. Included through "kavro_core/model.h".
#pragma once

#include "kavro_core/caption_runs.h"
#include "kavro_core/json.h"

#include <optional>
#include <string>

namespace kavro_core::model {

// ---- Options ----------------------------------------------------------------------------------

/// The project's "options" object. Values are checked and repaired by the project rules, not here.
struct Options {
    std::string orientation;      ///< "portrait" or "landscape"
    std::string quality;          ///< "1080p" or "720p"
    std::string mix;              ///< "mix", "images" or "videos"
    json::Value voice;            ///< always present, may be null
    std::string cut_length_mode;  ///< "free" or "locked"
    std::optional<std::string> voice_service;
    std::optional<json::Value> ai33;
    std::optional<std::string> frame;
    std::optional<json::Value> canvas;
    std::optional<double> frame_rate;
    std::optional<bool> frame_original;
    json::Kept extra;
    /// The main caption track's settings held with their words in runs, once an edit has stored them so; "captions"
    /// in `extra` then holds null, keeping the key's place (`held_captions`).
    std::optional<caption_runs::Captions> main_captions;

    bool operator==(const Options&) const = default;
};

/// The main caption track's settings held in runs: `main_captions` while "captions" in `extra` holds null; null
/// otherwise (the settings, if any, are the tree in `extra`).
[[nodiscard]] const caption_runs::Captions* held_captions(const Options& o);

[[nodiscard]] json::Read<Options> read_options(json::Value&& v);
[[nodiscard]] json::Object write_options(const Options& o, json::Storage sp = {});

}  // namespace kavro_core::model

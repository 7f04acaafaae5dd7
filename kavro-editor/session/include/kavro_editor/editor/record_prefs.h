#pragma once
// The recording choices kept between runs: the voice-over recorder's, the screen recorder's and the camera
// bubble's, under "record" in the editor's preferences.

#include <tl/expected.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "kavro_core/json.h"

namespace kavro_editor::editor::record_screen {

/// The camera bubble: its shape ("circle", "rounded"; anything else a square), mirror, side in points (the bubble
/// keeps it within 100–480) and top-left corner on the screen (none until first placed).
struct BubblePrefs {
    std::string shape = "circle";
    bool mirror = true;
    float size = 200;
    std::optional<std::pair<float, float>> pos;
    bool operator==(const BubblePrefs&) const = default;
};

/// The screen recorder's choices.
struct ScreenPrefs {
    std::uint32_t fps = 60;
    bool mic = true;                    ///< record the microphone with the screen
    bool system_sound = true;           ///< record what the computer plays
    std::optional<std::string> camera;  ///< the camera's id; none: no camera
    bool auto_zoom = true;
    BubblePrefs bubble;
    bool draw_pointer = true;
    bool keys = false;
    bool operator==(const ScreenPrefs&) const = default;
};

}  // namespace kavro_editor::editor::record_screen

namespace kavro_editor::editor::record {

/// Every recording choice; `screen` holds the screen recorder's.
struct RecordPrefs {
    std::optional<std::string> mic;  ///< the microphone by the sound system's name; none: the system's choice
    bool mute = true;                ///< silence the project while a voice-over records
    bool echo = true;
    bool enhance = true;
    bool prompter = false;
    std::string prompter_text;
    std::uint64_t prompter_speed = 1;  ///< 0 slow, 1 medium, 2 and above fast
    record_screen::ScreenPrefs screen;
    bool operator==(const RecordPrefs&) const = default;
};

/// Reads the object kept under "record": unknown keys are skipped, absent keys take their defaults, and a value
/// of the wrong type is an error naming its key.
[[nodiscard]] tl::expected<RecordPrefs, kavro_core::json::ReadError> read(const kavro_core::json::Value& value);
/// The object to keep under "record", every key written in a fixed order ("mic" and "camera" as null when unset,
/// "pos" as null or a pair).
[[nodiscard]] kavro_core::json::Object write(const RecordPrefs& prefs);

}  // namespace kavro_editor::editor::record

#pragma once
// What a chat video run is set up with: the voice it speaks with, and its settings from the question card's answers
// and the owner's video defaults.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "kavro_core/json.h"
#include "kavro_editor/prefs.h"
#include "kavro_run/run.h"

namespace kavro_editor::chat::video_run {

/// The voice a run speaks with.
struct VoiceChoice {
    struct Eleven {
        kavro_core::json::Value settings;
    };
    struct Ai33 {
        kavro_core::json::Value settings;
    };
    struct Upload {
        std::string path, name, digest;
    };
    std::variant<Eleven, Ai33, Upload> voice;
};
/// "elevenlabs|{settings}", "ai33pro|{voiceId}|{speed}" or "upload|{digest}".
[[nodiscard]] std::string voice_key_text(const VoiceChoice& choice);

/// What the run's setup is made of besides the answers.
struct SetupKeys {
    bool unsplash = false;
    bool openverse = false;
    bool dvids = false;
    bool pexels = false;
    bool pixabay = false;
};
/// The run's settings from a question card's answers (null when there was none) and the owner's video defaults
/// (the lengths of cuts and transitions).
[[nodiscard]] kavro_run::run::RunSetup setup_of(std::string_view script, const kavro_core::json::Value& answers,
                                                const SetupKeys& keys, std::uint32_t seed,
                                                const prefs::AiVideo& video = {});
/// The owner's picture check settings over a run's settings: whether the check runs, whether only strong pictures
/// are placed, and how many script lines one picture-plan request asks about.
void apply_check(kavro_run::run::RunSetup& setup, const prefs::AiCheck& check);
/// The choice indices a new question card starts with, from the owner's video defaults (format, transition).
[[nodiscard]] std::array<std::size_t, 6> preset_picks(const prefs::AiVideo& video);
/// The picks a new look card opens on: the `asked` ones with the owner's format and transition and, when every
/// video starts with one style, that style.
[[nodiscard]] std::array<std::size_t, 6> opening_picks(std::array<std::size_t, 6> asked, const prefs::Prefs& prefs);
/// The look card's row of the owner's one style for every video; none while the AI chooses (or the kept id names
/// no style).
[[nodiscard]] std::optional<std::size_t> own_style(const prefs::Prefs& prefs);
/// The answers object of the six choice indices (format, visuals, transition, hook, style, speed).
[[nodiscard]] kavro_core::json::Object answers_of(const std::array<std::size_t, 6>& indices);

}  // namespace kavro_editor::chat::video_run

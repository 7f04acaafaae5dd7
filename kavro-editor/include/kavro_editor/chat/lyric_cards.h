#pragma once
// The cards of a lyric-video conversation: which part of the song (settings), the song's timed lines to pick a
// part from, the run's plan with its five steps, and the finished video. They keep the owner's picks in the chat
// screens' `LyricUi` and hand them to nothing else.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_editor/chat/faces.h"
#include "kavro_editor/chat/items.h"
#include "kavro_editor/chat/look_card.h"
#include "kavro_editor/theme.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::chat::lyric_cards {

/// What a settings card keeps.
struct SettingsState {
    std::size_t chosen = 0;
    look_card::Glide glide;
    bool used = false;  ///< "Make the video" was pressed
    double last_clock = -1;
};
/// What a lines card keeps: the first and last line picked.
struct LinesState {
    std::optional<std::size_t> first, last;
};
/// The lyric cards' memory, by card id.
struct LyricUi {
    std::optional<std::uint32_t> forced_step;  ///< shown by every plan card in place of its own step
    std::map<std::string, SettingsState, std::less<>> settings;
    std::map<std::string, LinesState, std::less<>> lines;
};

/// The option names: "The best 30 s", "The whole song", "Let me choose".
[[nodiscard]] std::string_view option(std::size_t i);

/// A lines card's pick after a click on line `i`.
[[nodiscard]] LinesState clicked(LinesState s, std::size_t i);
/// The seconds from the start of the first picked line to the end of the last; none without a whole range.
[[nodiscard]] std::optional<float> span(const LinesState& s, const std::vector<real_chat::item::LyricLine>& lines);

/// The heights the cards take: settings 214 locked and 262 open; lines 30 a line + 120; video 214; plan 126 + the
/// step's panel + 44 while running and 210 once done.
[[nodiscard]] float settings_height(bool locked);
[[nodiscard]] float lines_height(std::size_t count);
[[nodiscard]] float plan_height(std::uint32_t step);
inline constexpr float VIDEO_HEIGHT = 214;

/// The settings card `id` (width at most 620); its height.
float settings(LyricUi& state, const ui::Ui& ui, const theme::Palette& p, const std::string& id,
               std::optional<std::uint8_t> answer, float left, float top, float width);
/// The sentence a button of the lines or video card says when pressed: making lyric videos is not in this build.
inline constexpr std::string_view NOT_YET = "Lyric videos are made in a later version of Kavro AI.";

/// The lines card `id` (width at most 560); its height. `pressed` is set when "Use these lines" is pressed.
float lines(LyricUi& state, const ui::Ui& ui, const theme::Palette& p, const std::string& id,
            const std::vector<real_chat::item::LyricLine>& song,
            std::optional<std::pair<std::uint32_t, std::uint32_t>> chosen, float left, float top, float width,
            bool& pressed);
/// The finished lyric video's card (width at most 560); its height. `pressed` is set when one of its buttons is.
float video(const ui::Ui& ui, const theme::Palette& p, std::string_view title, std::string_view duration,
            std::uint32_t synced, float left, float top, float width, bool& pressed);
/// The plan card `id` at step `step` (5 or more: done; width at most 620); its height.
float plan(const LyricUi& state, faces::Faces& faces, const ui::Ui& ui, const theme::Palette& p, const std::string& id,
           std::uint32_t step, float left, float top, float width);

}  // namespace kavro_editor::chat::lyric_cards

#pragma once
// The update card: a small panel in the top-right corner of the window that says an update is downloading, is
// ready, or failed to arrive. What it shows is worked out from the updater's status each frame; what lasts between
// frames (the version on offer, whether its fetch failed, the card the user put away) is `CardMemory`.

#include <optional>
#include <string>
#include <vector>

#include "kavro_editor/theme.h"
#include "kavro_editor/ui.h"
#include "kavro_net/update/status.h"

namespace kavro_editor::updates::ui {

/// What the card remembers for the whole run (never saved).
struct CardMemory {
    /// The key of the card the user last put away ("Later" or its close control).
    std::optional<std::string> dismissed{};
    /// The version that was on offer or downloading.
    std::optional<std::string> version{};
    /// An update that was on offer or downloading ended in an error.
    bool fetch_failed = false;
    bool operator==(const CardMemory&) const = default;
};

/// Follows the status into the memory: remembers the version on offer, and marks a later error as a failed fetch.
void follow(CardMemory& memory, const kavro_net::update::UpdateStatus& status);

enum class CardKind { Downloading, Ready, Failed };

/// The card's words for one frame.
struct CardContent {
    CardKind kind = CardKind::Downloading;
    /// "{state}:{version}": a card put away stays away while this stays the same.
    std::string key;
    std::string title;
    std::vector<std::string> lines;
    std::string icon;
    /// Download progress 0–100, if known.
    std::optional<std::uint32_t> percent;
    bool operator==(const CardContent&) const = default;
};

/// The card that `status` calls for, or none (nothing to say, or the user put this one away). `busy`: work is
/// running that an update must not cut short.
[[nodiscard]] std::optional<CardContent> card_content(const CardMemory& memory,
                                                      const kavro_net::update::UpdateStatus& status, bool busy);

/// What the user clicked on the card in a frame.
enum class CardAct { None, Later, WhatsNew, TryAgain, Restart };

/// Draws the card in the top-right corner of `screen`, its top 12 points below `top`; `busy` greys "Restart to
/// update".
CardAct card(const kavro_editor::ui::Ui& ui, const theme::Palette& p, const kavro_editor::ui::Rect& screen, float top,
             const CardContent& content, bool busy);

}  // namespace kavro_editor::updates::ui

#pragma once
// The order of a library shelf under its chips (All, New, Popular, Used by me, Favourites, Recent): which of the
// shelf's tiles each chip shows, and in what order, from the library index's facts, the account's own uses and
// the favourites and recents a panel keeps. Pure functions; nothing here fails.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro_core::library_uses {

/// The shelf chips in their fixed order; a chip's position is its number.
enum class Chip : std::uint8_t { All = 0, New = 1, Popular = 2, UsedByMe = 3, Favourites = 4, Recent = 5 };

/// The chips' labels, by position.
inline constexpr std::string_view CHIP_LABELS[] = {"All", "New", "Popular", "Used by me", "Favourites", "Recent"};

/// How often and when the account used an item (what the library service records).
struct Use {
    std::uint32_t count = 0;
    std::int64_t last_ms = 0;  ///< the last use, milliseconds since the Unix epoch
    bool operator==(const Use&) const = default;
};

/// What the library index says of an item: when it was made (milliseconds since the Unix epoch, 0 when unknown)
/// and how often it has been used by everyone.
struct Facts {
    std::int64_t created_ms = 0;
    std::uint64_t uses = 0;
    bool operator==(const Facts&) const = default;
};

/// The facts of a tile id; none for an id the index does not list.
using FactsOf = std::function<std::optional<Facts>(std::string_view id)>;

/// What a chip shows of a shelf.
struct ChipInput {
    std::vector<std::string> ids;                   ///< the shelf's tile ids in its own order
    std::optional<FactsOf> facts;                   ///< absent when no library index is at hand
    std::vector<std::pair<std::string, Use>> mine;  ///< the account's own uses, keyed by tile id
    std::vector<std::string> favourites;            ///< newest first
    std::vector<std::string> recent;                ///< newest first
    std::int64_t now_ms = 0;                        ///< the time now, milliseconds since the Unix epoch
};

/// Items made at most this long ago count as new.
inline constexpr std::int64_t NEW_FOR_MS = 7LL * 24 * 60 * 60 * 1000;

/// The ids chip `chip` (a position) shows, in its order, each once and only ids of the shelf:
/// - All (0) or a position above 5: none, the panel keeps its own order;
/// - New: ids whose item was made within the last seven days (up to a minute in the future allowed), newest first;
/// - Popular: ids used at least once by anyone, most used first;
/// - Used by me: the account's used ids, most uses first, then the latest use;
/// - Favourites, Recent: the panel's lists in their order.
/// Ties keep the shelf's order; New and Popular without facts give an empty list.
[[nodiscard]] std::optional<std::vector<std::string>> chip_order(std::size_t chip, const ChipInput& input);

/// The line a shelf shows when a chip leaves it empty (position above 5: the line of New).
[[nodiscard]] std::string_view empty_line(std::size_t chip);

}  // namespace kavro_core::library_uses

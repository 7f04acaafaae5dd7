#pragma once
// What the content library's index says of its items for the shelf chips: when each was made and how often it has
// been used by everyone (the "New" and "Popular" chips).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "kavro_core/json.h"
#include "kavro_core/library_uses.h"

namespace kavro_core::library_uses {

/// Facts by app id.
using FactsMap = std::map<std::string, Facts, std::less<>>;

/// The facts of the index's rows of `kind`, from its "items" array, keyed by each row's app id: its "appId" text,
/// else "dl:" and its "id". "createdAt" is read as RFC 3339 (0 when it does not read) and "uses" as a whole count
/// (0 when absent or not one). The earlier of two rows with one key wins; rows without an id are left out.
[[nodiscard]] FactsMap index_facts(const json::Value& index, std::string_view kind);

/// An RFC 3339 time ("2027-01-15T08:00:00.123Z", "2027-01-15T10:00:00+02:00") as milliseconds since the Unix
/// epoch; none when it does not read.
[[nodiscard]] std::optional<std::int64_t> rfc3339_ms_of(std::string_view text);

}  // namespace kavro_core::library_uses

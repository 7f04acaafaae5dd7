// Fresh short ids for the things a document names: layers, music clips, effect clips, markers and groups; and
// the names of projects: default names, copy names, folder slugs, package file names, and the cut of a text to
// a length counted in UTF-16 units.
#pragma once

#include <chrono>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace kavro_core::names {

/// A new short id: the current Unix time in milliseconds in base 36 (digits 0-9 then a-z, no leading zeros),
/// directly followed by 24 random bits from this thread's generator written the same way. Callers add their
/// prefix ("ov-", "music-", "fx-", "mk-"). Never fails.
[[nodiscard]] std::string short_id();

/// The longest name a project can have, in UTF-16 units: what the name field takes, and what a name read from a
/// file is cut to.
inline constexpr std::size_t MAX_PROJECT_NAME_UNITS = 100;

/// The package file extension, dot included.
inline constexpr std::string_view PACKAGE_EXTENSION = ".kavro";

/// The default name of a new project made on `date` (local calendar): "MMDD", or its first free copy name
/// when that is taken. Names are compared exactly.
[[nodiscard]] std::string month_day_name(std::chrono::year_month_day date, std::span<const std::string> existing);

/// The first free "{name} ({n})" for n = 1, 2, …: the name trimmed and without one " (digits)" suffix, cut so
/// the whole stays within `max` UTF-16 units.
[[nodiscard]] std::string next_copy_name(std::string_view name, std::span<const std::string> existing, std::size_t max);

/// The first free "{name} (copy)", then "{name} (copy 2)", "{name} (copy 3)" …: the name trimmed and without one
/// " (copy)" or " (copy digits)" suffix, cut so the whole stays within `max` UTF-16 units. Names are compared exactly.
[[nodiscard]] std::string copy_name(std::string_view name, std::span<const std::string> existing, std::size_t max);

/// A lowercase ASCII slug of a name: NFKD, lowercase, runs of anything but a–z and 0–9 become one "-", at most
/// 60 characters; "project" when nothing is left.
[[nodiscard]] std::string slugify(std::string_view name);

/// The file name a project's package is offered under: unsafe characters become spaces, white space is
/// collapsed, at most 80 UTF-16 units, no trailing dots or spaces, reserved device names avoided, ".kavro".
[[nodiscard]] std::string export_file_name(std::string_view name);

}  // namespace kavro_core::names

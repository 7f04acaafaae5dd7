// Reading .cube LUT files: one optional 1-D shaper table and one optional 3-D table, with their input domains and
// an optional title. Every failure is a `CubeError` whose `reason` is a short sentence for the user.
#pragma once

#include "kavro_render/colour/lut.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <tl/expected.hpp>

namespace kavro_render::colour::cube {

/// The table size is missing, out of range, or the file has no table lines.
struct BadSize {
    bool operator==(const BadSize&) const = default;
};
/// A setting is given twice; `line` counts from 1 over all lines.
struct Twice {
    std::size_t line = 0;
    bool operator==(const Twice&) const = default;
};
/// An input range or domain whose low end is not below its high end.
struct BadRange {
    std::size_t line = 0;
    bool operator==(const BadRange&) const = default;
};
/// A line that should hold three numbers (or a setting's numbers) does not.
struct NotThree {
    std::size_t line = 0;
    bool operator==(const NotThree&) const = default;
};
/// The number of table lines differs from what the sizes ask for.
struct WrongCount {
    std::size_t expected = 0;
    std::size_t found = 0;
    bool operator==(const WrongCount&) const = default;
};
/// The text is larger than `MAX_CUBE_BYTES`.
struct TooBig {
    bool operator==(const TooBig&) const = default;
};

using CubeError = std::variant<BadSize, Twice, BadRange, NotThree, WrongCount, TooBig>;

/// The largest .cube text read (64 MiB): a file past it is refused before it is read.
inline constexpr std::size_t MAX_CUBE_BYTES = std::size_t{64} << 20;

/// The user text of an error ("line 7 is not three numbers").
[[nodiscard]] std::string reason(const CubeError& error);

/// A parsed file: its tables and its optional title.
struct Parsed {
    lut::Lut lut;
    std::optional<std::string> title;
};

/// The text split into lines at "\r\n", "\r" and "\n"; a final line break gives a final empty line.
[[nodiscard]] std::vector<std::string_view> lines(std::string_view text);

/// Whether a token is a plain decimal number: [+-] (digits [. digits] | . digits) [(e|E) [+-] digits].
[[nodiscard]] bool number_shape(std::string_view token);

/// Reads .cube text (UTF-8, an optional byte-order mark) line by line, holding no more than its tables; a text
/// longer than `MAX_CUBE_BYTES` is `TooBig`.
[[nodiscard]] tl::expected<Parsed, CubeError> parse_cube(std::string_view text);

}  // namespace kavro_render::colour::cube

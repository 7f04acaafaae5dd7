// Reading .cube LUT files: one optional 1-D shaper table and one optional 3-D table, with their input domains and
// an optional title. Every failure is a `CubeError` whose `reason` is a short sentence for the user.
#pragma once

#include "kavro_render/colour/lut.h"

#include <cstddef>
#include <cstdint>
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

/// The title of .cube text as `parse_cube` gives it, read from the keyword lines before the table only: the head
/// of a file is enough.
[[nodiscard]] std::optional<std::string> title_of(std::string_view head);

/// One number as the writer prints it: six decimals, trailing zeros and a trailing "." removed, "-0" as "0".
[[nodiscard]] std::string number_text(double value);
/// .cube text of a LUT: the title (double quotes removed) when any, the sizes, the ranges or domains that differ
/// from [0, 1], then one line per entry; lines end with "\n". `parse_cube` reads it back to the same tables.
[[nodiscard]] std::string serialize_cube(const lut::Lut& lut, std::optional<std::string_view> title);

/// A LUT made ready for keeping: the text to store, its tables, its title and the 3-D size it had before it was
/// brought down to the largest size kept (none when it was small enough and the text is the input's).
struct Prepared {
    std::optional<std::uint32_t> resized_from;
    std::string text;
    lut::Lut lut;
    std::optional<std::string> title;
};
/// Checks .cube text for import: refused past `MAX_CUBE_BYTES` before it is read, parsed whole, and a 3-D table of
/// more than `largest` points a side resampled and written again.
[[nodiscard]] tl::expected<Prepared, CubeError> prepare_cube(std::string_view text, std::uint32_t largest);

/// Reads .3dl text: an optional "Mesh" line giving the bit depth, a grid line of N numbers (N = 2 or 4..256) and
/// N³ lines of three numbers with blue fastest; the values scaled into 0..1 by the bit depth, or by the largest
/// value when no depth is given. The 3-D table is red fastest, as every LUT here is.
[[nodiscard]] tl::expected<lut::Lut, CubeError> parse_three_dl(std::string_view text);
/// .3dl text converted to .cube text: the name as its title (double quotes turned into "'"), its size and each
/// entry with six decimals.
[[nodiscard]] tl::expected<std::string, CubeError> three_dl_to_cube(std::string_view text,
                                                                    std::optional<std::string_view> name);

}  // namespace kavro_render::colour::cube

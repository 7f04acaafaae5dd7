// Parsing one text into memory of the caller's choosing.
#pragma once

#include <string_view>

#include "kavro_core/json.h"

namespace kavro_core::json {

/// What a parse makes of a number too large for a double: an error, an infinity of its sign, or null (a value that
/// can't be read, for a reader where such a value costs only its own part).
enum class HugeNumbers { Refused, Infinite, Null };

/// Where a parse takes its memory: the finished tree, and the stack the tree is built on (freed as the parse ends).
struct ParseStorage {
    Storage tree;
    Storage stack;
};

/// Parses as the bounded `parse` does, with the same value or the same error, whole on the calling thread, with
/// the tree in `storage.tree` and the parse's stack in `storage.stack`: for a reader of large texts from outside
/// whose parse must leave nothing behind in the allocator's heaps.
/// A number beyond the largest double (1e309) fails the parse with `ReadError::huge_number` (`Refused`), or is
/// read as an infinity of its sign (`Infinite`), for a reader that refuses it where it stands: such a value must
/// never reach a writer; or is read as null (`Null`).
[[nodiscard]] Read<Value> parse(std::string_view text, const Bounds& bounds, const ParseStorage& storage,
                                HugeNumbers huge = HugeNumbers::Refused);

}  // namespace kavro_core::json

// The features a project document uses and its schema version: the fixed feature table with one detector per
// detectable feature, the derived "requires" list and "schemaVersion", and the features this build cannot
// show yet.
//
// Everything here reads the raw project JSON (every kept key is visible), never fails and allocates nothing
// while it walks the document: a value of an unexpected type simply makes a test answer no.
//
// The namespace carries a trailing underscore because `requires` is a C++ keyword.
#pragma once

#include "kavro_core/json.h"

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_core::requires_ {

/// Answers whether the project (any JSON value; only an object can say yes) uses one feature.
using Detector = bool (*)(const json::Value& project);

/// One row of the feature table.
struct FeatureEntry {
    std::string_view name;  ///< the exact text stored in "requires"
    Detector detect;        ///< nullptr: the feature is kept only while the stored list names it
};

inline constexpr std::size_t FEATURE_COUNT = 79;

/// The feature table, in its fixed order (first "speedCurves", last "brilliance"): 68 rows with a detector,
/// 11 without.
[[nodiscard]] std::span<const FeatureEntry> detectors();

/// The project's "requires" list, in table order, each name at most once: every feature whose detector fires,
/// plus every detector-less feature that `stored` (the list the document carried, empty for a new one) names.
/// Stored names outside the table are dropped.
[[nodiscard]] std::vector<std::string> requires_of(const json::Value& project, std::span<const std::string> stored);
/// The same, given a summary of the keys of each "items" entry, in order, as `json::detail::key_bit` sums them (a
/// summary may name more keys than its entry holds, never fewer): validation reads every key of every entry while it
/// checks them, and the walk then need not read them again. Summaries of another count than the entries are not used.
[[nodiscard]] std::vector<std::string> requires_of(const json::Value& project, std::span<const std::string> stored,
                                                   std::span<const std::uint64_t> item_keys);

namespace walk {
class Keyed;
}

/// The feature tests of the main track's entries, run one entry at a time by a pass that has each entry at hand
/// anyway (validation, while it checks them): on a large project the track no longer fits in the processor's caches,
/// and a second walk over it read every entry from memory again. A test that fired is not run again.
class ItemWalk {
  public:
    ItemWalk();
    /// Runs the open tests on one entry; `keys` sums its keys as `json::detail::key_bit` does (it may name more keys
    /// than the entry holds, never fewer).
    void step(const json::Object& entry, std::uint64_t keys);

  private:
    friend std::vector<std::string> requires_of(const json::Value&, std::span<const std::string>, const ItemWalk&);
    struct Open {
        std::size_t feature = 0;
        bool (*test)(const walk::Keyed&) = nullptr;
    };
    std::array<Open, FEATURE_COUNT> open_{};
    std::size_t count_ = 0;
    std::bitset<FEATURE_COUNT> fired_;
};

/// The same, the tests of the "items" entries having been run by `items` on every entry of the project's "items", as
/// they stand there: the entries are not read again.
[[nodiscard]] std::vector<std::string> requires_of(const json::Value& project, std::span<const std::string> stored,
                                                   const ItemWalk& items);

/// "schemaVersion" from 1 to 5: 5 with any required feature; else 1 for a non-object; else 4 for "kind" "own";
/// else 3 when an item has "gap" true; else 2 with a non-empty "lineParts"; else 1.
[[nodiscard]] std::uint8_t schema_version_of(const json::Value& project, std::span<const std::string> required);

/// The stored names that are not in the feature table, in stored order, repeats kept.
[[nodiscard]] std::vector<std::string> unknown_requires(std::span<const std::string> stored);

/// Short words for what the project holds that this build does not show yet: every string of its stored
/// "requires" (in order, repeats kept), then "pictures", "voiceover", "layers", "transitions", "captions",
/// "music", "looks" and "lyric video" for the kinds of content found in the document.
[[nodiscard]] std::vector<std::string> missing_features(const json::Value& project);
/// The same for a project object, read in place.
[[nodiscard]] std::vector<std::string> missing_features(const json::Object& project);

// ---- Tests the detectors share ----------------------------------------------------------------

/// Truthiness of a value, nullptr meaning absent: absent and null are false, a boolean is itself, a number is
/// true when not 0, a string when not empty, any array or object is true.
[[nodiscard]] bool truthy(const json::Value* v);

/// The sound holder (nullptr when absent) is an object whose "fx" array holds an object with an object
/// "params".
[[nodiscard]] bool sound_params(const json::Value* holder);

/// The sound holder is an object whose "fx" array has more than 8 entries or holds an object whose "kind" is
/// a clean step's key.
[[nodiscard]] bool has_clean_step(const json::Value* holder);

/// An item, layer or effect clip uses a polish control ("backlight", "colorBoost", "dehaze", "soften",
/// "detail"): a truthy value under its "adjust", or an array under its "keys" at "adjust.<control>".
[[nodiscard]] bool uses_polish(const json::Object& entry);

/// The value is a string "dl:" followed by a lower-case UUID (8-4-4-4-12 characters 0-9, a-f).
[[nodiscard]] bool is_downloaded_id(const json::Value* v);

}  // namespace kavro_core::requires_

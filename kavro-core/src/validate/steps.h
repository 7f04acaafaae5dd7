// The steps of project validation shared between its source files, and the repairs noted so far.
#pragma once

#include "kavro_core/validate.h"

#include <cstdint>
#include <vector>

namespace kavro_core::validate::detail {

/// The repairs made so far; listed in ascending order whatever order the checks noted them in.
class Notes {
  public:
    void add(Repair r) { bits_ |= static_cast<std::uint16_t>(1u << static_cast<unsigned>(r)); }
    [[nodiscard]] bool has(Repair r) const { return (bits_ >> static_cast<unsigned>(r)) & 1u; }
    [[nodiscard]] std::vector<Repair> list() const {
        std::vector<Repair> out;
        for (std::size_t i = 0; i < REPAIR_COUNT; ++i) {
            if (has(static_cast<Repair>(i))) out.push_back(static_cast<Repair>(i));
        }
        return out;
    }

  private:
    std::uint16_t bits_ = 0;
};

/// The refusal reasons of the options, in order: "the frame is invalid." and so on; none when they pass.
[[nodiscard]] std::optional<std::string_view> options_refusal(const json::Object& options);

/// The options object rebuilt from its known keys; repairs are noted.
[[nodiscard]] json::Object rebuild_options(const json::Object& options, Notes& notes);

/// The phrase count and last word end of the document's (already checked) phrases.
[[nodiscard]] ScriptBounds bounds_of(const json::Object& document);

/// Appends "lineItems" and "candidatesByItem" when the stored line items are usable, else notes `LineItems`
/// (only when either key is present).
void write_line_items(const json::Object& document, const ScriptBounds& bounds, json::Object& out, Notes& notes);

/// Appends "lineParts" and "candidatesByPart" when the stored line parts are usable and not empty; notes
/// `LineParts` when they are present and unusable.
void write_line_parts(const json::Object& document, const ScriptBounds& bounds, json::Object& out, Notes& notes);

/// Plan data kept only when it passes its check, without a note.
[[nodiscard]] bool is_candidate_order(const json::Value& v);
[[nodiscard]] bool is_searched_queries(const json::Value& v);
[[nodiscard]] bool is_topic_candidates(const json::Value& v);
[[nodiscard]] bool is_topic_sheet(const json::Value& v);
[[nodiscard]] bool is_parts_version(const json::Value& v);

/// The stored lyric details are usable: an object holding a "song" object, a "lines" array and a "photos" array.
[[nodiscard]] bool is_lyric(const json::Value& v);

}  // namespace kavro_core::validate::detail

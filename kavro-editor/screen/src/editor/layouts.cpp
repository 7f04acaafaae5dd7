/*
 * Knows the valid layout names and converts saved layout slots from and to JSON. read_slot accepts
 * null, an object or an array of four and hands the parts to from_values; write_slot writes null
 * or an object, with unset sizes that size_of reads back as unset.
 */
#include "kavro_editor/editor/layouts.h"

#include "kavro_core/preferences.h"

#include <array>

namespace kavro_editor::editor::layouts {
namespace json = kavro_core::json;
namespace {

constexpr std::array<std::string_view, 5> NAMES = {"studio", "mediafirst", "player", "timeline", "adjust"};

// A missing value and a null both mean an unset size and are no error; anything else must read as
// a number.
json::Read<std::optional<float>> size_of(const json::Value* v) {
    if (v == nullptr || v->is_null()) {
        return std::optional<float>();
    }
    auto n = json::read_f64(*v);
    if (!n) {
        return tl::make_unexpected(n.error());
    }
    return std::optional<float>(static_cast<float>(*n));
}

// Only the layout name is required. The name is not compared with NAMES here, so an unknown one is
// read without error and use_slot turns it down later. The first size that cannot be read fails
// the whole slot.
json::Read<std::optional<SavedLayout>> from_values(const json::Value* layout, const json::Value* left,
                                                   const json::Value* right, const json::Value* height) {
    if (layout == nullptr) {
        return tl::make_unexpected(json::missing_field("layout"));
    }
    auto name = json::read_string(*layout);
    if (!name) {
        return tl::make_unexpected(name.error());
    }
    SavedLayout slot{std::move(*name), {}, {}, {}};
    for (auto [value, into] :
         {std::pair{left, &slot.left}, std::pair{right, &slot.right}, std::pair{height, &slot.timeline_height}}) {
        auto size = size_of(value);
        if (!size) {
            return tl::make_unexpected(size.error());
        }
        *into = *size;
    }
    return std::optional<SavedLayout>(std::move(slot));
}

}  // namespace

bool is_layout(std::string_view name) {
    for (const auto n : NAMES) {
        if (n == name) {
            return true;
        }
    }
    return false;
}

json::Read<std::optional<SavedLayout>> read_slot(const json::Value& v) {
    if (v.is_null()) {
        return std::optional<SavedLayout>();
    }
    if (const auto* o = v.if_object()) {
        const auto slot = kavro_core::preferences::layout_slot_of(*o);
        return from_values(slot.layout, slot.left, slot.right, slot.timeline_height);
    }
    // The array form goes by position: layout, left, right, timeline height. Any other length is
    // an error.
    if (const auto* a = v.if_array()) {
        if (a->size() != 4) {
            return tl::make_unexpected(json::invalid_length(a->size(), "struct SavedLayout with 4 elements"));
        }
        return from_values(&(*a)[0], &(*a)[1], &(*a)[2], &(*a)[3]);
    }
    return tl::make_unexpected(json::wrong_type(v, "struct SavedLayout"));
}

json::Value write_slot(const std::optional<SavedLayout>& slot) {
    if (!slot) {
        return nullptr;
    }
    auto size = [](const std::optional<float>& s) { return s ? json::num(static_cast<double>(*s)) : json::Value(); };
    json::Object o;
    o["layout"] = slot->layout;
    o["left"] = size(slot->left);
    o["right"] = size(slot->right);
    o["timelineHeight"] = size(slot->timeline_height);
    return o;
}

}  // namespace kavro_editor::editor::layouts

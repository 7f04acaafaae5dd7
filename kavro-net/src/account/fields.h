// Request bodies of the account calls: a JSON object of text members in the order given.
#pragma once

#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>

#include "kavro_core/json.h"
#include "kavro_net/account_values.h"

namespace kavro_net::account::detail {

/// The members whose value is present, in order.
[[nodiscard]] inline Value fields(
    std::initializer_list<std::pair<std::string_view, std::optional<std::string_view>>> members) {
    kavro_core::json::Object o;
    for (const auto& [key, value] : members) {
        if (value) o.emplace(key, *value);
    }
    return Value(std::move(o));
}

}  // namespace kavro_net::account::detail

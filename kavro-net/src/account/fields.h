// Helpers of the account calls: request bodies of text members in order, and results whose value is dropped.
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

/// Success or the error of a call whose answer is not looked at.
template <class T>
[[nodiscard]] AccountResult<void> done(const AccountResult<T>& result) {
    if (!result) return tl::make_unexpected(result.error());
    return {};
}

}  // namespace kavro_net::account::detail

// The owner's picks: which line parts the owner is asked to choose pictures for, what is offered, and how an answer
// changes the candidates.
#pragma once

#include <kavro_core/model/visual.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kavro_run::pick {

using Visual = kavro_core::model::Visual;

/// One question about one line part.
struct PickAsk {
    std::string text;
    std::string show;
    std::string kind;
    std::vector<Visual> choices;       ///< at most 8
    std::optional<std::string> words;  ///< the owner's search words of an earlier question
    std::size_t part = 0;
    std::size_t phrase = 0;
    bool can_search = false;
    bool operator==(const PickAsk&) const = default;
};

/// The owner's answer to one question.
struct PickAnswer {
    struct Picked {
        std::string id;
        bool operator==(const Picked&) const = default;
    };
    struct Search {
        std::string words;
        bool operator==(const Search&) const = default;
    };
    struct Own {
        Visual picture;
        bool operator==(const Own&) const = default;
    };
    struct Skip {
        bool operator==(const Skip&) const = default;
    };
    std::variant<Skip, Picked, Search, Own> answer;

    /// `count` copies of one answer.
    [[nodiscard]] static std::vector<PickAnswer> from_elem(std::size_t count, const PickAnswer& answer) {
        return std::vector<PickAnswer>(count, answer);
    }
    bool operator==(const PickAnswer&) const = default;
};

/// Whether the owner is to be asked about a line part of this kind with these candidates.
[[nodiscard]] bool needs_owner(std::string_view kind, const std::vector<Visual>& candidates);
/// The candidates to offer: not frame-only, those found by the owner's words first, then by similarity; at most 8.
[[nodiscard]] std::vector<Visual> choices_for(const std::vector<Visual>& candidates,
                                              const std::optional<std::string>& words);
/// Records the owner's choice on the candidate: a strong verdict "picked by you" and "chosen".
void mark_picked(Visual& candidate, std::string_view model, std::uint32_t prompt_version);
/// The similarity of the candidate's verdict; none without one.
[[nodiscard]] std::optional<double> sim_of(const Visual& candidate);

}  // namespace kavro_run::pick

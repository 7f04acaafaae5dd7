#pragma once
// The assistant's view of a live project (one the editor holds or the store opened): its facts for the prompt and
// the snapshot tool, one cut's detail, the candidate pictures of each script part and the names of transitions
// and captions. Everything here only reads.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_ai/facts.h"
#include "kavro_core/json.h"
#include "kavro_core/lists.h"
#include "kavro_core/model.h"

namespace kavro_editor::chat::agent_facts {

using kavro_core::model::Item;
using kavro_core::model::Project;
using kavro_core::model::Visual;
using Pools = std::vector<std::vector<Visual>>;

[[nodiscard]] kavro_ai::facts::Facts facts_of(const Project& project);
[[nodiscard]] std::optional<kavro_ai::facts::CutDetail> cut_detail(const Project& project, const Pools& pools,
                                                                   std::uint32_t cut);
/// One list of candidate pictures per script part, in part order.
[[nodiscard]] Pools ordered_pools(const Project& project);
[[nodiscard]] kavro_ai::facts::PictureFact picture_of(const Visual& visual);
/// The cut's entry of the project's "lineParts"; null when it has none.
[[nodiscard]] const kavro_core::json::Value* part_of(const Project& project, const Item& item);
/// The display name of a transition id: the kept library's, else the built-in one's, else "Dissolve".
[[nodiscard]] std::string transition_name(std::string_view id);
/// "Dissolve 0.5 s"; none for a cut without a transition in.
[[nodiscard]] std::optional<std::string> transition_label(const Item& item);
/// "Dissolve 0.5 s on 3, Zoom in 1 s on 1 of 9 cut points", "none on 3 cut points", "no cut points".
[[nodiscard]] std::string transition_summary(const kavro_core::lists::List<Item>& items);
/// "Off", or "On · Plain (plain) · size 120 % · …".
[[nodiscard]] std::string caption_summary(const kavro_core::json::Value* captions);
/// The script part a cut belongs to: the phrases first, then the line parts or items.
[[nodiscard]] std::size_t part_index(const Project& project, const Item& item);

}  // namespace kavro_editor::chat::agent_facts

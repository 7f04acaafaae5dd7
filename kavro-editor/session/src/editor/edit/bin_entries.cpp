// The media bin's lists in the steps that change them: taken from the document, told apart from the state a step
// goes back to, and put back without losing what the bin was given meanwhile.
#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_core/bin_folders.h"
#include "kavro_editor/editor/edit/snapshot.h"

namespace kavro_editor::editor::edit {
namespace {

namespace bf = kavro_core::bin_folders;
namespace json = kavro_core::json;
using Ids = std::set<std::string, std::less<>>;

Ids ids_of(const std::vector<json::Value>& list) {
    Ids out;
    for (const auto& entry : list) {
        if (entry.is_object()) out.emplace(bf::id_of(entry));
    }
    return out;
}

void add_drops(std::vector<std::string>& drops, const std::vector<json::Value>& to,
               const std::vector<json::Value>& from) {
    const Ids kept = ids_of(to);
    for (const std::string& id : ids_of(from)) {
        if (!kept.contains(id)) drops.push_back(id);
    }
}

// The place in `now` of the entry with `id`; none when it has none.
std::optional<std::size_t> place_of(const std::vector<json::Value>& now, std::string_view id) {
    for (std::size_t k = 0; k < now.size(); ++k) {
        if (now[k].is_object() && bf::id_of(now[k]) == id) return k;
    }
    return std::nullopt;
}

// `now` with the entries of `drops` out and those of `wanted` it lacks in, each right after the entry it follows in
// `wanted` (first when it follows none that `now` holds).
std::vector<json::Value> merged(std::vector<json::Value> now, std::vector<json::Value> wanted, const Ids& drops) {
    std::erase_if(now, [&](const json::Value& e) { return e.is_object() && drops.contains(bf::id_of(e)); });
    Ids held = ids_of(now);
    std::size_t at = 0;  // where the next entry missing from `now` goes
    for (json::Value& entry : wanted) {
        if (!entry.is_object()) continue;
        const std::string id(bf::id_of(entry));
        if (held.contains(id)) {
            at = *place_of(now, id) + 1;
            continue;
        }
        if (drops.contains(id)) continue;
        now.insert(now.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
        held.insert(id);
        ++at;
    }
    return now;
}

}  // namespace

BinEntries bin_entries_of(const kavro_core::editor_doc::EditorDoc& doc) {
    return {bf::media_list(doc.project.extra), bf::sound_list(doc.project.extra), {}};
}

void note_drops(BinEntries& to, const BinEntries& from) {
    to.drops.clear();
    add_drops(to.drops, to.media, from.media);
    add_drops(to.drops, to.sounds, from.sounds);
}

void put_bin_entries(kavro_core::editor_doc::EditorDoc& doc, BinEntries entries) {
    const Ids drops(entries.drops.begin(), entries.drops.end());
    auto& extra = doc.project.extra;
    auto media = merged(bf::media_list(extra), std::move(entries.media), drops);
    if (!(media == bf::media_list(extra))) bf::set_media_list(extra, std::move(media));
    auto sounds = merged(bf::sound_list(extra), std::move(entries.sounds), drops);
    if (!(sounds == bf::sound_list(extra))) bf::set_sound_list(extra, std::move(sounds));
}

}  // namespace kavro_editor::editor::edit

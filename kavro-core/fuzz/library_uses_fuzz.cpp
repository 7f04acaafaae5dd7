// Arbitrary text as a project document through the readers of the library items it names, counts and needs:
// nothing is named twice or with an empty id, every count has a kind and an id, and a project compared with
// itself used nothing new.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "kavro_core/json.h"
#include "kavro_core/library_uses/project.h"

using namespace kavro_core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto tree = json::parse(text);
    if (!tree || !tree->is_object()) return 0;
    const auto& project = tree->get_object();
    const library_uses::FontIdOf font_id = [](std::string_view family) -> std::optional<std::string> {
        if (family.empty()) return std::nullopt;
        return "font-" + std::string(family);
    };
    const library_uses::FamilyOf family_of = [](std::string_view css) -> std::optional<std::string> {
        if (css.size() < 2) return std::nullopt;
        return std::string(css.substr(1));
    };
    std::set<library_uses::ItemPair> seen;
    for (const auto& pair : library_uses::used_keys(project)) {
        if (pair.first.empty() || pair.second.empty() || !seen.insert(pair).second) std::abort();
    }
    const auto counts = library_uses::use_counts(project, font_id, family_of);
    std::set<std::string> keys;
    for (const auto& [key, n] : counts) {
        if (n == 0 || key.find(':') == std::string::npos || !keys.insert(key).second) std::abort();
    }
    if (!library_uses::uses_between(counts, counts).empty()) std::abort();
    if (library_uses::uses_between({}, counts).size() != counts.size()) std::abort();
    std::set<std::string> lowered;
    for (const auto& family : library_uses::used_font_families(project)) {
        if (family.empty() || std::isspace(static_cast<unsigned char>(family.front())) ||
            std::isspace(static_cast<unsigned char>(family.back()))) {
            std::abort();
        }
        std::string low = family;
        std::transform(low.begin(), low.end(), low.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
        if (!lowered.insert(low).second) std::abort();
    }
    return 0;
}

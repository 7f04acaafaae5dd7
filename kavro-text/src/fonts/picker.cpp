#include "kavro_text/fonts/picker.h"

#include <algorithm>
#include <cctype>

#include "kavro_core/library/captions.h"
#include "kavro_text/fonts/groups.h"
#include "kavro_text/layout/segment.h"

namespace kavro_text::fonts::picker {

namespace {

namespace json = kavro_core::json;

std::string lower(std::string_view text) { return layout::segment::apply_case(text, model::TextCase::Lower); }

// The string member `key` of an object; none for another value.
std::optional<std::string_view> string_of(const json::Value& data, std::string_view key) {
    const auto* o = data.if_object();
    const auto* v = o != nullptr ? o->if_contains(key) : nullptr;
    if (v == nullptr || !v->is_string()) return std::nullopt;
    return std::string_view(v->get_string());
}

// The string elements of the array member "tags", joined by single spaces.
std::string tags_of(const json::Value& data) {
    const auto* o = data.if_object();
    const auto* tags = o != nullptr ? o->if_contains("tags") : nullptr;
    std::string out;
    if (tags == nullptr || !tags->is_array()) return out;
    for (const auto& t : tags->get_array()) {
        if (!t.is_string()) continue;
        if (!out.empty()) out += ' ';
        out += std::string_view(t.get_string());
    }
    return out;
}

bool same_family(std::string_view a, std::string_view b) { return lower(a) == lower(b); }

}  // namespace

std::string search_words(const std::vector<std::string_view>& values) {
    std::string joined;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) joined += ' ';
        joined += values[i];
    }
    return lower(joined);
}

PickerFont library_font(std::string family, std::string_view name, std::string_view group, const json::Value& data) {
    PickerFont f;
    f.family = std::move(family);
    f.name = std::string(name);
    f.group = std::string(groups::known_group(group));
    f.sample = std::string(string_of(data, "sample").value_or(name));
    const std::string category(string_of(data, "category").value_or(""));
    const std::string tags = tags_of(data);
    f.words = search_words({f.name, f.family, f.sample, category, tags, groups::group_words(f.group)});
    f.rtl = kavro_core::library::captions::font_parts_of(data).rtl;
    return f;
}

std::vector<PickerFont> catalogue_fonts(std::vector<PickerFont> found) {
    if (found.size() >= 2) {
        std::stable_sort(found.begin(), found.end(),
                         [](const PickerFont& a, const PickerFont& b) { return lower(a.name) < lower(b.name); });
        return found;
    }
    if (!found.empty()) return found;
    for (const BuiltinFont& b : BUILTIN_FONTS) {
        PickerFont f;
        f.family = std::string(b.family);
        f.name = f.family;
        f.group = std::string(b.group);
        f.sample = std::string(b.sample);
        f.words = search_words({b.family, b.sample, b.tags, groups::group_words(b.group)});
        f.rtl = b.group == "arabic";
        found.push_back(std::move(f));
    }
    return found;
}

std::vector<PickerFont> picker_fonts(const std::vector<PickerFont>& catalogue, const std::vector<std::string>& own) {
    std::vector<PickerFont> out;
    for (const auto& family : own) {
        PickerFont f;
        f.family = family;
        f.name = family;
        f.sample = family;
        f.group = "more";
        f.words = lower(family) + " yours own mine";
        f.own = true;
        out.push_back(std::move(f));
    }
    for (const auto& f : catalogue) {
        const bool hidden =
            std::any_of(own.begin(), own.end(), [&](const std::string& o) { return same_family(o, f.family); });
        if (!hidden) out.push_back(f);
    }
    return out;
}

std::vector<const PickerFont*> find_fonts(const std::vector<PickerFont>& fonts, std::string_view query,
                                          std::optional<std::string_view> group) {
    const std::string q = lower(query);
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < q.size()) {
        while (i < q.size() && std::isspace(static_cast<unsigned char>(q[i]))) ++i;
        const std::size_t from = i;
        while (i < q.size() && !std::isspace(static_cast<unsigned char>(q[i]))) ++i;
        if (i > from) words.push_back(q.substr(from, i - from));
    }
    std::vector<const PickerFont*> out;
    for (const auto& f : fonts) {
        if (group && f.group != *group) continue;
        const bool all = std::all_of(words.begin(), words.end(),
                                     [&](const std::string& w) { return f.words.find(w) != std::string::npos; });
        if (all) out.push_back(&f);
    }
    return out;
}

}  // namespace kavro_text::fonts::picker

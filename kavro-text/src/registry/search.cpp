// The category chips of the library panels and the filter by category and typed search.
#include "kavro_text/registry.h"

#include "detail/unicode.h"
#include "kavro_core/icu_text.h"
#include "registry/tables.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace kavro_text::registry {

namespace {

// Lower-cased (full case mapping), decomposed for compatibility, without combining diacritical marks.
std::string normalised(std::string_view s) {
    auto u = kavro_core::icu_text::from_utf8(s);
    u.toLower(icu::Locale::getRoot());
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
    icu::UnicodeString decomposed = U_SUCCESS(status) ? nfkd->normalize(u, status) : u;
    // If the normaliser is missing or fails, the search goes on with the lower-cased text, and
    // accents then count.
    if (U_FAILURE(status)) decomposed = u;
    icu::UnicodeString kept;
    for (std::int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        // Decomposition has split accented letters by now, so "É" arrives as "e" and U+0301, and
        // dropping the mark leaves "e". A query typed without accents thus finds accented text, as
        // both sides pass through here.
        if (c < 0x300 || c > 0x36F) kept.append(c);
        i = decomposed.moveIndex32(i, 1);
    }
    std::string out;
    kept.toUTF8String(out);
    return out;
}

// The words are views into the argument, so the string behind it must outlive them.
std::vector<std::string_view> split_words(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (std::size_t at = 0; at < s.size();) {
        const auto d = detail::decode(s, at);
        if (detail::is_white_space(d.c)) {
            // Skips the empty words that runs of white space would give. In "a  b" the first space
            // ends "a"; at the second, start equals at and nothing is added.
            if (at > start) out.push_back(s.substr(start, at - start));
            start = d.next;
        }
        at = d.next;
    }
    if (s.size() > start) out.push_back(s.substr(start));
    return out;
}

// One chip for each table row that has entries, in table order. Entries whose category is not in
// the table are not counted here.
template <class Entry>
std::vector<Category> categories(const std::vector<Entry>& entries, std::span<const CategoryRow> table) {
    std::vector<Category> out;
    for (const auto& [id, label] : table) {
        const auto n = static_cast<std::size_t>(
            std::count_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.category == id; }));
        if (n > 0) out.push_back({std::string(id), std::string(label), n});
    }
    return out;
}

std::string label_or_empty(std::span<const CategoryRow> table, std::string_view id) {
    return std::string(label_of(table, id).value_or(""));
}

// Returns pointers into the given vector, in its order; they hold until that vector is changed or
// destroyed. The category test runs first, so search fields are built just for entries that pass
// it.
template <class Entry, class Pass, class Fields>
std::vector<const Entry*> filter(const std::vector<Entry>& entries, std::string_view query, Pass pass, Fields fields) {
    std::vector<const Entry*> out;
    for (const auto& e : entries) {
        if (pass(e) && matches_query(query, fields(e))) out.push_back(&e);
    }
    return out;
}

void append_categories(std::vector<Category>& to, std::vector<Category> more) {
    to.insert(to.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// The waiting items' categories counted into `to`: all of them under "all", each known one under its category,
// which is added in table order when missing.
void count_waiting(std::vector<Category>& to, std::span<const CategoryRow> table,
                   const std::vector<std::string_view>& waiting) {
    if (waiting.empty()) return;
    // Relies on the callers having put the "all" chip in front; an empty list would have no front.
    // With "metal", "metal" and an unknown id waiting, "all" grows by 3 and "metal" by 2.
    to.front().count += waiting.size();  // "all" comes first
    for (const auto& [id, label] : table) {
        const auto n = static_cast<std::size_t>(std::count(waiting.begin(), waiting.end(), id));
        if (n == 0) continue;
        const auto at = std::find_if(to.begin(), to.end(), [&](const Category& c) { return c.id == id; });
        if (at != to.end()) {
            at->count += n;
        } else {
            to.push_back({std::string(id), std::string(label), n});
        }
    }
}

void append(std::vector<std::string>& to, const std::vector<std::string>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

}  // namespace

std::vector<Category> look_categories(const std::vector<LookPreset>& presets,
                                      const std::vector<std::string_view>& waiting) {
    // Waiting items are not in this figure; count_waiting adds them last.
    std::vector<Category> out{{"all", "All", presets.size()}};
    const auto trending = static_cast<std::size_t>(
        std::count_if(presets.begin(), presets.end(), [](const LookPreset& p) { return p.trending; }));
    // This chip overlaps the others: a trending preset counts under "all", "trending" and its own
    // category, so the counts do not add up to "all". Waiting items do not raise it.
    if (trending > 0) out.push_back({"trending", "Trending", trending});
    append_categories(out, categories(presets, LOOK_CATEGORIES));
    count_waiting(out, LOOK_CATEGORIES, waiting);
    return out;
}

std::vector<Category> motion_categories(const std::vector<MotionEntry>& entries,
                                        const std::vector<std::string_view>& waiting) {
    std::vector<Category> out{{"all", "All", entries.size()}};
    // motion_entry_of accepts a motion without a known category, and such an entry shows up in the
    // "all" count alone.
    append_categories(out, categories(entries, MOTION_CATEGORIES));
    count_waiting(out, MOTION_CATEGORIES, waiting);
    return out;
}

std::vector<Category> template_categories(const std::vector<TemplateEntry>& entries,
                                          const std::vector<std::string_view>& waiting) {
    std::vector<Category> out{{"all", "All", entries.size()}};
    append_categories(out, categories(entries, TEMPLATE_CATEGORIES));
    count_waiting(out, TEMPLATE_CATEGORIES, waiting);
    return out;
}

bool matches_query(std::string_view query, const std::vector<std::string>& fields) {
    const std::string q = normalised(query);
    const auto words = split_words(q);
    // An empty query, or one of white space alone, matches everything, so an untouched search box
    // leaves the category filter to decide.
    if (words.empty()) return true;
    std::string joined;
    for (const auto& f : fields) {
        if (f.empty()) continue;
        // The space keeps a word from matching across two fields: without it, "gti" would be found
        // in "big" followed by "title".
        if (!joined.empty()) joined += ' ';
        joined += f;
    }
    const std::string haystack = normalised(joined);
    // Every word must occur, in any order and also inside longer words: "tit big" finds "Big
    // title".
    return std::all_of(words.begin(), words.end(),
                       [&](std::string_view w) { return haystack.find(w) != std::string::npos; });
}

std::vector<const LookPreset*> filter_looks(const std::vector<LookPreset>& presets, std::string_view category,
                                            std::string_view query) {
    const auto pass = [&](const LookPreset& p) {
        // "all" and "trending" are not table categories, so they are handled before the plain
        // comparison.
        return category == "all" || (category == "trending" ? p.trending : p.category == category);
    };
    const auto fields = [](const LookPreset& p) {
        // Label and id are both searched, so "neon" finds the presets labelled "Glow & Neon" and
        // "glow" finds them too.
        std::vector<std::string> f{p.name, p.family, label_or_empty(LOOK_CATEGORIES, p.category), p.category};
        append(f, p.tags);
        f.push_back(p.description);
        // Lets the typed word "trending" find the flagged presets, as the flag itself is no text.
        if (p.trending) f.emplace_back("trending");
        return f;
    };
    return filter(presets, query, pass, fields);
}

std::vector<const MotionEntry*> filter_motions(const std::vector<MotionEntry>& entries, std::string_view category,
                                               std::string_view query) {
    const auto pass = [&](const MotionEntry& e) { return category == "all" || e.category == category; };
    const auto fields = [](const MotionEntry& e) {
        std::vector<std::string> f{e.name, label_or_empty(MOTION_CATEGORIES, e.category), e.category};
        append(f, e.tags);
        f.push_back(e.description);
        // Adds words a user might type for motions that run per character. A query of "char" still
        // matches, being part of "character".
        f.push_back(e.target == "char" ? "character letter grapheme" : e.target);
        return f;
    };
    return filter(entries, query, pass, fields);
}

std::vector<const TemplateEntry*> filter_templates(const std::vector<TemplateEntry>& entries, std::string_view category,
                                                   std::string_view query) {
    const auto pass = [&](const TemplateEntry& e) { return category == "all" || e.category == category; };
    const auto fields = [](const TemplateEntry& e) {
        // The label brings in words the name may lack: "thirds" finds a lower third through "Lower
        // thirds".
        std::vector<std::string> f{e.name, label_or_empty(TEMPLATE_CATEGORIES, e.category)};
        append(f, e.tags);
        f.push_back(e.description);
        return f;
    };
    return filter(entries, query, pass, fields);
}

}  // namespace kavro_text::registry

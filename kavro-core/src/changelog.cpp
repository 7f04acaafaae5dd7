/*
 * Parses changelog text into versions, each with sections of items. The text is walked line by
 * line, and each line is tried as a version heading, a one-line updater entry, a section heading
 * and at last as an item. Versions and sections without a heading are opened when content comes
 * before one. Empty sections and versions are dropped at the end.
 */
#include "kavro_core/changelog.h"

#include <algorithm>

#include "kavro_core/pattern.h"
#include "kavro_core/text.h"

namespace kavro_core::changelog {
namespace {

using pattern::Pattern;

// The line patterns: a one-line updater entry, a full release heading, a short version heading, a section heading,
// a list marker and an item with a bold title. Compiled once and shared.
const Pattern& updater_line() {
    // "1.4.0: Faster export" gives "1.4.0" and "Faster export"; the entry must have text after the
    // colon.
    static const Pattern p(R"(^([0-9]+\.[0-9]+\.[0-9]+\S*):\s*(.+)$)");
    return p;
}
const Pattern& version_line() {
    static const Pattern p(R"((?i)^(?:#{1,2}\s+)?(kavro(?:\s+ai)?\s+v?[0-9]+\.[0-9]+\.[0-9]+\S*)\s*$)");
    return p;
}
const Pattern& short_version() {
    static const Pattern p(R"(^#{1,2}\s+(v?[0-9]+\.[0-9]+\.[0-9]+\S*)\s*$)");
    return p;
}
const Pattern& section() {
    static const Pattern p(R"((?i)^#{3,4}\s+(new|added|improved|changed|fixed)\s*:?\s*$)");
    return p;
}
const Pattern& bullet() {
    // The space after the marker is required, so a line opening with a bold "**Title**" is not
    // taken for a list item with its star cut off.
    static const Pattern p(R"(^(?:[-*•]\s+))");
    return p;
}
const Pattern& item_line() {
    // "**Export** - now faster" gives "Export" and "now faster". The dash or colon may be missing,
    // and so may the text after it.
    static const Pattern p(R"(^\*\*(.+?)\*\*\s*(?:[—–:-]\s*)?(.*)$)");
    return p;
}

ChangeKind kind_of(std::string_view word) {
    std::string lower(word);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    if (lower == "new" || lower == "added") return ChangeKind::New;
    if (lower == "improved" || lower == "changed") return ChangeKind::Improved;
    // Reached with "fixed" only, as the section pattern lets no other word through; a word added
    // there needs its own case here.
    return ChangeKind::Fixed;
}

// Stores an item in the current section, opening a version and a section without heading when there is none.
void add(std::vector<ChangeVersion>& versions, bool& in_section, ChangeItem item) {
    if (versions.empty()) versions.push_back({});
    if (!in_section) {
        versions.back().sections.push_back({});
        in_section = true;
    }
    versions.back().sections.back().items.push_back(std::move(item));
}

}  // namespace

ChangeItem item(std::string_view line) {
    if (const auto m = item_line().find(line))
        return {std::string(text::trim(m->groups[0].value_or(""))), std::string(text::trim(m->groups[1].value_or("")))};
    // Without a bold title the whole line becomes the text.
    return {std::nullopt, std::string(line)};
}

std::vector<ChangeVersion> parse_changelog(std::string_view text) {
    std::vector<ChangeVersion> versions;
    bool in_section = false;
    std::size_t at = 0;
    // The bound includes the size because `at` moves one past each line's end: for "a" it goes
    // from 0 to 2 and stops, and for "a\n" one last empty line is read and skipped.
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text::trim(text.substr(at, end - at));
        at = end + 1;
        if (line.empty()) continue;
        auto heading = version_line().find(line);
        if (!heading) heading = short_version().find(line);
        if (heading) {
            versions.push_back({std::string(*heading->groups[0]), {}});
            // Sections belong to a version, so the next item must not fall into one of the version
            // before.
            in_section = false;
        } else if (const auto entry = updater_line().find(line)) {
            versions.push_back({std::string(*entry->groups[0]), {}});
            in_section = false;
            // With in_section just cleared, this opens a section without heading in the new
            // version for its single item.
            add(versions, in_section, item(text::trim(*entry->groups[1])));
        } else if (const auto head = section().find(line)) {
            if (versions.empty()) versions.push_back({});
            versions.back().sections.push_back({kind_of(*head->groups[0]), {}});
            in_section = true;
        } else {
            std::string_view rest = line;
            if (const auto marker = bullet().find(rest)) rest = rest.substr(marker->end);
            add(versions, in_section, item(text::trim(rest)));
        }
    }
    // Sections go first, so that a version left with none of them is caught by the next step.
    for (auto& v : versions) std::erase_if(v.sections, [](const ChangeSection& s) { return s.items.empty(); });
    std::erase_if(versions, [](const ChangeVersion& v) { return v.sections.empty(); });
    return versions;
}

}  // namespace kavro_core::changelog

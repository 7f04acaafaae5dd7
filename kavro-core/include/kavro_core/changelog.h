#pragma once
// Release notes: Markdown-like text (the notes that come with an update) read into versions, each with its
// sections ("New", "Improved", "Fixed") and items. The reader is tolerant and never fails: a line it cannot place
// becomes a plain item.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_core::changelog {

enum class ChangeKind { New, Improved, Fixed };

struct ChangeItem {
    /// A bold lead-in of the item, without its asterisks.
    std::optional<std::string> title;
    /// The rest of the item, trimmed; empty when the item is only a bold title.
    std::string text;
    bool operator==(const ChangeItem&) const = default;
};

struct ChangeSection {
    /// None for items under no section heading.
    std::optional<ChangeKind> kind;
    std::vector<ChangeItem> items;  ///< never empty in a result
    bool operator==(const ChangeSection&) const = default;
};

struct ChangeVersion {
    /// The version as its heading writes it; none for the lines before the first version heading.
    std::optional<std::string> version;
    std::vector<ChangeSection> sections;  ///< never empty in a result
    bool operator==(const ChangeVersion&) const = default;
};

/// The versions of the notes, in the order of the text.
[[nodiscard]] std::vector<ChangeVersion> parse_changelog(std::string_view text);

/// One item line (list marker already removed, trimmed): a bold title with its text, or the whole line as text.
[[nodiscard]] ChangeItem item(std::string_view line);

}  // namespace kavro_core::changelog

// Bin folders: the folder list read back and repaired, and the edits the bin makes to it. Lists hold at most 200
// folders, so every operation scans linearly and copies the list.
#include <algorithm>
#include <set>

#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "kavro_core/bin_folders.h"
#include "kavro_core/fsx.h"
#include "kavro_core/icu_text.h"
#include "kavro_core/utf8.h"

namespace kavro_core::bin_folders {
namespace {

// U+FEFF counts as a space here, unlike in class_of, which the sort order uses.
bool js_space(UChar32 c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 ||
           c == 0xFEFF;
}

// Read as UTF-16 lengths read them: each byte that starts no well-formed sequence is one U+FFFD.
std::vector<UChar32> code_points(std::string_view s) {
    std::vector<UChar32> out;
    for (std::size_t i = 0; i < s.size();) {
        const utf8::Decoded d = utf8::decode(s, i);
        out.push_back(static_cast<UChar32>(d.c));
        i = d.next;
    }
    return out;
}

// The pointer reaches into the list and is lost when the list grows or is replaced. If an id
// occurred twice, the first would be found.
const BinFolder* find(const Folders& folders, std::string_view id) {
    const auto it = std::find_if(folders.begin(), folders.end(), [&](const BinFolder& f) { return f.id == id; });
    return it == folders.end() ? nullptr : &*it;
}

using icu_text::lower;

}  // namespace

// After "f-" come 6 to 12 digits or lower-case letters. The length is tested first, which makes
// the step past the prefix valid.
bool is_folder_id(std::string_view id) {
    if (id.size() < 8 || id.size() > 14 || !id.starts_with("f-")) {
        return false;
    }
    return std::all_of(id.begin() + 2, id.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); });
}

// Does not look whether the id is taken; new_folder refuses one that already exists.
std::string random_folder_id() { return "f-" + fsx::random_hex(4); }

// Trims both ends, turns each inner run of spaces into one plain space and cuts the result at
// MAX_NAME. The result can be empty, which callers treat as no name.
std::string clean_name(std::string_view name) {
    const auto points = code_points(name);
    std::size_t first = 0;
    std::size_t last = points.size();
    while (first < last && js_space(points[first])) {
        ++first;
    }
    while (last > first && js_space(points[last - 1])) {
        --last;
    }
    std::string out;
    // Length is counted in UTF-16 units, not bytes or characters: a code point above U+FFFF takes
    // 2, any other takes 1.
    std::size_t units = 0;
    bool in_space = false;
    for (std::size_t k = first; k < last; ++k) {
        const UChar32 c = points[k];
        if (js_space(c)) {
            // A run of spaces is only noted here. The single space is written when the next
            // visible character arrives, so its length counts before that character's.
            in_space = true;
            continue;
        }
        if (in_space) {
            if (units + 1 > MAX_NAME) {
                return out;
            }
            out.push_back(' ');
            ++units;
            in_space = false;
        }
        const std::size_t need = c > 0xFFFF ? 2 : 1;
        if (units + need > MAX_NAME) {
            if (units < MAX_NAME) {
                utf8::append(out, 0xFFFD);  // half a surrogate pair fits
            }
            return out;
        }
        utf8::append(out, static_cast<char32_t>(c));
        units += need;
    }
    return out;
}

// Gives the folders from the top level down to the folder itself, so the size of the path is the
// folder's level. No id or an unknown one gives an empty path, level 0.
Folders folder_path(const Folders& folders, const std::optional<std::string>& id) {
    Folders path;
    const BinFolder* at = id ? find(folders, *id) : nullptr;
    // The bound ends the walk when parents form a loop, which sanitize_folders relies on
    // repair_parents to remove.
    while (at != nullptr && path.size() <= MAX_FOLDERS) {
        path.push_back(*at);
        at = at->parent ? find(folders, *at->parent) : nullptr;
    }
    std::reverse(path.begin(), path.end());
    return path;
}

// Number of levels under a folder: 0 without children, 2 with a child and a grandchild. The
// recursion has no bound of its own, so the list must be free of parent loops.
std::size_t depth_below(const Folders& folders, std::string_view id) {
    std::size_t deepest = 0;
    for (const auto& f : folders) {
        if (f.parent == id) {
            deepest = std::max(deepest, 1 + depth_below(folders, f.id));
        }
    }
    return deepest;
}

// A folder counts as inside itself, because its path ends with it. move_folder needs this to
// refuse a move into the folder itself.
bool is_inside(const Folders& folders, const std::optional<std::string>& a, std::string_view b) {
    for (const auto& f : folder_path(folders, a)) {
        if (f.id == b) {
            return true;
        }
    }
    return false;
}

// Compares with the siblings only and ignores case. With "clips" and "Clips 2" taken, "Clips"
// becomes "Clips 3".
std::string free_name(const Folders& folders, const std::optional<std::string>& parent, std::string_view name) {
    std::set<std::string> taken;
    for (const auto& f : folders) {
        if (f.parent == parent) {
            taken.insert(lower(f.name));
        }
    }
    std::string candidate(name);
    for (int n = 2; taken.contains(lower(candidate)); ++n) {
        candidate = std::string(name) + " " + std::to_string(n);
    }
    return candidate;
}

namespace {

/// The well-formed entries, each id once and at most the limit of them.
Folders read_stored_folders(const json::Array& stored) {
    Folders out;
    for (const auto& v : stored) {
        if (out.size() >= MAX_FOLDERS) break;
        const auto* o = v.if_object();
        if (o == nullptr) continue;
        const auto* id = o->if_contains("id");
        const auto* name = o->if_contains("name");
        const auto* parent = o->if_contains("parent");
        // The "parent" key must be present even for a top-level folder, where it is null.
        // write_folders writes that null for this reason.
        if (id == nullptr || !id->is_string() || name == nullptr || !name->is_string() || parent == nullptr) {
            continue;
        }
        if (!parent->is_null() && !(parent->is_string() && is_folder_id(parent->as_string()))) {
            continue;
        }
        const std::string_view id_text = id->as_string();
        std::string cleaned = clean_name(name->as_string());
        // The first folder with an id wins and later ones are skipped. A name that is empty after
        // cleaning drops the folder; its children are then moved to the top by repair_parents.
        if (!is_folder_id(id_text) || find(out, id_text) != nullptr || cleaned.empty()) {
            continue;
        }
        out.push_back({std::string(id_text), std::move(cleaned),
                       parent->is_string() ? std::optional<std::string>(parent->as_string()) : std::nullopt});
    }
    return out;
}

/// A parent that is not among the folders moves the folder to the top; a loop of parents is cut where it closes.
void repair_parents(Folders& out) {
    for (auto& f : out) {
        if (f.parent && find(out, *f.parent) == nullptr) {
            f.parent.reset();
        }
    }
    for (std::size_t k = 0; k < out.size(); ++k) {
        std::set<std::string> seen;
        BinFolder* at = &out[k];
        while (true) {
            seen.insert(at->id);
            if (!at->parent) {
                break;
            }
            // The cast only takes back the const that find adds; the folder belongs to `out`,
            // which may be changed here.
            auto* next = const_cast<BinFolder*>(find(out, *at->parent));
            if (next == nullptr) {
                break;
            }
            if (seen.contains(next->id)) {
                // Cuts the link of the folder that was reached twice. With A under B and B under
                // A, the walk from A comes back to A, so A moves to the top and B stays under it.
                next->parent.reset();
                break;
            }
            at = next;
        }
    }
}

/// A folder nested deeper than the limit moves up under the folder at the last level.
void cap_folder_depth(Folders& out) {
    for (auto& f : out) {
        // The path is worked out anew for each folder, so it already reflects the moves made
        // earlier in this loop.
        const auto path = folder_path(out, f.id);
        if (path.size() > MAX_DEPTH) {
            // The path counts from 0, so this is the folder at level MAX_DEPTH - 1, and `f` itself
            // lands on level MAX_DEPTH.
            f.parent = path[MAX_DEPTH - 2].id;  // onto level ten
        }
    }
}

}  // namespace

Folders sanitize_folders(const json::Value* stored) {
    if (stored == nullptr || !stored->is_array()) return {};
    // The order matters: the depth can be measured only once missing parents and loops are gone,
    // since a loop would give a path of meaningless length.
    Folders out = read_stored_folders(stored->as_array());
    repair_parents(out);
    cap_folder_depth(out);
    return out;
}

json::Array write_folders(const Folders& folders) {
    json::Array out;
    for (const auto& f : folders) {
        json::Object o;
        o["id"] = f.id;
        o["name"] = f.name;
        o["parent"] = f.parent ? json::Value(*f.parent) : json::Value(nullptr);
        out.push_back(std::move(o));
    }
    return out;
}

std::optional<Folders> new_folder(const Folders& folders, std::string_view name,
                                  const std::optional<std::string>& parent, std::string_view id) {
    // The path size is the parent's level, and a new folder goes one below it. An unknown parent
    // gives size 0 and passes this test, so it is caught separately next.
    if (folders.size() >= MAX_FOLDERS || folder_path(folders, parent).size() >= MAX_DEPTH) {
        return std::nullopt;
    }
    if (parent && find(folders, *parent) == nullptr) {
        return std::nullopt;
    }
    const std::string cleaned = clean_name(name);
    if (cleaned.empty() || !is_folder_id(id) || find(folders, id) != nullptr) {
        return std::nullopt;
    }
    Folders out = folders;
    out.push_back({std::string(id), free_name(folders, parent, cleaned), parent});
    return out;
}

// An unknown id or a name that is empty after cleaning gives the list back unchanged. Unlike in
// new_folder, no number is added when a sibling has the same name.
Folders rename_folder(const Folders& folders, std::string_view id, std::string_view name) {
    Folders out = folders;
    const std::string cleaned = clean_name(name);
    for (auto& f : out) {
        if (f.id == id && !cleaned.empty() && cleaned != f.name) {
            f.name = cleaned;
            break;
        }
    }
    return out;
}

std::optional<Folders> move_folder(const Folders& folders, std::string_view id,
                                   const std::optional<std::string>& parent) {
    const BinFolder* folder = find(folders, id);
    // Moving a folder into itself or below itself would close a loop of parents, which depth_below
    // could not survive.
    if (folder == nullptr || (parent && find(folders, *parent) == nullptr) ||
        (parent && is_inside(folders, parent, id))) {
        return std::nullopt;
    }
    // Staying in place counts as success and returns the list as it is, not an empty result.
    if (folder->parent == parent) {
        return folders;
    }
    // Adds the target's level, the levels below the folder and the folder itself. A target at
    // level 3 and a folder with 2 levels below it reach level 3 + 2 + 1 = 6.
    if (folder_path(folders, parent).size() + depth_below(folders, id) + 1 > MAX_DEPTH) {
        return std::nullopt;
    }
    Folders out = folders;
    for (auto& f : out) {
        if (f.id == id) {
            f.parent = parent;
        }
    }
    return out;
}

// Removes one folder and hands its direct children to its parent, so nothing below it is lost. The
// second value is that parent; it is empty for a top-level folder as well as for an unknown id.
std::pair<Folders, std::optional<std::string>> delete_folder(const Folders& folders, std::string_view id) {
    const BinFolder* folder = find(folders, id);
    if (folder == nullptr) {
        return {folders, std::nullopt};
    }
    const std::optional<std::string> parent = folder->parent;
    Folders out;
    for (const auto& f : folders) {
        if (f.id == id) {
            continue;
        }
        out.push_back(f);
        if (out.back().parent == id) {
            out.back().parent = parent;
        }
    }
    return {std::move(out), parent};
}

}  // namespace kavro_core::bin_folders

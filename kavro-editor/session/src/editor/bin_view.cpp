// What the media bin shows: the items of its open folder, filtered and sorted, and the small reads its tiles use.
#include "kavro_editor/editor/bin_view.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace kavro_editor::editor {

namespace media_actions {

std::string_view filter_label(BinFilter filter) {
    switch (filter) {
        case BinFilter::Videos:
            return "Videos";
        case BinFilter::Photos:
            return "Photos";
        case BinFilter::Audio:
            return "Audio";
        case BinFilter::All:
            break;
    }
    // All leaves the switch to end here, so the function returns a label on every path.
    return "All";
}

std::string_view sort_label(BinSort sort) {
    switch (sort) {
        case BinSort::Name:
            return "Name";
        case BinSort::Length:
            return "Length";
        case BinSort::FileSize:
            return "File size";
        case BinSort::DateAdded:
            break;
    }
    return "Date added";
}

}  // namespace media_actions

namespace bin_view {
namespace {

namespace bf = kavro_core::bin_folders;
namespace json = kavro_core::json;
using media_actions::BinFilter;
using media_actions::BinSort;

bf::SortKey key_of(BinSort sort) {
    switch (sort) {
        case BinSort::Name:
            return bf::SortKey::Name;
        case BinSort::Length:
            return bf::SortKey::Duration;
        case BinSort::FileSize:
            return bf::SortKey::Bytes;
        case BinSort::DateAdded:
            break;
    }
    return bf::SortKey::Added;
}

// The kinds compared here are the ones `media_item` and `any_sound` write into their items; a kind
// renamed there must change here as well.
bool keeps(BinFilter filter, std::string_view kind) {
    switch (filter) {
        case BinFilter::Videos:
            return kind == "video";
        case BinFilter::Photos:
            return kind == "image";
        case BinFilter::Audio:
            return kind == "audio";
        case BinFilter::All:
            break;
    }
    return true;
}

std::optional<BinItem> media_item(const json::Value& entry, const BinState& state) {
    const bf::Facts facts = bf::facts_of(entry);
    // The folder is compared before the entry is read as a visual, so entries of other folders
    // cost little.
    if (facts.folder != state.folder) {
        return std::nullopt;
    }
    auto visual = visual_of(entry);
    if (!visual) {
        return std::nullopt;
    }
    // Whatever isn't a video counts as a photo, both for the filter and for the tile.
    const std::string kind = visual->kind == "video" ? "video" : "image";
    if (!keeps(state.filter, kind)) {
        return std::nullopt;
    }
    const auto name = kavro_core::model::creator_name(*visual);
    BinItem item;
    item.id = visual->id;
    // Title and id are copied out before the visual is moved into the item at the end; moving it
    // earlier would leave them reading an emptied object.
    item.title = name && !name->empty() ? std::string(*name) : std::string("Your file");
    item.kind = kind;
    item.added = facts.added_ms;
    // Photos get length 0, so sorting by length puts them together with videos of unknown length.
    item.duration = kind == "video" ? kavro_core::model::stored_duration(*visual).value_or(0) : 0;
    item.bytes = facts.bytes;
    item.source = std::move(*visual);
    return item;
}

// A sound of the bin in any folder; extracted sounds are never shown.
std::optional<BinItem> any_sound(const json::Value& entry) {
    const auto& o = entry.as_object();
    const bf::SoundFacts sound = bf::sound_facts_of(o);
    if (sound.extracted) {
        return std::nullopt;
    }
    const bf::Facts facts = bf::facts_of(entry);
    BinItem item;
    item.id = std::string(bf::id_of(entry));
    // An entry without a track object keeps the item's default title and duration but still gets
    // its tile.
    if (sound.track_object) {
        item.title = std::string(sound.title);
        item.duration = sound.duration;
    }
    item.kind = "audio";
    item.added = facts.added_ms;
    item.bytes = facts.bytes;
    item.source = o;
    return item;
}

// Folder and filter are tested here and not in `any_sound`, which `bin_sounds` calls directly to
// list sounds from every folder.
std::optional<BinItem> sound_item(const json::Value& entry, const BinState& state) {
    if (bf::facts_of(entry).folder != state.folder || !keeps(state.filter, "audio")) {
        return std::nullopt;
    }
    return any_sound(entry);
}

// The items in the bin's order.
std::vector<BinItem> in_order(std::vector<BinItem> items, const BinState& state) {
    std::vector<bf::BinEntry> entries;
    entries.reserve(items.size());
    for (std::size_t k = 0; k < items.size(); ++k) {
        // The position stands in for the id, so two items of one id (a sound and a picture) both stay.
        entries.push_back(
            {std::to_string(k), items[k].title, items[k].kind, items[k].added, items[k].duration, items[k].bytes});
    }
    // The last argument asks for ascending order, hence the turned flag.
    entries = bf::sort_entries(std::move(entries), key_of(state.sort), !state.descending);
    std::vector<BinItem> sorted;
    sorted.reserve(items.size());
    for (const auto& e : entries) {
        // The id is read back as a position: "3" takes items[3]. Each item is moved out, so the
        // sort must return an entry once at most and leave its id unchanged.
        sorted.push_back(std::move(items[std::stoul(e.id)]));
    }
    return sorted;
}

}  // namespace

// A failed read and a value that isn't an object both become an empty result, so callers just
// leave the entry out.
std::optional<kavro_core::model::Visual> visual_of(const json::Value& entry) {
    if (!entry.is_object()) {
        return std::nullopt;
    }
    auto read = kavro_core::model::read_visual(json::Value(entry));
    if (!read) {
        return std::nullopt;
    }
    return std::move(*read);
}

// Media and sounds are gathered into one list and sorted together, so the two kinds mix in the
// chosen order and don't form two blocks.
std::vector<BinItem> bin_items(const json::Kept& project, const BinState& state) {
    std::vector<BinItem> items;
    const auto& lists = bf::bin_lists(project);
    for (const auto& entry : lists.media) {
        if (auto item = media_item(entry, state)) {
            items.push_back(std::move(*item));
        }
    }
    for (const auto& entry : lists.sounds) {
        if (auto item = sound_item(entry, state)) {
            items.push_back(std::move(*item));
        }
    }
    return in_order(std::move(items), state);
}

// Only the sort settings of `state` matter here; its folder and filter are ignored.
std::vector<BinItem> bin_sounds(const json::Kept& project, const BinState& state) {
    std::vector<BinItem> items;
    for (const auto& entry : bf::bin_lists(project).sounds) {
        if (auto item = any_sound(entry)) {
            items.push_back(std::move(*item));
        }
    }
    return in_order(std::move(items), state);
}

// Counts what lies directly in the folder: media, sounds and subfolders. What is inside a
// subfolder isn't added, so a folder holding two videos and one subfolder of ten files gives 3.
// Extracted sounds count too, though the bin shows no tile for them.
std::size_t folder_count(const json::Kept& project, std::string_view id) {
    std::size_t n = 0;
    const auto& lists = bf::bin_lists(project);
    for (const auto& entry : lists.media) {
        n += bf::facts_of(entry).folder == id ? 1 : 0;
    }
    for (const auto& entry : lists.sounds) {
        n += bf::facts_of(entry).folder == id ? 1 : 0;
    }
    for (const auto& f : lists.folders) {
        n += f.parent == id ? 1 : 0;
    }
    return n;
}

std::string size_text(double bytes) {
    // Written as a negation so that NaN gets the dash too, along with zero and negative sizes.
    if (!(bytes > 0)) {
        return "\u2014";
    }
    // From 100 bytes on the size is given in KB, where 100 reads "0.1 KB"; smaller sizes stay in
    // bytes, as the smallest would round to "0.0 KB". Units step by 1024, so 2048 reads "2.0 KB".
    if (bytes < 100) {
        return fmt::format("{} B", static_cast<long long>(bytes));
    }
    if (bytes < 1048576.0) {
        return fmt::format("{:.1f} KB", bytes / 1024);
    }
    if (bytes < 1073741824.0) {
        return fmt::format("{:.1f} MB", bytes / 1048576.0);
    }
    return fmt::format("{:.2f} GB", bytes / 1073741824.0);
}

// Gives the time in the source to show, looping over the chosen range or, without one, over the
// whole video. With a range of 2 to 5 and 7 seconds gone, the remainder of 7 by 3 is 1, so the
// result is 3. Photos have no time.
std::optional<double> preview_time(const Preview& preview, std::optional<Range> range,
                                   std::chrono::steady_clock::duration elapsed) {
    if (preview.visual.kind != "video") {
        return std::nullopt;
    }
    const Range span = range.value_or(Range{0, kavro_core::model::stored_duration(preview.visual).value_or(0)});
    const double seconds = std::max(std::chrono::duration<double>(elapsed).count(), 0.0);
    // The 0.1 second floor keeps the divisor above zero: a video of unknown length has a range of
    // 0 to 0, and `fmod` by zero would give NaN.
    return span.in + std::fmod(seconds, std::max(span.out - span.in, 0.1));
}

}  // namespace bin_view
}  // namespace kavro_editor::editor

// Copying one clip's attributes (look, motion and sound settings), pasting a chosen part of them onto every picked
// clip, and resetting the picked clips, each paste or reset as one undoable step. The work on one clip is
// kavro_core::attributes'; this keeps the copy, offers what the pick can take and labels the steps.
#include <fmt/format.h>

#include <algorithm>

#include "editor/actions/common.h"
#include "kavro_core/edits/clip_speed.h"
#include "kavro_editor/editor/actions.h"
#include "kavro_editor/editor/keymap.h"
#include "kavro_editor/editor/session.h"

namespace kavro_editor::editor {
namespace {

namespace attrs = kavro_core::attributes;
using menu_actions::Picked;
using PickKind = Picked::Kind;

// The picked clips as attribute targets, with their kinds, in the order the offer visits them.
std::vector<std::pair<std::uint8_t, attrs::Copied>> targets_of(const kavro_core::editor_doc::EditorDoc& doc,
                                                               const Picked& picked) {
    // Cuts are looked up by position, overlays and music clips by id. A position past the end or
    // an id the document doesn't hold is passed over, so the result can be shorter than the pick.
    // Cuts come in the pick's order, the other two kinds in the document's order. Each target is a
    // copy, so work on it leaves the document as it is.
    std::vector<std::pair<std::uint8_t, attrs::Copied>> out;
    const auto has = [&](const std::string& id) {
        return std::find(picked.ids.begin(), picked.ids.end(), id) != picked.ids.end();
    };
    switch (picked.kind) {
        case PickKind::Cuts:
            for (const std::uint64_t i : picked.cuts) {
                if (i < doc.project.items.size()) {
                    out.emplace_back(attrs::KIND_CUT, doc.project.items[i]);
                }
            }
            break;
        case PickKind::Overlays:
            for (const auto& o : doc.overlays) {
                if (has(o.id)) {
                    out.emplace_back(attrs::KIND_LAYER, o);
                }
            }
            break;
        case PickKind::Music:
            for (const auto& m : doc.music) {
                if (has(m.id)) {
                    out.emplace_back(attrs::KIND_MUSIC, m);
                }
            }
            break;
    }
    return out;
}

// Takes the T out of a changed target. If the change handed back another kind of clip, the
// fallback is returned instead, so a clip in the document keeps its own kind.
template <class T>
T unwrap(attrs::Copied changed, T fallback) {
    if (auto* got = std::get_if<T>(&changed)) {
        return std::move(*got);
    }
    return fallback;
}

}  // namespace

// Copies from the first picked clip, however many are picked, and makes no undo step, since the
// copy is kept on the session and not in the document. A gap, a position past the end or an id
// that isn't found gives false and leaves the previous copy in place.
bool SessionClips::copy_attributes() {
    const auto picked = picked_clips();
    if (!picked) {
        return false;
    }
    std::optional<attrs::Copied> source;
    if (picked->kind == PickKind::Cuts) {
        const std::uint64_t i = picked->cuts.front();
        if (i < doc.project.items.size() && !actions::detail::gap(doc.project.items[i])) {
            source = doc.project.items[i];
        }
    } else if (picked->kind == PickKind::Overlays) {
        if (const auto* o = actions::detail::find_id(doc.overlays, picked->ids.front())) {
            source = *o;
        }
    } else if (const auto* m = actions::detail::find_id(doc.music, picked->ids.front())) {
        source = *m;
    }
    if (!source) {
        return false;
    }
    attr_copy = attrs::AttrCopy::of(std::move(*source));
    say("Attributes copied");
    return true;
}

// Offers an attribute as soon as one of the picked clips can take it, so a mixed pick may be
// offered something that some of its clips have no use for. Empty when nothing is picked or
// copied.
std::vector<std::string_view> SessionClips::offered_attrs() const {
    const auto picked = picked_clips();
    if (!picked || !attr_copy) {
        return {};
    }
    const std::vector<std::string_view> ids = attrs::attrs_of(*attr_copy);
    std::vector<std::string_view> fits;
    // Gathers the fitting ids clip by clip, so an id that fits two clips is in `fits` twice at
    // this point.
    for (const auto& [kind, target] : targets_of(doc, *picked)) {
        const auto some = attrs::attrs_fit(*attr_copy, ids, kind, target);
        fits.insert(fits.end(), some.begin(), some.end());
    }
    // Walking `ids` again restores the copy's own order and drops repeats: with ids a, b, c and
    // fits c, a, c the offer is a, c.
    std::vector<std::string_view> out;
    for (const std::string_view id : ids) {
        if (std::find(fits.begin(), fits.end(), id) != fits.end() &&
            std::find(out.begin(), out.end(), id) == out.end()) {
            out.push_back(id);
        }
    }
    return out;
}

// False means that there is no copy at all. True means the request was answered, by the dialog's
// list or by a message saying why there is nothing to choose from; with a message, attr_paste
// stays as it was.
bool SessionClips::open_paste_attributes() {
    if (!attr_copy) {
        return false;
    }
    if (!picked_clips()) {
        say("Select the clips to paste onto");
        return true;
    }
    if (attrs::attrs_of(*attr_copy).empty()) {
        say("The copied clip has no attributes to paste");
        return true;
    }
    auto offered = offered_attrs();
    if (offered.empty()) {
        say("The selected clips can't take the copied attributes");
        return true;
    }
    attr_paste = std::move(offered);
    // Starts from false at each opening, so a choice made for an earlier paste isn't carried into
    // this one.
    attr_fit_keys = false;
    return true;
}

// Gives the reason a paste can't start, or nullopt. It checks just for a copy and a pick; whether
// the picked clips can take the attributes is found out by open_paste_attributes.
std::optional<std::string> SessionClips::paste_attributes_why() const {
    if (!attr_copy) {
        // The shortcut named is the one the copy has now, in this desktop's key names.
        const std::string keys = keymap::shortcut_label("copyAttrs");
        // With no shortcut set for copying the label is empty, and the sentence goes without its
        // brackets.
        return keys.empty() ? std::string("Copy a clip's attributes first")
                            : fmt::format("Copy a clip's attributes first ({})", keys);
    }
    if (!picked_clips()) {
        return "Select the clips to paste onto";
    }
    return std::nullopt;
}

bool SessionClips::paste_attributes(const std::vector<std::string_view>& ids, bool fit) {
    // `ids` may be the dialog's own list, which closing it drops.
    const std::vector<std::string_view> chosen = ids;
    // The offer is dropped before the checks below, so it is gone even when the paste then returns
    // false.
    attr_paste.reset();
    if (!attr_copy) {
        return false;
    }
    // A copy of its own, captured by value below, so the change doesn't depend on attr_copy
    // staying the same.
    const attrs::AttrCopy copy = *attr_copy;
    const auto picked = picked_clips();
    if (!picked || chosen.empty()) {
        return false;
    }
    attrs::PasteOpts opts;
    opts.scale_keys = fit ? attrs::ScaleKeys::Yes : attrs::ScaleKeys::No;
    // A restyled text keeps its box: the new graphic is stored as it is.
    opts.remeasure = [](const kavro_core::overlays::Overlay& layer, const kavro_core::json::Value& graphic) {
        kavro_core::overlays::Overlay out = layer;
        out.visual.extra["graphic"] = graphic;
        return out;
    };
    std::string label;
    // The count is tested first, so the texts naming a single clip are used for a pick of one. Cut
    // positions count from 0 and the label from 1: position 4 reads "cut 5".
    if (picked->count() > 1) {
        label = fmt::format("Paste attributes onto {} clips", picked->count());
    } else if (picked->kind == PickKind::Cuts) {
        label = fmt::format("Paste attributes onto cut {}", picked->cuts.front() + 1);
    } else {
        label = picked->kind == PickKind::Overlays ? "Paste attributes onto the overlay"
                                                   : "Paste attributes onto the music clip";
    }
    return apply_attrs(*picked, label, [copy, chosen, opts](attrs::Copied target) -> attrs::Copied {
        // The type held by the target chooses the paste function. What is neither a cut nor an
        // overlay is taken to be a music clip, and std::get throws if it isn't.
        if (auto* cut = std::get_if<kavro_core::model::Item>(&target)) {
            return attrs::paste_attrs_on_cut(std::move(*cut), copy, chosen, opts);
        }
        if (auto* layer = std::get_if<kavro_core::overlays::Overlay>(&target)) {
            return attrs::paste_attrs_on_overlay(std::move(*layer), copy, chosen, opts);
        }
        return attrs::paste_attrs_on_music(std::get<kavro_core::music::MusicClip>(std::move(target)), copy, chosen,
                                           opts);
    });
}

bool SessionClips::reset_selection() {
    const auto picked = picked_clips();
    if (!picked) {
        return false;
    }
    const std::string label = actions::plural(picked->count(), "Reset {count} clip", "Reset {count} clips");
    return apply_attrs(*picked, label, [](attrs::Copied target) -> attrs::Copied {
        if (auto* cut = std::get_if<kavro_core::model::Item>(&target)) {
            // A gap is handed back unchanged, so a reset over a pick that holds one leaves it
            // alone.
            if (actions::detail::gap(*cut)) {
                return target;
            }
            return attrs::reset_cut(std::move(*cut));
        }
        if (auto* layer = std::get_if<kavro_core::overlays::Overlay>(&target)) {
            return attrs::reset_overlay(std::move(*layer));
        }
        return attrs::reset_music(std::get<kavro_core::music::MusicClip>(std::move(target)));
    });
}

// Shared by paste and reset. `change` gets a copy of each picked clip and its result takes that
// clip's place, all inside one edit() call, which is what makes the whole pick a single step.
bool SessionClips::apply_attrs(const Picked& picked, std::string_view label,
                               const std::function<attrs::Copied(attrs::Copied)>& change) {
    const bool own = kavro_core::model::is_own(doc.project);
    return edit({.label = label}, [picked, change, own](Snapshot s) {
        const auto has = [&](const std::string& id) {
            return std::find(picked.ids.begin(), picked.ids.end(), id) != picked.ids.end();
        };
        switch (picked.kind) {
            case PickKind::Cuts: {
                // Kept from before the first change: it shows whether anything changed, and the
                // timing fit needs each cut as it was.
                const auto before = s.items;
                for (const std::uint64_t i : picked.cuts) {
                    if (i < s.items.size()) {
                        // The right side is evaluated before edit(i), so both the change and the
                        // fallback read the cut as it stood.
                        s.items.edit(i) = unwrap(change(s.items[i]), s.items[i]);
                    }
                }
                // Equal lists mean that the change did nothing, and the spans are then left alone.
                // Videos that aren't own ones skip this step too.
                if (own && !(s.items == before)) {
                    // A pasted or reset speed changes how much footage a cut plays: fit its source span again.
                    for (const std::uint64_t i : picked.cuts) {
                        // The changes above replace cuts in place, so position i still names the
                        // same cut in `before` and in the new list.
                        if (i < before.size()) {
                            s.items = kavro_core::edits::clip_speed::fit_own_timing(s.items, i, before[i]);
                        }
                    }
                }
                break;
            }
            case PickKind::Overlays:
                // Walked by position because edit() takes one, but matched by id; an overlay
                // outside the pick is never opened for editing.
                for (std::size_t i = 0; i < s.overlays.size(); ++i) {
                    if (has(s.overlays[i].id)) {
                        s.overlays.edit(i) = unwrap(change(s.overlays[i]), s.overlays[i]);
                    }
                }
                break;
            case PickKind::Music:
                for (std::size_t i = 0; i < s.music.size(); ++i) {
                    if (has(s.music[i].id)) {
                        s.music.edit(i) = unwrap(change(s.music[i]), s.music[i]);
                    }
                }
                break;
        }
        return s;
    });
}

}  // namespace kavro_editor::editor

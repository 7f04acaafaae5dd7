#pragma once
// How the editor keeps the document's lists and their shared copies in step. The document (`EditorDoc`) owns
// plain lists that everything else reads; `edit::Shared` holds shared copies for snapshots. A list is either held
// in both (equal) or by the document alone. While a transaction or an undo runs, a document list may be "hollow":
// given away to the snapshot being built, to be filled again when the next state is installed.

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "kavro_editor/editor/state.h"

namespace kavro_editor::editor {

/// Which document lists are hollow.
struct EditorState::Hollow {
    bool items = false;
    bool overlays = false;
    bool music = false;
    bool effects = false;
    bool markers = false;
};

namespace held {

/// The document's list as a shared list; copied the first time after a change (finishing a copy begun in quiet
/// frames), then held.
template <class T>
edit::List<T> shared(const std::vector<T>& doc_list, std::optional<edit::List<T>>& held, std::vector<T>& copy) {
    if (!held) {
        if (copy.empty() || copy.size() > doc_list.size()) {
            copy = doc_list;
        } else {
            copy.insert(copy.end(), doc_list.begin() + static_cast<std::ptrdiff_t>(copy.size()), doc_list.end());
        }
        held = edit::List<T>(std::move(copy));
        copy = {};
    }
    return *held;
}

/// The same for a state the document is about to leave: a list only the document holds is moved out, leaving the
/// document's hollow (and a copy begun of it is dropped).
template <class T>
edit::List<T> moved_out(std::vector<T>& doc_list, std::optional<edit::List<T>>& held, std::vector<T>& copy,
                        bool& hollow, edit::Graveyard& graveyard) {
    if (held) {
        return *held;
    }
    graveyard.keep(std::move(copy));
    copy = {};
    hollow = true;
    return edit::List<T>(std::move(doc_list));
}

/// Makes `next` the document's list; `was` is the list as it stood, read when the document's is hollow and not
/// held. True when the elements changed.
template <class T>
bool install(std::vector<T>& doc_list, std::optional<edit::List<T>>& held, std::vector<T>& copy, edit::List<T> next,
             const edit::List<T>* was, bool hollow, edit::Graveyard& graveyard) {
    if (held && next.shares(*held)) {
        if (hollow) {
            doc_list = *next;
        }
        return false;
    }
    const std::vector<T>& old = held ? **held : hollow ? **was : doc_list;
    const bool changed = old.size() != next->size() || old != *next;
    if (!changed && !hollow) {
        // Equal elements in other storage: hold that too, so that the next comparison stops at the pointer (and a
        // copy begun of the document's list is no longer needed).
        graveyard.keep(std::move(copy));
        copy = {};
        held = std::move(next);
        return false;
    }
    // What is replaced is freed later, in quiet frames.
    graveyard.keep(std::move(copy));
    copy = {};
    if (!hollow) {
        graveyard.keep(std::move(doc_list));
    }
    if (held && held->alone()) {
        graveyard.keep(held->take());
    }
    if (next.alone()) {
        doc_list = next.take();
        held.reset();
    } else {
        doc_list = *next;
        held = std::move(next);
    }
    return changed;
}

/// Copies up to `piece` more elements of a list only the document holds; the whole copy becomes the held list.
/// False when there was nothing to do (the list is held).
template <class T>
bool hold_piece(const std::vector<T>& doc_list, std::optional<edit::List<T>>& held, std::vector<T>& copy,
                std::size_t piece) {
    if (held) {
        return false;
    }
    if (copy.size() > doc_list.size()) {
        copy.clear();
    }
    if (copy.empty()) {
        copy.reserve(doc_list.size());
    }
    const std::size_t n = std::min(piece, doc_list.size() - copy.size());
    const auto from = doc_list.begin() + static_cast<std::ptrdiff_t>(copy.size());
    copy.insert(copy.end(), from, from + static_cast<std::ptrdiff_t>(n));
    if (copy.size() == doc_list.size()) {
        held = edit::List<T>(std::move(copy));
        copy = {};
    }
    return true;
}

/// Fills a hollow document list again from `from`, which holds the same elements.
template <class T>
void refill(std::vector<T>& doc_list, bool hollow, edit::List<T>& from) {
    if (hollow) {
        doc_list = from.alone() ? from.take() : *from;
    }
}

}  // namespace held
}  // namespace kavro_editor::editor

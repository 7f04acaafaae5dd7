#pragma once
// The Kavro library and green-screen shelves' searches (library_search.cpp), which their drawing
// (library_search_shelves.cpp) starts and takes the answers of. Each runs off the UI thread and wakes the window when
// done.

#include <string_view>

#include "kavro_editor/editor/library_search.h"
#include "kavro_editor/editor/network.h"
#include "kavro_editor/editor/services.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor::library_search {

// Why the Kavro library can't be searched while nobody is signed in: no server to sign in to, or nobody signed in.
std::string_view sign_in_words(const Network& net);

// Starts a Kavro library search for `words`.
void ask_kavro(const Services& host, const ui::Ui& ui, Searches& shelf, std::string_view words);

// Starts a search of the green-screen catalogue for the shelf's chosen kind and the project's shape.
void ask_green(const Services& host, const ui::Ui& ui, const EditorState& state, Searches& shelf);

// Starts fetching `item` to the project's stock folder, to place it (the Kavro library) or add it as a green screen.
void start_add(const Services& host, const ui::Ui& ui, const EditorState& state, Searches& shelf, const Visual& item,
               How how);

// Carries out the answers of the jobs that ended: search hits, and fetched files placed or added.
void take_answers(const Services& host, EditorState& state, Searches& shelf);

}  // namespace kavro_editor::editor::library_search

// The Audio tab's search state: the words each kind searches for, and what a search asked gives in this build.
#include "kavro_editor/editor/audio/audio_ui.h"

#include "kavro_core/media_files.h"

#include <fmt/format.h>

#include <system_error>

namespace kavro_editor::editor::audio {
namespace {

// The search kind of a shelf: music (0) or sound effects (1); none for the shelves that have no search.
std::optional<std::size_t> search_kind(Shelf shelf) {
    if (shelf == Shelf::Music) return 0;
    if (shelf == Shelf::Effects) return 1;
    return std::nullopt;
}

}  // namespace

std::string search_words(library::Kind kind, std::optional<std::size_t> genre, std::string_view text) {
    if (kind != library::Kind::Music) return text.empty() ? std::string("whoosh") : std::string(text);
    if (genre && *genre < GENRES.size()) {
        const auto words = GENRES[*genre].words;
        return text.empty() ? std::string(words) : fmt::format("{} {}", words, text);
    }
    return text.empty() ? std::string("background music") : std::string(text);
}

void AudioUi::ask() {
    const auto k = search_kind(view);
    if (!k) return;
    const auto kind = *k == 0 ? library::Kind::Music : library::Kind::Sound;
    std::string words = search_words(kind, genre, text[*k]);
    if (asked[*k] == words) return;
    asked[*k] = std::move(words);
    // No client of the free services is built in, so every search is answered as a search nobody can run.
    results[*k] = std::string(SEARCH_LATER);
}

void AudioUi::forget() {
    if (const auto k = search_kind(view)) asked[*k].reset();
}

std::optional<std::filesystem::path> AudioUi::cached(std::string_view url) const {
    if (!preview_dir) return std::nullopt;
    const auto key = kavro_core::media_files::media_key(url);
    if (!key) return std::nullopt;
    std::filesystem::path file = *preview_dir / *key;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    return file;
}

}  // namespace kavro_editor::editor::audio

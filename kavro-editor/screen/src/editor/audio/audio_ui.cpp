// The Audio tab's search state: the words each kind searches for, and what a search asked gives in this build.
#include "kavro_editor/editor/audio/audio_ui.h"

#include "kavro_core/media_files.h"
#include "kavro_core/stock.h"

#include <fmt/format.h>

#include <system_error>

namespace kavro_editor::editor::audio {

namespace json = kavro_core::json;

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

void AudioUi::ask(const AudioSources& sources) {
    const auto k = search_kind(view);
    if (!k) return;
    const auto kind = *k == 0 ? library::Kind::Music : library::Kind::Sound;
    std::string words = search_words(kind, genre, text[*k]);
    if (asked[*k] == words) return;
    // A search still running is stopped, not waited for; its answer no longer matches the words asked.
    leave();
    asked[*k] = words;
    found[*k].reset();
    if (!sources.stock || !sources.keys) {
        // A screen without the network (a test's) answers every search as one nobody can run.
        results[*k] = std::string(SEARCH_LATER);
        return;
    }
    kavro_net::keys::OwnKeys keys = sources.keys->load();
    if (!can_search(sources, keys)) {
        results[*k] = std::string(SIGN_IN_OR_KEYS);
        return;
    }
    results[*k].reset();
    search_job.replace(kavro_core::work::Job(
        [sources, keys = std::move(keys), k = *k, words = std::move(words),
         out = searched](const std::stop_token& stop) { out->send(search(sources, keys, k, words, stop)); },
        sources.wake));
}

void AudioUi::leave() {
    if (!search_job.running()) return;
    search_job.stop();
    // The kinds whose search had not answered yet are searched again when shown.
    for (std::size_t k = 0; k < asked.size(); ++k) {
        if (asked[k] && !found[k] && !results[k]) asked[k].reset();
    }
}

void AudioUi::collect() {
    for (Searched& s : searched->drain()) {
        if (s.stopped || s.kind > 1 || asked[s.kind] != s.words) continue;
        if (s.result) {
            found[s.kind] = std::move(*s.result);
            results[s.kind].reset();
        } else {
            results[s.kind] = std::move(s.result.error());
        }
    }
}

bool can_search(const AudioSources& sources, const kavro_net::keys::OwnKeys& keys) {
    return sources.api.has_value() || keys.has(kavro_net::keys::KeyField::FreesoundApiKey) ||
           keys.openverse().has_value();
}

namespace {

using Tracks = tl::expected<std::vector<json::Object>, std::string>;

// The Freesound half: the user's own key first, else the maker's server; the tracks that last `min_s` to `max_s`.
Tracks freesound_tracks(const AudioSources& sources, const kavro_net::keys::OwnKeys& keys, const std::string& words,
                        double min_s, double max_s, const std::stop_token& stop) {
    if (stop.stop_requested()) return tl::make_unexpected(std::string());
    kavro_net::stock::Hits hits;
    if (keys.has(kavro_net::keys::KeyField::FreesoundApiKey)) {
        auto answer = sources.stock->freesound(keys, words, 15, min_s, max_s, stop);
        if (answer.failure) return tl::make_unexpected(*answer.failure);
        hits = std::move(answer.hits);
    } else if (sources.api) {
        auto answer = sources.api->freesound(words, 15, min_s, max_s);
        if (!answer) return tl::make_unexpected(std::move(answer.error().message));
        hits = std::move(*answer);
    } else {
        return tl::make_unexpected(std::string(SIGN_IN_OR_KEYS));
    }
    std::vector<json::Object> tracks;
    for (const auto& hit : hits) {
        auto t = kavro_core::stock::freesound_track(hit);
        const double d = t ? json::num_of(*t, "duration").value_or(0) : 0;
        if (t && d >= min_s && d <= max_s) tracks.push_back(std::move(*t));
    }
    return tracks;
}

// The Openverse half: the user's own client id and secret first, else the maker's server.
Tracks openverse_tracks(const AudioSources& sources, const kavro_net::keys::OwnKeys& keys, const std::string& words,
                        const std::stop_token& stop) {
    if (stop.stop_requested()) return tl::make_unexpected(std::string());
    kavro_net::stock::Hits hits;
    if (keys.openverse()) {
        auto answer = sources.stock->openverse_audio(keys, words, stop);
        if (answer.failure) return tl::make_unexpected(*answer.failure);
        if (answer.no_key) return tl::make_unexpected(std::string(SIGN_IN_OR_KEYS));
        hits = std::move(answer.hits);
    } else if (sources.api) {
        auto answer = sources.api->openverse_audio(words);
        if (!answer) return tl::make_unexpected(std::move(answer.error().message));
        hits = std::move(*answer);
    } else {
        return tl::make_unexpected(std::string(SIGN_IN_OR_KEYS));
    }
    std::vector<json::Object> tracks;
    for (const auto& hit : hits) {
        if (auto t = kavro_core::stock::openverse_track(hit)) tracks.push_back(std::move(*t));
    }
    return tracks;
}

}  // namespace

Searched search(const AudioSources& sources, const kavro_net::keys::OwnKeys& keys, std::size_t kind, std::string words,
                const std::stop_token& stop) {
    namespace stock = kavro_core::stock;
    Searched out{kind, words, tl::make_unexpected(std::string(SIGN_IN_OR_KEYS))};
    if (kind == 1) {
        auto effects = freesound_tracks(sources, keys, words, 0.2, 15, stop);
        if (effects) effects = stock::merged(std::move(*effects), words);
        out.result = std::move(effects);
        out.stopped = stop.stop_requested();
        return out;
    }
    auto openverse = openverse_tracks(sources, keys, words, stop);
    auto music = freesound_tracks(sources, keys, words, 20, 600, stop);
    out.stopped = stop.stop_requested();
    if (!openverse && !music) {
        out.result = tl::make_unexpected(openverse.error());
        return out;
    }
    std::vector<json::Object> all = openverse ? std::move(*openverse) : std::vector<json::Object>{};
    if (music) all.insert(all.end(), std::make_move_iterator(music->begin()), std::make_move_iterator(music->end()));
    out.result = stock::merged(std::move(all), words);
    return out;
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

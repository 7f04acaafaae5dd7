// The Audio tab's search state: the words each kind searches for, and what a search asked gives in this build.
#include "kavro_editor/editor/audio/audio_ui.h"

#include "kavro_core/media_files.h"
#include "kavro_core/stock.h"
#include "kavro_editor/applog.h"

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <system_error>

namespace kavro_editor::editor::audio {

namespace json = kavro_core::json;

namespace {

// The search kind of a shelf: music (0) or sound effects (1); none for the shelves that have no search.
std::optional<std::size_t> search_kind(Shelf shelf) {
    // The number is also the index into text, asked, found, results and notes, and the kind
    // carried by a Searched.
    if (shelf == Shelf::Music) return 0;
    if (shelf == Shelf::Effects) return 1;
    return std::nullopt;
}

}  // namespace

// The genre counts for music alone, and an index past the end of GENRES is taken as no genre. With
// genre words "slow piano" and the text "rain" the search is "slow piano rain"; with neither,
// music falls back to "background music" and effects to "whoosh".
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
    // Asking again with unchanged words does nothing, whether the search is running, answered or
    // failed; forget() clears asked to let the same words run again.
    if (asked[*k] == words) return;
    // A search still running is stopped, not waited for; its answer no longer matches the words asked.
    leave();
    // Set after leave(), which clears the asked words of a kind without an answer and could
    // otherwise wipe these new ones.
    asked[*k] = words;
    found[*k].reset();
    notes[*k].clear();
    if (!sources.stock || !sources.keys) {
        // A screen without the network (a test's) answers every search as one nobody can run.
        results[*k] = std::string(SEARCH_LATER);
        return;
    }
    // The keys are read anew for each search, so a key added since the last one counts.
    kavro_net::keys::OwnKeys keys = sources.keys->load();
    if (!can_search(sources, keys)) {
        // The sentence stands as this kind's answer: asked stays set, so it remains until the
        // words change or forget() is called.
        results[*k] = std::string(no_source_words(sources));
        return;
    }
    // From here found and results are both empty, which is how leave() recognises a search still
    // waiting for its answer.
    results[*k].reset();
    // The job works on its own copies and leaves the tab's fields alone; its answer travels
    // through `searched` and is taken in by collect(). Both kinds share this one job, so a new
    // search of either replaces the last.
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
        // If effects have their answer and music is still waiting, only music's words are cleared;
        // effects keep their list and are not searched again.
        if (asked[k] && !found[k] && !results[k]) asked[k].reset();
    }
}

void AudioUi::collect() {
    for (Searched& s : searched->drain()) {
        // The range test must come before asked is indexed. The words are compared because an
        // answer can arrive late: after "rain" was replaced by "wind", the tracks for "rain" are
        // dropped here.
        if (s.stopped || s.kind > 1 || asked[s.kind] != s.words) continue;
        notes[s.kind] = std::move(s.notes);
        if (s.result) {
            found[s.kind] = std::move(*s.result);
            results[s.kind].reset();
        } else {
            results[s.kind] = std::move(s.result.error().message);
        }
    }
}

// not_asked and search_error recognise these two sentences by comparing the text, so they must be
// passed on unchanged.
std::string_view no_source_words(const AudioSources& sources) {
    return sources.no_server ? OWN_KEYS_ONLY : SIGN_IN_OR_KEYS;
}

// One source is enough to start a search, even if it serves only one half. With just the Openverse
// keys, an effects search starts and then answers that it has no source, as effects come from
// Freesound alone.
bool can_search(const AudioSources& sources, const kavro_net::keys::OwnKeys& keys) {
    return sources.api.has_value() || keys.has(kavro_net::keys::KeyField::FreesoundApiKey) ||
           keys.openverse().has_value();
}

namespace {

using Tracks = tl::expected<std::vector<json::Object>, std::string>;

constexpr std::string_view LOG_TARGET = "kavro_editor::editor::audio";

// A half's tracks and the hits it left out for their length.
struct Half {
    // Either the tracks or the reason there are none; both counts stay 0 when the request failed.
    Tracks tracks;
    std::size_t too_short = 0;
    std::size_t too_long = 0;
};

// The Freesound half: the user's own key first, else the maker's server; the tracks that last `min_s` to `max_s`.
Half freesound_tracks(const AudioSources& sources, const kavro_net::keys::OwnKeys& keys, const std::string& words,
                      double min_s, double max_s, const std::stop_token& stop) {
    // An empty message means stopped, and not_asked makes no note of it.
    if (stop.stop_requested()) return {tl::make_unexpected(std::string())};
    kavro_net::stock::Hits hits;
    if (keys.has(kavro_net::keys::KeyField::FreesoundApiKey)) {
        auto answer = sources.stock->freesound(keys, words, 15, min_s, max_s, stop);
        // A failure with the user's own key ends this half; the server is not tried after it.
        if (answer.failure) return {tl::make_unexpected(*answer.failure)};
        hits = std::move(answer.hits);
    } else if (sources.api) {
        // This call takes no stop token, so a stop asked for meanwhile is noticed only once it
        // returns.
        auto answer = sources.api->freesound(words, 15, min_s, max_s);
        if (!answer) return {tl::make_unexpected(std::move(answer.error().message))};
        hits = std::move(*answer);
    } else {
        return {tl::make_unexpected(std::string(no_source_words(sources)))};
    }
    Half out{std::vector<json::Object>{}};
    for (const auto& hit : hits) {
        auto t = kavro_core::stock::freesound_track(hit);
        if (!t) continue;
        // A track without a duration counts as 0 s and so falls among the too short ones. Both
        // limits are inclusive: for music, 20 s and 600 s are kept.
        const double d = json::num_of(*t, "duration").value_or(0);
        if (d < min_s) {
            ++out.too_short;
        } else if (d > max_s) {
            ++out.too_long;
        } else {
            out.tracks->push_back(std::move(*t));
        }
    }
    return out;
}

// The Openverse half: the user's own client id and secret first, else the maker's server.
Tracks openverse_tracks(const AudioSources& sources, const kavro_net::keys::OwnKeys& keys, const std::string& words,
                        const std::stop_token& stop) {
    if (stop.stop_requested()) return tl::make_unexpected(std::string());
    kavro_net::stock::Hits hits;
    if (keys.openverse()) {
        auto answer = sources.stock->openverse_audio(keys, words, stop);
        if (answer.failure) return tl::make_unexpected(*answer.failure);
        // Missing keys get the same sentence as having no source, so that not_asked can turn it
        // into advice about Settings.
        if (answer.no_key) return tl::make_unexpected(std::string(no_source_words(sources)));
        hits = std::move(answer.hits);
    } else if (sources.api) {
        auto answer = sources.api->openverse_audio(words);
        if (!answer) return tl::make_unexpected(std::move(answer.error().message));
        hits = std::move(*answer);
    } else {
        return tl::make_unexpected(std::string(no_source_words(sources)));
    }
    std::vector<json::Object> tracks;
    // Openverse tracks are not filtered by length, unlike Freesound's; hits that give no track are
    // skipped.
    for (const auto& hit : hits) {
        if (auto t = kavro_core::stock::openverse_track(hit)) tracks.push_back(std::move(*t));
    }
    return tracks;
}

// "20 s", "0.2 s", "10 minutes".
std::string length_words(double seconds) {
    // 600 gives "10 minutes", while 60 and 90 stay in seconds; starting at 120 means the plural is
    // right.
    if (seconds >= 120 && std::fmod(seconds, 60) == 0) return fmt::format("{} minutes", seconds / 60);
    return fmt::format("{:g} s", seconds);
}

// Why a service was not searched, as a sentence; none for a stopped search.
std::optional<std::string> not_asked(std::string_view service, const std::string& why, std::string_view keys) {
    if (why.empty()) return std::nullopt;
    if (why == SIGN_IN_OR_KEYS)
        return fmt::format("{} was not searched: sign in to Kavro, or add your own {} in Settings › Keys.", service,
                           keys);
    if (why == OWN_KEYS_ONLY)
        return fmt::format("{} was not searched: add your own {} in Settings › Keys.", service, keys);
    return fmt::format("{} was not searched: {}", service, why);
}

// Adds up to two notes, and none for a count of 0. One hit under 20 s gives "1 Freesound hit
// shorter than 20 s was left out."
void left_out(std::vector<std::string>& notes, const Half& h, double min_s, double max_s) {
    const auto say = [&](std::size_t n, std::string_view how, double limit) {
        if (n == 0) return;
        notes.push_back(fmt::format("{} Freesound {} {} than {} {} left out.", n, n == 1 ? "hit" : "hits", how,
                                    length_words(limit), n == 1 ? "was" : "were"));
    };
    say(h.too_short, "shorter", min_s);
    say(h.too_long, "longer", max_s);
}

// These complete "add your own ..." in not_asked.
constexpr std::string_view FREESOUND_KEY = "Freesound key";
constexpr std::string_view OPENVERSE_KEYS = "Openverse client id and secret";

Searched effects_search(const AudioSources& sources, const kavro_net::keys::OwnKeys& keys, std::string words,
                        const std::stop_token& stop) {
    // The error is only a starting value, replaced below by what Freesound answered.
    Searched out{1, words, tl::make_unexpected(search_error(std::string(no_source_words(sources)))), false, {}};
    auto effects = freesound_tracks(sources, keys, words, 0.2, 15, stop);
    if (effects.tracks) effects.tracks = kavro_core::stock::merged(std::move(*effects.tracks), words);
    left_out(out.notes, effects, 0.2, 15);
    out.result = std::move(effects.tracks).map_error(search_error);
    // Read after the request, so a search stopped midway is marked even if tracks came back, and
    // collect() drops it.
    out.stopped = stop.stop_requested();
    return out;
}

}  // namespace

AudioError search_error(std::string message) {
    // Compared before the message is moved into the result.
    const bool none = message == SIGN_IN_OR_KEYS || message == OWN_KEYS_ONLY;
    const auto code = none ? AudioError::Code::NoSource : AudioError::Code::SearchFailed;
    return {code, std::move(message)};
}

// Runs inside the search job. The kind and words go back with the answer so that collect() can
// match it; a kind other than 1 is searched as music.
Searched search(const AudioSources& sources, const kavro_net::keys::OwnKeys& keys, std::size_t kind, std::string words,
                const std::stop_token& stop) {
    const auto began = std::chrono::steady_clock::now();
    applog::record(applog::Level::Info, LOG_TARGET,
                   fmt::format("{} search started", kind == 1 ? "sound effect" : "music"));
    applog::record(applog::Level::Debug, LOG_TARGET, fmt::format("search words: {}", words));
    Searched out = kind == 1 ? effects_search(sources, keys, words, stop)
                             : Searched{0, words, std::vector<json::Object>{}, false, {}};
    if (kind != 1) {
        // The two halves run one after the other, and one failing does not keep the other from
        // being asked.
        auto openverse = openverse_tracks(sources, keys, words, stop);
        auto music = freesound_tracks(sources, keys, words, 20, 600, stop);
        out.stopped = stop.stop_requested();
        if (!openverse) {
            if (auto note = not_asked("Openverse", openverse.error(), OPENVERSE_KEYS)) out.notes.push_back(*note);
        }
        // When both halves failed for the same reason, one sentence is enough, so Freesound's note
        // is left out.
        if (!music.tracks && (openverse || music.tracks.error() != openverse.error())) {
            if (auto note = not_asked("Freesound", music.tracks.error(), FREESOUND_KEY)) out.notes.push_back(*note);
        }
        left_out(out.notes, music, 20, 600);
        if (!openverse && !music.tracks) {
            out.result = tl::make_unexpected(search_error(openverse.error()));
            // The answer is Openverse's sentence; the note saying the same is not repeated under it.
            std::erase_if(out.notes, [](const std::string& n) { return n.starts_with("Openverse"); });
        } else {
            // One half is enough for a result; the failed one is then told of in the notes.
            // Openverse's tracks go in ahead of Freesound's.
            std::vector<json::Object> all = openverse ? std::move(*openverse) : std::vector<json::Object>{};
            if (music.tracks)
                all.insert(all.end(), std::make_move_iterator(music.tracks->begin()),
                           std::make_move_iterator(music.tracks->end()));
            out.result = kavro_core::stock::merged(std::move(all), words);
        }
    }
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count();
    // Tested first, because a stopped search may hold an error with an empty message and would be
    // logged as failed.
    if (out.stopped) {
        applog::record(applog::Level::Info, LOG_TARGET, fmt::format("search stopped after {} ms", ms));
    } else if (out.result) {
        applog::record(applog::Level::Info, LOG_TARGET,
                       fmt::format("search finished: {} tracks in {} ms", out.result->size(), ms));
    } else {
        applog::record(applog::Level::Warn, LOG_TARGET,
                       fmt::format("search failed after {} ms: {}", ms, out.result.error().message));
    }
    for (const auto& note : out.notes) applog::record(applog::Level::Info, LOG_TARGET, note);
    return out;
}

// Clears only the asked words of the shelf in view. Its list stays until the next ask(), and an
// answer still under way no longer matches and is dropped.
void AudioUi::forget() {
    if (const auto k = search_kind(view)) asked[*k].reset();
}

std::optional<std::filesystem::path> AudioUi::cached(std::string_view url) const {
    if (!preview_dir) return std::nullopt;
    // The same key names the file when sound_file stores a download, so both must derive it alike.
    const auto key = kavro_core::media_files::media_key(url);
    if (!key) return std::nullopt;
    std::filesystem::path file = *preview_dir / *key;
    std::error_code ec;
    // With the error code a disk error does not throw; it reads as not cached.
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    return file;
}

}  // namespace kavro_editor::editor::audio

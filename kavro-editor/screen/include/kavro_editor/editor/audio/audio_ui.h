#pragma once
// What the Audio tab remembers between frames: the shelf shown, the library list's search, chip and group of each
// kind, the favourites and recents kept in the preferences, and the add of a library row under way.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <stop_token>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "kavro_core/json.h"
#include "kavro_core/work/channel.h"
#include "kavro_core/work/job.h"
#include "kavro_core/work/latest.h"
#include "kavro_editor/editor/audio/library.h"
#include "kavro_editor/editor/library_prefs.h"
#include "kavro_editor/error.h"
#include "kavro_net/keys.h"
#include "kavro_net/media.h"
#include "kavro_net/stock.h"

namespace kavro_editor::editor::audio {

namespace waves {
class Waves;
}

/// The tab's shelves, in their order in its side navigation.
enum class Shelf : std::uint8_t { Yours, Music, Effects, Extracted };
inline constexpr std::array<std::string_view, 4> SHELF_LABELS = {"Yours", "Music", "Sound effects", "Extracted"};

/// A genre of the music search: the label shown and the words searched.
struct Genre {
    std::string_view label;
    std::string_view words;
};
inline constexpr std::array<Genre, 12> GENRES = {{{"Cinematic", "cinematic"},
                                                  {"Lo-fi", "lofi chill"},
                                                  {"Upbeat", "upbeat"},
                                                  {"Acoustic", "acoustic guitar"},
                                                  {"Electronic", "electronic"},
                                                  {"Hip hop", "hip hop beat"},
                                                  {"Ambient", "ambient"},
                                                  {"Piano", "piano"},
                                                  {"Rock", "rock"},
                                                  {"Corporate", "corporate"},
                                                  {"Happy", "happy"},
                                                  {"Sad", "sad emotional"}}};

/// Why "Add a music file…" can't be used: a lyric video keeps its song; one sound is added at a time.
inline constexpr std::string_view YOURS_LYRIC = "A lyric video plays the song it was made for; no music is added.";
inline constexpr std::string_view YOURS_ADDING = "Wait till the sound being added is in place.";

/// What the search of free music and sound effects answers on a screen that was given no client of the services.
inline constexpr std::string_view SEARCH_LATER =
    "Searching free music and sound effects can’t run in this window; import your own music for now.";
/// What a search says when the user has no way to search the free services.
inline constexpr std::string_view SIGN_IN_OR_KEYS =
    "Sign in to Kavro, or add your own Freesound or Openverse keys in Settings, to search the free library.";
/// The same in a copy of Kavro with no account server, where there is nothing to sign in to.
inline constexpr std::string_view OWN_KEYS_ONLY =
    "Add your own Freesound or Openverse keys in Settings to search the free library.";

/// What a search of the free services needs: the shared client, the user's keys, the maker's server for a signed-in
/// account (none while nobody is signed in) and a way to ask for a frame.
struct AudioSources {
    std::shared_ptr<kavro_net::stock::StockClient> stock;
    std::shared_ptr<kavro_net::keys::KeyStore> keys;
    std::function<void()> wake;
    std::optional<kavro_net::media::MediaApi> api{};
    /// This copy of Kavro has no account server at all: a search nobody can run offers only the user's own keys.
    bool no_server = false;
};

/// Why nothing can be searched with these sources: `SIGN_IN_OR_KEYS`, or `OWN_KEYS_ONLY` without an account server.
[[nodiscard]] std::string_view no_source_words(const AudioSources& sources);

/// Why a search or a previewed track's download gave nothing: what went wrong and one sentence for the user.
struct AudioError {
    enum class Code {
        NoSource,        ///< nothing can be asked: not signed in and no own key
        SearchFailed,    ///< the services asked gave no answer
        Offline,         ///< the file needs the internet, which this computer lacks
        DownloadFailed,  ///< the file could not be fetched or kept
    };
    Code code = Code::SearchFailed;
    std::string message;
    bool operator==(const AudioError&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const AudioError& e) { return out << e.message; }
};

/// A search's failure as its sentence says it: nothing to ask for the sign-in-or-keys sentences, else a failure.
[[nodiscard]] AudioError search_error(std::string message);

/// A finished search of one kind (0 music, 1 sound effects): the words searched and the tracks found, or the
/// sentence in their place.
struct Searched {
    std::size_t kind = 0;
    std::string words;
    tl::expected<std::vector<kavro_core::json::Object>, AudioError> result;
    /// The search was stopped: no answer to show.
    bool stopped = false;
    /// Sentences shown with the answer: a service that could not be asked and why, and the hits left out for
    /// their length.
    std::vector<std::string> notes;
};

/// Searches the free services for `words` on the calling thread: sound effects (kind 1) on Freesound, 0.2 to 15 s;
/// music on Openverse and on Freesound, 20 to 600 s. Each service is asked with the user's own key when there is
/// one, else through the maker's server when signed in. `keys` is the copy of the user's keys the search was asked
/// with. A stop request ends the own-key calls at once and skips the services not asked yet; the answer is then
/// no result to show.
[[nodiscard]] Searched search(const AudioSources& sources, const kavro_net::keys::OwnKeys& keys, std::size_t kind,
                              std::string words, const std::stop_token& stop = {});

/// Whether a search can be run at all: signed in, an own Freesound key, or both halves of an Openverse key.
[[nodiscard]] bool can_search(const AudioSources& sources, const kavro_net::keys::OwnKeys& keys);

/// A previewed searched track's downloaded file, or why not.
struct Previewed {
    std::string url;
    tl::expected<std::filesystem::path, AudioError> file;
};

/// The words a search of `kind` looks for: music with a genre (an index below 12) its words, then the text after a
/// space; music without one the text, or "background music"; sound effects the text, or "whoosh".
[[nodiscard]] std::string search_words(library::Kind kind, std::optional<std::size_t> genre, std::string_view text);

/// Where a dropped sound lands: the music lane asked for (none: any free lane) and a start time.
using Landing = std::pair<std::optional<std::uint64_t>, double>;

/// A library row's track made on the add job, and where it goes.
struct Added {
    tl::expected<kavro_core::json::Object, EditorError> track;  ///< the track entry, or the sentence
    library::Kind kind = library::Kind::Music;
    std::string key;                 ///< the row's library key, noted in the kind's recents once placed
    std::optional<Landing> landing;  ///< none: a free lane at the playhead
    /// An own file imported into the project: the size of its stored copy; the sound then goes into the bin too.
    std::optional<std::uint64_t> own_bytes;
};

/// The sound of a video taken into the project on the extraction job: the video's file name and the bin entry's id,
/// track and size, or the sentence saying why not.
struct Taken {
    std::string name;
    tl::expected<std::tuple<std::string, kavro_core::json::Object, std::uint64_t>, EditorError> sound;
};

struct AudioUi {
    LibraryPrefs music;   ///< the stored "music" favourites and recents
    LibraryPrefs sounds;  ///< the stored "sounds" favourites and recents
    /// The folder previews of searched tracks are downloaded into, each under its address's kept name; none: no
    /// preview is downloaded.
    std::optional<std::filesystem::path> preview_dir;
    bool pending = false;
    Shelf view = Shelf::Music;
    /// Per kind (music, sound effects): the library list's search text, chip and group (none: every group).
    std::array<std::string, 2> library_text;
    std::array<std::size_t, 2> library_chip{0, 0};  ///< a position of `kavro_core::library_uses::CHIP_LABELS`
    std::array<std::optional<std::string>, 2> library_group;
    /// The music search's genre (an index into `GENRES`; none: any genre).
    std::optional<std::size_t> genre = 0;
    /// Whether the genre menu is open.
    bool genre_menu = false;
    /// Per kind: the search field's text, the words of the last search asked (none: none yet, or search again) and
    /// the sentence in the results' place (none while a search runs or before the first).
    std::array<std::string, 2> text;
    std::array<std::optional<std::string>, 2> asked;
    std::array<std::optional<std::string>, 2> results;
    /// Per kind: the tracks the last search found (none while it runs, or when a sentence stands in their place).
    std::array<std::optional<std::vector<kavro_core::json::Object>>, 2> found;
    /// Per kind: what the last search found could not ask or left out (`Searched::notes`), shown with its tracks.
    std::array<std::vector<std::string>, 2> notes;
    /// The address of the searched track whose preview is being downloaded; none while none is.
    std::optional<std::string> previewing;
    std::shared_ptr<kavro_core::work::Channel<Searched>> searched =
        std::make_shared<kavro_core::work::Channel<Searched>>();
    std::shared_ptr<kavro_core::work::Channel<Previewed>> previews =
        std::make_shared<kavro_core::work::Channel<Previewed>>();
    /// The running search; a newer one, or leaving the search shelves, stops it without waiting for it.
    kavro_core::work::Latest search_job;
    kavro_core::work::Job preview_job;
    /// Per kind: the library's rows, made when the shelf is first shown and again once the kept library's generation
    /// or the published index moved (`rows_from`): the index's rows while the library service publishes one, else
    /// the kept library's own.
    std::array<std::optional<std::vector<library::LibRow>>, 2> rows;
    struct RowsFrom {
        std::uint64_t generation = 0;
        std::shared_ptr<const kavro_editor::library::Index> index;
    };
    std::array<RowsFrom, 2> rows_from;
    /// A library row's add whose item arrived while another add ran: started once that one is placed.
    std::function<void()> next_add;
    /// The preview key of the row being added; none while nothing is.
    std::optional<std::string> adding;
    /// How many adds have ended (placed or not), and why the last one put nothing on the timeline (its file could
    /// not be read, or there is no room for it there); none when it was placed. What a caller that started an add
    /// reads its outcome from, the editor's messages being gone after the frame that said them.
    std::uint64_t adds_ended = 0;
    std::optional<std::string> not_placed;
    /// The rows' waveform strips, made on their own job when the tab first shows a row.
    std::shared_ptr<waves::Waves> waves;
    std::shared_ptr<kavro_core::work::Channel<Added>> added = std::make_shared<kavro_core::work::Channel<Added>>();
    kavro_core::work::Job add_job;  // stopped before the channels go
    /// Whether a video's sound is being taken out.
    bool extracting = false;
    std::shared_ptr<kavro_core::work::Channel<Taken>> taken = std::make_shared<kavro_core::work::Channel<Taken>>();
    kavro_core::work::Job extract_job;  // last: stopped before the rest goes

    /// Searches the shown shelf's kind when its words changed since the last search asked; shelves without a search
    /// ask nothing. Without a client of the services the answer is `SEARCH_LATER` at once, and no job runs; with no
    /// way to search (not signed in, no own keys) it is `no_source_words` at once, and no job runs either.
    void ask(const AudioSources& sources = {});
    /// Takes a finished search: it replaces the kind's results when its words are still the ones asked.
    void collect();
    /// Makes the next `ask` of the shown shelf search again, with the same words.
    void forget();
    /// The search shelves are no longer shown: a search still running is stopped, and its words are searched again
    /// when its shelf is shown next.
    void leave();

    /// The kept preview download of the track at `url`: `preview_dir` joined with the address's kept name, when the
    /// folder is set, the address has a kept name and that path is a regular file; none otherwise. Adding or
    /// previewing a searched track reads it instead of downloading the track again.
    [[nodiscard]] std::optional<std::filesystem::path> cached(std::string_view url) const;

    /// The kind's favourites-and-recents.
    [[nodiscard]] LibraryPrefs& prefs(library::Kind kind) { return kind == library::Kind::Music ? music : sounds; }
};

}  // namespace kavro_editor::editor::audio

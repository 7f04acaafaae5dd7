// The client of the public stock services (Pexels, Pixabay, Unsplash, Openverse) and of the sound search
// (Freesound, Openverse audio): one shared instance over the one transport, with one result cache and one Openverse
// access token. Every call blocks for up to the transport's time-out: call from a worker, never from a frame.
#pragma once

#include "kavro_core/stock.h"
#include "kavro_net/error.h"
#include "kavro_net/http.h"
#include "kavro_net/keys.h"

#include <tl/expected.hpp>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro_net::stock {

using kavro_core::model::Visual;
using Pairs = std::vector<std::pair<std::string, std::string>>;

/// The services' base addresses (scheme and host, no trailing slash). Settings with the public addresses as
/// defaults; the environment variables `KAVRO_PEXELS_API`, `KAVRO_PIXABAY_API`, `KAVRO_UNSPLASH_API`,
/// `KAVRO_OPENVERSE_API` and `KAVRO_FREESOUND_API` replace them (the tests' loopback servers).
struct Endpoints {
    std::string pexels = "https://api.pexels.com";
    std::string pixabay = "https://pixabay.com";
    std::string unsplash = "https://api.unsplash.com";
    std::string openverse = "https://api.openverse.org";
    std::string freesound = "https://freesound.org";
    /// The hosts of addresses replaced from the environment: media files of a service standing in for a stock
    /// site may come from them too.
    std::vector<std::string> stand_in_hosts{};
    // The public archives: API and site origins, and the exact hosts their files and pictures must come from.
    std::string nasa_api = "https://images-api.nasa.gov";
    std::string nasa_site = "https://images.nasa.gov";
    std::string nasa_assets = "images-assets.nasa.gov";
    std::string nasa_web = "https://www.nasa.gov";
    std::string dvids_api = "https://api.dvidshub.net";
    std::string dvids_site = "www.dvidshub.net";
    std::string dvids_thumbs = "d1ldvf68ux039x.cloudfront.net";
    std::string dvids_video = "d34w7g4gy10iej.cloudfront.net";
    std::string archive = "https://archive.org";
    std::string creative_commons = "https://creativecommons.org";
    std::string wikipedia_api = "https://en.wikipedia.org/w/api.php";
    std::string wikipedia_site = "https://en.wikipedia.org";
    std::string wikimedia_upload = "upload.wikimedia.org";
    /// Pictures named on this host are taken from the upload host.
    std::string wikimedia_thumbs = "upload.wikimedia.org";

    /// The defaults with the environment's replacements.
    [[nodiscard]] static Endpoints from_env();
};

enum class StockErrKind : std::uint8_t {
    TooMany = 0,     ///< the site refused for too many requests; try again later
    KeyRefused = 1,  ///< the key is missing or was refused
    Other = 2,       ///< no reply, an unexpected status
};

/// The failure of one site's search: one sentence to show and its kind.
struct StockErr {
    std::string message;
    StockErrKind kind = StockErrKind::Other;
    bool operator==(const StockErr&) const = default;
};

/// The answer of `StockClient::search`.
struct StockFound {
    std::vector<Visual> visuals{};
    /// "{Site}: {message}" per failed site, in site order.
    std::vector<std::string> errors{};
    /// No key for any site this search would ask: nothing was sent.
    bool no_keys = false;
    /// The search was stopped before every site answered: nothing found, no errors.
    bool stopped = false;
};

/// The Openverse access token granted for one client id and secret.
struct Token {
    std::string key_digest;  ///< hex SHA-256 of id, NUL, secret
    std::string bearer;
    std::uint64_t until_ms = 0;
};

/// The answer of an own-key sound search: no key stored (nothing sent), the service's hits, or a sentence.
using Hits = std::vector<kavro_core::json::Value>;
struct SoundAnswer {
    bool no_key = false;
    Hits hits{};
    std::optional<std::string> failure{};
};

/// The sentence shown when a search has no key for any site; the Keys page opens from it ("Open Keys").
inline constexpr std::string_view NO_STOCK_KEYS =
    "Add a Pexels, Pixabay, Unsplash or Openverse key in Settings › Keys to search stock media.";
inline constexpr std::string_view NO_SOUND_KEYS =
    "Add a Freesound key or an Openverse client ID and secret in Settings › Keys to search music and sounds.";
inline constexpr std::string_view OPEN_KEYS = "Open Keys";

/// Which public archive `StockClient::more` asks.
enum class MoreSite : std::uint8_t { NasaPhotos = 0, NasaClips = 1, Archive = 2, Dvids = 3 };
[[nodiscard]] std::string_view more_site_name(MoreSite site);

class StockClient {
  public:
    explicit StockClient(std::shared_ptr<http::Http> transport, Endpoints endpoints = Endpoints::from_env());

    /// Asks every site the keys allow, one thread each, and merges the answers one from each in turn. A stop
    /// request ends every site's call within a few milliseconds; the answer is then `stopped` and nothing is cached.
    [[nodiscard]] StockFound search(const keys::OwnKeys& keys, std::string_view query, bool video,
                                    std::string_view orientation, std::string_view quality,
                                    const std::stop_token& stop = {});

    [[nodiscard]] tl::expected<std::vector<Visual>, StockErr> pexels(std::string_view key, std::string_view query,
                                                                     bool video, std::string_view orientation,
                                                                     std::string_view quality,
                                                                     const std::stop_token& stop = {});
    [[nodiscard]] tl::expected<std::vector<Visual>, StockErr> pixabay(std::string_view key, std::string_view query,
                                                                      bool video, std::string_view orientation,
                                                                      const std::stop_token& stop = {});
    [[nodiscard]] tl::expected<std::vector<Visual>, Error> unsplash(std::string_view key, std::string_view query,
                                                                    std::string_view orientation,
                                                                    const std::stop_token& stop = {});
    [[nodiscard]] http::HttpResult<http::HttpReply> unsplash_get(std::string_view key, std::string url,
                                                                 const std::stop_token& stop = {});
    /// Tells Unsplash that one of its photos was used (its "downloadLocation"); true when it took the notice.
    [[nodiscard]] bool track_unsplash(const keys::OwnKeys& keys, std::string_view address);
    /// Openverse pictures of the four accepted licences.
    [[nodiscard]] tl::expected<std::vector<Visual>, Error> openverse(
        const std::pair<std::string, std::string>& id_secret, std::string_view query, std::string_view orientation,
        std::string_view quality, const std::stop_token& stop = {});
    /// One authorised Openverse GET: the "results" array of the answer, or the error.
    [[nodiscard]] tl::expected<Hits, Error> openverse_raw(const std::pair<std::string, std::string>& id_secret,
                                                          const std::string& url, const std::stop_token& stop = {});

    // The script-to-video run's footage sources: each call asks one site, keeps the failure's kind (the run waits
    // on `TooMany`) and caches answers under keys of its own.

    /// Pexels (`pixabay` false, a missing key is a failure) or Pixabay (a missing key finds nothing).
    [[nodiscard]] tl::expected<std::vector<Visual>, StockErr> site(bool pixabay, std::string_view key,
                                                                   std::string_view query, bool video,
                                                                   std::string_view orientation,
                                                                   std::string_view quality);
    /// Unsplash (`openverse` false) or Openverse pictures with the stored keys.
    [[nodiscard]] tl::expected<std::vector<Visual>, StockErr> photos(bool openverse, const keys::OwnKeys& keys,
                                                                     std::string_view query,
                                                                     std::string_view orientation,
                                                                     std::string_view quality);
    /// One public archive; `extra` is the orientation word of `NasaPhotos`.
    [[nodiscard]] tl::expected<std::vector<Visual>, StockErr> more(MoreSite site, const keys::OwnKeys& keys,
                                                                   std::string_view query, std::string_view extra);

    /// Freesound text search for `count` (1–15) hits lasting `min_s` to `max_s` seconds.
    [[nodiscard]] SoundAnswer freesound(const keys::OwnKeys& keys, std::string_view query, std::uint32_t count,
                                        double min_s, double max_s, const std::stop_token& stop = {});
    /// Openverse audio search.
    [[nodiscard]] SoundAnswer openverse_audio(const keys::OwnKeys& keys, std::string_view query,
                                              const std::stop_token& stop = {});

    [[nodiscard]] const Endpoints& endpoints() const { return endpoints_; }

  private:
    using Cached = std::pair<std::uint64_t, std::vector<Visual>>;
    template <class Ask>
    [[nodiscard]] auto cached(const std::string& key, Ask ask) -> decltype(ask());

    std::shared_ptr<http::Http> transport_;
    Endpoints endpoints_;
    std::mutex cache_mutex_;
    std::map<std::string, Cached> cache_;
    std::mutex token_mutex_;
    std::optional<Token> token_;
};

// ---- Request utilities ------------------------------------------------------------------------------------------

/// A GET with ("accept", "application/json") and then `headers`.
[[nodiscard]] http::HttpResult<http::HttpReply> get(http::Http& transport, std::string url, const Pairs& headers,
                                                    const std::stop_token& stop = {});
/// Form-urlencoding: A–Z a–z 0–9 * - . _ stay, a space becomes "+", every other byte "%XX".
[[nodiscard]] std::string form(std::string_view text);
/// form(name) "=" form(value), joined with "&".
[[nodiscard]] std::string params(const Pairs& pairs);
/// The text's words joined with single spaces, cut to `count` characters.
[[nodiscard]] std::string words(std::string_view text, std::size_t count);

/// Whether a media address may be downloaded and kept: public https on one of the stock and archive sites' media
/// hosts with that host's path. `stand_in_hosts` are accepted too (see `Endpoints`).
[[nodiscard]] bool picture_url_ok(std::string_view url, const std::vector<std::string>& stand_in_hosts = {});

// ---- Fetching one file ------------------------------------------------------------------------------------------

enum class FetchErr : std::uint8_t {
    NotAllowed = 0,  ///< not https, or the caller's check refused the address (also a redirect target)
    NoAnswer = 1,
    BadAnswer = 2,  ///< a status but 200, a redirect without target, a fourth redirect
    TooLarge = 3,
};

/// One small file into memory, following at most three redirects by hand, each target checked again.
[[nodiscard]] tl::expected<std::string, FetchErr> fetch_file(http::Http& transport, std::string url,
                                                             const std::function<bool(std::string_view)>& check,
                                                             std::uint64_t limit, std::stop_token stop = {});

}  // namespace kavro_net::stock

namespace kavro_net::stock {

/// The file of a stock visual to keep: for a clip the widest MP4 file at most 1920 wide (else the first), for a
/// picture its "imageUrl"; none when the visual names no such address.
[[nodiscard]] std::optional<std::string> media_file_url(const Visual& visual);

/// The most bytes one stock file may have.
inline constexpr std::uint64_t MEDIA_LIMIT = std::uint64_t{2} << 30;

struct MediaDownload {
    /// The folder the file goes into (the project's own media folder); it must exist.
    std::filesystem::path folder{};
    /// Hosts accepted besides the stock sites' media hosts (see `Endpoints::stand_in_hosts`).
    std::vector<std::string> stand_in_hosts{};
    std::uint64_t limit = MEDIA_LIMIT;
};

/// Downloads a stock visual's file into the folder as "{id}{.ext}" and gives its path. The file appears only once
/// whole and checked (no web page in place of media); on any failure or a stop nothing is left in the folder and
/// the error is one sentence. `received` counts the bytes so far, for a progress bar.
[[nodiscard]] tl::expected<std::filesystem::path, Error> download_media(http::Http& transport, const Visual& visual,
                                                                        const MediaDownload& where,
                                                                        std::atomic<std::uint64_t>& received,
                                                                        std::stop_token stop = {});

}  // namespace kavro_net::stock

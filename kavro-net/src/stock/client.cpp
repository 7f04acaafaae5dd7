/*
 * Asks stock picture, clip and sound sites over HTTP and turns their JSON answers into visuals or
 * raw sound hits. A broad search builds one job per usable site, runs the jobs side by side and
 * mixes their lists, while the other calls ask a single site. The picture and clip searches wrap
 * their asking in cached, which keeps successful answers in cache_ for a day under cache_mutex_.
 * Openverse calls share one bearer token, kept in token_ under token_mutex_. Failures travel back
 * as sentences for the user, with a kind or code where the caller needs to tell them apart.
 */
#include "kavro_core/icu_text.h"
#include "kavro_core/json.h"
#include "kavro_core/text.h"
#include "kavro_core/utf8.h"
#include "kavro_core/weburl.h"
#include "kavro_net/sources.h"
#include "kavro_net/stock.h"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <chrono>
#include <exception>
#include <functional>
#include <thread>

namespace kavro_net::stock {

namespace json = kavro_core::json;
namespace core = kavro_core::stock;

namespace {

// 24 × 60 × 60 × 1000 milliseconds. An answer exactly this old is already stale, because cached
// compares with a strict less-than.
constexpr std::uint64_t DAY_MS = 86'400'000;

// Wall-clock milliseconds since 1970. A clock set before 1970 counts as 0, since a negative count
// cast to unsigned would become a huge time and make stored answers and tokens look long expired.
std::uint64_t now_ms() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

// A redirect or a 304 that gets as far as this test counts as a failure, like any other status
// outside 200 to 299.
bool success(std::uint16_t status) { return status >= 200 && status <= 299; }

// A page of search hits from any of the sites is some tens of kilobytes; a far larger answer is not one of theirs.
constexpr json::Bounds ANSWER_BOUNDS{1 << 20, 0};

// The array under `key` of a JSON object answer; none when the answer is no JSON, too large to read, or has no such
// array (a search with no hits still sends an empty one).
std::optional<Hits> array_of(std::string_view body, std::string_view key) {
    // Callers read nullopt as "unreadable" and an empty list as "no hits", so broken JSON or a
    // wrong type must not be folded into an empty result.
    auto parsed = json::parse(body, ANSWER_BOUNDS);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    json::Value* list = parsed->get_object().if_contains(key);
    if (!list || !list->is_array()) return std::nullopt;
    Hits out;
    // The elements are moved rather than copied; parsed is local and is not read again.
    for (json::Value& v : list->get_array()) out.push_back(std::move(v));
    return out;
}

std::string unreadable(std::string_view site) { return fmt::format("{}'s answer could not be read.", site); }

// Builds only the error side, so the result converts to an expected of any value type: unsplash
// returns visuals through it, openverse_raw returns raw hits.
tl::unexpected<Error> failed(ErrorCode code, std::string sentence) {
    return tl::make_unexpected(Error{code, std::move(sentence)});
}

// Changes the bytes A to Z and leaves all others alone, so UTF-8 text stays intact: "API Key"
// becomes "api key". It serves to match words in error bodies; the cache keys use ICU lowering
// instead.
std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// EVP_Digest sets size, which is 32 for SHA-256, so the text is 64 lowercase digits long. The
// two-digit padding matters: byte 0x0a must give "0a", or different digests could run together
// into the same text.
std::string sha256_hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
    std::string out;
    for (unsigned int i = 0; i < size; ++i) out += fmt::format("{:02x}", digest[i]);
    return out;
}

// The parts go into a JSON array so that quoting keeps them apart; simply joined, "ab" with "c"
// and "a" with "bc" would be one key. The query is trimmed and lowercased, so " Sea " and "sea"
// share an entry. A new search option that changes the result has to be added here too, or one
// search would be served the answer of another.
std::string cache_key(std::string_view site, bool video, std::string_view orientation, std::string_view quality,
                      std::string_view query) {
    json::Array key;
    key.emplace_back(site);
    key.emplace_back(video);
    key.emplace_back(orientation);
    key.emplace_back(quality);
    key.emplace_back(kavro_core::icu_text::lower(kavro_core::text::trim(query)));
    return json::to_text(json::Value(std::move(key)));
}

}  // namespace

StockClient::StockClient(std::shared_ptr<http::Http> transport, Endpoints endpoints)
    : transport_(std::move(transport)), endpoints_(std::move(endpoints)) {}

// Returns a stored answer younger than a day, or calls ask and stores what it gives. The lock is
// not held during ask, so a slow site does not hold up other searches; two callers with the same
// key may therefore both ask, and the later one overwrites the entry. The error type of ask passes
// through unchanged, which lets callers with different error types share the one cache.
template <class Ask>
auto StockClient::cached(const std::string& key, Ask ask) -> decltype(ask()) {
    {
        std::scoped_lock lock(cache_mutex_);
        if (const auto it = cache_.find(key); it != cache_.end()) {
            const std::uint64_t now = now_ms();
            // If the clock was set back, now can be smaller than the stored time and the unsigned
            // subtraction would wrap to a huge age. An entry stored at 1,000 and read at 400 gets
            // age 0 and counts as fresh.
            const std::uint64_t age = now > it->second.first ? now - it->second.first : 0;
            if (age < DAY_MS) return it->second.second;
        }
    }
    auto answer = ask();
    // A failure is not stored, so the next call asks the site again. An empty list is a success
    // and is kept for the day like any other.
    if (answer) {
        std::scoped_lock lock(cache_mutex_);
        cache_.insert_or_assign(key, Cached{now_ms(), *answer});
    }
    return answer;
}

namespace {

using StockAnswer = tl::expected<std::vector<Visual>, std::string>;

// One site to ask: its name and the asking.
struct StockSite {
    // Only a view, so the text has to outlive the job; search passes string literals.
    std::string_view name;
    std::function<StockAnswer()> run;
};

// Every site asked at once, each in a thread of its own; a site whose asking throws "stopped".
std::vector<StockAnswer> asked_side_by_side(const std::vector<StockSite>& jobs) {
    // One slot per job is made up front and each thread writes only its own, so no lock is needed
    // as long as the vector does not grow while threads run. Slot i belongs to jobs[i], and
    // gather_answers relies on that order to name a failed site.
    std::vector<StockAnswer> results(jobs.size());
    std::vector<std::jthread> threads;
    threads.reserve(jobs.size());
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        // The index is captured by value because the loop moves on while the thread runs. The
        // references to jobs and results stay valid because the threads are joined before this
        // function returns.
        threads.emplace_back([&, i] {
            // An exception that leaves a thread's function ends the whole program through
            // std::terminate, so it becomes an error of this one site instead.
            try {
                results[i] = jobs[i].run();
            } catch (const std::exception&) {
                results[i] = tl::make_unexpected(std::string("it stopped"));
            }
        });
    }
    // Destroying a jthread joins it, so this line waits for the slowest site. Without it the
    // results would be returned while threads still write to them.
    threads.clear();
    return results;
}

// The sites' lists dealt one from each; a site that failed is named with its sentence among the errors.
void gather_answers(const std::vector<StockSite>& jobs, std::vector<StockAnswer> results, StockFound& found) {
    // A failed site costs only its own list. With Pexels answering and Unsplash out of reach, the
    // Pexels list is still dealt out and errors gains "Unsplash: Unsplash could not be reached."
    std::vector<std::vector<Visual>> lists;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (results[i]) {
            lists.push_back(std::move(*results[i]));
        } else {
            found.errors.push_back(fmt::format("{}: {}", jobs[i].name, results[i].error()));
        }
    }
    found.visuals = core::one_from_each(std::move(lists));
}

}  // namespace

// The outcome is told by StockFound: no_keys, stopped, or neither flag with visuals and errors
// filled in. Jobs are collected before the query is looked at, so missing keys are reported even
// for a blank query. Unsplash and Openverse are not asked for video, so a user who holds only
// their keys gets no_keys for a clip search.
StockFound StockClient::search(const keys::OwnKeys& keys, std::string_view query, bool video,
                               std::string_view orientation, std::string_view quality, const std::stop_token& stop) {
    const std::string q(kavro_core::text::trim(query));
    const std::string w100 = words(query, 100);
    const std::string w200 = words(query, 200);
    const std::string o(orientation);
    const std::string quality_text(quality);
    // Puts a site's asking behind cached. The closure it returns owns its cache key and its ask by
    // value, because it runs after the if block that made it has ended; a reference to that
    // block's key string would dangle by then. The cache key is made from the whole query, not
    // from the shortened w100 or w200.
    const auto keyed = [&](std::string_view site, auto ask) {
        return [this, key = cache_key(site, video, orientation, quality, query), ask]() { return cached(key, ask); };
    };
    // Pexels and Pixabay fail with a message, Unsplash and Openverse with a sentence. This adapter
    // and the next bring both to StockAnswer, so that jobs for all four fit in one list.
    const auto message_only = [](auto answer) -> StockAnswer {
        if (!answer) return tl::make_unexpected(answer.error().message);
        return std::move(*answer);
    };
    const auto sentence_only = [](auto answer) -> StockAnswer {
        if (!answer) return tl::make_unexpected(answer.error().sentence);
        return std::move(*answer);
    };
    std::vector<StockSite> jobs;
    if (keys.has(keys::KeyField::PexelsApiKey)) {
        const std::string key(keys.get(keys::KeyField::PexelsApiKey));
        jobs.push_back({"Pexels", keyed("pexels", [=, this] {
                            return message_only(pexels(key, q, video, o, quality_text, stop));
                        })});
    }
    if (keys.has(keys::KeyField::PixabayApiKey)) {
        const std::string key(keys.get(keys::KeyField::PixabayApiKey));
        jobs.push_back(
            {"Pixabay", keyed("pixabay", [=, this] { return message_only(pixabay(key, w100, video, o, stop)); })});
    }
    if (!video && keys.has(keys::KeyField::UnsplashAccessKey)) {
        const std::string key(keys.get(keys::KeyField::UnsplashAccessKey));
        jobs.push_back(
            {"Unsplash", keyed("unsplash", [=, this] { return sentence_only(unsplash(key, w200, o, stop)); })});
    }
    if (!video) {
        // The id and secret come as a pair or not at all. The pair is copied into the job, since
        // the local one is gone when the job runs.
        if (const auto pair = keys.openverse()) {
            jobs.push_back({"Openverse", keyed("openverse", [=, this, p = *pair] {
                                return sentence_only(openverse(p, w200, o, quality_text, stop));
                            })});
        }
    }
    StockFound found;
    if (jobs.empty()) {
        found.no_keys = true;
        return found;
    }
    // A blank query with keys present gives an empty result with no flag set, and no site is
    // asked.
    if (q.empty()) return found;
    if (stop.stop_requested()) {
        found.stopped = true;
        return found;
    }

    auto results = asked_side_by_side(jobs);
    // Successful answers that arrived before this point are already in the cache, so repeating the
    // search can still use them although this call shows none.
    if (stop.stop_requested()) {
        // Whatever the sites said after the stop is no answer to show.
        found.stopped = true;
        return found;
    }
    gather_answers(jobs, std::move(results), found);
    return found;
}

// Statuses with a meaning of their own are tested before the general one; with the general test
// first, a 429 would read as "error status 429" and lose its TooMany kind. Clips and photos differ
// both in the path asked and in the name of the array that holds the hits, so the two choices on
// video have to stay in step.
tl::expected<std::vector<Visual>, StockErr> StockClient::pexels(std::string_view key, std::string_view query,
                                                                bool video, std::string_view orientation,
                                                                std::string_view quality, const std::stop_token& stop) {
    const std::string q(query);
    const std::string o(orientation);
    const std::string url =
        video ? endpoints_.pexels + "/videos/search?" + params({{"query", q}, {"per_page", "5"}, {"orientation", o}})
              : endpoints_.pexels + "/v1/search?" + params({{"query", q}, {"orientation", o}, {"per_page", "5"}});
    const auto reply = get(*transport_, url, {{"authorization", std::string(key)}}, stop);
    if (!reply) return tl::make_unexpected(StockErr{"Pexels could not be reached.", StockErrKind::Other});
    const std::uint16_t status = reply->status;
    if (status == 401 || status == 403) {
        return tl::make_unexpected(
            StockErr{"Invalid Pexels API key. Please check your credentials in Settings.", StockErrKind::KeyRefused});
    }
    if (status == 429) {
        return tl::make_unexpected(
            StockErr{"Pexels monthly request limit or rate limit exceeded.", StockErrKind::TooMany});
    }
    if (status >= 500) {
        return tl::make_unexpected(
            StockErr{fmt::format("Pexels service is temporarily unavailable ({}).", status), StockErrKind::Other});
    }
    if (!success(status)) {
        return tl::make_unexpected(
            StockErr{fmt::format("Pexels search returned error status {}.", status), StockErrKind::Other});
    }
    const auto hits = array_of(reply->body, video ? "videos" : "photos");
    if (!hits) return tl::make_unexpected(StockErr{unreadable("Pexels"), StockErrKind::Other});
    std::vector<Visual> out;
    // A hit that the converter cannot use is dropped. Five hits asked for may thus give fewer, and
    // an answer whose hits are all dropped is an empty success, not an error.
    for (const json::Value& hit : *hits) {
        auto v = video ? core::pexels_clip(hit, query) : core::pexels_photo(hit, query, orientation, quality);
        if (v) out.push_back(std::move(*v));
    }
    return out;
}

// Orientation is part of the request for photos only; for clips it is handed to pixabay_clip
// together with each hit.
tl::expected<std::vector<Visual>, StockErr> StockClient::pixabay(std::string_view key, std::string_view query,
                                                                 bool video, std::string_view orientation,
                                                                 const std::stop_token& stop) {
    Pairs pairs = {{"q", std::string(query)}, {"safesearch", "true"}, {"per_page", "5"}};
    if (video) {
        pairs.emplace_back("video_type", "film");
    } else {
        pairs.emplace_back("image_type", "photo");
        // Any value other than "portrait" asks for horizontal pictures, an empty one included.
        pairs.emplace_back("orientation", orientation == "portrait" ? "vertical" : "horizontal");
    }
    // This site takes its key in the address instead of a header, so the full url contains the
    // user's key and should not end up in a message or a log.
    const std::string url = endpoints_.pixabay + (video ? "/api/videos/" : "/api/") + "?" + params(pairs) +
                            "&key=" + core::uri_component(key);
    const auto reply = get(*transport_, url, {{"user-agent", "Kavro"}}, stop);
    if (!reply) return tl::make_unexpected(StockErr{"Pixabay could not be reached.", StockErrKind::Other});
    const std::uint16_t status = reply->status;
    // This lowered copy serves only the search for "key" below; the hits are read from the
    // untouched body.
    const std::string lowered = lower_ascii(kavro_core::utf8::lossy(reply->body));
    if (status == 429) {
        return tl::make_unexpected(
            StockErr{"Pixabay stopped answering (100 requests a minute).", StockErrKind::TooMany});
    }
    // A 400 alone may concern any parameter, so it counts as a refused key only when the body
    // mentions one. A 400 saying "Invalid API KEY" gives KeyRefused, while a 400 saying "bad page
    // size" falls through to "Pixabay answered HTTP 400."
    if (status == 401 || status == 403 || (status == 400 && lowered.find("key") != std::string::npos)) {
        return tl::make_unexpected(
            StockErr{"The Pixabay API key was rejected. Check it in Settings.", StockErrKind::KeyRefused});
    }
    if (!success(status)) {
        return tl::make_unexpected(StockErr{fmt::format("Pixabay answered HTTP {}.", status), StockErrKind::Other});
    }
    const auto hits = array_of(reply->body, "hits");
    if (!hits) return tl::make_unexpected(StockErr{unreadable("Pixabay"), StockErrKind::Other});
    std::vector<Visual> out;
    for (const json::Value& hit : *hits) {
        auto v = video ? core::pixabay_clip(hit, query, orientation) : core::pixabay_photo(hit, query);
        if (v) out.push_back(std::move(*v));
    }
    return out;
}

// Keeps the headers in one place for both the search and track_unsplash.
http::HttpResult<http::HttpReply> StockClient::unsplash_get(std::string_view key, std::string url,
                                                            const std::stop_token& stop) {
    return get(*transport_, std::move(url),
               {{"authorization", "Client-ID " + std::string(key)}, {"accept-version", "v1"}}, stop);
}

tl::expected<std::vector<Visual>, Error> StockClient::unsplash(std::string_view key, std::string_view query,
                                                               std::string_view orientation,
                                                               const std::stop_token& stop) {
    const std::string url = endpoints_.unsplash + "/search/photos?" +
                            params({{"query", std::string(query)},
                                    {"per_page", "5"},
                                    {"orientation", std::string(orientation)},
                                    {"content_filter", "high"}});
    const auto reply = unsplash_get(key, url, stop);
    if (!reply) return failed(ErrorCode::Offline, "Unsplash could not be reached.");
    const std::uint16_t status = reply->status;
    if (status == 401) return failed(ErrorCode::Refused, "Unsplash refused the Access Key.");
    // A 403 is read as a used-up limit only when the body says "rate limit", in any letter case;
    // another 403 falls through to the plain HTTP sentence. The word "limit" in this sentence has
    // a job: photos looks for it to choose TooMany.
    if (status == 429 || (status == 403 && lower_ascii(reply->body).find("rate limit") != std::string::npos)) {
        return failed(ErrorCode::Status, "Unsplash\u2019s hourly limit is used up.");
    }
    if (!success(status)) return failed(ErrorCode::Status, fmt::format("Unsplash answered HTTP {}.", status));
    const auto hits = array_of(reply->body, "results");
    if (!hits) return failed(ErrorCode::Invalid, unreadable("Unsplash"));
    std::vector<Visual> out;
    for (const json::Value& hit : *hits) {
        if (auto v = core::unsplash_photo(hit, query, orientation)) out.push_back(std::move(*v));
    }
    return out;
}

// Requests an Unsplash download address with the user's key and tells whether it answered with a
// 2xx status. The address is handed in by the caller and the Access Key travels with the request,
// so scheme, host and path are checked before anything is sent. A check that fails gives false
// without a request.
bool StockClient::track_unsplash(const keys::OwnKeys& keys, std::string_view address) {
    if (!keys.has(keys::KeyField::UnsplashAccessKey)) return false;
    const auto url = kavro_core::weburl::WebUrl::parse(address);
    if (!url || url->scheme != "https") return false;
    // The host is compared with the configured endpoint, not with a fixed name, so a client set up
    // with another endpoint accepts that one's host instead.
    const auto api = kavro_core::weburl::WebUrl::parse(endpoints_.unsplash);
    if (!api || url->host != api->host) return false;
    const std::string_view path = url->path;
    // The prefix has 8 characters and the suffix 9, so 17 is the shortest path in which they do
    // not overlap. "/photos/download" has 16 and passes both text tests by sharing a slash;
    // without the size test, 16 - 17 would wrap in the next line. "/photos/ab12/download" has 21,
    // which leaves substr(8, 4), the id "ab12".
    if (!path.starts_with("/photos/") || !path.ends_with("/download") || path.size() < 17) return false;
    if (!core::word_id(path.substr(8, path.size() - 17))) return false;
    const auto reply = unsplash_get(keys.get(keys::KeyField::UnsplashAccessKey), std::string(address));
    return reply && success(reply->status);
}

// Builds the picture query and converts the hits; the token, the retry and the reading of statuses
// are left to openverse_raw, whose error is passed on unchanged.
tl::expected<std::vector<Visual>, Error> StockClient::openverse(const std::pair<std::string, std::string>& id_secret,
                                                                std::string_view query, std::string_view orientation,
                                                                std::string_view quality, const std::stop_token& stop) {
    const std::string url = endpoints_.openverse + "/v1/images/?" +
                            params({{"q", std::string(query)},
                                    {"page_size", "5"},
                                    {"license", "cc0,pdm,by,by-sa"},
                                    {"aspect_ratio", orientation == "portrait" ? "tall" : "wide"},
                                    {"mature", "false"},
                                    {"source", "wikimedia,flickr,wordpress,rawpixel,nasa"}});
    auto hits = openverse_raw(id_secret, url, stop);
    if (!hits) return tl::make_unexpected(std::move(hits.error()));
    std::vector<Visual> out;
    for (const auto& hit : *hits) {
        if (auto v = core::openverse_photo(hit, query, orientation, quality)) out.push_back(std::move(*v));
    }
    return out;
}

// Fetches a finished Openverse address with a bearer token, asking for a token first when the
// stored one does not fit. There are two rounds at most: a 401 in the first drops the token and
// tries once more, a 401 in the second is a refusal. No request is made while token_mutex_ is
// held, so callers running side by side may each fetch a token, and the one stored last stays.
tl::expected<Hits, Error> StockClient::openverse_raw(const std::pair<std::string, std::string>& id_secret,
                                                     const std::string& url, const std::stop_token& stop) {
    constexpr std::string_view UNREACHABLE = "Openverse could not be reached.";
    constexpr std::string_view REFUSED = "Openverse rejected the client ID or secret. Check them in Settings.";
    constexpr std::string_view TOO_MANY = "Openverse stopped answering (100 requests a minute, 10,000 a day).";
    // The digest lets token_ record which id and secret it belongs to without holding them, and
    // changed keys no longer match the old token. The zero byte marks the border: without it, "ab"
    // with "c" and "a" with "bc" would give the same digest.
    const std::string digest = sha256_hex(id_secret.first + std::string(1, '\0') + id_secret.second);
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::optional<std::string> bearer;
        {
            std::scoped_lock lock(token_mutex_);
            // The bearer is copied out so that the lock can be released before the request;
            // another thread may replace or reset token_ meanwhile.
            if (token_ && token_->key_digest == digest && token_->until_ms > now_ms()) bearer = token_->bearer;
        }
        if (!bearer) {
            http::HttpRequest grant;
            grant.method = "POST";
            grant.url = endpoints_.openverse + "/v1/auth_tokens/token/";
            grant.headers.emplace_back("accept", "application/json");
            grant.body = http::HttpBody{params({{"grant_type", "client_credentials"},
                                                {"client_id", id_secret.first},
                                                {"client_secret", id_secret.second}}),
                                        "application/x-www-form-urlencoded"};
            const auto reply = transport_->send(std::move(grant), stop);
            if (!reply) return failed(ErrorCode::Offline, std::string(UNREACHABLE));
            const std::uint16_t status = reply->status;
            // For the token request a 400 counts as wrong credentials too; for the search further
            // down it is a plain HTTP failure.
            if (status == 400 || status == 401 || status == 403)
                return failed(ErrorCode::Refused, std::string(REFUSED));
            if (status == 429) return failed(ErrorCode::Status, std::string(TOO_MANY));
            if (!success(status)) return failed(ErrorCode::Status, fmt::format("Openverse answered HTTP {}.", status));
            const auto parsed = json::parse(reply->body, ANSWER_BOUNDS);
            const json::Object* o = parsed ? parsed->if_object() : nullptr;
            const auto access = o ? json::str_of(*o, "access_token") : std::nullopt;
            // Beyond this line access is set, which is possible only when o is not null, so the
            // uses of o below need no check of their own.
            if (!access || access->empty()) return failed(ErrorCode::Invalid, "Openverse gave no access token.");
            const double expires = o->contains("expires_in") ? json::as_number(o->at("expires_in")).value_or(0.0) : 0.0;
            // The token is given up a minute early so that it does not run out on the way: 3600
            // seconds become 3540, or 3,540,000 ms. A missing or non-finite value, or one of 60 or
            // less, gives 0; the token then serves this call and the next call asks for a new one.
            const double life_ms = std::isfinite(expires) ? std::max(expires - 60.0, 0.0) * 1000.0 : 0.0;
            bearer = std::string(*access);
            std::scoped_lock lock(token_mutex_);
            // The cap keeps the double within the range of the integer, since converting a value
            // that does not fit is undefined behaviour.
            token_ = Token{digest, *bearer, now_ms() + static_cast<std::uint64_t>(std::min(life_ms, 1e15))};
        }
        const auto reply = get(*transport_, url, {{"authorization", "Bearer " + *bearer}}, stop);
        if (!reply) return failed(ErrorCode::Offline, std::string(UNREACHABLE));
        const std::uint16_t status = reply->status;
        if (success(status)) {
            auto hits = array_of(reply->body, "results");
            if (!hits) return failed(ErrorCode::Invalid, unreadable("Openverse"));
            return std::move(*hits);
        }
        if (status == 401 && attempt == 0) {
            std::scoped_lock lock(token_mutex_);
            // Another thread may have stored a newer token in the meantime, so only the very token
            // that was rejected is dropped.
            if (token_ && token_->bearer == *bearer) token_.reset();
            continue;
        }
        if (status == 401 || status == 403) return failed(ErrorCode::Refused, std::string(REFUSED));
        if (status == 429) return failed(ErrorCode::Status, std::string(TOO_MANY));
        return failed(ErrorCode::Status, fmt::format("Openverse answered HTTP {}.", status));
    }
    return failed(ErrorCode::Refused, std::string(REFUSED));
}

// The name becomes part of the cache key in more, so two sites must not share one, or each would
// be served the other's answers.
std::string_view more_site_name(MoreSite site) {
    switch (site) {
        case MoreSite::NasaPhotos:
            return "NasaPhotos";
        case MoreSite::NasaClips:
            return "NasaClips";
        case MoreSite::Archive:
            return "Archive";
        case MoreSite::Dvids:
            break;
    }
    return "Dvids";
}

namespace {

// Works like cache_key, but its callers begin with a "run-" word. Entries of search begin with the
// bare site name, so the two groups stay apart although both live in cache_.
std::string run_key(std::initializer_list<json::Value> parts) {
    json::Array key(parts.begin(), parts.end());
    return json::to_text(json::Value(std::move(key)));
}

// The same folding that cache_key applies, so letter case and outer spaces do not cause a second
// request.
std::string lowered(std::string_view query) { return kavro_core::icu_text::lower(kavro_core::text::trim(query)); }

}  // namespace

// The two sites treat a missing key differently: Pixabay gives an empty list, Pexels a KeyRefused
// error. For Pexels the key is looked at before the query, so a blank query without a key is still
// an error. These early returns come before cached, so they leave nothing in the cache.
tl::expected<std::vector<Visual>, StockErr> StockClient::site(bool pixabay_site, std::string_view key,
                                                              std::string_view query, bool video,
                                                              std::string_view orientation, std::string_view quality) {
    const std::string k(kavro_core::text::trim(key));
    if (pixabay_site) {
        const std::string q = sources::cut(words(query, std::string::npos), 100);
        if (k.empty() || q.empty()) return std::vector<Visual>{};
        // Made from the shortened query, so long queries that agree in the part that is kept share
        // one entry. Quality is left out because pixabay does not take it.
        const std::string cache = run_key({"run-pixabay", video, json::Value(orientation), json::Value(lowered(q))});
        return cached(cache, [&] { return pixabay(k, q, video, orientation); });
    }
    const std::string q(kavro_core::text::trim(query));
    if (k.empty()) {
        return tl::make_unexpected(
            StockErr{"Pexels API key is missing. Please configure your key in Settings.", StockErrKind::KeyRefused});
    }
    if (q.empty()) return std::vector<Visual>{};
    const std::string cache =
        run_key({"run-pexels", video, json::Value(orientation), json::Value(quality), json::Value(lowered(q))});
    return cached(cache, [&] { return pexels(k, q, video, orientation, quality); });
}

tl::expected<std::vector<Visual>, StockErr> StockClient::photos(bool openverse_site, const keys::OwnKeys& keys,
                                                                std::string_view query, std::string_view orientation,
                                                                std::string_view quality) {
    const std::string q(kavro_core::text::trim(query));
    if (q.empty()) return std::vector<Visual>{};
    // These two searches name their failure in words only.
    const auto kind_of = [](const std::string& m) {
        if (m.find("limit") != std::string::npos) return StockErrKind::TooMany;
        if (m.find("Key") != std::string::npos || m.find("key") != std::string::npos ||
            m.find("refused") != std::string::npos) {
            return StockErrKind::KeyRefused;
        }
        return StockErrKind::Other;
    };
    // The conversion takes place inside the ask given to cached, so the lambda already returns the
    // StockErr form that this method promises.
    const auto with_kind =
        [&](tl::expected<std::vector<Visual>, Error> found) -> tl::expected<std::vector<Visual>, StockErr> {
        if (found) return std::move(*found);
        return tl::make_unexpected(StockErr{found.error().sentence, kind_of(found.error().sentence)});
    };
    if (openverse_site) {
        const auto pair = keys.openverse();
        if (!pair) return tl::make_unexpected(StockErr{"No Openverse keys.", StockErrKind::KeyRefused});
        const std::string cache =
            run_key({"run-openverse", json::Value(orientation), json::Value(quality), json::Value(lowered(q))});
        return cached(cache, [&] { return with_kind(openverse(*pair, q, orientation, quality)); });
    }
    // Trimmed before the test, so a key made of spaces counts as missing.
    const std::string k(kavro_core::text::trim(keys.get(keys::KeyField::UnsplashAccessKey)));
    if (k.empty()) return tl::make_unexpected(StockErr{"No Unsplash key.", StockErrKind::KeyRefused});
    const std::string cache = run_key({"run-unsplash", json::Value(orientation), json::Value(lowered(q))});
    return cached(cache, [&] { return with_kind(unsplash(k, q, orientation)); });
}

// The DVIDS key is checked before the cache is consulted, so without a key the call is refused
// even if an answer is stored. Only nasa_photos receives extra, but it is part of the cache key
// for all the sites here, so a different extra means a new request for the others as well.
tl::expected<std::vector<Visual>, StockErr> StockClient::more(MoreSite which, const keys::OwnKeys& keys,
                                                              std::string_view query, std::string_view extra) {
    const std::string cache =
        run_key({"run-more", json::Value(more_site_name(which)), json::Value(extra), json::Value(lowered(query))});
    std::string dvids_key;
    if (which == MoreSite::Dvids) {
        dvids_key = std::string(kavro_core::text::trim(keys.get(keys::KeyField::DvidsApiKey)));
        if (dvids_key.empty()) return tl::make_unexpected(StockErr{"No DVIDS key.", StockErrKind::KeyRefused});
    }
    // Capturing by reference is enough because cached runs this before it returns. The return type
    // is written out because cached takes its own result type from it.
    return cached(cache, [&]() -> tl::expected<std::vector<Visual>, StockErr> {
        switch (which) {
            case MoreSite::NasaPhotos:
                return sources::nasa_photos(*transport_, endpoints_, query, extra);
            case MoreSite::NasaClips:
                return sources::nasa_clips(*transport_, endpoints_, query);
            case MoreSite::Archive:
                return sources::archive_films(*transport_, endpoints_, query);
            case MoreSite::Dvids:
                break;
        }
        return sources::dvids_clips(*transport_, endpoints_, dvids_key, query);
    });
}

// Returns one plain struct instead of an expected: no_key, a failure sentence, or hits. Nothing is
// cached here, so a repeated call asks the site again. The hits stay raw JSON and are left for the
// caller to interpret.
SoundAnswer StockClient::freesound(const keys::OwnKeys& keys, std::string_view query, std::uint32_t count, double min_s,
                                   double max_s, const std::stop_token& stop) {
    SoundAnswer answer;
    if (!keys.has(keys::KeyField::FreesoundApiKey)) {
        answer.no_key = true;
        return answer;
    }
    const std::string filter =
        fmt::format(R"(license:("Creative Commons 0" OR "Attribution") duration:[{} TO {}])",
                    json::to_text(json::num_value(min_s)), json::to_text(json::num_value(max_s)));
    // A count of 0 asks for 1 sound and a count of 40 for 15.
    const std::uint32_t page_size = std::clamp<std::uint32_t>(count, 1, 15);
    const std::string url = endpoints_.freesound + "/apiv2/search/text/?" +
                            params({{"query", std::string(kavro_core::text::trim(query))},
                                    {"filter", filter},
                                    {"fields", "id,name,username,license,duration,url,previews"},
                                    {"page_size", std::to_string(page_size)}});
    const auto reply = get(
        *transport_, url, {{"authorization", "Token " + std::string(keys.get(keys::KeyField::FreesoundApiKey))}}, stop);
    if (!reply) {
        answer.failure = "Freesound could not be reached.";
    } else if (reply->status == 401 || reply->status == 403) {
        answer.failure = "Freesound refused the key. Check it in Settings › Keys.";
    } else if (reply->status == 429) {
        answer.failure = "Freesound says too many requests: try again later.";
    } else if (!success(reply->status)) {
        answer.failure = fmt::format("Freesound did not answer (HTTP {}).", reply->status);
    } else {
        auto hits = array_of(reply->body, "results");
        if (hits) {
            answer.hits = std::move(*hits);
        } else {
            answer.failure = unreadable("Freesound");
        }
    }
    return answer;
}

// Goes through openverse_raw, so sounds share the token and the single retry with pictures. Of an
// error only the sentence is kept; its code is dropped.
SoundAnswer StockClient::openverse_audio(const keys::OwnKeys& keys, std::string_view query,
                                         const std::stop_token& stop) {
    SoundAnswer answer;
    const auto pair = keys.openverse();
    if (!pair) {
        answer.no_key = true;
        return answer;
    }
    const std::string url = endpoints_.openverse + "/v1/audio/?" +
                            params({{"q", std::string(kavro_core::text::trim(query))},
                                    {"license", "cc0,by"},
                                    {"page_size", "20"},
                                    {"mature", "false"}});
    auto hits = openverse_raw(*pair, url, stop);
    if (hits) {
        answer.hits = std::move(*hits);
    } else {
        answer.failure = std::move(hits.error().sentence);
    }
    return answer;
}

}  // namespace kavro_net::stock

// The footage search of the auto-video run: its records (setup, parts, queries, outcome), the sources it asks,
// the rounds that ask them through per-site gates and one cache per search, web-video candidates and the text
// helpers that judge candidates by their words.
#pragma once

#include <kavro_core/model/visual.h>
#include <kavro_run/error.h>
#include <kavro_run/parts.h>

#include <tl/expected.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kavro_run::search {

using Visual = kavro_core::model::Visual;

// ---- Records ------------------------------------------------------------------------------------------------------

enum class Kind : std::uint8_t { Image = 0, Video = 1 };
/// "image" or "video".
[[nodiscard]] std::string_view kind_word(Kind kind);

/// The extra footage sources, in source order.
enum class Extra : std::uint8_t { Unsplash = 0, Openverse = 1, Library = 2, Nasa = 3, Archive = 4, Dvids = 5 };
inline constexpr std::array<Extra, 6> ALL_EXTRAS = {Extra::Unsplash, Extra::Openverse, Extra::Library,
                                                    Extra::Nasa,     Extra::Archive,   Extra::Dvids};
/// "Unsplash", "Openverse", "the Kavro library", "NASA", "the Internet Archive", "DVIDS".
[[nodiscard]] std::string_view extra_name(Extra extra);

/// The extra sources a search may ask: the most requests per source (0 turns it off), the two topic switches and
/// how long a request may take before the source counts as slow.
struct Extras {
    unsigned unsplash = 0;
    unsigned openverse = 0;
    unsigned library = 0;
    unsigned nasa = 0;
    unsigned archive = 0;
    unsigned dvids = 0;
    bool space_topic = false;
    bool military_topic = false;
    std::optional<std::chrono::milliseconds> slow;
    std::optional<std::chrono::milliseconds> slow_reading;  ///< Archive, DVIDS and NASA clips; else `slow`

    [[nodiscard]] unsigned cap(Extra extra) const;
    [[nodiscard]] bool any() const;
    bool operator==(const Extras&) const = default;
};
/// Every field with its value, in field order; equal values give equal texts.
[[nodiscard]] std::string extras_text(const Extras& extras);

/// A line part as the search sees it.
struct SearchPart {
    std::string text;
    std::array<std::string, 3> queries;
    std::string show;
    std::optional<std::string> look;

    bool operator==(const SearchPart&) const = default;
};
[[nodiscard]] SearchPart search_part_of(const parts::LinePart& part);

struct WebBudget {
    unsigned plain = 0;
    unsigned deep = 0;
};

struct SearchSetup {
    std::optional<WebBudget> web;
    std::vector<SearchPart> parts;
    std::string topic;
    std::vector<std::string> topic_queries;
    std::string mix;
    std::string orientation;
    std::string quality;
    Extras extras;
    std::size_t first_part = 0;
    bool pexels_on = false;
    bool pixabay_on = false;
};

/// One web-video ask.
struct YoutubeAsk {
    std::string query;
    bool shorts = false;
    bool deep = false;
    bool operator==(const YoutubeAsk&) const = default;
};

/// One query of a round.
struct PartQuery {
    std::string text;
    std::optional<YoutubeAsk> web;
    std::optional<std::string> name_clip;
    std::size_t part = 0;
};

/// Why a request failed: the run was stopped, or a stock site's answer that ends the search.
struct Fatal {
    struct Cancelled {};
    struct Error {
        std::string text;
    };
    std::variant<Cancelled, Error> why;
};

/// The error answer of one source request.
struct SiteErr {
    enum class Kind : std::uint8_t { Limit = 0, Fatal = 1, Failed = 2 };
    Kind kind = Kind::Failed;
    std::string text;
    bool operator==(const SiteErr&) const = default;
};

struct SearchOutcome {
    std::vector<std::vector<Visual>> found;  ///< by the run's list number; below `first_part` empty
    std::vector<std::vector<std::string>> queries;
    std::vector<Visual> topic_pictures;
    std::vector<std::string> extra_notes;
    std::vector<std::string> extra_used;
    std::optional<std::string> pixabay_note;
    std::uint64_t stock_requests = 0;
    std::uint64_t failed = 0;
    std::uint64_t left_out = 0;
    std::uint64_t empty_parts = 0;
    std::uint64_t web_asks = 0;
    std::uint64_t extra_requests = 0;
    std::uint64_t name_pictures = 0;
    bool pexels_limited = false;

    bool operator==(const SearchOutcome&) const = default;
};

/// One hit of a web-video search.
struct YoutubeHit {
    std::string id;
    std::string title;
    std::string channel;
    double duration = 0;
};

/// One line part as the names lookup reads it.
struct NameAsk {
    std::string kind;
    std::string text;
};

/// A picture of a named person or place for the line part at `part`.
struct NamePicture {
    std::size_t part = 0;
    Visual visual;
};

/// Where the search's requests go. Every operation may be called from several threads at once.
class Sources {
  public:
    virtual ~Sources() = default;
    [[nodiscard]] virtual tl::expected<std::vector<Visual>, SiteErr> pexels(Kind kind, const std::string& query,
                                                                            const std::string& orientation,
                                                                            const std::string& quality) = 0;
    [[nodiscard]] virtual tl::expected<std::vector<Visual>, SiteErr> pixabay(Kind kind, const std::string& query,
                                                                             const std::string& orientation) = 0;
    [[nodiscard]] virtual tl::expected<std::vector<Visual>, RunError> youtube(const YoutubeAsk& ask) = 0;
    [[nodiscard]] virtual tl::expected<std::vector<Visual>, SiteErr> extra(Extra source, Kind kind,
                                                                           const std::string& query,
                                                                           const std::string& orientation,
                                                                           const std::string& quality) = 0;
    [[nodiscard]] virtual std::vector<NamePicture> names(const std::vector<NameAsk>& parts,
                                                         const std::optional<std::string>& topic) = 0;
};

// ---- The search ---------------------------------------------------------------------------------------------------

/// [Image] for "images", [Video] for "videos", both (pictures first) for anything else.
[[nodiscard]] std::vector<Kind> kinds_for_mix(std::string_view mix);

/// Told the pictures one query found for part `part` (counted from the setup's first part); called from several
/// worker threads at once.
using Found = std::function<void(std::size_t part, const std::vector<Visual>& pictures)>;

/// Candidates for every part in up to three rounds of queries, or the one sentence that ends the search.
[[nodiscard]] tl::expected<SearchOutcome, RunError> run_search(const SearchSetup& setup, Sources& sources,
                                                               const std::atomic<bool>& cancel, const Found& found);

/// What one extra round found.
struct MoreFound {
    std::vector<std::pair<std::size_t, std::vector<Visual>>> found;  ///< by the run's list number
    std::optional<std::string> pixabay_note;
    std::uint64_t stock_requests = 0;
    bool pexels_limited = false;
};
/// One round for the given (part position, query) pairs with a cache and gates of its own.
[[nodiscard]] tl::expected<MoreFound, RunError> search_more(
    const SearchSetup& setup, Sources& sources, const std::atomic<bool>& cancel,
    const std::vector<std::pair<std::size_t, std::string>>& asks);

/// A counting semaphore: at most `places` jobs at once.
class Gate {
  public:
    explicit Gate(std::size_t places) : free_(places) {}
    template <class Job>
    auto pass(Job job) -> decltype(job()) {
        {
            std::unique_lock lock(mutex_);
            cv_.wait(lock, [this] { return free_ > 0; });
            --free_;
        }
        struct Back {
            Gate& g;
            ~Back() {
                {
                    std::lock_guard lock(g.mutex_);
                    ++g.free_;
                }
                g.cv_.notify_one();
            }
        } back{*this};
        return job();
    }

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::size_t free_;
};

// ---- Web-video candidates -----------------------------------------------------------------------------------------

/// The web-video asks of round 0: imagined parts first, at most `budget`, parts without a first query skipped.
[[nodiscard]] std::vector<std::pair<std::size_t, YoutubeAsk>> youtube_queries(std::span<const SearchPart> parts,
                                                                              std::size_t budget);
/// The candidate for one web-video hit found by `query`.
[[nodiscard]] Visual youtube_visual(const YoutubeHit& hit, std::string_view query);
/// True for a candidate cut from a web video.
[[nodiscard]] bool is_web_clip(const Visual& visual);

// ---- Text helpers -------------------------------------------------------------------------------------------------

/// NFC, lower case, every run of non-letters and non-numbers one blank, trimmed, one blank at either end.
[[nodiscard]] std::string flat(std::string_view text);
/// Whether a flattened text holds the term as whole words, allowing the endings "s" and "es".
[[nodiscard]] bool has(std::string_view flattened, std::string_view term);
/// The first abstract, graphic or channel term the candidate's description or page names and `text` does not.
[[nodiscard]] std::optional<std::string_view> abstract_term(const Visual& visual, std::string_view text);
/// The list without later candidates of an id already seen.
[[nodiscard]] std::vector<Visual> unique(std::vector<Visual> list);
/// (position, name) of every imagined part whose broadest query is one to three words.
[[nodiscard]] std::vector<std::pair<std::size_t, std::string>> monster_names(std::span<const SearchPart> parts);
/// Trimmed, white space collapsed, lower case.
[[nodiscard]] std::string normal_query(std::string_view text);

}  // namespace kavro_run::search

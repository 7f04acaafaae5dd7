/*
 * Turns a run's picture and clip searches into calls on the stock, video-search and encyclopedia
 * helpers, and brings their failures into the run's own error types. Stock searches go through one
 * mapping step, which keeps the results as they are and sorts an error into a limit, a fatal or a
 * plain failure. An empty list is a success here: it also stands for a source that has nothing of
 * the wanted kind or a tool that is not set up. The optional cancel flag is read through a
 * pointer, so each use has to allow for null.
 */
#include <kavro_net/sources.h>
#include <kavro_net/ytdlp.h>
#include <kavro_run/sources.h>

#include <thread>

namespace kavro_run::sources {

using kavro_net::keys::KeyField;
using kavro_net::stock::MoreSite;
using kavro_net::stock::StockErrKind;
using search::Extra;
using search::Kind;
using search::SiteErr;
using search::Visual;

namespace {

using Found = tl::expected<std::vector<Visual>, SiteErr>;

Found mapped(tl::expected<std::vector<Visual>, kavro_net::stock::StockErr> r) {
    if (r) return std::move(*r);
    return tl::unexpected(site_err(r.error()));
}

// Without a key set the result is an empty view, so the request is still made and the stock layer
// decides what to do about the absent key.
std::string_view key_of(const kavro_net::keys::OwnKeys* keys, KeyField field) {
    return keys != nullptr ? keys->get(field) : std::string_view();
}

}  // namespace

SiteErr site_err(const kavro_net::stock::StockErr& err) {
    switch (err.kind) {
        case StockErrKind::TooMany:
            return SiteErr{SiteErr::Kind::Limit, err.message};
        case StockErrKind::KeyRefused:
            return SiteErr{SiteErr::Kind::Fatal, err.message};
        case StockErrKind::Other:
            break;
    }
    // Also reached by a kind outside the listed cases, so an unfamiliar error counts as a plain
    // failure and not as fatal.
    return SiteErr{SiteErr::Kind::Failed, err.message};
}

Found NetSources::pexels(Kind kind, const std::string& query, const std::string& orientation,
                         const std::string& quality) {
    return mapped(
        stock->site(false, key_of(keys, KeyField::PexelsApiKey), query, kind == Kind::Video, orientation, quality));
}

// Asks once, and only a Limit error leads to a wait and one second request. The second answer is
// final, even if it is a Limit again. A cancel during the wait returns the first Limit error.
Found NetSources::pixabay(Kind kind, const std::string& query, const std::string& orientation) {
    const auto ask = [&] {
        return mapped(
            stock->site(true, key_of(keys, KeyField::PixabayApiKey), query, kind == Kind::Video, orientation, ""));
    };
    Found first = ask();
    if (first || first.error().kind != SiteErr::Kind::Limit) return first;
    const auto start = std::chrono::steady_clock::now();
    // Sleeping in steps of at most 100 ms lets a cancel be noticed early. A limit_wait of 250 ms
    // sleeps about 100, 100 and 50 ms; a wait of zero goes straight to the second request.
    const auto step = std::min(limit_wait, std::chrono::milliseconds(100));
    for (;;) {
        if (cancel != nullptr && cancel->load()) return first;
        const auto left = limit_wait - (std::chrono::steady_clock::now() - start);
        if (left <= std::chrono::steady_clock::duration::zero()) break;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(step, left));
    }
    // Catches a cancel that arrives between the loop's last check and its exit, before another
    // request goes out.
    if (cancel != nullptr && cancel->load()) return first;
    return ask();
}

tl::expected<std::vector<Visual>, RunError> NetSources::youtube(const search::YoutubeAsk& ask) {
    if (!reader_program) return std::vector<Visual>{};
    // Takes the place of an absent cancel flag; being static, it outlives the search that refers
    // to it.
    static const std::atomic<bool> NEVER{false};
    auto hits = kavro_net::ytdlp::search_youtube(*reader_program, ask.query, ask.deep ? 10 : 3, reader_folder,
                                                 cancel != nullptr ? *cancel : NEVER);
    if (!hits)
        return tl::unexpected(
            run_error("web-video-skipped", std::string(kavro_net::ytdlp::skip_sentence(hits.error()))));
    std::vector<Visual> out;
    out.reserve(hits->size());
    for (auto& h : *hits) {
        out.push_back(search::youtube_visual(
            search::YoutubeHit{std::move(h.id), std::move(h.title), std::move(h.channel), h.duration}, ask.query));
    }
    return out;
}

// A kind that a source does not serve here gives an empty success without a request, so the caller
// sees no error for it.
Found NetSources::extra(Extra source, Kind kind, const std::string& query, const std::string& orientation,
                        const std::string& quality) {
    static const kavro_net::keys::OwnKeys NO_KEYS;
    const auto& own = keys != nullptr ? *keys : NO_KEYS;
    const bool pictures = kind == Kind::Image;
    switch (source) {
        case Extra::Unsplash:
        case Extra::Openverse:
            if (!pictures) return std::vector<Visual>{};
            return mapped(stock->photos(source == Extra::Openverse, own, query, orientation, quality));
        // No request is made for this source, whatever the kind.
        case Extra::Library:
            return std::vector<Visual>{};
        case Extra::Nasa:
            return mapped(stock->more(pictures ? MoreSite::NasaPhotos : MoreSite::NasaClips, own, query, orientation));
        case Extra::Archive:
            if (pictures) return std::vector<Visual>{};
            return mapped(stock->more(MoreSite::Archive, own, query, orientation));
        case Extra::Dvids:
            if (pictures) return std::vector<Visual>{};
            return mapped(stock->more(MoreSite::Dvids, own, query, orientation));
    }
    return std::vector<Visual>{};
}

std::vector<search::NamePicture> NetSources::names(const std::vector<search::NameAsk>& parts,
                                                   const std::optional<std::string>& topic) {
    std::vector<kavro_net::sources::NamePart> asks;
    asks.reserve(parts.size());
    for (const auto& p : parts) asks.push_back({p.kind, p.text});
    std::optional<std::string_view> t;
    // The view borrows the text of topic, which lives until the call returns.
    if (topic) t = *topic;
    std::vector<search::NamePicture> out;
    if (!http) return out;
    for (auto& n : kavro_net::sources::wikipedia_for_names(*http, stock->endpoints(), asks, t))
        out.push_back({n.position, std::move(n.visual)});
    return out;
}

}  // namespace kavro_run::sources

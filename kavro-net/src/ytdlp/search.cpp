/*
 * Finds YouTube videos through yt-dlp and prepares the arguments for fetching one by its id.
 * search_youtube runs the arguments of search_args and gives the output to parse_search, which
 * keeps the entries hit_of accepts until it has enough. youtube_id takes an id from an address
 * instead. Both routes apply is_video_id, and youtube_args relies on that, as it puts the id into
 * the watch address without a test of its own.
 */
#include "kavro_core/json.h"
#include "kavro_core/text.h"
#include "kavro_net/ytdlp.h"

#include <fmt/format.h>
#include <boost/url/parse.hpp>

#include <algorithm>
#include <cmath>
#include <system_error>

namespace kavro_net::ytdlp {

namespace json = kavro_core::json;
namespace fs = std::filesystem;

namespace {

// Hosts are lowered before they are compared, so these two must stay in lower case.
constexpr std::string_view SHORT_HOST = "youtu.be";
constexpr std::string_view MAIN_HOST = "youtube.com";
constexpr std::string_view WATCH_ADDRESS = "https://www.youtube.com/watch?v=";
// Both limits are inclusive: 3 and 600 pass, 601 does not.
constexpr double SHORTEST_HIT = 3;
constexpr double LONGEST_HIT = 600;

// "--ignore-config" keeps a user's own yt-dlp settings from changing the output that is parsed
// here.
std::vector<std::string> common_head() { return {"--no-update", "--ignore-config", "--no-cookies"}; }

std::string lower_host(std::string_view host) {
    std::string out(host);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Matches whole names only. "music.youtube.com" is not accepted, nor is a longer name that merely
// ends in "youtube.com".
bool is_main_host(std::string_view host) {
    return host == MAIN_HOST || host == fmt::format("www.{}", MAIN_HOST) || host == fmt::format("m.{}", MAIN_HOST);
}

// An entry without a valid id, a duration in range or a title is dropped; one without a channel is
// kept with an empty name.
std::optional<SearchHit> hit_of(const json::Value& entry) {
    const json::Object* o = entry.if_object();
    if (o == nullptr) return std::nullopt;
    const auto id = json::str_of(*o, "id");
    if (!id || !is_video_id(*id)) return std::nullopt;
    const json::Value* d = o->if_contains("duration");
    const auto duration = d != nullptr ? json::as_number(*d) : std::nullopt;
    if (!duration || !std::isfinite(*duration) || *duration < SHORTEST_HIT || *duration > LONGEST_HIT) {
        return std::nullopt;
    }
    const auto title = json::str_of(*o, "title");
    const std::string_view trimmed = title ? kavro_core::text::trim(*title) : std::string_view();
    if (trimmed.empty()) return std::nullopt;
    auto channel = json::str_of(*o, "channel");
    if (!channel) channel = json::str_of(*o, "uploader");
    // A title cut at its length may end on a space: it is trimmed again after the cut.
    const std::string cut = kavro_core::text::utf16_prefix(trimmed, 200);
    return SearchHit{std::string(*id), std::string(kavro_core::text::trim(cut)),
                     kavro_core::text::utf16_prefix(channel.value_or(""), 120), *duration};
}

}  // namespace

bool is_video_id(std::string_view id) {
    // Plain ranges keep the test to ASCII whatever the locale. A dash may come first, which
    // matters in youtube_args.
    return id.size() == 11 && std::ranges::all_of(id, [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '_';
           });
}

std::vector<std::string> search_args(std::string_view text, std::size_t wanted) {
    auto args = common_head();
    for (const char* a : {"--flat-playlist", "--socket-timeout", "20", "-J", "--"}) args.emplace_back(a);
    // At least ten entries are requested because hit_of may drop some: for 3 wanted hits the text
    // becomes "ytsearch10:...", for 25 "ytsearch25:...".
    args.push_back(fmt::format("ytsearch{}:{}", std::max<std::size_t>(wanted, 10), text));
    return args;
}

// May return fewer than `wanted`. Output that is not the expected JSON gives an empty list rather
// than an error, the same as a search without results.
std::vector<SearchHit> parse_search(std::string_view text, std::size_t wanted) {
    std::vector<SearchHit> hits;
    // The loop tests the count only after adding, so without this line a request for none could
    // return one.
    if (wanted == 0) return hits;
    // A page of search entries, each a few kilobytes.
    const auto parsed = json::parse(kavro_core::text::trim(text), json::Bounds{16 << 20, 0});
    if (!parsed || !parsed->is_object()) return hits;
    const json::Value* entries = parsed->get_object().if_contains("entries");
    if (entries == nullptr || !entries->is_array()) return hits;
    for (const json::Value& e : entries->get_array()) {
        if (auto hit = hit_of(e)) hits.push_back(std::move(*hit));
        if (hits.size() >= wanted) break;
    }
    return hits;
}

tl::expected<std::vector<SearchHit>, Skip> search_youtube(const fs::path& exe, std::string_view text,
                                                          std::size_t wanted, const fs::path& folder,
                                                          const std::atomic<bool>& cancel,
                                                          std::chrono::milliseconds limit) {
    std::error_code ec;
    // A folder that cannot be made lets the run fail to start, which reads as unreadable.
    fs::create_directories(folder, ec);
    const fs::path home = exe.has_parent_path() ? exe.parent_path() : fs::path("/");
    auto ran = run(exe, search_args(text, wanted), reader_env(home), folder, limit, cancel);
    if (!ran) return tl::make_unexpected(ran.error());
    if (!ran->ok()) return tl::make_unexpected(Skip::Unreadable);
    return parse_search(ran->out, wanted);
}

std::optional<std::string> youtube_id(std::string_view url) {
    const auto parsed = boost::urls::parse_uri(url);
    if (!parsed || !parsed->has_authority()) return std::nullopt;
    const std::string host = lower_host(parsed->encoded_host());
    if (host.empty()) return std::nullopt;
    std::string id;
    if (host == SHORT_HOST) {
        std::string_view path = parsed->encoded_path();
        while (path.starts_with('/')) path.remove_prefix(1);
        id = std::string(path);
    } else if (is_main_host(host)) {
        if (parsed->encoded_path() != "/watch") return std::nullopt;
        // An empty query ("watch?#…") holds no "v"; Boost.URL 1.81 reads past the text when it walks one.
        if (parsed->encoded_query().empty()) return std::nullopt;
        bool found = false;
        for (const auto& param : parsed->params()) {
            // The first "v" decides. If its value is not a valid id the result is empty, even when
            // a later "v" holds one.
            if (param.key != "v") continue;
            id = param.has_value ? std::string(param.value) : std::string();
            found = true;
            break;
        }
        if (!found) return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (!is_video_id(id)) return std::nullopt;
    return id;
}

std::vector<std::string> youtube_args(std::string_view id, std::string_view client, const fs::path& output,
                                      bool runtime) {
    auto args = common_head();
    args.emplace_back("--no-playlist");
    if (runtime) {
        args.emplace_back("--js-runtimes");
        args.emplace_back("node");
    }
    // "default" is not passed on as a client name; it leaves the choice to yt-dlp.
    if (client != "default") {
        args.emplace_back("--extractor-args");
        args.push_back(fmt::format("youtube:player_client={}", client));
    }
    // The choices are tried from left to right: avc1 up to 720, MP4 up to 720, anything up to 720,
    // then any video at all. Without a "?" the height tests skip formats of unknown height, which
    // only the last choice can take.
    for (const char* a :
         {"-f", "bv*[height<=720][vcodec^=avc1]/bv*[height<=720][ext=mp4]/bv*[height<=720]/bv*", "--max-filesize",
          "512M", "--retries", "10", "--fragment-retries", "10", "--concurrent-fragments", "4", "-o"}) {
        args.emplace_back(a);
    }
    args.push_back(output.string() + ".%(ext)s");
    args.emplace_back("--print");
    args.emplace_back("after_move:filepath");
    // The full address is used rather than the bare id: no "--" comes before it, and an id that
    // starts with a dash would be read as an option.
    args.push_back(fmt::format("{}{}", WATCH_ADDRESS, id));
    return args;
}

}  // namespace kavro_net::ytdlp

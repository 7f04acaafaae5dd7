/*
 * Finds the second at which a clip from a video picture starts, and a key for the source video
 * that a picture comes from. Picture data gives frame numbers counted from 1, which are looked up
 * in a list of frame times; the time found is the centre of the clip, and start_for turns it into
 * a start that fits the video. For a picture already in use, clip_offset_for_use first looks for a
 * start clear of the earlier uses and then for the one farthest from them. For a picture not yet
 * in use it takes an approved time, then the best time, and only then a random one.
 */
#include <kavro_core/json.h>
#include <kavro_core/look_num.h>
#include <kavro_core/mulberry.h>
#include <kavro_core/weburl.h>
#include <kavro_run/timeline/place.h>

#include <boost/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

namespace kavro_run::timeline::place {

namespace {

// Stands in for a list entry that is not a number, so the entries after it keep their positions
// and frame numbers still point at the right time.
constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

using kavro_core::look_num::hex_digit;

// A key or value of a query as form data: "+" is a blank and percent escapes are bytes (a broken escape stays as
// written).
std::string form_decoded(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Only a "+" in the raw text becomes a blank: "a+b%2Bc" gives "a b+c", because decoded
        // bytes are not looked at again.
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && hex_digit(s[i + 1]) >= 0 && hex_digit(s[i + 2]) >= 0) {
            out += static_cast<char>(hex_digit(s[i + 1]) * 16 + hex_digit(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The path's segments after its leading "/".
std::vector<std::string_view> segments(std::string_view path) {
    // "/shorts/abc" gives "shorts" and "abc". An empty path still gives one empty segment, so
    // callers may read the front without a check.
    std::vector<std::string_view> out;
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    while (true) {
        const auto slash = path.find('/');
        out.push_back(path.substr(0, slash));
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return out;
}

bool on_or_below(std::string_view host, std::string_view main) {
    if (main.empty()) return false;
    if (host == main) return true;
    // The character before the match must be a dot: for the main host "site", "a.site" passes and
    // "mysite" does not.
    return host.size() > main.size() && host.ends_with(main) && host[host.size() - main.size() - 1] == '.';
}

// Looks for a "v" in the query first, then for a path such as "embed" followed by an id. The views
// from segments point into url.path, so the id is copied into the returned string.
std::optional<std::string> watch_id(const kavro_core::weburl::WebUrl& url) {
    std::string_view query = url.query;
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (pair.empty()) continue;
        const auto eq = pair.find('=');
        if (form_decoded(pair.substr(0, eq)) != "v") continue;
        const std::string value = eq == std::string_view::npos ? std::string() : form_decoded(pair.substr(eq + 1));
        // An empty "v" ends the search of the query, and the path still gets its chance.
        if (value.empty()) break;
        return "youtube:" + value;
    }
    const auto seg = segments(url.path);
    if (seg.size() >= 2 && (seg[0] == "live" || seg[0] == "embed" || seg[0] == "shorts") && !seg[1].empty())
        return "youtube:" + std::string(seg[1]);
    return std::nullopt;
}

// A missing duration counts as 0, which puts all the sheet times at 0 and makes start_for answer
// 0.
double duration_of(const Visual& pic) { return n(pic, "durationSeconds").value_or(0); }

// The frames the check looked at, seconds: its "checkFrameTimes" (anything but a number as not a number), else the
// sheet times.
std::vector<double> frame_times(const Visual& pic) {
    const auto* v = pic.extra.if_contains("checkFrameTimes");
    const auto* a = v ? v->if_array() : nullptr;
    if (a && !a->empty()) {
        std::vector<double> out;
        out.reserve(a->size());
        for (const auto& t : *a) out.push_back(kavro_core::json::as_number(t).value_or(NOT_A_NUMBER));
        return out;
    }
    const auto s = sheet_times(pic);
    return {s.begin(), s.end()};
}

// The best time first, then the other frame times; the frame times alone without a best time.
std::vector<double> best_first(const Visual& pic) {
    const std::vector<double> times = frame_times(pic);
    const auto best = best_time_of(pic);
    if (!best) return times;
    // The best time may occur more than once among the frame times; all its copies are dropped
    // below, so it is tried once.
    std::vector<double> out{*best};
    for (double t : times)
        if (t != *best) out.push_back(t);
    return out;
}

double start_for(double centre, double duration, double length) {
    // Without this check, the comparisons below would turn a centre that is not a number into the
    // latest start.
    if (std::isnan(centre)) return 0;
    const double latest = std::max(duration - length - 0.6, 0.0);
    return std::min(latest, std::max(centre - length / 2, 0.0));
}

// Whether the clip comes closer than gap to an earlier use. A use at 10 with length 4 and gap 3
// blocks the clips that start before 17 and end after 7. The small margin lets a clip through that
// keeps exactly the gap.
bool collides(double start, double length, std::span<const Use> uses, double gap) {
    return std::any_of(uses.begin(), uses.end(), [&](const Use& u) {
        return start < u.offset + u.length + gap - 1e-9 && start + length > u.offset - gap + 1e-9;
    });
}

}  // namespace

// Two pictures with the same result come from the same video. Pages on the main host without a
// video id, and all other hosts, fall back to host, path and query. Pictures that are not videos
// and addresses that are empty or cannot be parsed have no source.
std::optional<std::string> source_video_of(const Visual& pic, const VideoSite& site) {
    if (pic.kind != "video") return std::nullopt;
    const auto address = text(pic, "sourceUrl");
    if (!address || address->empty()) return std::nullopt;
    const auto url = kavro_core::weburl::WebUrl::parse(*address);
    if (!url) return std::nullopt;
    if (on_or_below(url->host, site.host)) {
        if (auto id = watch_id(*url)) return id;
    } else if (!site.short_host.empty() && url->host == site.short_host) {
        const auto seg = segments(url->path);
        if (seg.front().empty()) return std::nullopt;
        return "youtube:" + std::string(seg.front());
    }
    std::string out = url->host + url->path;
    if (!url->query.empty()) out += "?" + url->query;
    return out;
}

std::optional<double> best_time_of(const Visual& pic) {
    const auto* v = vision(pic);
    const auto* t = pic.extra.if_contains("checkFrameTimes");
    const auto* times = t ? t->if_array() : nullptr;
    if (!v || !times) return std::nullopt;
    const double frame = kavro_core::json::num_of(*v, "frame").value_or(NOT_A_NUMBER);
    // Written as a negated comparison so that a frame that is not a number is refused too. The
    // frame must be whole and within the list before it becomes an index.
    if (!(frame >= 1) || frame != std::floor(frame) || frame > static_cast<double>(times->size())) return std::nullopt;
    return kavro_core::json::as_number((*times)[static_cast<std::size_t>(frame) - 1]);
}

std::array<double, 3> sheet_times(const Visual& pic) {
    const double d = duration_of(pic);
    return {0.25 * d, 0.5 * d, 0.75 * d};
}

// The times of the frames the check found good, in the check's order. The list is empty for
// anything but a video, without a check result, and when the picture was rejected.
std::vector<double> approved_times(const Visual& pic) {
    const auto* v = vision(pic);
    if (pic.kind != "video" || !v) return {};
    if (tier(pic) == "reject") return {};
    // Only an explicit false refuses the picture; a missing "keep" or one of another type lets it
    // pass.
    if (const auto* keep = v->if_contains("keep"); keep && keep->is_bool() && !keep->get_bool()) return {};
    std::vector<double> good;
    const auto* g = v->if_contains("goodFrames");
    // A filled "goodFrames" list rules out the single "frame", even when none of its entries
    // proves usable below.
    if (const auto* a = g ? g->if_array() : nullptr; a && !a->empty()) {
        for (const auto& x : *a) good.push_back(kavro_core::json::as_number(x).value_or(NOT_A_NUMBER));
    } else if (const auto f = kavro_core::json::num_of(*v, "frame"); f && *f != 0) {
        good.push_back(*f);
    }
    const std::vector<double> times = frame_times(pic);
    std::vector<double> out;
    for (double f : good) {
        // Frame 1 is the first entry of times. Entries below 1, fractions, numbers past the end
        // and values that are not numbers are skipped.
        if (!(f >= 1) || f != std::floor(f) || f > static_cast<double>(times.size())) continue;
        const double t = times[static_cast<std::size_t>(f) - 1];
        if (std::isfinite(t)) out.push_back(t);
    }
    return out;
}

// The first centre whose clip keeps the gap to every use. Other frame times are tried only when no
// approved time exists: approved times that all collide give nullopt, not a move to an unapproved
// frame.
std::optional<double> free_offset(const Visual& pic, std::span<const Use> uses, double length, double gap) {
    std::vector<double> centres = approved_times(pic);
    if (centres.empty()) centres = best_first(pic);
    if (centres.empty()) return std::nullopt;
    const double duration = duration_of(pic);
    for (double c : centres) {
        const double s = start_for(c, duration, length);
        if (uses.empty() || !collides(s, length, uses, gap)) return s;
    }
    return std::nullopt;
}

// The state is handed on only to the random draw at the end, so a clip placed by its frame times
// leaves the later draws as they were.
double clip_offset_for_use(const Visual& pic, std::span<const Use> uses, double length, std::uint32_t& state) {
    const double duration = duration_of(pic);
    if (!uses.empty()) {
        if (const auto free = free_offset(pic, uses, length, 3.0)) return *free;
        const std::vector<double> centres = best_first(pic);
        if (centres.empty()) return 0;
        // Starting farthest at -1 lets the first centre win even at distance 0. Distances run from
        // start to start, without the clip lengths, and on a tie the earlier centre stays, which
        // favours the best time.
        double best = 0, farthest = -1;
        for (double c : centres) {
            const double s = start_for(c, duration, length);
            double nearest = std::numeric_limits<double>::infinity();
            for (const Use& u : uses) nearest = std::min(nearest, std::abs(s - u.offset));
            if (nearest > farthest) {
                farthest = nearest;
                best = s;
            }
        }
        return best;
    }
    if (const auto approved = approved_times(pic); !approved.empty())
        return start_for(approved.front(), duration, length);
    if (const auto best = best_time_of(pic)) return start_for(*best, duration, length);
    // The number is drawn before the room is known, so the state moves on even when the result is
    // 0. With duration 10 and length 3 there is room for 6.4 seconds, and the limit of 4 applies.
    const double r = kavro_core::mulberry::next(state);
    const double m = std::min(duration - length - 0.6, 4.0);
    return m > 0 ? m * r : 0;
}

}  // namespace kavro_run::timeline::place

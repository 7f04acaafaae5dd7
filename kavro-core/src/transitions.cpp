/*
 * Holds the table of built-in transitions and works out on which frames a transition between two
 * cuts plays. Times come in as seconds and are turned into frame indices before they are compared,
 * so that cuts and windows meet on whole frames. transition_window places a window around a cut's
 * start and shortens it to the room on both sides; transition_windows collects these for a track,
 * and cut_spans or cut_span widen the cuts so that both neighbours play during the window. No
 * mutable state is shared between calls.
 */
#include "kavro_core/transitions.h"

#include "kavro_core/frame_grid.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kavro_core::transitions {

namespace {

// The views point at string literals, so a row can be constexpr; info_of makes the owning copies
// that leave this code.
struct ClassicRow {
    std::string_view id, name, group;
    double length;
    bool trending;
};

// The array size has to match the rows. A spare slot would be a row with an empty id, and
// classic_row would then find it for an empty string. A group that is no key of GROUP_NAMES would
// be shown as "Other".
constexpr std::array<ClassicRow, 16> CLASSICS = {{
    {"dissolve", "Dissolve", "basic", 0.5, true},
    {"fadeBlack", "Fade through black", "basic", 0.6, false},
    {"fadeWhite", "Flash (white)", "basic", 0.4, true},
    {"blur", "Blur", "blur", 0.5, false},
    {"slideLeft", "Slide left", "slide", 0.5, false},
    {"slideRight", "Slide right", "slide", 0.5, false},
    {"pushLeft", "Push left", "slide", 0.5, false},
    {"pushUp", "Push up", "slide", 0.5, false},
    {"wipeRight", "Wipe", "mask", 0.5, false},
    {"wipeDown", "Wipe down", "mask", 0.5, false},
    {"softWipe", "Soft wipe", "mask", 0.6, false},
    {"circleOpen", "Circle open", "mask", 0.6, false},
    {"zoomIn", "Zoom in", "camera", 0.5, true},
    {"zoomOut", "Zoom out", "camera", 0.5, false},
    {"whipPan", "Whip pan", "slide", 0.4, true},
    {"spin", "Spin", "camera", 0.6, false},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 13> GROUP_NAMES = {{
    {"basic", "Basic"},
    {"blur", "Blur"},
    {"camera", "Camera"},
    {"distortion", "Distortion"},
    {"glitch", "Glitch"},
    {"light", "Light"},
    {"mask", "Mask"},
    {"mg", "Motion graphics"},
    {"overlay", "Overlay"},
    {"slide", "Slide"},
    {"social", "Social"},
    {"split", "Split"},
    {"trending", "Trending"},
}};

// Changes ASCII letters only and does not depend on the locale; bytes of multi-byte characters
// pass through as they are.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// The fourth field joins name and group in lower case: the "Whip pan" row gives "whip pan slide".
TransitionInfo info_of(const ClassicRow& r) {
    return TransitionInfo{std::string(r.id),
                          std::string(r.name),
                          std::string(r.group),
                          lower(std::string(r.name) + " " + std::string(r.group)),
                          r.length,
                          CLASSIC_THUMB,
                          r.trending};
}

// Matches the whole id, case included. The pointer refers into the constant table, so it stays
// valid; null means no such row.
const ClassicRow* classic_row(std::string_view id) {
    const auto it = std::find_if(CLASSICS.begin(), CLASSICS.end(), [id](const ClassicRow& r) { return r.id == id; });
    return it == CLASSICS.end() ? nullptr : &*it;
}

constexpr std::string_view LAB_PREFIX = "lab:";
constexpr std::size_t LAB_NAME_MAX = 80;

bool is_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Accepts "lab:" and then 1 to 80 ASCII letters, digits, '-' or '_'. Only the form is checked, not
// whether anything by that name exists.
bool is_lab_id(std::string_view id) {
    if (!id.starts_with(LAB_PREFIX)) return false;
    std::string_view name = id.substr(LAB_PREFIX.size());
    if (name.empty() || name.size() > LAB_NAME_MAX) return false;
    return std::all_of(name.begin(), name.end(), [](char c) { return is_ascii_alnum(c) || c == '-' || c == '_'; });
}

std::int64_t frame_of(double seconds, double rate) { return frame_grid::frame_index(seconds, rate); }

std::int64_t total_frames(double rate, double duration) { return frame_grid::frame_count(duration, rate); }

// A cut's span without transitions: from its start frame (0 for the first cut) to the next cut's start frame or the
// end of the project, never ending before it starts.
CutSpan plain_span(const lists::List<model::Item>& items, std::size_t i, double rate, double duration) {
    const std::int64_t first = i == 0 ? 0 : frame_of(items[i].start, rate);
    // The last cut has no successor, so it runs to the project's frame count.
    const std::int64_t next = i + 1 == items.size() ? total_frames(rate, duration) : frame_of(items[i + 1].start, rate);
    return {first, std::max(first, next)};
}

}  // namespace

// Accepts "dl:" followed by lowercase hex digits in groups of 8, 4, 4, 4 and 12 joined by '-', 39
// characters in all. Uppercase digits are refused, so one id has one spelling.
bool is_downloaded_id(std::string_view id) {
    constexpr std::string_view prefix = "dl:";
    constexpr std::array<std::size_t, 5> groups = {8, 4, 4, 4, 12};
    if (!id.starts_with(prefix)) return false;
    std::string_view rest = id.substr(prefix.size());
    std::size_t pos = 0;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (g > 0) {
            if (pos >= rest.size() || rest[pos] != '-') return false;
            ++pos;
        }
        // pos never passes rest.size() here, so the unsigned subtraction can't wrap.
        if (rest.size() - pos < groups[g]) return false;
        for (std::size_t k = 0; k < groups[g]; ++k) {
            if (!is_lower_hex(rest[pos + k])) return false;
        }
        pos += groups[g];
    }
    // Characters left over after the last group make the id invalid.
    return pos == rest.size();
}

bool is_transition_shape(std::string_view id) {
    return classic_row(id) != nullptr || is_lab_id(id) || is_downloaded_id(id);
}

// The longest transition, in tenths of a second, that fits at cut i: the shorter of the two
// neighbouring cuts, rounded down and held between 0.2 and 5. With cuts at 0, 2 and 5 s, cut 1
// gets 2.0. The 0.2 is also the answer for the first cut, an index past the end and a rate that is
// zero, negative or NaN, so it doesn't promise that there is room.
double length_limit(const lists::List<model::Item>& items, std::size_t i, double rate, double duration) {
    const std::size_t n = items.size();
    if (i == 0 || i >= n || !(rate > 0)) return 0.2;
    auto boundary = [&](std::size_t k) -> std::int64_t {
        if (k == 0) return 0;
        if (k >= n) return total_frames(rate, duration);
        return frame_of(items[k].start, rate);
    };
    const std::int64_t m = frame_of(items[i].start, rate);
    // Taking the larger boundary first makes the room 0, not negative, when starts are out of
    // order.
    const std::int64_t before = std::max(boundary(i), boundary(i - 1)) - boundary(i - 1);
    const std::int64_t after = std::max(boundary(i + 1), m) - m;
    const double frames = static_cast<double>(std::min(before, after));
    // The small addend keeps exact tenths from falling a step: 9 frames at 30 fps are 0.3 s, but
    // 0.3 / 0.1 comes out just under 3 and would be floored to 2.
    const double seconds = std::floor(frames / rate / 0.1 + 0.000001) * 0.1;
    // Multiplying by 0.1 leaves binary noise, such as 0.30000000000000004; rounding to a tenth
    // again removes it.
    return std::floor(std::clamp(seconds, 0.2, 5.0) * 10 + 0.5) / 10;
}

// Reads the cut and its neighbours from the list and hands them to the overload below. The first
// cut has nothing to come from, so it has no window, nor has an index past the end; cut_span
// relies on both.
std::optional<TransitionWindow> transition_window(const lists::List<model::Item>& items, std::size_t i, double rate,
                                                  double duration) {
    const std::size_t n = items.size();
    if (i == 0 || i >= n) return std::nullopt;
    std::optional<model::TransitionIn> in = model::transition_in(items[i]);
    if (!in) return std::nullopt;
    // An absent start tells the overload that this is the last cut, whose room ends with the
    // project.
    const std::optional<double> after = i + 1 < n ? std::optional(items[i + 1].start) : std::nullopt;
    return transition_window({i, in->type, in->duration, items[i - 1].start, items[i].start, after}, rate, duration);
}

std::optional<TransitionWindow> transition_window(const WindowInput& w, double rate, double duration) {
    if (w.cut == 0 || !is_transition_shape(w.type)) return std::nullopt;
    // Where cut k begins; the track starts at frame 0 whatever the first cut says, and ends at the last frame.
    const std::int64_t prev = w.cut == 1 ? 0 : frame_of(w.start_before, rate);
    const std::int64_t here = frame_of(w.start, rate);
    const std::int64_t m = here;
    const std::int64_t next = w.start_after ? frame_of(*w.start_after, rate) : total_frames(rate, duration);
    const std::int64_t before = std::max(here, prev) - prev;
    const std::int64_t after = std::max(next, m) - m;
    const std::int64_t wanted = frame_of(w.length, rate);
    // Each side has to offer room for the full length although the window takes only about half of
    // it there. Neighbouring windows therefore can't overlap: from a cut of 15 frames, the window
    // at its start takes at most 8 and the one at its end at most 7.
    const std::int64_t frames = std::min({before, after, wanted});
    // With fewer than two frames, one side of the cut would get none.
    if (frames < 2) return std::nullopt;
    return TransitionWindow{
        .transition = std::string(w.type),
        .cut = w.cut,
        .first = m - frames / 2,
        .end = m + (frames + 1) / 2,
        .frames = frames,
    };
}

std::vector<TransitionWindow> transition_windows(const lists::List<model::Item>& items, double rate, double duration) {
    std::vector<TransitionWindow> windows;
    for (std::size_t i = 1; i < items.size(); ++i) {
        if (auto w = transition_window(items, i, rate, duration)) windows.push_back(std::move(*w));
    }
    return windows;
}

// Widens the plain spans by the windows, so neighbours overlap while a transition plays. A window
// from 53 to 68 at cut 1 makes cut 1 begin at 53 and cut 0 last until 68.
std::vector<CutSpan> cut_spans(const lists::List<model::Item>& items, const std::vector<TransitionWindow>& windows,
                               double rate, double duration) {
    const std::size_t n = items.size();
    std::vector<CutSpan> spans(n);
    for (std::size_t i = 0; i < n; ++i) spans[i] = plain_span(items, i, rate, duration);
    // Windows come in cut order, one per cut at most; the first one found for a cut counts.
    std::vector<bool> into(n, false);
    for (const TransitionWindow& w : windows) {
        // The windows are the caller's, so one whose cut is not in this list is skipped before it
        // is used as an index.
        if (w.cut >= n || into[w.cut]) continue;
        into[w.cut] = true;
        spans[w.cut].first = w.first;
        if (w.cut > 0) spans[w.cut - 1].end = w.end;
    }
    return spans;
}

// Gives one cut the span cut_spans would give it with the windows of transition_windows, without
// building either list. An index past the end gives a default span.
CutSpan cut_span(const lists::List<model::Item>& items, std::size_t i, double rate, double duration) {
    if (i >= items.size()) return {};
    CutSpan span = plain_span(items, i, rate, duration);
    if (auto into = transition_window(items, i, rate, duration)) span.first = into->first;
    if (auto out = transition_window(items, i + 1, rate, duration)) span.end = out->end;
    return span;
}

// Two parabolas that meet at 0.5: 0.25 gives 0.125 and 0.75 gives 0.875. Input outside 0 to 1 is
// held to the nearer end.
double ease_in_out(double x) {
    x = x > 0 ? std::min(x, 1.0) : 0.0;  // NaN counts as the start
    return x < 0.5 ? 2 * x * x : 1 - (2 - 2 * x) * (2 - 2 * x) / 2;
}

std::optional<TransitionInfo> classic(std::string_view id) {
    const ClassicRow* r = classic_row(id);
    return r != nullptr ? std::optional(info_of(*r)) : std::nullopt;
}

std::vector<TransitionInfo> classics() {
    std::vector<TransitionInfo> out;
    out.reserve(CLASSICS.size());
    for (const ClassicRow& r : CLASSICS) out.push_back(info_of(r));
    return out;
}

// Returns a view of a string literal, so it stays valid; an unknown key gets "Other".
std::string_view group_name(std::string_view group) {
    for (const auto& [key, name] : GROUP_NAMES) {
        if (key == group) return name;
    }
    return "Other";
}

}  // namespace kavro_core::transitions

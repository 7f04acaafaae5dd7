// The light reading: small frames decoded in order across the clip, each one's mean linear light kept as its level.
#include "kavro_editor/editor/light_work.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "kavro_editor/editor/session_clips.h"
#include "kavro_media/decode.h"

namespace kavro_editor::editor::light_work {
namespace {

constexpr std::string_view UNREAD = "Couldn’t read the clip’s light.";

// The linear light of an sRGB byte.
double linear(std::uint8_t c) {
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// Mean linear light of straight RGBA pixels, 0..1 (0 for no pixels).
double mean_light(const std::vector<std::uint8_t>& rgba) {
    // The 256 possible results are worked out once, on the first call, so the power function is
    // not run for every pixel.
    static const std::array<double, 256> LINEAR = [] {
        std::array<double, 256> t{};
        for (std::size_t i = 0; i < t.size(); ++i) t[i] = linear(static_cast<std::uint8_t>(i));
        return t;
    }();
    const std::size_t n = rgba.size() / 4;
    if (n == 0) return 0;
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // The weights add up to 1, so a white picture gives 1 and a black one 0. The fourth byte,
        // alpha, is left out.
        sum += 0.2126 * LINEAR[rgba[i * 4]] + 0.7152 * LINEAR[rgba[i * 4 + 1]] + 0.0722 * LINEAR[rgba[i * 4 + 2]];
    }
    return sum / static_cast<double>(n);
}

}  // namespace

double light_rate(double fps) {
    // Zero, NaN and infinity are not normal numbers, so a file without a usable rate is read at
    // 30.
    if (!std::isnormal(fps) || fps < 0) return 30;
    // 29.97 becomes 30, 12 is raised to 24 and 120 is lowered to 60.
    return std::clamp(std::floor(fps + 0.5), 24.0, 60.0);
}

// Runs on the job's thread and touches no session. It returns levels evenly spaced from t0, one
// every 1/fps seconds, or an error when the file will not open or a stop is asked for.
tl::expected<kavro_core::deflicker::DeflickerData, EditorError> analyze_light(const std::filesystem::path& file,
                                                                              double start, double end,
                                                                              const std::stop_token& stop,
                                                                              kavro_core::work::Progress& progress) {
    auto reader = kavro_media::decode::VideoReader::open(file, MEASURE_SIZE, MEASURE_SIZE,
                                                         kavro_media::decode::Decoding::Preferred);
    if (!reader) return tl::make_unexpected(EditorError{"This clip can’t be read here."});
    const double rate = light_rate(reader->fps());
    const double length = std::isnan(reader->duration()) ? 0.0 : std::max(reader->duration(), 0.0);
    const double from = std::clamp(std::isnan(start) ? 0.0 : start, 0.0, length);
    // A NaN end, or one before the start, leaves a span of zero and never a negative one, which
    // the cast to an unsigned count could not hold.
    const double to = std::max(from, std::min({std::isnan(end) ? from : end, length, from + LONGEST_READ}));
    // Both ends are counted: 2 seconds at 30 give 61 levels. A zero span still gives two.
    const auto count = std::max<std::size_t>(static_cast<std::size_t>(std::floor(rate * (to - from))) + 1, 2);
    kavro_core::deflicker::DeflickerData out;
    out.fps = rate;
    out.t0 = from;
    out.strength = FRESH_STRENGTH;
    out.levels.reserve(count);
    // Frames that fail before any has decoded are stored as 0.
    double level = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // A stop is looked for once per frame, so it waits for one decode at most.
        if (stop.stop_requested()) return tl::make_unexpected(EditorError{"Remove flickers was stopped."});
        // A frame that does not decode keeps the level before it, so later levels stay on their times.
        if (const auto* frame = reader->frame_at(from + static_cast<double>(i) / rate)) level = mean_light(frame->rgba);
        out.levels.push_back(level);
        progress.store(std::min(static_cast<float>(i + 1) / static_cast<float>(count), 1.0f),
                       std::memory_order_relaxed);
    }
    return out;
}

LightWork::~LightWork() = default;

// Each refusal says why and comes before the job is entered in the session's list, so a refused
// start leaves no entry behind.
bool LightWork::start(SessionClips& s, const details::Target& target) {
    if (busy()) {
        s.say(BUSY);
        return false;
    }
    const kavro_core::model::Visual* visual = s.visual_of(target);
    if (visual == nullptr || visual->kind != "video") {
        s.say("Remove flickers works on a clip.");
        return false;
    }
    const auto read = look_work::look_read(s, target);
    if (!read || !read->video) {
        s.say(UNREAD);
        return false;
    }
    auto clip = JobClip::of(s, target);
    if (!clip) {
        s.say(UNREAD);
        return false;
    }
    const auto stored = kavro_core::model::stored_duration(*visual);
    // Without a stored duration the longest allowed read is asked for; the reading is cut to the
    // file's real length anyway. It starts at 0 in the file, not at the clip's place on the
    // timeline.
    const double length = stored && *stored > 0 ? *stored : LONGEST_READ;
    const std::uint64_t job = s.jobs.started("Remove flickers");
    // The work gets its own copies of the file, the length and the clip, because the session may
    // change while it runs.
    job_ = kavro_core::work::start(
        *done_,
        [file = read->file, length, clip = *clip, job](const std::stop_token& stop,
                                                       kavro_core::work::Progress& progress) {
            auto light = analyze_light(file, 0, length, stop, progress);
            // The stop flag is read after the analysis, so a stop that arrives after the last
            // frame still discards the result.
            Done done{clip, std::nullopt, stop.stop_requested(), job};
            if (light) done.data = std::move(*light);
            return done;
        },
        wake);
    asked_ = std::move(*clip);
    return true;
}

// The clip is looked for afresh on each call, so the answer follows it when it moves and is empty
// once it cannot be found.
std::optional<details::Target> LightWork::target(const SessionClips& s) const {
    if (!asked_) return std::nullopt;
    const auto at = asked_->find(s);
    return at ? std::optional<details::Target>(*at) : std::nullopt;
}

bool LightWork::poll(SessionClips& s) {
    auto done = done_->try_receive();
    if (!done) return false;
    // The result has been sent by now, so the join has little left to wait for. Clearing both
    // members lets the next start begin clean.
    job_.join();
    job_ = {};
    asked_.reset();
    // Closes the job's entry and returns true, since a result was taken even though nothing
    // changed. A stop passes an empty reason, so nothing is said.
    const auto refuse = [&](std::string why) {
        if (!why.empty()) s.say(why);
        s.jobs.refused(done->job, std::move(why));
        return true;
    };
    if (done->stopped) return refuse(std::string());
    if (!done->data) return refuse(std::string(UNREAD));
    // The clip may have moved or gone since the start, so the values are written to where it is
    // now.
    const auto at = done->clip.find(s);
    if (!at) return refuse(lost_sentence(at.error(), "its light was being read"));
    auto values = s.target_extra(*at);
    if (!values) return refuse(lost_sentence(ClipLost::Gone, "its light was being read"));
    (*values)[kavro_core::deflicker::DEFLICKER] = kavro_core::deflicker::deflicker_json(*done->data);
    // Taken before the edit, so that a sentence the edit itself says can be picked up as the
    // reason for a refusal.
    const std::uint64_t said = s.said.count;
    if (s.edit({.label = "Remove flickers", .merge = "deflicker-on"}, SessionClips::key_put(*at, std::move(*values)))) {
        s.jobs.landed(done->job, "Remove flickers");
    } else {
        s.jobs.refused(done->job, s.said.since(said).value_or("Remove flickers changed nothing."));
    }
    return true;
}

}  // namespace kavro_editor::editor::light_work

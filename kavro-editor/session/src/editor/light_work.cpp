// The deflicker analysis: small frames decoded in order across the clip, each one's mean luma kept as its level.
#include "kavro_editor/editor/light_work.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "kavro_editor/editor/session.h"
#include "kavro_media/decode.h"

namespace kavro_editor::editor::light_work {
namespace {

constexpr std::string_view UNREAD = "Couldn’t read the clip’s light.";

// Mean Rec. 709 luma of straight RGBA pixels, 0..1.
double mean_luma(const std::vector<std::uint8_t>& rgba) {
    const std::size_t n = rgba.size() / 4;
    if (n == 0) return 0;
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sum += 0.2126 * rgba[i * 4] + 0.7152 * rgba[i * 4 + 1] + 0.0722 * rgba[i * 4 + 2];
    }
    return sum / (static_cast<double>(n) * 255);
}

}  // namespace

std::optional<kavro_core::deflicker::DeflickerData> measure_light(const look_work::LookRead& read, double strength,
                                                                  const std::stop_token& stop,
                                                                  kavro_core::work::Progress& progress) {
    if (!read.video) return std::nullopt;
    auto reader = kavro_media::decode::VideoReader::open(read.file, MEASURE_SIZE, MEASURE_SIZE,
                                                         kavro_media::decode::Decoding::Preferred);
    if (!reader) return std::nullopt;
    const double file_fps = reader->fps();
    const double fps = file_fps > 0 && std::isfinite(file_fps) ? std::min(file_fps, MOST_FPS) : MOST_FPS;
    const double length = reader->duration();
    const double from = std::clamp(read.offset, 0.0, std::max(length, 0.0));
    const double span = std::max(0.0, std::min(read.span, length - from));
    const auto count = static_cast<std::size_t>(std::floor(span * fps + 1e-9));
    kavro_core::deflicker::DeflickerData out;
    out.fps = fps;
    out.t0 = from;
    out.strength = std::clamp(std::round(strength), 0.0, 100.0);
    out.levels.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (stop.stop_requested()) return std::nullopt;
        const double t = from + static_cast<double>(i) / fps;
        const auto* frame = reader->frame_at(t);
        // A frame that does not decode keeps its neighbour's level, so later levels stay on their times.
        if (frame != nullptr) {
            out.levels.push_back(mean_luma(frame->rgba));
        } else if (!out.levels.empty()) {
            out.levels.push_back(out.levels.back());
        }
        progress.store(static_cast<float>(i + 1) / static_cast<float>(count), std::memory_order_relaxed);
    }
    if (out.levels.size() < 2) return std::nullopt;
    return out;
}

LightWork::~LightWork() = default;

bool LightWork::start(Session& s, const details::Target& target, double strength) {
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
    job_ = kavro_core::work::start(
        *done_,
        [read = *read, strength, target, id = visual->id](const std::stop_token& stop,
                                                          kavro_core::work::Progress& progress) {
            Done done{target, measure_light(read, strength, stop, progress), id, stop.stop_requested()};
            return done;
        },
        wake);
    target_ = target;
    return true;
}

bool LightWork::poll(Session& s) {
    auto done = done_->try_receive();
    if (!done) return false;
    job_.join();
    job_ = {};
    target_.reset();
    if (done->stopped) return true;
    if (!done->data) {
        s.say(UNREAD);
        return true;
    }
    const kavro_core::model::Visual* visual = s.visual_of(done->target);
    auto values = s.target_extra(done->target);
    if (visual == nullptr || visual->id != done->visual_id || !values) return true;  // the clip went or changed
    (*values)[kavro_core::deflicker::DEFLICKER] = kavro_core::deflicker::deflicker_json(*done->data);
    s.edit_merge("Remove flickers", "deflicker-on", Session::key_put(done->target, std::move(*values)));
    return true;
}

}  // namespace kavro_editor::editor::light_work

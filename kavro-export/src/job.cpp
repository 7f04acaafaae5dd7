// The export job: derived values, the outputs in order, temporary names and putting files in place.
#include "kavro_export/job.h"
#include "kavro_os/fs.h"
#include "kavro_os/memory.h"

#include "detail/pipeline.h"
#include "detail/run.h"
#include "kavro_core/buffers.h"
#include "kavro_core/cover.h"
#include "kavro_core/credits.h"
#include "kavro_core/frame_grid.h"
#include "kavro_core/frames.h"
#include "kavro_core/utf8.h"
#include "kavro_export/cover.h"
#include "kavro_export/gif.h"
#include "kavro_export/sound.h"
#include "kavro_media/encode.h"
#include "kavro_render/effects.h"
#include "kavro_render/frames.h"
#include "kavro_render/sources.h"
#include "kavro_text/captions/cues.h"
#include "kavro_text/captions/files.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <map>
#include <system_error>

namespace kavro_export::job {

namespace frames = kavro_render::frames;

namespace {

constexpr std::uint32_t RATE = 48'000;
// Largest picture side the encoders are given; larger sizes come from a corrupt or absurd frame shape.
constexpr std::uint32_t MAX_SIDE = 16'384;

using Clock = std::chrono::steady_clock;

bool audible(const kavro_core::sound::Channels& channels) {
    return std::any_of(channels.begin(), channels.end(), [](const auto& c) {
        return std::any_of(c.begin(), c.end(), [](float x) { return std::abs(x) > 1e-5f; });
    });
}

std::size_t sample_at(double seconds) { return static_cast<std::size_t>(std::max(0.0, std::round(seconds * RATE))); }

kavro_media::encode::Container container_of(std::string_view format) {
    if (format == "mov") return kavro_media::encode::Container::Mov;
    if (format == "webm") return kavro_media::encode::Container::WebM;
    return kavro_media::encode::Container::Mp4;
}

using kavro_os::remove_quietly;

// The cover JPEG beside the video as "{stem} cover.jpg". Best effort: a failure leaves the result without a
// cover, and a file already there under that name is left alone.
void write_cover_file(const std::filesystem::path& video, const std::string& jpeg, ExportResult& result) {
    const auto path = video.parent_path() / fmt::format("{} cover.jpg", kavro_core::utf8::lossy(video.stem().native()));
    std::error_code ec;
    if (std::filesystem::exists(path, ec) || ec) return;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(jpeg.data(), static_cast<std::streamsize>(jpeg.size()));
    out.close();
    if (out) {
        result.cover = path;
    } else {
        remove_quietly(path);
    }
}

// The credits text beside the video. Best effort: a failure leaves the result without credits.
void write_credits(const ExportJob& job, const std::filesystem::path& video, ExportResult& result) {
    namespace credits = kavro_core::credits;
    const kavro_core::json::Value data = job.doc.data();
    const auto list = [&](std::string_view key) {
        const auto* v = data.as_object().if_contains(key);
        return v != nullptr && v->is_array() ? v->get_array() : kavro_core::json::Array{};
    };
    std::vector<credits::CreditItem> main, overlays;
    for (const auto& item : list("items")) main.push_back(credits::CreditItem::of(item));
    for (const auto& item : list("overlays")) overlays.push_back(credits::CreditItem::of(item));
    const std::string text = credits::video_credits(main, overlays, credits::music_credits(list("music")));
    const auto path = credits::credits_path_for(video);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (out) result.credits = path;
}

// The caption tracks that have captions to write: the main track, then each caption language, with their cues.
struct CaptionPlan {
    std::optional<std::vector<kavro_text::captions::files::Cue>> main;
    std::vector<std::pair<std::string, std::vector<kavro_text::captions::files::Cue>>> languages;  ///< (code, cues)

    [[nodiscard]] bool any() const { return main.has_value() || !languages.empty(); }
};

CaptionPlan caption_plan(const ExportJob& job) {
    namespace captions = kavro_text::captions;
    CaptionPlan plan;
    if (!job.settings.captions) return plan;
    const auto& project = job.doc.project;
    if (auto cues = captions::caption_cues_of(project, 0); !cues.empty()) plan.main = std::move(cues);
    for (std::size_t n = 1; n <= captions::language_count(project); ++n)
        if (auto cues = captions::caption_cues_of(project, n); !cues.empty())
            plan.languages.emplace_back(captions::language_code(project, n), std::move(cues));
    return plan;
}

// One caption file: the cues of the exported span in the chosen format, on the temporary name, then put in place.
tl::expected<void, ExportError> write_captions_file(const ExportJob& job, const std::filesystem::path& path,
                                                    std::vector<kavro_text::captions::files::Cue> cues,
                                                    std::optional<std::pair<double, double>> range, double pfps) {
    namespace files = kavro_text::captions::files;
    if (range && range->second > range->first) cues = files::cues_in_range(cues, range->first, range->second);
    const auto bytes = files::write_caption_file(cues, job.settings.captions_format, pfps);
    if (!bytes)
        return tl::make_unexpected(ExportError::failed(
            settings::caption_format_problem(job.settings.captions_format).value_or("The captions file: no writer.")));
    const std::filesystem::path temp = hidden(path);
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (f == nullptr)
        return tl::make_unexpected(ExportError::failed(fmt::format("The captions file: {}", std::strerror(errno))));
    const bool written = std::fwrite(bytes->data(), 1, bytes->size(), f) == bytes->size();
    const int write_error = errno;
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        remove_quietly(temp);
        return tl::make_unexpected(
            ExportError::failed(fmt::format("The captions file: {}", std::strerror(!written ? write_error : errno))));
    }
    if (auto placed = commit(temp, path); !placed) {
        remove_quietly(temp);
        return tl::make_unexpected(ExportError::failed(placed.error().message));
    }
    return {};
}

// Still frames in project frames: each marker's frame (sorted, each once) or the playhead's.
std::vector<std::int64_t> still_frames(const ExportJob& job, double pfps) {
    std::vector<std::int64_t> out;
    if (!job.settings.still) return out;
    const auto frame_of = [&](double t) {
        const double f = kavro_core::frame_grid::shown(std::max(std::isnan(t) ? 0.0 : t, 0.0), pfps);
        return static_cast<std::int64_t>(std::min(f, 1e12));
    };
    if (job.settings.still_at == "markers") {
        for (const double t : job.markers) out.push_back(frame_of(t));
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    } else {
        out.push_back(frame_of(job.playhead));
    }
    return out;
}

// The still pictures: each planned still frame drawn opaque at the picture size and saved as PNG.
tl::expected<void, ExportError> write_stills(const ExportJob& job, const std::vector<std::filesystem::path>& paths,
                                             const std::vector<std::int64_t>& frames, const detail::VideoInput& input,
                                             frames::FrameDrawer& drawer, std::uint64_t done, std::uint64_t total,
                                             ExportResult& result, const ProgressFn& progress,
                                             const std::atomic<bool>& cancel) {
    const std::size_t n = std::min(paths.size(), frames.size());
    if (n == 0) return {};
    const frames::Project project = frames::Project::of(job.doc, frames::Project::Burn::Captions, job.hidden);
    for (std::size_t k = 0; k < n; ++k) {
        if (cancel.load()) return tl::make_unexpected(ExportError::cancelled());
        progress(Progress{done, total, k, n, Part::Stills, 1});
        const auto frame =
            kavro_core::frame_grid::shown_index(static_cast<double>(frames[k]) / input.project_fps, input.fps);
        auto drawn = drawer.draw(project, frame, input.fps, frames::Alpha::Premultiplied);
        if (!drawn && drawn.error().kind == frames::DrawError::Kind::Cancelled)
            return tl::make_unexpected(ExportError::cancelled());
        if (!drawn || !drawn->rgba || drawn->rgba->size() < std::size_t{input.width} * input.height * 4)
            return tl::make_unexpected(ExportError::failed("A still frame"));
        for (const auto& m : drawn->missing)
            if (std::find(result.missing.begin(), result.missing.end(), m) == result.missing.end())
                result.missing.push_back(m);
        auto png = kavro_media::picture::png(kavro_media::picture::Picture{*drawn->rgba, input.width, input.height});
        if (!png) return tl::make_unexpected(ExportError::failed("The still picture could not be encoded."));
        const std::filesystem::path temp = hidden(paths[k]);
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
        out.close();
        if (!out) {
            remove_quietly(temp);
            return tl::make_unexpected(ExportError::failed(
                fmt::format("Saving {}: the disk may be full or the folder not writable.", paths[k].string())));
        }
        if (auto placed = commit(temp, paths[k]); !placed) {
            remove_quietly(temp);
            return tl::make_unexpected(ExportError::failed(placed.error().message));
        }
        result.stills.push_back(paths[k]);
    }
    return {};
}

// The video file: writer on the temporary name, the pipeline, then the file put in place.
tl::expected<void, ExportError> write_video(const ExportJob& job, const std::filesystem::path& path,
                                            const detail::VideoInput& input, const std::optional<std::string>& cover,
                                            ExportResult& result, const ProgressFn& progress,
                                            const std::atomic<bool>& cancel) {
    const settings::ExportSettings& s = job.settings;
    const std::filesystem::path temp = hidden(path);
    kavro_media::encode::EncodeSpec spec;
    spec.width = input.width;
    spec.height = input.height;
    std::tie(spec.fps_num, spec.fps_den) = kavro_media::encode::rate_fraction(input.fps);
    spec.bitrate = static_cast<std::int64_t>(std::min<std::uint64_t>(settings::video_bitrate(s), INT64_MAX));
    spec.keyframe_seconds = 2.0;
    spec.sound = kavro_media::encode::SoundSpec{
        static_cast<std::int32_t>(RATE),
        static_cast<std::uint16_t>(std::clamp<std::size_t>(input.sound_channels(), 1, 2))};
    for (const auto& stem : input.stems) spec.track_names.push_back(stem.first);
    spec.constant_bitrate = s.bitrate == "custom" && s.rate_mode == "cbr";
    spec.alpha = input.clear;
    if (cover) {
        spec.cover = *cover;
        spec.cover_width = input.width;
        spec.cover_height = input.height;
    }
    spec.container = container_of(s.format);
    spec.codec = kavro_media::encode::VideoCodec::from_id(s.codec);

    auto writer = kavro_media::encode::VideoWriter::create(temp, spec);
    if (!writer) {
        remove_quietly(temp);
        return tl::make_unexpected(ExportError::failed(writer.error().text));
    }
    result.encoder = writer->encoder_name();
    auto ran = detail::run_pipeline(job.doc, input, std::move(*writer), result, progress, cancel, job.live.get());
    if (!ran) {
        remove_quietly(temp);
        return tl::make_unexpected(ran.error());
    }
    if (auto placed = commit(temp, path); !placed) {
        remove_quietly(temp);
        return tl::make_unexpected(ExportError::failed(placed.error().message));
    }
    if (cover) write_cover_file(path, *cover, result);
    result.video = path;
    return {};
}

tl::expected<void, ExportError> write_sound_file(const ExportJob& job, const std::filesystem::path& path,
                                                 const kavro_core::sound::Channels& mix, ExportResult& result) {
    const std::filesystem::path temp = hidden(path);
    if (auto w = kavro_media::encode::write_sound(temp, job.settings.audio_format, mix, RATE); !w) {
        remove_quietly(temp);
        return tl::make_unexpected(ExportError::failed(w.error().text));
    }
    if (auto placed = commit(temp, path); !placed) {
        remove_quietly(temp);
        return tl::make_unexpected(ExportError::failed(placed.error().message));
    }
    result.sound = path;
    return {};
}

// The GIF: frames at the GIF's size and rate, one after another, into the GIF writer on the temporary name.
tl::expected<void, ExportError> write_gif(const ExportJob& job, const std::filesystem::path& path,
                                          std::optional<std::pair<double, double>> range, std::uint64_t done,
                                          std::uint64_t total, ExportResult& result, const ProgressFn& progress,
                                          const std::atomic<bool>& cancel) {
    const settings::ExportSettings& s = job.settings;
    const auto [w, h] = settings::gif_dimensions(job.doc.frame(), s.gif_size);
    const auto [first, end] = frame_span(s.gif_fps, job.doc.project.duration, range);
    const auto steps = static_cast<std::uint64_t>(std::max<std::int64_t>(end - first, 0));
    const auto delays = gif::frame_delays(steps, s.gif_fps);
    const std::filesystem::path temp = hidden(path);
    auto failed = [&](std::string message) {
        remove_quietly(temp);
        return tl::make_unexpected(ExportError::failed(std::move(message)));
    };
    std::ofstream out;
    std::vector<char> buffer(8192);
    out.rdbuf()->pubsetbuf(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    out.open(temp, std::ios::binary | std::ios::trunc);
    if (!out) return failed(fmt::format("The GIF could not be written in {}.", path.parent_path().string()));
    gif::GifEncoder writer(w, h, out);
    writer.set_loop(s.gif_loop);
    const frames::Project project = frames::Project::of(job.doc, frames::Project::Burn::Captions, job.hidden);
    frames::FrameDrawer drawer(w, h);
    for (std::int64_t f = first; f < end; ++f) {
        if (cancel.load()) {
            out.close();
            remove_quietly(temp);
            return tl::make_unexpected(ExportError::cancelled());
        }
        const auto i = static_cast<std::uint64_t>(f - first);
        auto drawn = drawer.draw(project, f, s.gif_fps, frames::Alpha::Straight);
        if (!drawn) return failed(drawn.error().message);
        for (const auto& m : drawn->missing)
            if (std::find(result.missing.begin(), result.missing.end(), m) == result.missing.end())
                result.missing.push_back(m);
        if (auto r = writer.add_frame(*drawn->rgba, delays[i]); !r) return failed(r.error().message);
        progress(Progress{done + i + 1, total, i + 1, steps, Part::Gif, 1});
    }
    if (auto r = writer.finish(); !r) return failed(r.error().message);
    out.close();
    if (!out) return failed("Writing the GIF failed: the disk may be full.");
    if (auto placed = commit(temp, path); !placed) return failed(placed.error().message);
    result.gif = path;
    return {};
}

}  // namespace

std::string ExportError::debug() const {
    if (kind == Kind::Cancelled) return "Cancelled";
    return fmt::format("Failed(\"{}\")", message);
}

Timing& Timing::operator+=(const Timing& o) {
    kavro_render::frames::Timing::operator+=(o);
    wait += o.wait;
    starve += o.starve;
    encode += o.encode;
    return *this;
}

std::string ExportResult::text() const {
    std::string out = encoder.empty() ? "no video" : encoder;
    if (timing.frames > 0)
        out += fmt::format(
            ", {} of {} frames drawn on the CPU ({} without colour conversion, {} over a ground the GPU drew for "
            "them), "
            "{} with only the layers over the picture drawn on the GPU, {} drawn whole on the GPU, {:.1f} s waiting "
            "for decoded frames",
            timing.cpu_frames, timing.frames, timing.plane_frames, timing.ground_frames, timing.split_frames,
            timing.frames - timing.cpu_frames - timing.split_frames, timing.starve);
    if (!missing.empty()) out += fmt::format(", {} missing file{}", missing.size(), missing.size() == 1 ? "" : "s");
    return out;
}

std::string ExportResult::stage_line() const {
    const auto& t = timing;
    // The stages run at once on their own threads (reading ahead, drawing, encoding), so their sums overlap: the
    // export's rate is its frames over its own wall time.
    const double fps = seconds > 0 ? static_cast<double>(t.frames) / seconds : 0;
    // The renderer's own counters are the GPU's side of the drawing; the rest of it was spent on the CPU.
    const double on_gpu = t.upload + t.gpu + t.copy;
    const std::int64_t gpu_frames = t.frames - t.cpu_frames + t.ground_frames;
    return fmt::format(
        "export: {} frames in {:.1f} s, {:.1f} fps \u00b7 sums of the stages, which overlap: read clips {:.1f} s "
        "\u00b7 plan {:.1f} s \u00b7 draw {:.1f} s (CPU {:.1f} s, {} frames; GPU {:.1f} s, {} frames: upload {:.1f}, "
        "gpu {:.1f}, copy {:.1f}) \u00b7 wait for the encoder {:.1f} s \u00b7 encode {:.1f} s ({})",
        t.frames, std::max(0.0, seconds), fps, t.read, t.plan, t.draw, std::max(0.0, t.draw - on_gpu), t.cpu_frames,
        on_gpu, gpu_frames, t.upload, t.gpu, t.copy, t.wait, t.encode, text());
}

std::filesystem::path hidden(const std::filesystem::path& path) {
    return path.parent_path() / fmt::format(".{}.part", path.filename().string());
}

tl::expected<void, ExportError> commit(const std::filesystem::path& temporary, const std::filesystem::path& final) {
    std::error_code ec;
    std::filesystem::create_hard_link(temporary, final, ec);
    if (ec) return tl::make_unexpected(ExportError::failed(fmt::format("Saving {}: {}", final.string(), ec.message())));
    std::filesystem::remove(temporary, ec);
    return {};
}

std::optional<std::string> folder_refusal(const std::filesystem::path& folder) {
    std::error_code ec;
    // A folder still to be made is made in the nearest one that is there.
    std::filesystem::path there = folder;
    while (!std::filesystem::is_directory(there, ec) && there.has_relative_path()) there = there.parent_path();
    // Trying is the one sure test: permission bits, a read-only disk, a folder locked against change and the
    // rights of the user who runs this all decide, and only the system knows them all. The trial file goes by this
    // program's temporary naming and is removed at once.
    auto trial = kavro_os::TempFile::create(there / ".kavro-export");
    if (trial) return std::nullopt;
    if (auto refused = kavro_media::write_refusal(folder, trial.error().code)) return std::move(refused->text);
    return std::nullopt;
}

std::pair<std::uint32_t, std::uint32_t> picture_size(const settings::ExportSettings& s, std::string_view frame) {
    return kavro_core::frames::picture_size(settings::short_side(s.resolution), frame);
}

double export_fps(double fps) {
    for (double num : {24'000.0, 30'000.0, 60'000.0}) {
        const double exact = num / 1001;
        if (std::abs(fps - std::round(exact * 1000) / 1000) < 1e-6) return exact;
    }
    return fps;
}

std::pair<std::int64_t, std::int64_t> frame_span(double fps, double duration,
                                                 std::optional<std::pair<double, double>> range) {
    const std::int64_t count = kavro_core::frame_grid::frame_count(duration, fps);
    if (!range) return {0, count};
    auto frame_of = [&](double t) { return kavro_core::frame_grid::frame_index(t, fps); };
    const std::int64_t first =
        std::min(std::max<std::int64_t>(count, 1) - 1, std::max<std::int64_t>(0, frame_of(range->first)));
    const std::int64_t end = std::min(std::max(frame_of(range->second), first + 1), count);
    return {first, end};
}

namespace {

// The picture size and rates of the export; an error when no encoder takes pictures of that size.
tl::expected<detail::VideoInput, ExportError> video_input(const ExportJob& job) {
    const settings::ExportSettings& s = job.settings;
    detail::VideoInput input;
    std::tie(input.width, input.height) = picture_size(s, job.doc.frame());
    if (input.width > MAX_SIDE || input.height > MAX_SIDE)
        return tl::make_unexpected(ExportError::failed(
            fmt::format("A picture of {} × {} is larger than any encoder takes.", input.width, input.height)));
    input.fps = export_fps(s.fps);
    input.project_fps = job.doc.frame_rate();
    input.clear = s.video && s.transparent && !settings::transparent_blocked(s);
    input.hidden = job.hidden;
    return input;
}

// The paths of the files the export makes under `name` in the job's folder (made first when missing); an error when
// the folder cannot be made, the caption format cannot be written or every name is taken.
tl::expected<settings::Targets, ExportError> output_targets(const ExportJob& job, const std::string& name,
                                                            const std::vector<std::int64_t>& stills, double project_fps,
                                                            const CaptionPlan& captions) {
    const settings::ExportSettings& s = job.settings;
    std::vector<std::string> still_labels;
    for (const auto f : stills) still_labels.push_back(settings::still_label(f, project_fps));
    std::error_code ec;
    std::filesystem::create_directories(job.folder, ec);
    if (ec) {
        if (auto refused = kavro_media::write_refusal(job.folder, ec.value()))
            return tl::make_unexpected(ExportError::failed(std::move(refused->text)));
        return tl::make_unexpected(ExportError::failed(fmt::format("The folder: {}", ec.message())));
    }
    if (auto refused = folder_refusal(job.folder)) return tl::make_unexpected(ExportError::failed(std::move(*refused)));
    if (captions.any() && (s.video || s.audio)) {
        if (auto problem = settings::caption_format_problem(s.captions_format))
            return tl::make_unexpected(ExportError::failed(std::move(*problem)));
    }
    std::vector<std::pair<std::string, std::string>> language_files;
    for (const auto& language : captions.languages) language_files.emplace_back(language.first, s.captions_format);
    auto targets = settings::targets_with(
        job.folder, name, s.video ? std::optional<std::string_view>(s.format) : std::nullopt,
        s.audio ? std::optional<std::string_view>(s.audio_format) : std::nullopt, still_labels,
        captions.main ? std::optional<std::string_view>(s.captions_format) : std::nullopt, language_files, s.gif);
    if (!targets.video && !targets.sound && !targets.gif && targets.stills.empty())
        return tl::make_unexpected(ExportError::failed("Every file name for this export is taken in that folder."));
    return targets;
}

// The soundtrack of the input's frames, and the stems that are not silent over them.
void add_sound(const ExportJob& job, detail::VideoInput& input) {
    // Only the exported frames' sound is mixed: a few seconds of a long project cost those seconds.
    const std::size_t s0 = sample_at(static_cast<double>(input.first) / input.fps);
    const std::size_t n = sample_at(static_cast<double>(input.end - input.first) / input.fps);
    const bool stems = job.settings.sound_tracks && job.settings.video;
    // A video without stems (whose silence decides the tracks of the file) has its mix made beside the video's start,
    // the encoder's setting up and the first frames' decoding, once its channel count is known without it: the
    // pipeline waits for it at the first frame's sound. Measured on a 10 s export of three clips: the mix took
    // about 0.1 s before the first frame was planned.
    if (job.settings.video && !stems) {
        if (const auto channels = sound::soundtrack_channels(job.doc, RATE, job.muted)) {
            input.mixing_channels = *channels;
            input.mixing = std::async(std::launch::async, [&doc = job.doc, &muted = job.muted, s0, n] {
                               return sound::soundtrack_range(doc, RATE, muted, s0, n);
                           }).share();
            return;
        }
    }
    input.mix = sound::soundtrack_range(job.doc, RATE, job.muted, s0, n);
    if (stems) {
        for (auto& [stem_name, channels] : sound::stems(job.doc, RATE, job.muted, s0, n)) {
            if (audible(channels)) input.stems.emplace_back(stem_name, std::move(channels));
        }
    }
}

// The picture outputs in order: the video file (with its cover), the stills and the GIF. `video_units` of the
// export's `total` units of progress are the video's frames.
tl::expected<void, ExportError> write_pictures(const ExportJob& job, const settings::Targets& targets,
                                               const detail::VideoInput& input, const std::vector<std::int64_t>& stills,
                                               std::optional<std::pair<double, double>> range,
                                               std::uint64_t video_units, std::uint64_t total, ExportResult& result,
                                               const ProgressFn& progress, const std::atomic<bool>& cancel) {
    // Covers and stills are drawn one at a time at the picture size, apart from the video's pipeline.
    std::unique_ptr<frames::FrameDrawer> drawer;
    const auto single = [&]() -> frames::FrameDrawer& {
        if (!drawer) drawer = std::make_unique<frames::FrameDrawer>(input.width, input.height);
        return *drawer;
    };
    std::optional<std::string> cover_bytes;
    if (targets.video) {
        if (const auto c = kavro_core::cover::cover_of(job.doc.project.extra)) {
            if (const auto picture = cover::render_cover(job.doc, *c, single(), job.hidden))
                cover_bytes = cover::cover_jpeg(picture->rgba, picture->width, picture->height);
        }
        if (auto w = write_video(job, *targets.video, input, cover_bytes, result, progress, cancel); !w) return w;
    }
    if (!targets.stills.empty()) {
        if (auto w = write_stills(job, targets.stills, stills, input, single(), video_units, total, result, progress,
                                  cancel);
            !w)
            return w;
    }
    if (targets.gif) return write_gif(job, *targets.gif, range, video_units, total, result, progress, cancel);
    return {};
}

// The side files after the pictures: the sound file, then the caption files of the main track and of each
// language.
tl::expected<void, ExportError> write_side_files(const ExportJob& job, const settings::Targets& targets,
                                                 const detail::VideoInput& input, const CaptionPlan& captions,
                                                 std::optional<std::pair<double, double>> range, std::uint64_t total,
                                                 ExportResult& result, const ProgressFn& progress,
                                                 const std::atomic<bool>& cancel) {
    if (targets.sound) {
        if (cancel.load()) return tl::make_unexpected(ExportError::cancelled());
        progress(Progress{total, total, 0, 1, Part::Sound, 2});
        if (auto w = write_sound_file(job, *targets.sound, input.sound(), result); !w) return w;
    }
    if (targets.captions && captions.main) {
        progress(Progress{total, total, 0, 1, Part::Captions, 1});
        if (auto w = write_captions_file(job, *targets.captions, *captions.main, range, input.project_fps); !w)
            return w;
        result.captions = targets.captions;
    }
    for (std::size_t i = 0; i < std::min(targets.languages.size(), captions.languages.size()); ++i) {
        progress(Progress{total, total, 0, 1, Part::Captions, 1});
        const auto& path = targets.languages[i].second;
        if (auto w = write_captions_file(job, path, captions.languages[i].second, range, input.project_fps); !w)
            return w;
        result.caption_files.push_back(path);
    }
    return {};
}

}  // namespace

tl::expected<ExportResult, ExportError> run_with(const ExportJob& job, std::optional<std::pair<double, double>> range,
                                                 const std::string& name, const ProgressFn& progress,
                                                 const std::atomic<bool>& cancel) {
    const detail::GivesBackAtEnd gives_back;
    return detail::run_span(job, range, name, progress, cancel);
}

}  // namespace kavro_export::job

namespace kavro_export::detail {

GivesBackAtEnd::~GivesBackAtEnd() {
    // While an export runs, the allocator keeps what its threads free and the recycler keeps the pictures they let
    // go, for the next frames. Once the export has ended neither is wanted until the next one: kept, twelve 1080p
    // exports of a 10 s clip one after another took the process from 673 MiB resident after the first to 1,175 MiB
    // after the twelfth; given back here, 313 and 315 MiB.
    kavro_os::memory::give_back_freed_memory([] { kavro_core::buffers::pictures().drop_free(); });
}

tl::expected<job::ExportResult, job::ExportError> run_span(const job::ExportJob& job,
                                                           std::optional<std::pair<double, double>> range,
                                                           const std::string& name, const job::ProgressFn& progress,
                                                           const std::atomic<bool>& cancel) {
    using namespace job;
    const auto started = Clock::now();
    const settings::ExportSettings& s = job.settings;
    ExportResult result;

    auto made = video_input(job);
    if (!made) return tl::make_unexpected(made.error());
    detail::VideoInput& input = *made;
    const std::vector<std::int64_t> stills = still_frames(job, input.project_fps);
    const CaptionPlan captions = caption_plan(job);
    const auto targets = output_targets(job, name, stills, input.project_fps, captions);
    if (!targets) return tl::make_unexpected(targets.error());

    std::tie(input.first, input.end) = frame_span(input.fps, job.doc.project.duration, range);
    const std::int64_t frames = input.end - input.first;
    if (frames <= 0)
        return tl::make_unexpected(ExportError::failed("The project is empty: there is nothing to export."));
    add_sound(job, input);
    // The sounds whose files are gone play nowhere in what is made: said with the pictures drawn black.
    if (s.video || s.audio) result.unheard = sound::missing_sounds(job.doc, job.muted);
    if (s.video) {
        result.effects =
            kavro_render::effects::effects_not_kept(job.doc.effects, input.first / input.fps, input.end / input.fps);
        result.missing = detail::missing_media(job.doc, input, cancel);
    }
    if (job.leaves_out) job.leaves_out(result);

    const auto [gif_first, gif_end] = frame_span(s.gif_fps, job.doc.project.duration, range);
    const auto video_units = static_cast<std::uint64_t>(s.video ? frames : 0);
    const auto total = video_units + (s.gif ? static_cast<std::uint64_t>(gif_end - gif_first) : 0);
    input.total_units = total;
    input.last_part = !s.gif;

    if (auto w = write_pictures(job, *targets, input, stills, range, video_units, total, result, progress, cancel); !w)
        return tl::make_unexpected(w.error());
    if (auto w = write_side_files(job, *targets, input, captions, range, total, result, progress, cancel); !w)
        return tl::make_unexpected(w.error());
    if (result.video) write_credits(job, *result.video, result);
    result.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    return result;
}

}  // namespace kavro_export::detail

/*
 * Turns audio samples into words with start and end times, using whisper on the CPU. transcribe_on
 * opens and checks the model file on each call, settles the language, runs the recogniser and
 * passes its one-word segments through words_of, which trims them and puts their times in order.
 * Progress and the stop flag reach the recogniser through a Callbacks object that lives for the
 * length of the run. Failures of the recogniser, exceptions included, come back as error values.
 * The remaining functions choose, locate and check model files.
 */
#include "kavro_speech/transcribe.h"

#include <fmt/format.h>
#include <whisper.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <system_error>

#include "detail/file_stream.h"
#include "detail/model_file.h"
#include "kavro_os/process.h"

namespace kavro_speech {
namespace {

namespace fs = std::filesystem;

// speech_model picks by position, so the order of the entries matters.
constexpr std::array<SpeechModel, 2> MODELS = {{
    {"Fast", "ggml-base-q5_1.bin", "whisper", 59'707'625},
    {"Better", "ggml-small-q5_1.bin", "whisper", 190'085'487},
}};

// The largest speech model file opened: the largest published model, in 16-bit floats, is 3.1 GB.
constexpr std::uint64_t MAX_WHISPER_BYTES = std::uint64_t{4} << 30;

// The recogniser's own messages would fill the program's error stream; its failures come back as values.
void quiet(ggml_log_level, const char*, void*) {}

// The context comes from a C library and must be released by its own function, not by delete.
struct ContextFree {
    void operator()(whisper_context* c) const { whisper_free(c); }
};
using Context = std::unique_ptr<whisper_context, ContextFree>;

// The same open stream is checked first and then loaded, so the path isn't opened a second time in
// between. The loader reads through `in`, which therefore has to live until
// whisper_init_with_params returns.
tl::expected<Context, SpeechError> open_model(const fs::path& path) {
    auto file = kavro_os::open_regular(path, MAX_WHISPER_BYTES);
    if (!file) {
        return tl::make_unexpected(detail::unreadable_model(path, file.error(), MAX_WHISPER_BYTES));
    }
    detail::FileStream in(std::move(*file));
    if (auto checked = detail::check_model_stream(in); !checked) {
        return tl::make_unexpected(checked.error());
    }
    // The log setting is global to the process. It is made before the load so that the loading
    // messages are silenced too.
    whisper_log_set(quiet, nullptr);
    whisper_context_params params = whisper_context_default_params();
    params.use_gpu = false;
    whisper_model_loader loader = detail::loader_of(in);
    try {
        Context ctx(whisper_init_with_params(&loader, params));
        if (!ctx) {
            return tl::make_unexpected(SpeechError{"the speech model couldn't be loaded"});
        }
        return ctx;
    } catch (const std::exception&) {
        return tl::make_unexpected(SpeechError{"the speech model couldn't be loaded"});
    }
}

// Holds plain pointers to transcribe_on's arguments and owns nothing. `last` starts at -1, a value
// no clamped percentage can have, so a first report of 0 still gets through.
struct Callbacks {
    const PercentFn* progress;
    const std::atomic<bool>* stop;
    int last = -1;
};

}  // namespace

// Any quality other than 0 gives the second model, so the index can't leave the array.
const SpeechModel& speech_model(std::uint8_t quality) { return MODELS[quality == 0 ? 0 : 1]; }

fs::path speech_model_file(const fs::path& data_folder, const SpeechModel& model) {
    return data_folder / "models" / model.folder / model.file;
}

// Opens and checks as open_model does, but without loading the model into the recogniser.
tl::expected<void, SpeechError> check_model_file(const fs::path& path) {
    auto file = kavro_os::open_regular(path, MAX_WHISPER_BYTES);
    if (!file) {
        return tl::make_unexpected(detail::unreadable_model(path, file.error(), MAX_WHISPER_BYTES));
    }
    detail::FileStream in(std::move(*file));
    return detail::check_model_stream(in);
}

// Tests only that a regular file is there, not what it contains. An error while looking counts as
// missing.
tl::expected<fs::path, SpeechError> kept_model(const fs::path& path) {
    std::error_code ec;
    if (fs::is_regular_file(path, ec)) {
        return path;
    }
    return tl::make_unexpected(SpeechError{fmt::format("The speech model isn't on this computer: put {} in {}.",
                                                       path.filename().string(), path.parent_path().string())});
}

// Leaves one core free and stays within 1 to 8 threads: 1 core gives 1, 4 give 3 and 16 give 8. An
// unknown count gives 1.
int speech_threads(std::optional<unsigned> cores) {
    if (!cores) {
        return 1;
    }
    return static_cast<int>(std::clamp<unsigned>(*cores, 2, 9) - 1);
}

std::vector<Word> words_of(std::span<const RawWord> raw, double seconds) {
    const double top = std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0;
    // NaN and infinities become 0, because clamp would let a NaN through.
    const auto held = [top](double t) { return std::isfinite(t) ? std::clamp(t, 0.0, top) : 0.0; };
    std::vector<Word> out;
    out.reserve(raw.size());
    double floor = 0;
    for (const RawWord& r : raw) {
        constexpr std::string_view SPACE = " \t\r\n";
        const auto first = r.text.find_first_not_of(SPACE);
        // A segment of nothing but white space is dropped before its times can move the floor.
        if (first == std::string_view::npos) {
            continue;
        }
        const auto last = r.text.find_last_not_of(SPACE);
        const double start = std::max(held(r.start), floor);
        const double end = std::max(held(r.end), start);
        // The floor is the start and not the end, so neighbouring words may still overlap.
        floor = start;
        out.push_back({std::string(r.text.substr(first, last - first + 1)), start, end});
    }
    return out;
}

namespace {

// The recogniser's settings: greedy, one segment per word each with its own times, progress and stop through `cb`.
whisper_full_params word_timed_params(const std::string& lang, Callbacks& cb) {
    whisper_full_params p = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    p.n_threads = speech_threads(kavro_os::process::usable_cores());
    // Only the pointer is kept, so `lang` must outlive the returned settings; the same holds for
    // `cb` below.
    p.language = lang.c_str();
    p.print_progress = false;
    p.print_realtime = false;
    p.print_timestamps = false;
    p.print_special = false;
    // One segment per word, each with its own times.
    p.token_timestamps = true;
    p.max_len = 1;
    p.split_on_word = true;
    p.progress_callback = [](whisper_context*, whisper_state*, int percent, void* data) {
        auto& c = *static_cast<Callbacks*>(data);
        const int whole = std::clamp(percent, 0, 100);
        // Passes on only changed percentages, and none at all when the caller gave an empty
        // function.
        if (whole != c.last && *c.progress) {
            c.last = whole;
            (*c.progress)(whole);
        }
    };
    p.progress_callback_user_data = &cb;
    // The two stop hooks have opposite senses: this one returns false to stop, while
    // abort_callback returns true.
    p.encoder_begin_callback = [](whisper_context*, whisper_state*, void* data) {
        return !static_cast<Callbacks*>(data)->stop->load();
    };
    p.encoder_begin_callback_user_data = &cb;
    p.abort_callback = [](void* data) { return static_cast<Callbacks*>(data)->stop->load(); };
    p.abort_callback_user_data = &cb;
    return p;
}

// The recognised segments (one a word) with their times in seconds.
std::vector<RawWord> segment_words(whisper_context* ctx) {
    const int n = whisper_full_n_segments(ctx);
    std::vector<RawWord> raw;
    raw.reserve(static_cast<std::size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
        // Segment times are in hundredths of a second.
        raw.push_back({whisper_full_get_segment_text(ctx, i),
                       static_cast<double>(whisper_full_get_segment_t0(ctx, i)) / 100.0,
                       static_cast<double>(whisper_full_get_segment_t1(ctx, i)) / 100.0});
    }
    return raw;
}

}  // namespace

tl::expected<Heard, SpeechError> transcribe_on(const fs::path& model, std::span<const float> samples,
                                               std::optional<std::string_view> language, const PercentFn& progress,
                                               const std::atomic<bool>& stop) {
    auto ctx = open_model(model);
    if (!ctx) {
        return tl::make_unexpected(ctx.error());
    }
    // An absent or empty language means "auto", which is kept away from the lookup below because
    // it names no language.
    const std::string lang = language && !language->empty() ? std::string(*language) : std::string("auto");
    if (lang != "auto" && whisper_lang_id(lang.c_str()) < 0) {
        return tl::make_unexpected(SpeechError{fmt::format("the speech model doesn't know the language \"{}\"", lang)});
    }
    // Under 0.1 s the recogniser refuses to start; there is nothing to hear in it.
    if (samples.size() < SPEECH_RATE / 10) {
        // The model has already been opened by now, so a bad model file is reported even for a
        // clip this short.
        return Heard{lang == "auto" ? std::string() : lang, {}};
    }
    Callbacks cb{&progress, &stop};
    const whisper_full_params p = word_timed_params(lang, cb);
    int failed = 0;
    std::string thrown;
    try {
        failed = whisper_full(ctx->get(), p, samples.data(), static_cast<int>(samples.size()));
    } catch (const std::exception& e) {
        thrown = e.what();
    }
    // Comes before the failure checks because an aborted run also returns an error code. A run
    // that finished just as stop was set is dropped as well.
    if (stop.load()) {
        return tl::make_unexpected(SpeechError{"stopped"});
    }
    if (!thrown.empty()) {
        return tl::make_unexpected(SpeechError{fmt::format("the speech recogniser failed: {}", thrown)});
    }
    if (failed != 0) {
        return tl::make_unexpected(SpeechError{fmt::format("the speech recogniser failed (code {})", failed)});
    }
    const std::vector<RawWord> raw = segment_words(ctx->get());
    Heard heard;
    // Gives the language the run used, detected or requested. Without a valid id the requested one
    // is reported, or an empty string for "auto".
    const int id = whisper_full_lang_id(ctx->get());
    const char* code = id >= 0 ? whisper_lang_str(id) : nullptr;
    heard.language = code ? std::string(code) : (lang == "auto" ? std::string() : lang);
    heard.words = words_of(raw, static_cast<double>(samples.size()) / SPEECH_RATE);
    // Makes a successful run end at 100 without reporting it twice.
    if (progress && cb.last != 100) {
        progress(100);
    }
    return heard;
}

}  // namespace kavro_speech

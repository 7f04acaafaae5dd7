/*
 * Makes one voiceover out of many chunks: speech is fetched by up to two threads at once, while
 * decoding, timing and joining happen in chunk order on the calling thread. For each chunk,
 * generate_voiceover waits for its result, decodes it, lets the time_speech overload for that
 * service place the words, has ModelTiming improve estimated ones and appends words and samples.
 * `offset` is the length of the audio joined so far and ties the chunk's times to the whole. The
 * first failure or a cancel drops everything gathered until then. encode_wav is separate and turns
 * finished samples into a WAV file.
 */
#include <kavro_run/phrases.h>
#include <kavro_voice/alignment.h>
#include <kavro_voice/generate.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace kavro_voice::generate {

namespace {

constexpr std::string_view CANCELLED = "Voiceover generation was cancelled.";
constexpr std::size_t MOST_AT_ONCE = 2;
// How long wait_for sleeps before it looks at the cancel flag again, and so about how late a
// cancel is noticed.
constexpr auto POLL = std::chrono::milliseconds(100);

using Result = tl::expected<Spoken, VoiceError>;

// What the workers send back: (chunk position, result). The receiving side may be gone by then, so the channel is
// shared and outlives the call's own state.
struct Channel {
    // Guards `messages`, which the worker threads fill and the calling thread empties.
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<std::pair<std::size_t, Result>> messages;

    void send(std::size_t position, Result r) {
        {
            std::lock_guard lock(mutex);
            messages.emplace_back(position, std::move(r));
        }
        // Notifying after the lock is released lets the receiver wake without running into a mutex
        // that is still held.
        ready.notify_one();
    }

    std::optional<std::pair<std::size_t, Result>> receive(std::chrono::milliseconds wait) {
        std::unique_lock lock(mutex);
        // The condition covers a message that arrived before the wait began as well as wake-ups
        // without a message. None comes back only when the time ran out.
        if (!ready.wait_for(lock, wait, [&] { return !messages.empty(); })) return std::nullopt;
        auto m = std::move(messages.front());
        messages.pop_front();
        return m;
    }
};

// A value that is not a number loses to the other.
double max_of(double a, double b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::max(a, b); }
double min_of(double a, double b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::min(a, b); }

struct ChunkWords {
    std::vector<transcript::TimedWord> words;
    ChunkInfo info;
    bool model_wanted = false;  // some estimated word could be timed by the model
};

bool any_alignable(std::string_view text) {
    const auto words = kavro_run::phrases::tokenize_words(text);
    return std::any_of(words.begin(), words.end(),
                       [](const auto& w) { return kavro_run::phrases::is_alignable_token(w.text); });
}

// Times a chunk from the character times of the reply. The length goes unused here; it is in the
// signature so that std::visit can call both overloads alike.
ChunkWords time_speech(const chunks::VoiceoverChunk& chunk, const elevenlabs::Speech& speech, double offset, double) {
    auto [words, method] = alignment::map_alignment_to_words(chunk.text, speech.alignment, offset);
    ChunkWords out{std::move(words), {}};
    out.info.source = speech.source;
    out.info.timing = method == "proportional" ? "estimated" : "voice";
    // The model is worth asking only if the times were merely spread over the text and at least
    // one word is a token it can align.
    out.model_wanted = method == "proportional" && any_alignable(chunk.text);
    // `method` is moved away here, so the comparisons with it have to come first.
    out.info.mapping = std::move(method);
    out.info.index = chunk.index;
    return out;
}

// Times a chunk from a transcript of the audio. Words the transcript did not settle are listed in
// `estimated`, and one alignable word among them is enough to call the chunk estimated and want
// the model. A proportional result without such a word is also called estimated, but the model is
// then not asked.
ChunkWords time_speech(const chunks::VoiceoverChunk& chunk, const ai33::Ai33Speech& speech, double offset,
                       double seconds) {
    auto timed = transcript::align_transcript_words(chunk.text, speech.transcript, offset, seconds);
    ChunkWords out{std::move(timed.words), {}};
    const auto words = kavro_run::phrases::tokenize_words(chunk.text);
    out.model_wanted = std::any_of(timed.estimated.begin(), timed.estimated.end(), [&](std::size_t k) {
        return k < words.size() && kavro_run::phrases::is_alignable_token(words[k].text);
    });
    out.info.source = "transcript";
    out.info.timing = out.model_wanted || timed.method == "proportional" ? "estimated" : "transcript";
    out.info.mapping = std::move(timed.method);
    out.info.index = chunk.index;
    return out;
}

// Appends the chunk's words so that they never run backwards, never overlap the previous word and stay inside the
// chunk's span [offset, offset + seconds].
void join_words(std::vector<transcript::TimedWord>& all, std::vector<transcript::TimedWord> words, double offset,
                double seconds) {
    double previous = all.empty() ? 0 : all.back().end;
    const double end_of_chunk = offset + seconds;
    for (auto& w : words) {
        // The upper bound is applied last and therefore wins. In a chunk from 2.0 to 5.0 whose
        // previous word ended at 2.0, a word at 1.8 to 2.4 becomes 2.0 to 2.4, and one at 4.9 to
        // 5.6 ends at 5.0. A start that is NaN falls back to the end of the previous word, an end
        // that is NaN to the word's own start.
        w.start = min_of(max_of(max_of(w.start, previous), offset), end_of_chunk);
        w.end = min_of(max_of(w.end, w.start), end_of_chunk);
        previous = w.end;
        all.push_back(std::move(w));
    }
}

// The workers of one call: at most two at a time, all joined before the call returns.
class Workers {
  public:
    // Keeps only a view of the chunks and a reference to the callback, so both must outlive this
    // object.
    Workers(std::span<const chunks::VoiceoverChunk> chunks, const Synthesize& synthesize)
        : chunks_(chunks), synthesize_(synthesize) {}
    // Waits for requests still running, so an early return for an error or a cancel takes until
    // they end.
    ~Workers() {
        for (auto& t : threads_) t.join();
    }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    // Starts one chunk, or two when nothing is running. With four chunks, the first call starts 0
    // and 1; once a result has been taken in, the next call starts 2.
    void top_up() {
        const bool idle = running_ == 0;
        start_next();
        if (idle) start_next();
    }

    // Chunk `i`'s result, or none once `cancel` is seen while waiting.
    std::optional<Result> wait_for(std::size_t i, const std::atomic<bool>& cancel) {
        // Results may arrive in any order. They all go through `early_`, and one for a later chunk
        // stays there until its turn. Chunk `i` must have been started by top_up before, or
        // nothing would end the wait but a cancel.
        for (;;) {
            if (auto it = early_.find(i); it != early_.end()) {
                Result r = std::move(it->second);
                early_.erase(it);
                return r;
            }
            if (auto m = channel_->receive(POLL)) {
                early_.emplace(m->first, std::move(m->second));
                // A chunk counts as running until its message is received. Only the calling thread
                // touches this counter, so it needs no lock.
                --running_;
                continue;
            }
            // Looked at only after a wait without a message, so a result that is already there is
            // still handed out.
            if (cancel.load()) return std::nullopt;
        }
    }

  private:
    void start_next() {
        if (next_ >= chunks_.size() || running_ >= MOST_AT_ONCE) return;
        const std::size_t position = next_++;
        ++running_;
        // The thread gets its own copies of the channel pointer, the chunk and the callback, and
        // shares nothing else with this object.
        threads_.emplace_back([channel = channel_, chunk = chunks_[position], synth = synthesize_, position] {
            channel->send(position, synth(chunk));
        });
    }

    std::span<const chunks::VoiceoverChunk> chunks_;
    const Synthesize& synthesize_;
    std::shared_ptr<Channel> channel_ = std::make_shared<Channel>();
    std::map<std::size_t, Result> early_;
    std::vector<std::thread> threads_;
    std::size_t next_ = 0;
    std::size_t running_ = 0;
};

// The model's second opinion on a chunk whose words were estimated; the note and the model-off flag carry over
// from chunk to chunk.
struct ModelTiming {
    // May be null; the chunks then keep the times they have.
    Aligner* aligner = nullptr;
    // Once set, the model is not asked again for the rest of the voiceover.
    bool off = false;
    std::optional<std::string> note;

    // The first problem is the one reported; later ones do not replace it.
    void note_once(std::string sentence) {
        if (!note) note = std::move(sentence);
    }

    // Replaces the words of an estimated chunk with the model's times. On any failure `timed`
    // stays as it was, so the estimate remains the fallback and the voiceover goes on.
    void apply(const chunks::VoiceoverChunk& chunk, std::span<const float> samples, double offset, double seconds,
               ChunkWords& timed) {
        if (timed.info.timing != "estimated" || !timed.model_wanted || off || aligner == nullptr) return;
        const auto words = kavro_run::phrases::tokenize_words(chunk.text);
        auto answer = aligner->align(chunk.text, samples, SAMPLE_RATE, false);
        if (!answer) {
            note_once(answer.error().sentence);
            // Some failures concern only this chunk, others would repeat with the next;
            // `keep_going` tells them apart.
            off = !answer.error().keep_going;
            return;
        }
        // The times are matched to words by position, so a different count makes the whole answer
        // unusable.
        if (answer->times.size() != words.size()) {
            note_once("the word-timing model gave an unexpected answer");
            off = true;
            return;
        }
        // The model stays on here, because a later chunk may contain letters it can time.
        if (std::none_of(answer->times.begin(), answer->times.end(), [](const auto& t) { return t.has_value(); })) {
            note_once("the script has no Latin letters to time");
            return;
        }
        timed.words = transcript::place_token_times(chunk.text, answer->times, offset, seconds);
        timed.info.mapping = "aligned";
        timed.info.timing = "aligned";
    }
};

}  // namespace

// Sorts the outcomes for ModelTiming: a model that could not run gives `keep_going` false, while a
// run that could not time this one chunk gives true, so the following chunks are still tried. An
// unlisted reason keeps the general sentence.
tl::expected<Aligned, NotAligned> aligned_of(const tl::expected<align::AlignResult, VoiceError>& r) {
    if (!r)
        return tl::make_unexpected(
            NotAligned{fmt::format("the word-timing model couldn't run ({})", r.error()), false});
    if (r->timed) return Aligned{r->open_end, r->settled, r->resume_at, r->times};
    std::string sentence = "the chunk could not be timed";
    if (r->reason == "no-letters") sentence = "the script has no Latin letters to time";
    if (r->reason == "too-short") sentence = "the audio is too short for the script";
    if (r->reason == "mismatch") sentence = "the voice doesn't match the script closely enough";
    if (r->reason == "too-long") sentence = "the voice part is too long to time";
    return tl::make_unexpected(NotAligned{std::move(sentence), true});
}

tl::expected<Aligned, NotAligned> ModelAligner::align(std::string_view text, std::span<const float> samples,
                                                      std::uint32_t rate, bool open_end) {
    return aligned_of(align::align_chunk(samples, rate, text, model_, open_end));
}

// Returns either the complete voiceover or an error, never a partial one. Progress is reported
// once with 0 before the work and then after each joined chunk.
tl::expected<Voiceover, VoiceError> generate_voiceover(std::span<const chunks::VoiceoverChunk> chunks,
                                                       const Synthesize& synthesize, const Decode& decode,
                                                       Aligner* aligner,
                                                       const std::shared_ptr<std::atomic<bool>>& cancel,
                                                       const Progress& progress) {
    if (chunks.empty()) return tl::make_unexpected(std::string("The script is empty."));
    const std::atomic<bool> never{false};
    // Without a cancel flag a local one that stays false takes its place, so the loop needs no
    // null tests.
    const std::atomic<bool>& stop = cancel ? *cancel : never;
    const std::size_t n = chunks.size();
    if (progress) progress(0, n);

    Voiceover out;
    double offset = 0;
    ModelTiming model{aligner, false, std::nullopt};
    Workers workers(chunks, synthesize);
    for (std::size_t i = 0; i < n; ++i) {
        if (stop.load()) return tl::make_unexpected(std::string(CANCELLED));
        // Has to come before wait_for, which relies on chunk `i` having been started.
        workers.top_up();
        auto result = workers.wait_for(i, stop);
        if (!result) return tl::make_unexpected(std::string(CANCELLED));
        // A part that failed because the stop ended its request is a stop, not the service's failure.
        if (stop.load()) return tl::make_unexpected(std::string(CANCELLED));
        // Called again as soon as a result is in, so the next request runs while this chunk is
        // decoded and timed.
        workers.top_up();
        if (!*result) return tl::make_unexpected(std::move(result->error()));

        const std::string& audio =
            std::visit([](const auto& speech) -> const std::string& { return speech.audio; }, **result);
        auto samples = decode(audio);
        if (!samples) return tl::make_unexpected(std::move(samples.error()));
        // Measured on the decoded samples, not on times from the service, so that `offset` matches
        // where the chunk really lies in the joined audio.
        const double seconds = static_cast<double>(samples->size()) / SAMPLE_RATE;
        ChunkWords timed =
            std::visit([&](const auto& speech) { return time_speech(chunks[i], speech, offset, seconds); }, **result);
        timed.info.seconds = seconds;
        model.apply(chunks[i], *samples, offset, seconds, timed);
        join_words(out.words, std::move(timed.words), offset, seconds);
        out.samples.insert(out.samples.end(), samples->begin(), samples->end());
        out.timings.push_back(timed.info.timing);
        out.chunks.push_back(std::move(timed.info));
        offset += seconds;
        if (progress) progress(chunks[i].index + 1, n);
    }
    out.timing_note = std::move(model.note);
    out.sample_rate = SAMPLE_RATE;
    out.seconds = static_cast<double>(out.samples.size()) / SAMPLE_RATE;
    // `offset` is a sum of rounded lengths and may differ slightly from the total computed from
    // the sample count. This last bound keeps the words within the audio, and a time that is still
    // NaN becomes its end.
    for (auto& w : out.words) {
        w.start = std::isnan(w.start) ? out.seconds : std::min(w.start, out.seconds);
        w.end = std::isnan(w.end) ? out.seconds : std::min(w.end, out.seconds);
    }
    return out;
}

// Writes a 44-byte header and then one channel of 16-bit PCM, lowest byte first whatever the
// machine's own byte order.
std::string encode_wav(std::span<const float> samples, std::uint32_t sample_rate) {
    std::string out;
    out.reserve(44 + samples.size() * 2);
    auto u16 = [&](std::uint32_t v) {
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>((v >> 8) & 0xFF));
    };
    auto u32 = [&](std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    const auto data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
    out += "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the samples.
    u32(36 + data_bytes);
    out += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(sample_rate);
    // Bytes per second: one channel of two bytes, so 48000 samples make 96000.
    u32(sample_rate * 2);
    u16(2);
    u16(16);
    out += "data";
    u32(data_bytes);
    for (const float s : samples) {
        // NaN becomes silence and louder samples are cut to the range, as converting such values
        // to an integer would otherwise be undefined or out of range.
        double x = std::isnan(s) ? 0.0 : std::clamp(static_cast<double>(s), -1.0, 1.0);
        // The two halves scale differently because 16 bits reach from -32768 to 32767: -1.0 and
        // 1.0 both land exactly on the limits, and 0.5 gives 16383.5, rounded to 16384.
        x = x < 0 ? x * 32768.0 : x * 32767.0;
        const double v = std::clamp(std::floor(x + 0.5), -32768.0, 32767.0);
        // Going through int32 keeps the two's complement bits: -1 is written as the bytes FF FF.
        u16(static_cast<std::uint32_t>(static_cast<std::int32_t>(v)) & 0xFFFF);
    }
    return out;
}

}  // namespace kavro_voice::generate

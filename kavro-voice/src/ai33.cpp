/*
 * Turns one text into speech through a remote task service: the inputs are trimmed and checked, a
 * task is submitted, its state is polled until it is done, then the audio and, if there is one,
 * the timed transcript are downloaded. Each step hands its result to the next and the first error
 * ends the chain, except that a transcript that can't be had leaves the speech without one. Clock,
 * sleep and waiting times come in through the timing argument, and the cancel flag is looked at
 * between requests and sleeps, not during them. Errors are sentences meant to be shown to the
 * user.
 */
#include <kavro_core/json.h>
#include <kavro_core/text.h>
#include <kavro_run/js.h>
#include <kavro_voice/ai33.h>
#include <kavro_voice/elevenlabs.h>

#include <fmt/format.h>
#include <boost/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace kavro_voice::ai33 {

namespace json = kavro_core::json;
namespace http = kavro_net::http;

namespace {

constexpr std::string_view CANCELLED = "Voiceover generation was cancelled.";

// An unset flag counts as not cancelled, so callers may pass none.
bool cancelled(const Cancel& cancel) { return cancel && cancel->load(); }

bool is_ok(std::uint16_t status) { return status >= 200 && status <= 299; }

// Changes ASCII letters only; the bytes of other UTF-8 characters pass through unaltered.
std::string ascii_lower_of(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// A body that doesn't parse becomes a JSON null, on which member() finds nothing. Callers
// therefore treat garbage like a reply that lacks the expected members and need no separate parse
// error.
json::Value body_json(std::string_view body) {
    // A task's state and the addresses of its files.
    auto parsed = json::parse(body, json::Bounds{4 << 20, 0});
    return parsed ? std::move(*parsed) : json::Value(nullptr);
}

// Null both when the key is absent and when the value is not an object. The pointer looks into
// `v`, so it must not outlive `v` or be used after `v` is moved from.
const json::Value* member(const json::Value& v, std::string_view key) {
    const auto* o = v.if_object();
    return o ? o->if_contains(key) : nullptr;
}

// A member that is a non-empty string.
std::optional<std::string> text_member(const json::Value& v, std::string_view key) {
    const auto* m = member(v, key);
    if (!m || !m->is_string() || m->get_string().empty()) return std::nullopt;
    return std::string(m->get_string());
}

// The host of a URL, for the sentence of a failed download ("files.example" of "https://files.example:8443/a").
std::string host_of(std::string_view url) {
    const auto scheme = url.find("://");
    std::string_view rest = scheme == std::string_view::npos ? url : url.substr(scheme + 3);
    // The path, query and fragment go first, so that an '@' or ':' inside them can't be taken for
    // part of the host.
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const auto at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
    // A bracketed IPv6 host has colons of its own, so it is cut after the bracket: "[::1]:80"
    // gives "[::1]".
    if (rest.starts_with('[')) return std::string(rest.substr(0, rest.find(']') + 1));
    return std::string(rest.substr(0, rest.find(':')));
}

// The checked and trimmed inputs of one call.
struct Inputs {
    std::string key, voice, text;
};

// Stops at the first missing input, in the order key, text, voice. What is sent later is the
// trimmed copy, and poll() also measures the shortened text against that copy.
tl::expected<Inputs, VoiceError> checked(const Ai33Ask& ask) {
    Inputs in;
    in.key = std::string(kavro_run::js::trim(ask.api_key));
    if (in.key.empty()) return tl::make_unexpected(std::string("The AI33 Pro API key is missing. Add it in Settings."));
    in.text = std::string(kavro_run::js::trim(ask.text));
    if (in.text.empty()) return tl::make_unexpected(std::string("The text to voice is empty."));
    in.voice = std::string(kavro_run::js::trim(ask.voice_id));
    if (in.voice.empty()) return tl::make_unexpected(std::string("Choose an AI33 Pro voice."));
    return in;
}

// Used for the service's own endpoints only. File downloads build a bare request in fetch_file(),
// so the key header is not sent to the file server.
http::HttpRequest api_request(std::string url, const Inputs& in) {
    http::HttpRequest r;
    r.url = std::move(url);
    r.headers = {{"xi-api-key", in.key}};
    return r;
}

// Submits the task (three attempts while the service answers 429); the task id.
tl::expected<std::string, VoiceError> submit(http::Http& h, const Inputs& in, const std::string& speed,
                                             std::string_view base, const Ai33Timing& timing, const Cancel& cancel) {
    http::HttpReply reply;
    // Waits 1500 ms after the first 429 and 3000 ms after the second; a third 429 leaves the loop
    // and is reported through error_of(). Only a 429 leads to another attempt: a request that gets
    // no answer ends the submission at once.
    for (int n = 1;; ++n) {
        if (cancelled(cancel)) return tl::make_unexpected(std::string(CANCELLED));
        const std::string boundary = fmt::format("kavro-ai33-{}-{}", n, in.text.size());
        // The request is built anew each time because send() is given it by move.
        auto request = api_request(fmt::format("{}/v3/text-to-speech", base), in);
        request.method = "POST";
        request.body = http::HttpBody{
            form_body(boundary,
                      {{"text", in.text}, {"voice_id", in.voice}, {"speed", speed}, {"with_transcript", "true"}}),
            fmt::format("multipart/form-data; boundary={}", boundary)};
        auto got = h.send(std::move(request));
        if (!got) return tl::make_unexpected(unanswered("AI33 Pro", got.error(), "Couldn't reach AI33 Pro."));
        reply = std::move(*got);
        if (reply.status != 429 || n >= 3) break;
        timing.sleep(std::chrono::milliseconds(1500 * n));
    }
    if (!is_ok(reply.status)) return tl::make_unexpected(error_of(reply));
    const json::Value v = body_json(reply.body);
    const auto* success = member(v, "success");
    const auto* task = member(v, "task_id");
    // A success status alone is not enough: the body must say success as a real boolean and carry
    // a non-null task id.
    if (success && success->is_bool() && success->get_bool() && task && !task->is_null()) {
        if (task->is_string()) return std::string(task->get_string());
        // An id that is not a string, such as the number 42, is carried on as its JSON text "42",
        // ready for the polling URL.
        return json::to_text(*task);
    }
    if (const auto* m = member(v, "error_message"); m && m->is_string())
        return tl::make_unexpected(fmt::format("AI33 Pro: {}", std::string_view(m->get_string())));
    return tl::make_unexpected(std::string("AI33 Pro did not return a task."));
}

// What a finished task gave: its reply and where its transcript is, if anywhere.
struct Done {
    json::Value reply;
    std::optional<std::string> transcript_url;
};

// `failed` is the count of failed polls in a row at the moment time ran out; it picks the sentence
// that blames a busy server. Minutes are rounded to the nearest whole one, halves upwards: a limit
// of 90 seconds reads as 2 minutes.
std::string timed_out(const Ai33Timing& timing, int failed) {
    const auto minutes = static_cast<long long>(std::llround(std::chrono::duration<double>(timing.limit).count() / 60));
    if (failed > 0)
        return fmt::format(
            "AI33 Pro's server stayed busy: this part of the voiceover didn't finish in {} minutes; it timed out.",
            minutes);
    return fmt::format("AI33 Pro did not finish this part of the voiceover in {} minutes; it timed out.", minutes);
}

// Where a done task's transcript is: an address, none for good (failed), or not yet.
enum class TranscriptState { Ready, Failed, Pending };

// Sets `url` only when the address is a non-empty string. The address is looked at before the
// status, so an address wins even if the status says failed. A reply without metadata or with an
// unknown status counts as Pending.
TranscriptState transcript_state(const json::Value& reply, std::optional<std::string>& url) {
    const json::Value* meta = member(reply, "metadata");
    if (meta) url = text_member(*meta, "json_url");
    if (url) return TranscriptState::Ready;
    const auto* status = meta ? member(*meta, "transcript_status") : nullptr;
    if (status && status->is_string() && (status->get_string() == "failed" || status->get_string() == "error"))
        return TranscriptState::Failed;
    return TranscriptState::Pending;
}

// Polls the task until it is done (waiting for its transcript address a while), fails or runs out of time.
tl::expected<Done, VoiceError> poll(http::Http& h, const Inputs& in, const std::string& task, std::string_view base,
                                    const Ai33Timing& timing, const Cancel& cancel) {
    const double start = timing.now();
    std::optional<double> waiting_since;
    const double limit = std::chrono::duration<double>(timing.limit).count();
    int failed = 0;
    for (;;) {
        // Checked before the sleep, so the last sleep and request may run past the limit.
        if (timing.now() - start > limit) return tl::make_unexpected(timed_out(timing, failed));
        // The pause doubles with each failure in a row and stops growing at eight times: 1, 2, 4,
        // 8, 8 times timing.poll. It also comes before the first request.
        timing.sleep(timing.poll * (1 << std::min(failed, 3)));
        // Checked right after the sleep, so a cancel made during the wait stops the next request
        // from being sent.
        if (cancelled(cancel)) return tl::make_unexpected(std::string(CANCELLED));
        // The id came from the service and is encoded because it becomes part of the URL's path.
        auto got = h.send(api_request(fmt::format("{}/v1/task/{}", base, elevenlabs::encode(task)), in));
        // No answer is taken as a passing failure; the task goes on at the service, so polling
        // continues until the limit.
        if (!got) {
            ++failed;
            continue;
        }
        if (!is_ok(got->status)) {
            std::string sentence = error_of(*got);
            // A refused key won't get better by waiting, so it ends the polling at once.
            if (got->status == 401 || got->status == 403) return tl::make_unexpected(std::move(sentence));
            const std::string low = ascii_lower_of(sentence);
            // A refusal is passing by its status (429 or 500 and up) or by its wording, as with a
            // 400 whose message says "Server busy". The wording tested is the sentence made by
            // error_of(), so a change of the fixed sentences there can change the outcome here.
            const bool passing = got->status == 429 || got->status > 499 || low.find("busy") != std::string::npos ||
                                 low.find("temporar") != std::string::npos ||
                                 low.find("try again") != std::string::npos;
            if (!passing) return tl::make_unexpected(std::move(sentence));
            ++failed;
            continue;
        }
        json::Value v = body_json(got->body);
        const auto* status = member(v, "status");
        const std::string_view s = status && status->is_string() ? std::string_view(status->get_string()) : "";
        if (s == "error") {
            const auto m = text_member(v, "error_message");
            return tl::make_unexpected(fmt::format("AI33 Pro: {}", m ? *m : "the voiceover failed."));
        }
        // A readable answer ends the run of failures, so the pause falls back to timing.poll and a
        // later timeout no longer blames a busy server.
        failed = 0;
        // Any state other than "error" and "done", including a missing one, means keep polling.
        if (s != "done") continue;
        const auto* length_of = member(v, "text_length");
        const auto length = length_of ? json::as_number(*length_of) : std::nullopt;
        const auto* truncated = member(v, "text_truncated");
        // The flag alone doesn't fail the task; the reported length must also be below the length
        // sent, counted in UTF-16 units. With 5000 units sent, a text_length of 4000 fails and one
        // of 5000 passes.
        if (truncated && truncated->is_bool() && truncated->get_bool() && length &&
            *length < static_cast<double>(kavro_core::text::utf16(in.text).size()))
            return tl::make_unexpected(std::string(
                "AI33 Pro shortened the text (text_truncated): this part of the script is too long for it."));
        Done done;
        const TranscriptState t = transcript_state(v, done.transcript_url);
        // The audio is finished but the transcript is not. The wait is measured from the first
        // such reply, and once timing.transcript_wait is over the task is returned without a
        // transcript address.
        if (t == TranscriptState::Pending) {
            if (!waiting_since) waiting_since = timing.now();
            if (timing.now() - *waiting_since < std::chrono::duration<double>(timing.transcript_wait).count()) continue;
        }
        // Moved last, since `status` and `s` point into `v`.
        done.reply = std::move(v);
        return done;
    }
}

}  // namespace

std::string api_base() {
    std::string base(DEFAULT_BASE);
    if (const char* e = std::getenv("KAVRO_AI33_API"); e != nullptr && *e != '\0') base = e;
    while (base.ends_with('/')) base.pop_back();
    return base;
}

// Sets the real clock and sleep and leaves the other members at their defaults. The start is fixed
// once per process, so all timings made here share one time line; only differences between two
// now() values matter to the code above.
Ai33Timing Ai33Timing::real() {
    static std::once_flag once;
    static std::chrono::steady_clock::time_point start;
    std::call_once(once, [] { start = std::chrono::steady_clock::now(); });
    Ai33Timing t;
    t.sleep = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
    t.now = [] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    return t;
}

std::string speed_text(double speed) {
    // Must come before the clamp, which would let NaN through because every comparison with it is
    // false.
    if (std::isnan(speed)) speed = 1;
    // Out-of-range speeds are pulled to the nearest end rather than refused: 2 gives "1.5", 0.1
    // gives "0.5" and 1 gives "1".
    speed = std::clamp(speed, 0.5, 1.5);
    // `{}` prints the shortest form that reads back to the same number, without ".0" for a whole one.
    return fmt::format("{}", speed);
}

// Builds a multipart body: a part for each field in the order given, then the closing delimiter,
// which has two extra dashes. Names and values are written unescaped, so the boundary must not
// occur in a value, and the content type header must name the same boundary.
std::string form_body(std::string_view boundary,
                      const std::vector<std::pair<std::string_view, std::string_view>>& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        out += fmt::format("--{}\r\nContent-Disposition: form-data; name=\"{}\"\r\n\r\n", boundary, name);
        out += value;
        out += "\r\n";
    }
    out += fmt::format("--{}--\r\n", boundary);
    return out;
}

// Picks the sentence by precedence: a refused key, then the service's own message, then the quota
// sentence for 429, then the bare status. So a 429 with a message shows that message.
std::string error_of(const http::HttpReply& reply) {
    if (reply.status == 401 || reply.status == 403)
        return "Invalid AI33 Pro API key or unauthorized request. Check it in Settings.";
    const json::Value v = body_json(reply.body);
    std::string detail;
    // The second member is read only if the first is not a string; an empty first one leads on to
    // the status sentences.
    if (const auto* m = member(v, "error_message"); m && m->is_string()) {
        detail = std::string(m->get_string());
    } else if (const auto* m2 = member(v, "message"); m2 && m2->is_string()) {
        detail = std::string(m2->get_string());
    }
    if (!detail.empty()) return fmt::format("AI33 Pro: {}", detail);
    if (reply.status == 429) return "AI33 Pro quota exceeded or rate limit reached. Try again later.";
    return fmt::format("AI33 Pro request failed (HTTP {}).", reply.status);
}

// Makes up to three attempts, pausing for timing.retry and then twice that. The value may be a
// reply with a failed status, so callers must check the status themselves; an error means
// cancelled or that the last attempt got no answer.
tl::expected<http::HttpReply, VoiceError> fetch_file(http::Http& h, const std::string& url, const Ai33Timing& timing,
                                                     const Cancel& cancel) {
    if (cancelled(cancel)) return tl::make_unexpected(std::string("cancelled"));
    std::optional<http::HttpReply> last;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        http::HttpRequest request;
        request.url = url;
        auto got = h.send(std::move(request));
        // A 404 is retried along with 429, server errors and lost connections; other statuses are
        // returned at once.
        const bool again = !got || got->status == 404 || got->status == 429 || got->status >= 500;
        if (!again) return std::move(*got);
        if (got) {
            last = std::move(*got);
        } else {
            // Forgets an earlier reply so that the result tells of the last attempt: a 503
            // followed by two lost connections ends as "unreachable", not as HTTP 503.
            last.reset();
        }
        if (attempt == 3) break;
        timing.sleep(timing.retry * attempt);
        if (cancelled(cancel)) return tl::make_unexpected(std::string("cancelled"));
    }
    if (last) return std::move(*last);
    return tl::make_unexpected(std::string("unreachable"));
}

// Accepts either an object with "words" or an array whose first element is such an object; further
// elements are ignored. Entries without numeric times and a text are skipped, and when none is
// left the result is nullopt rather than an empty list.
std::optional<std::vector<transcript::TranscriptWord>> read_transcript(std::string_view body) {
    // Some two megabytes of timed words for an hour of speech.
    auto parsed = json::parse(body, json::Bounds{8 << 20, 0});
    if (!parsed) return std::nullopt;
    const json::Value* t = &*parsed;
    if (const auto* a = t->if_array()) {
        if (a->empty() || !a->front().is_object()) return std::nullopt;
        t = &a->front();
    }
    if (!t->is_object()) return std::nullopt;
    const auto* words = member(*t, "words");
    if (!words || !words->is_array()) return std::nullopt;
    std::vector<transcript::TranscriptWord> out;
    for (const auto& e : words->get_array()) {
        const auto* start = member(e, "start");
        const auto* end = member(e, "end");
        const auto* text = member(e, "text");
        if (!start || !end || !text || !start->is_number() || !end->is_number() || !text->is_string()) continue;
        transcript::TranscriptWord w;
        w.text = std::string(text->get_string());
        if (const auto* type = member(e, "type"); type && type->is_string()) w.kind = std::string(type->get_string());
        w.start = *json::as_number(*start);
        w.end = *json::as_number(*end);
        out.push_back(std::move(w));
    }
    if (out.empty()) return std::nullopt;
    return out;
}

// Folds every failure, cancelling included, into nullopt, because the speech is still usable
// without its timed words.
std::optional<std::vector<transcript::TranscriptWord>> transcript_of(http::Http& h, const std::string& url,
                                                                     const Ai33Timing& timing, const Cancel& cancel) {
    auto got = fetch_file(h, url, timing, cancel);
    if (!got || !is_ok(got->status)) return std::nullopt;
    return read_transcript(got->body);
}

tl::expected<Ai33Speech, VoiceError> speech_with_transcript(http::Http& h, const Ai33Ask& ask, std::string_view base,
                                                            const Ai33Timing& timing, const Cancel& cancel) {
    auto in = checked(ask);
    if (!in) return tl::make_unexpected(std::move(in.error()));
    auto task = submit(h, *in, speed_text(ask.speed), base, timing, cancel);
    if (!task) return tl::make_unexpected(std::move(task.error()));
    auto done = poll(h, *in, *task, base, timing, cancel);
    if (!done) return tl::make_unexpected(std::move(done.error()));

    const json::Value* meta = member(done->reply, "metadata");
    const auto audio_url = meta ? text_member(*meta, "audio_url") : std::nullopt;
    // Checked only now because poll() judges the state and the transcript, not the audio address.
    if (!audio_url) return tl::make_unexpected(std::string("AI33 Pro finished but returned no audio."));
    auto audio = fetch_file(h, *audio_url, timing, cancel);
    if (!audio) {
        // The flag is asked again because fetch_file() reports cancelling with a short internal
        // word that is not meant for the user.
        if (cancelled(cancel)) return tl::make_unexpected(std::string(CANCELLED));
        return tl::make_unexpected(
            fmt::format("Couldn't download the AI33 Pro audio: the connection to AI33's file "
                        "server ({}) failed three times. Check the internet connection and "
                        "try again.",
                        host_of(*audio_url)));
    }
    if (!is_ok(audio->status))
        return tl::make_unexpected(fmt::format("Couldn't download the AI33 Pro audio (HTTP {}).", audio->status));
    if (audio->body.empty()) return tl::make_unexpected(std::string("AI33 Pro returned an empty audio file."));

    Ai33Speech out;
    // Stays unset when the member is absent or can't be read as a number.
    if (const auto* cost = member(done->reply, "credit_cost")) out.credit_cost = json::as_number(*cost);
    out.audio = std::move(audio->body);
    out.task_id = std::move(*task);
    // Comes last, after the audio is in hand, so nothing that happens here can lose the speech.
    if (done->transcript_url) out.transcript = transcript_of(h, *done->transcript_url, timing, cancel);
    return out;
}

}  // namespace kavro_voice::ai33

/*
 * Runs one turn against Gemini's streaming endpoint. Each pass of gemini_turn streams an answer
 * through stream_answer, where take_event collects its parts and forwards text at once;
 * status_step then decides whether to ask again, and finish_answer judges the end of the stream.
 * Function calls go through call_tools, and the model's parts and the responses are appended to
 * contents for the next pass. GeminiTurnState carries the model in use, a pending notice and the
 * number of waits across passes, while GeminiAnswer is fresh for each.
 */
#include <fmt/format.h>
#include <boost/json/parse.hpp>
#include <cmath>
#include <variant>

#include "kavro_ai/jstext.h"
#include "kavro_ai/key_ais.h"
#include "kavro_ai/log.h"
#include "kavro_ai/sse.h"
#include "key_ais/detail.h"

namespace kavro_ai::key_ais {

namespace json = boost::json;
using kavro_net::http::HttpReply;
using kavro_net::http::StreamSink;
using namespace std::chrono_literals;

namespace {

constexpr std::size_t GEMINI_MAX_EXCHANGES = 12;
// An error answer is read for its reason only.
constexpr std::size_t GEMINI_ERROR_BYTES = std::size_t{1} << 20;
// The most bytes of one streamed answer: its events hold one turn's text and tool calls.
constexpr std::size_t GEMINI_ANSWER_BYTES = std::size_t{16} << 20;

// Picks the thinking setting from the model's name; none means the request carries no
// generationConfig.
std::optional<json::object> thinking_for(std::string_view model) {
    if (model.starts_with("gemini-2.5-flash")) return json::object{{"thinkingBudget", 0}};
    // These names hold no version number, so the parsing below would give none for them.
    if (model == "gemini-pro-latest" || model == "gemini-flash-lite-latest" || model == "gemini-flash-latest")
        return json::object{{"thinkingLevel", "low"}};
    if (!model.starts_with("gemini-")) return std::nullopt;
    std::string_view major = model.substr(7);
    // Keeps what precedes the first '-' or '.': gemini-3.1-pro leaves "3" and gets the low level,
    // gemini-2.0-flash leaves "2" and gets nothing. With neither sign present, both finds give
    // npos and the whole rest is kept.
    major = major.substr(0, std::min(major.find('-'), major.find('.')));
    if (major.starts_with('+')) major.remove_prefix(1);
    if (major.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (const char c : major) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after every digit, so v stays far below the 64-bit limit however long the number
        // is.
        if (v > UINT32_MAX) return std::nullopt;
    }
    if (v > 2) return json::object{{"thinkingLevel", "low"}};
    return std::nullopt;
}

json::object gemini_body(std::string_view model, const KeyTurn& turn, const json::array& contents) {
    json::object body;
    body["systemInstruction"] = json::object{{"parts", json::array{json::object{{"text", turn.system}}}}};
    body["contents"] = contents;
    body["tools"] = gemini_tools();
    body["toolConfig"] = json::object{{"functionCallingConfig", json::object{{"mode", "VALIDATED"}}}};
    if (auto t = thinking_for(model)) body["generationConfig"] = json::object{{"thinkingConfig", std::move(*t)}};
    return body;
}

// The wait a 429 asks for: its first usable "retryDelay", else 20 s then 40 s; always 1 to 60 s.
std::chrono::milliseconds retry_delay(const json::value& error, int waits) {
    double seconds = waits == 0 ? 20 : 40;
    if (const auto* details = detail::at(error, "/error/details"); details != nullptr && details->is_array()) {
        for (const auto& d : details->get_array()) {
            const std::string_view text = detail::string_at(d, "retryDelay");
            // Takes values such as "37s", which gives 37000 ms. Anything else is passed over, and
            // the search goes on to the next detail.
            if (!text.ends_with('s')) continue;
            const std::string number(text.substr(0, text.size() - 1));
            char* end = nullptr;
            const double v = number.empty() ? 0 : std::strtod(number.c_str(), &end);
            // strtod alone would also take "inf", "0x10" or "1e3"; this allows only digits, point
            // and signs. The end check then refuses leftovers, as in "1-2".
            const bool decimal = !number.empty() && number.find_first_not_of("0123456789.+-") == std::string::npos;
            if (!decimal || end == nullptr || *end != '\0') continue;
            seconds = std::isnan(v) ? 1 : v;
            break;
        }
    }
    // Applies to the service's own value as well: "0.4s" waits 1 s and "300s" waits 60 s.
    seconds = std::clamp(seconds, 1.0, 60.0);
    return std::chrono::milliseconds(static_cast<std::int64_t>(std::llround(seconds * 1000)));
}

// One answer as its events arrive.
struct GeminiAnswer {
    // Set as soon as the head arrives, because the chunk handler chooses between error body and
    // events by it.
    std::uint16_t status = 0;
    // Whole parts in order of arrival, later sent back as the model's message.
    json::array parts;
    std::optional<std::string> finish;
    bool blocked = false;
    // Set when the byte limit is passed or when the reader refuses a piece.
    bool too_long = false;
    // Events that were a piece of an answer (candidates or feedback on the prompt), and the body's bytes so far.
    std::size_t taken = 0;
    // Counts 2xx bodies only; an error body has its own limit.
    std::size_t bytes = 0;
    std::string error_body;
};

bool declined_reason(std::string_view reason) {
    return reason == "SAFETY" || reason == "RECITATION" || reason == "BLOCKLIST" || reason == "PROHIBITED_CONTENT" ||
           reason == "SPII";
}

// Takes one event into the answer, its text to the sink; false once the prompt was blocked.
bool take_event(const json::value& event, GeminiAnswer& answer, Sink& sink) {
    if (detail::array_at(event, "candidates") != nullptr || detail::at(event, "/promptFeedback") != nullptr)
        ++answer.taken;
    // The mere presence of a block reason is enough; its value isn't looked at.
    if (detail::at(event, "/promptFeedback/blockReason") != nullptr) {
        answer.blocked = true;
        return false;
    }
    const json::array* candidates = detail::array_at(event, "candidates");
    if (candidates == nullptr || candidates->empty()) return true;
    // Only the first candidate is read.
    const json::value& candidate = candidates->front();
    if (const auto* parts = detail::at(candidate, "/content/parts"); parts != nullptr && parts->is_array()) {
        for (const auto& part : parts->get_array()) {
            // Every part is kept, even thoughts and parts that aren't objects, so the next request
            // repeats the model's content in full. Only text not marked as a thought reaches the
            // sink.
            answer.parts.push_back(part);
            if (!part.is_object()) continue;
            const auto* text = part.get_object().if_contains("text");
            const auto* thought = part.get_object().if_contains("thought");
            const bool is_thought = thought != nullptr && thought->is_bool() && thought->get_bool();
            if (text != nullptr && text->is_string() && !is_thought) sink.text(text->get_string());
        }
    }
    if (candidate.is_object())
        if (const auto* f = candidate.get_object().if_contains("finishReason"); f != nullptr && f->is_string())
            answer.finish = std::string(f->get_string());
    return true;
}

// What a turn carries from one exchange to the next.
struct GeminiTurnState {
    // A reference, so the turn must outlive this state.
    const KeyTurn& turn;
    std::string key;
    std::vector<std::string> secrets;
    Headers headers;
    std::string model;
    // The old and the new model name. Once set it stays set, which limits a turn to one switch.
    std::optional<std::pair<std::string, std::string>> switched;
    bool notice_due = false;
    // Counted over the whole turn; a good answer doesn't reset it.
    int waits = 0;
};

// Streams one answer, its text passed on as it comes (after the notice of a model switch, once the answer is a
// 2xx); false when no whole answer arrived. The answer keeps an error answer's body for its reason.
bool stream_answer(GeminiTurnState& st, const json::array& contents, const CancelFlag& stop, Sink& sink,
                   GeminiAnswer& answer, sse::SseReader& reader) {
    std::vector<json::value> events;
    const StreamSink stream{
        .head =
            [&](const HttpReply& head) {
                answer.status = head.status;
                // The notice waits for a 2xx. If the new model first answers 429, it stays due and
                // is given on a later pass, and a new model that fails outright is never
                // announced.
                if (head.status >= 200 && head.status <= 299 && st.notice_due) {
                    st.notice_due = false;
                    sink.text(fmt::format("{} isn't available to this Gemini API key — {} switched to {}.\n\n",
                                          st.switched->first, st.turn.app, st.switched->second));
                    sink.model_changed(st.switched->first, st.switched->second);
                }
                return true;
            },
        .chunk =
            [&](std::string_view piece) {
                if (cancelled(stop)) return false;
                if (answer.status < 200 || answer.status > 299) {
                    // The body never grows past the limit, so this can't wrap below zero. Once it
                    // is full, further pieces are accepted but add nothing, and the call can still
                    // end with its status.
                    const std::size_t room = GEMINI_ERROR_BYTES - answer.error_body.size();
                    answer.error_body.append(piece.substr(0, room));
                    return true;
                }
                answer.bytes += piece.size();
                // The vector is reused between pieces; without this, earlier events would be taken
                // twice.
                events.clear();
                const bool fits = answer.bytes <= GEMINI_ANSWER_BYTES && reader.feed(piece, events);
                // Events are taken even when the piece didn't fit, so text already read still
                // reaches the sink. A blocked prompt returns before too_long is set and so is
                // reported as declined.
                for (const auto& e : events)
                    if (!take_event(e, answer, sink)) return false;
                if (!fits) answer.too_long = true;
                return fits;
            }};
    const std::string url =
        fmt::format("{}/{}:streamGenerateContent?alt=sse", st.turn.hosts.gemini, url_encode(st.model));
    const auto done =
        st.turn.transport.stream(detail::post_request(url, st.headers, gemini_body(st.model, st.turn, contents)),
                                 stream, detail::token_of(stop));
    if (done) answer.status = done->status;
    return static_cast<bool>(done);
}

TurnResult failure(ErrorCode code, std::string sentence) {
    return tl::make_unexpected(Error{code, std::move(sentence)});
}

// The exchange is asked again: with another model, or after a wait.
struct AskAgain {};
using Step = std::variant<AskAgain, TurnResult>;

// What an answer's status means: none for a 2xx to read on, else ask again or end the turn.
std::optional<Step> status_step(GeminiTurnState& st, const GeminiAnswer& answer, std::size_t exchanges,
                                const CancelFlag& stop, const Wait& wait) {
    if (answer.status == 404) {
        std::optional<std::string> next;
        // Another model is looked up only before the first completed exchange and only once. A 404
        // after that ends the turn, and the list of models isn't fetched for it.
        if (exchanges == 0 && !st.switched)
            next = replacement_model(gemini_models(st.turn.transport, st.key, st.turn.hosts, stop), st.model);
        if (!next)
            return failure(ErrorCode::NoModel,
                           fmt::format("Gemini model \"{}\" isn't available to this key.", st.turn.model));
        log::line(fmt::format("Gemini: {} is not available, switching to {}", st.model, *next), st.secrets);
        // Must run before st.model is overwritten, or both halves of the pair would name the new
        // model.
        st.switched.emplace(st.model, *next);
        st.notice_due = true;
        st.model = *next;
        if (cancelled(stop)) return TurnResult{claude::Cancelled{}};
        return AskAgain{};
    }
    if (answer.status == 429) {
        const json::value error = detail::read_json(answer.error_body);
        // Comes before any waiting, since a daily quota won't free up within a minute.
        if (daily_quota(error)) return TurnResult{claude::LimitReached{}};
        // Two waits are allowed in a turn, 20 s and then 40 s unless the reply names its own; the
        // third 429 ends it.
        if (st.waits == 2)
            return failure(ErrorCode::Limit, "Gemini's per-minute limit is reached — try again in a minute.");
        wait(retry_delay(error, st.waits));
        ++st.waits;
        // The flag may have been raised during the wait, so it is read again before another
        // request.
        if (cancelled(stop)) return TurnResult{claude::Cancelled{}};
        return AskAgain{};
    }
    if (answer.status < 200 || answer.status > 299) {
        log::line(fmt::format("Gemini: status {}: {}", answer.status, jstext::slice(answer.error_body, 300)),
                  st.secrets);
        return failure(ErrorCode::Status, fmt::format("Gemini answered {}.", answer.status));
    }
    return std::nullopt;
}

// Reads the stream's last events; the turn's end when the answer is no answer, or one that was declined or failed.
std::optional<TurnResult> finish_answer(GeminiAnswer& answer, sse::SseReader& reader, Sink& sink,
                                        const std::vector<std::string>& secrets) {
    std::vector<json::value> events;
    // The reader may still hold a last event, whose text, calls or block reason would otherwise be
    // lost.
    reader.finish(events);
    for (const auto& e : events)
        if (!take_event(e, answer, sink)) return failure(ErrorCode::Declined, "Gemini declined to answer this.");
    // A stream that held no piece of an answer (a web page, a cut-off or garbled body, `{}`) is no answer.
    if (answer.taken == 0) {
        log::line(fmt::format("Gemini: no event of an answer in {} bytes", answer.bytes), secrets);
        return failure(ErrorCode::Unreadable, "Gemini's answer couldn't be read.");
    }
    // STOP, MAX_TOKENS and a stream without any finish reason go on to the function calls; every
    // other reason ends the turn.
    if (answer.finish && *answer.finish != "STOP" && *answer.finish != "MAX_TOKENS") {
        if (declined_reason(*answer.finish)) return failure(ErrorCode::Declined, "Gemini declined to answer this.");
        return failure(ErrorCode::Failed, "Gemini could not answer.");
    }
    return std::nullopt;
}

// Runs the answer's function calls in order: their responses, or none once the turn was stopped.
std::optional<json::array> call_tools(const std::vector<const json::value*>& calls, const tools::ToolBridge& bridge,
                                      const CancelFlag& stop) {
    json::array responses;
    for (const json::value* part : calls) {
        const json::value& call = part->get_object().at("functionCall");
        const std::string_view name = detail::string_at(call, "name");
        const json::value* args = call.is_object() ? call.get_object().if_contains("args") : nullptr;
        // Arguments that are missing or not an object become {}, so the tool always receives an
        // object.
        const tools::ToolOutcome outcome =
            detail::call_tool(bridge, name, args != nullptr && args->is_object() ? *args : json::object{});
        if (cancelled(stop)) return std::nullopt;
        const std::string text = jstext::stringify(outcome.data);
        boost::system::error_code ec;
        // With an error code the parse reports failure instead of throwing, and text that doesn't
        // read back is wrapped as {"text": ...}.
        json::value v = json::parse(text, ec);
        if (ec) v = json::object{{"text", text}};
        json::object r;
        r["name"] = name;
        // The key alone tells the model whether the tool succeeded.
        r["response"] = json::object{{outcome.ok ? "output" : "error", std::move(v)}};
        const json::value* id = call.is_object() ? call.get_object().if_contains("id") : nullptr;
        // The id is returned only when the call carried a string one.
        if (id != nullptr && id->is_string()) r["id"] = *id;
        responses.push_back(json::object{{"functionResponse", std::move(r)}});
    }
    return responses;
}

}  // namespace

TurnResult gemini_turn(const KeyTurn& turn, const tools::ToolBridge& bridge, const CancelFlag& stop, Sink& sink,
                       const Wait& wait) {
    const std::string key = detail::trimmed_key(turn.key);
    if (key.empty()) return failure(ErrorCode::NoKey, "Add a Gemini API key in Settings → AI & keys.");
    GeminiTurnState st{.turn = turn,
                       .key = key,
                       .secrets = {key},
                       .headers = {{"x-goog-api-key", key}},
                       .model = std::string(turn.model),
                       .switched = std::nullopt};

    json::array contents;
    contents.push_back(json::object{{"role", "user"}, {"parts", json::array{json::object{{"text", turn.prompt}}}}});
    // Only a pass that ran tools is counted; the continue after a model switch or a wait skips the
    // increment, so those don't use up the 12.
    for (std::size_t exchanges = 0;;) {
        if (cancelled(stop)) return claude::Cancelled{};
        // Fresh on each pass, so a half-read event or an old error body can't leak into the next
        // attempt.
        GeminiAnswer answer;
        sse::SseReader reader;
        const bool whole = stream_answer(st, contents, stop, sink, answer, reader);
        // blocked and too_long are tested before whole: both make the chunk handler return false,
        // and a stream broken off that way would otherwise be reported as unreachable.
        if (answer.blocked) return failure(ErrorCode::Declined, "Gemini declined to answer this.");
        if (answer.too_long) {
            log::line("Gemini: an event longer than the reader's bound", st.secrets);
            return failure(ErrorCode::Unreadable, "Gemini's answer couldn't be read.");
        }
        if (!whole) {
            // A stopped stream is also not whole, so cancellation is ruled out before the service
            // is blamed.
            if (cancelled(stop)) return claude::Cancelled{};
            log::line(fmt::format("Gemini: no whole answer (status {})", answer.status), st.secrets);
            return failure(ErrorCode::Unreachable, "Gemini could not be reached.");
        }
        if (auto step = status_step(st, answer, exchanges, stop, wait)) {
            if (std::holds_alternative<AskAgain>(*step)) continue;
            return std::get<TurnResult>(std::move(*step));
        }
        if (auto end = finish_answer(answer, reader, sink, st.secrets)) return std::move(*end);

        // These pointers reach into answer.parts, so call_tools has to finish before the parts are
        // moved into contents below.
        std::vector<const json::value*> calls;
        for (const auto& part : answer.parts)
            if (part.is_object() && part.get_object().contains("functionCall")) calls.push_back(&part);
        if (calls.empty()) return claude::Done{};
        auto responses = call_tools(calls, bridge, stop);
        if (!responses) return claude::Cancelled{};
        // The model's calls go in before the responses that answer them, and neither is added when
        // the turn was cancelled.
        contents.push_back(json::object{{"role", "model"}, {"parts", std::move(answer.parts)}});
        contents.push_back(json::object{{"role", "user"}, {"parts", std::move(*responses)}});
        if (++exchanges == GEMINI_MAX_EXCHANGES) return claude::CutShort{};
    }
}

}  // namespace kavro_ai::key_ais

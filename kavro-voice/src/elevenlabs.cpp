/*
 * Asks ElevenLabs for speech with character times and turns the reply into audio bytes plus an
 * alignment. speech_with_timestamps runs the whole path: speech_request checks the ask and builds
 * the POST, the Http object sends it, and read_reply checks status, JSON, timings and audio in
 * that order. A failing step ends the path with a sentence that can be shown to the user. The
 * functions share no state, so a request can be built or a reply read without a connection.
 * read_options stands apart and fills the settings that speech_request later puts in the body.
 */
#include <kavro_core/base64.h>
#include <kavro_core/text.h>
#include <kavro_run/js.h>
#include <kavro_voice/elevenlabs.h>

#include <fmt/format.h>
#include <boost/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace kavro_voice::elevenlabs {

namespace json = kavro_core::json;

namespace {

constexpr std::string_view NO_CONNECTION = "Failed to connect to ElevenLabs. Please check network connectivity.";
// Stands for two failures in read_reply: a body that gives no JSON value and audio that is not
// valid base64.
constexpr std::string_view UNREADABLE = "ElevenLabs returned an unreadable response.";

// The text without the script engine's white space at either end.
std::string trimmed(std::string_view text) {
    // The trim works on UTF-16 units, so the text is converted there and back.
    const std::u16string units = kavro_core::text::utf16(text);
    return kavro_run::js::utf8_of(kavro_run::js::trim(units));
}

// Changes only A to Z. Bytes of multi-byte UTF-8 characters pass through untouched and the
// system's locale plays no part.
std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// A time of an alignment: a number as it is, a text holding a decimal number (white space around it allowed),
// NaN for anything else.
double time_of(const json::Value& v) {
    if (const auto x = json::as_number(v)) return *x;
    if (const auto* s = v.if_string()) {
        const std::string t = trimmed(std::string_view(s->data(), s->size()));
        double x = 0;
        // The number must use up the whole text: "1.5" is read, while "1.5s" stops early, fails
        // the `end` test and ends as NaN. A number out of range sets `ec` and ends the same way.
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), x, std::chars_format::general);
        if (ec == std::errc() && end == t.data() + t.size() && !t.empty()) return x;
        // A leading "+" is a decimal number too; from_chars alone refuses it.
        if (t.size() > 1 && t[0] == '+' && t[1] != '-') {
            const auto [e2, ec2] = std::from_chars(t.data() + 1, t.data() + t.size(), x, std::chars_format::general);
            if (ec2 == std::errc() && e2 == t.data() + t.size()) return x;
        }
    }
    // NaN instead of an error lets as_alignment keep one time per character even when a single
    // time is unusable.
    return std::numeric_limits<double>::quiet_NaN();
}

// Finds the service's own explanation under "detail", which may be an object with a text "message"
// or a plain text. Any other shape gives an empty string, and so does the null value read_reply
// passes for a body it could not parse.
std::string detail_of(const json::Value& v) {
    const auto* o = v.if_object();
    if (!o) return {};
    const auto* detail = o->if_contains("detail");
    if (!detail) return {};
    if (const auto* d = detail->if_object()) {
        if (const auto* m = d->if_contains("message"); m && m->is_string()) return std::string(m->get_string());
    }
    if (const auto* s = detail->if_string()) return std::string(*s);
    return {};
}

// The service's own detail wins over the fixed sentences, which are chosen by status only when
// that detail is empty.
std::string status_sentence(std::uint16_t status, const json::Value& v) {
    if (const std::string detail = detail_of(v); !detail.empty()) return fmt::format("ElevenLabs error: {}", detail);
    switch (status) {
        case 401:
        case 403:
            return "Invalid ElevenLabs API key or unauthorized request.";
        case 422:
            return "ElevenLabs rejected the request settings or text.";
        case 429:
            return "ElevenLabs quota exceeded or rate limit reached.";
        default:
            return fmt::format("ElevenLabs generation failed with status HTTP {}.", status);
    }
}

// The values come in the order of KEYS in read_options, from voiceId at 0 to useSpeakerBoost at 7,
// and none of the pointers may be null. Reading stops at the first value of the wrong kind and
// returns its error. A new option has to be added at the same position in both places.
json::Read<ElevenLabsOptions> options_of_values(const json::Value* const (&v)[8]) {
    ElevenLabsOptions o;
    auto text = [](const json::Value& x, std::string& out) -> json::Read<void> {
        auto s = json::read_string(x);
        if (!s) return tl::make_unexpected(s.error());
        out = std::move(*s);
        return {};
    };
    auto number = [](const json::Value& x, double& out) -> json::Read<void> {
        auto d = json::read_f64(x);
        if (!d) return tl::make_unexpected(d.error());
        out = *d;
        return {};
    };
    if (auto r = text(*v[0], o.voice_id); !r) return tl::make_unexpected(r.error());
    if (auto r = text(*v[1], o.model_id); !r) return tl::make_unexpected(r.error());
    if (auto r = text(*v[2], o.output_format); !r) return tl::make_unexpected(r.error());
    if (auto r = number(*v[3], o.stability); !r) return tl::make_unexpected(r.error());
    if (auto r = number(*v[4], o.similarity_boost); !r) return tl::make_unexpected(r.error());
    if (auto r = number(*v[5], o.style); !r) return tl::make_unexpected(r.error());
    if (auto r = number(*v[6], o.speed); !r) return tl::make_unexpected(r.error());
    auto boost = json::read_bool(*v[7]);
    if (!boost) return tl::make_unexpected(boost.error());
    o.use_speaker_boost = *boost;
    return o;
}

}  // namespace

// An unset or empty variable leaves the default base. Slashes at the end are removed because
// speech_request starts its path with one.
std::string api_base() {
    std::string base(DEFAULT_BASE);
    if (const char* e = std::getenv("KAVRO_ELEVENLABS_API"); e != nullptr && *e != '\0') base = e;
    while (base.ends_with('/')) base.pop_back();
    return base;
}

// Takes the options either as an array of exactly eight values in KEYS order or as an object with
// all eight keys. Other keys in an object are passed over, and no missing key is filled with a
// default here.
json::Read<ElevenLabsOptions> read_options(const json::Value& v) {
    static constexpr std::string_view KEYS[8] = {"voiceId",         "modelId", "outputFormat", "stability",
                                                 "similarityBoost", "style",   "speed",        "useSpeakerBoost"};
    const json::Value* values[8] = {};
    if (const auto* a = v.if_array()) {
        if (a->size() != 8) return tl::make_unexpected(json::invalid_length(a->size(), "8 elements"));
        for (std::size_t i = 0; i < 8; ++i) values[i] = &(*a)[i];
        return options_of_values(values);
    }
    const auto* o = v.if_object();
    if (!o) return tl::make_unexpected(json::wrong_type(v, "struct ElevenLabsOptions"));
    for (std::size_t i = 0; i < 8; ++i) {
        values[i] = o->if_contains(KEYS[i]);
        if (!values[i]) return tl::make_unexpected(json::missing_field(KEYS[i]));
    }
    return options_of_values(values);
}

// Percent-encodes byte by byte: a space becomes "%20", a slash "%2F", and "é", two bytes in UTF-8,
// becomes "%C3%A9". An encoded voice id therefore stays a single segment of the URL path.
std::string encode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          std::string_view("!'()*-._~").find(c) != std::string_view::npos;
        if (keep) {
            out.push_back(c);
        } else {
            // The cast gives bytes above 0x7F their value from 128 to 255; a plain char may be
            // negative there.
            out += fmt::format("%{:02X}", static_cast<unsigned char>(c));
        }
    }
    return out;
}

// Strict about the shape and lenient about the elements: a missing or uneven list rejects the
// alignment, while a bad time only becomes NaN.
std::optional<alignment::CharacterAlignment> as_alignment(const json::Value& v) {
    const auto* o = v.if_object();
    if (!o) return std::nullopt;
    const auto* chars = o->if_contains("characters");
    const auto* starts = o->if_contains("character_start_times_seconds");
    const auto* ends = o->if_contains("character_end_times_seconds");
    if (!chars || !starts || !ends || !chars->is_array() || !starts->is_array() || !ends->is_array())
        return std::nullopt;
    const auto& c = chars->get_array();
    const auto& s = starts->get_array();
    const auto& e = ends->get_array();
    // The three lists are read with one index below, so their lengths must match. An empty
    // alignment counts as none, which lets read_reply try the next key.
    if (c.empty() || c.size() != s.size() || c.size() != e.size()) return std::nullopt;
    alignment::CharacterAlignment out;
    out.characters.reserve(c.size());
    out.starts.reserve(c.size());
    out.ends.reserve(c.size());
    for (std::size_t i = 0; i < c.size(); ++i) {
        if (const auto* str = c[i].if_string()) {
            out.characters.emplace_back(*str);
        } else {
            // An entry that is not a text is kept as its JSON text, since dropping it would shift
            // the later characters against their times.
            out.characters.push_back(json::to_text(c[i]));
        }
        out.starts.push_back(time_of(s[i]));
        out.ends.push_back(time_of(e[i]));
    }
    return out;
}

// Checks key, text and voice in that order and reports the first one that is blank after trimming.
// Nothing is sent from here.
tl::expected<kavro_net::http::HttpRequest, VoiceError> speech_request(const SpeechAsk& ask, std::string_view base) {
    const std::string key = trimmed(ask.api_key);
    if (key.empty()) return tl::make_unexpected(std::string("ElevenLabs API key is missing."));
    const std::string text = trimmed(ask.text);
    if (text.empty()) return tl::make_unexpected(std::string("Voiceover text cannot be empty."));
    // The voice of this ask comes first; the one in the options is used only when the first is
    // blank.
    std::string voice = trimmed(ask.voice_id);
    if (voice.empty()) voice = trimmed(ask.options.voice_id);
    if (voice.empty()) return tl::make_unexpected(std::string("No ElevenLabs voice selected. Please choose a voice."));

    const std::string model = ask.options.model_id.empty() ? std::string(DEFAULT_MODEL) : ask.options.model_id;
    const std::string format =
        ask.options.output_format.empty() ? std::string(DEFAULT_FORMAT) : ask.options.output_format;

    json::Object body;
    body["text"] = text;
    body["model_id"] = model;
    json::Object settings;
    settings["stability"] = json::num(ask.options.stability);
    settings["similarity_boost"] = json::num(ask.options.similarity_boost);
    settings["style"] = json::num(ask.options.style);
    settings["speed"] = json::num(ask.options.speed);
    settings["use_speaker_boost"] = ask.options.use_speaker_boost;
    body["voice_settings"] = std::move(settings);
    // Context is left out for models whose name starts with "eleven_v3" in any letter case. For
    // the others, both neighbours are trimmed before they are cut to CONTEXT_UNITS, and an empty
    // one is omitted instead of being sent as "".
    if (!ascii_lower(trimmed(model)).starts_with("eleven_v3")) {
        const std::string previous = kavro_run::js::tail16(trimmed(ask.previous_text), CONTEXT_UNITS);
        if (!previous.empty()) body["previous_text"] = previous;
        const std::string next = kavro_run::js::slice16(trimmed(ask.next_text), CONTEXT_UNITS);
        if (!next.empty()) body["next_text"] = next;
    }

    kavro_net::http::HttpRequest request;
    request.method = "POST";
    request.url = fmt::format("{}/v1/text-to-speech/{}/with-timestamps?output_format={}", base, encode(voice), format);
    request.headers = {{"xi-api-key", key}, {"Accept", "application/json"}};
    request.body = kavro_net::http::HttpBody{json::to_text(body), "application/json"};
    return request;
}

tl::expected<Speech, VoiceError> read_reply(std::uint16_t status, std::string_view body) {
    // Stays null when parsing fails or the body exceeds the bounds, so the status can still be
    // judged first.
    json::Value v = nullptr;
    // The speech's sound as base64 and its timings: some twenty minutes of speech fit, held mostly as one string.
    if (auto parsed = json::parse(body, json::Bounds{32 << 20, 64 << 20})) v = std::move(*parsed);
    // Must come before the null test: a failed request whose body is not JSON then still gets the
    // sentence for its status.
    if (status >= 300) return tl::make_unexpected(status_sentence(status, v));
    if (v.is_null()) return tl::make_unexpected(std::string(UNREADABLE));
    const auto* o = v.if_object();
    const auto* audio = o ? o->if_contains("audio_base64") : nullptr;
    if (!audio || !audio->is_string() || audio->get_string().empty())
        return tl::make_unexpected(std::string("ElevenLabs returned no audio."));
    Speech speech;
    // "alignment" is preferred. "normalized_alignment" is used when the first is absent or
    // as_alignment rejects it.
    for (const char* key : {"alignment", "normalized_alignment"}) {
        const auto* a = o->if_contains(key);
        if (!a) continue;
        if (auto found = as_alignment(*a)) {
            speech.alignment = std::move(*found);
            // Records which key supplied the times; an empty source after the loop means that
            // neither did.
            speech.source = key;
            break;
        }
    }
    if (speech.source.empty())
        return tl::make_unexpected(std::string("ElevenLabs returned no timing data (alignment) for the voiceover."));
    const auto& text = audio->get_string();
    auto bytes = kavro_core::base64::decode(std::string_view(text.data(), text.size()));
    if (!bytes) return tl::make_unexpected(std::string(UNREADABLE));
    if (bytes->empty()) return tl::make_unexpected(std::string("ElevenLabs returned an empty audio response."));
    speech.audio = std::move(*bytes);
    return speech;
}

tl::expected<Speech, VoiceError> speech_with_timestamps(kavro_net::http::Http& http, const SpeechAsk& ask,
                                                        std::string_view base, std::stop_token stop) {
    auto request = speech_request(ask, base);
    if (!request) return tl::make_unexpected(std::move(request.error()));
    auto reply = http.send(std::move(*request), std::move(stop));
    // The request got no reply at all. A stall with a known limit is reported in seconds, any
    // other cause with NO_CONNECTION.
    if (!reply) return tl::make_unexpected(unanswered("ElevenLabs", reply.error(), NO_CONNECTION));
    return read_reply(reply->status, reply->body);
}

}  // namespace kavro_voice::elevenlabs

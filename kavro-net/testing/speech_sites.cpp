#include "kavro_net_testing/speech_sites.h"

#include <kavro_core/base64.h>
#include <kavro_core/utf8.h>

#include <fmt/format.h>
#include <boost/json.hpp>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>

namespace kavro_net::testing {

namespace bj = boost::json;

namespace {

// The characters of the text, each as its own UTF-8 string.
std::vector<std::string> characters_of(std::string_view text) {
    std::vector<std::string> out;
    for (std::size_t at = 0; at < text.size();) {
        const auto d = kavro_core::utf8::decode(text, at);
        out.emplace_back(text.substr(at, d.next - at));
        at = d.next;
    }
    return out;
}

bool sounded(std::string_view c) {
    return !(c.size() == 1 && std::string_view(" \t\r\n.,;:!?-\"'()").find(c.front()) != std::string_view::npos);
}

void put_u32(std::string& out, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
}
void put_u16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

Answer json_answer(std::uint16_t status, const bj::value& body) {
    return Answer{status, "application/json", {}, bj::serialize(body)};
}

Answer no_key() { return json_answer(401, bj::object{{"detail", bj::object{{"message", "Invalid API key"}}}}); }

// The field of a form, or empty.
std::string field(const Asked& a, std::string_view name) {
    for (const auto& [n, v] : a.form)
        if (n == name) return v;
    return {};
}

// The words of the text with their times as the served audio speaks them.
bj::array transcript_words(std::string_view text) {
    bj::array words;
    const auto chars = characters_of(text);
    std::string word;
    std::size_t first = 0;
    for (std::size_t i = 0; i <= chars.size(); ++i) {
        const bool space = i == chars.size() || chars[i] == " " || chars[i] == "\n" || chars[i] == "\t";
        if (!space) {
            if (word.empty()) first = i;
            word += chars[i];
            continue;
        }
        if (word.empty()) continue;
        words.push_back(bj::object{{"text", word},
                                   {"type", "word"},
                                   {"start", static_cast<double>(first) * SPOKEN_CHARACTER_SECONDS},
                                   {"end", static_cast<double>(i) * SPOKEN_CHARACTER_SECONDS}});
        word.clear();
    }
    return words;
}

// The AI33 Pro tasks asked for, by id: their texts.
struct Tasks {
    std::mutex lock;
    std::map<std::string, std::string> texts;
    int next = 1;
};

}  // namespace

std::string spoken_wav(std::string_view text) {
    const auto chars = characters_of(text);
    const auto per = static_cast<std::size_t>(std::lround(SPOKEN_CHARACTER_SECONDS * SPOKEN_SAMPLE_RATE));
    std::string samples;
    samples.reserve(chars.size() * per * 2);
    for (const auto& c : chars) {
        const bool on = sounded(c);
        for (std::size_t k = 0; k < per; ++k) {
            const double t = static_cast<double>(k) / SPOKEN_SAMPLE_RATE;
            const double v = on ? 0.3 * std::sin(2 * std::numbers::pi * 220.0 * t) : 0.0;
            put_u16(samples, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v * 32767))));
        }
    }
    std::string out = "RIFF";
    put_u32(out, static_cast<std::uint32_t>(36 + samples.size()));
    out += "WAVEfmt ";
    put_u32(out, 16);
    put_u16(out, 1);
    put_u16(out, 1);
    put_u32(out, SPOKEN_SAMPLE_RATE);
    put_u32(out, SPOKEN_SAMPLE_RATE * 2);
    put_u16(out, 2);
    put_u16(out, 16);
    out += "data";
    put_u32(out, static_cast<std::uint32_t>(samples.size()));
    return out + samples;
}

void serve_speech(TestServer& server, const std::string& base, std::function<void()> wait) {
    for (const auto& voice : SPOKEN_VOICES) {
        server.route("POST", fmt::format("/v1/text-to-speech/{}/with-timestamps", voice), [wait](const Asked& a) {
            if (wait) wait();
            if (a.header("xi-api-key").empty()) return no_key();
            boost::system::error_code ec;
            const bj::value body = bj::parse(a.body, ec);
            const auto* text = !ec && body.is_object() ? body.get_object().if_contains("text") : nullptr;
            if (text == nullptr || !text->is_string() || text->get_string().empty())
                return json_answer(422, bj::object{{"detail", bj::object{{"message", "text is required"}}}});
            const std::string_view said = text->get_string();
            bj::array characters, starts, ends;
            std::size_t i = 0;
            for (const auto& c : characters_of(said)) {
                characters.emplace_back(c);
                starts.emplace_back(static_cast<double>(i) * SPOKEN_CHARACTER_SECONDS);
                ends.emplace_back(static_cast<double>(++i) * SPOKEN_CHARACTER_SECONDS);
            }
            const bj::object alignment{{"characters", characters},
                                       {"character_start_times_seconds", starts},
                                       {"character_end_times_seconds", ends}};
            return json_answer(200, bj::object{{"audio_base64", kavro_core::base64::encode(spoken_wav(said))},
                                               {"alignment", alignment},
                                               {"normalized_alignment", alignment}});
        });
    }
    auto tasks = std::make_shared<Tasks>();
    server.route("POST", "/v3/text-to-speech", [tasks, wait](const Asked& a) {
        if (wait) wait();
        if (a.header("xi-api-key").empty()) return no_key();
        const std::string text = field(a, "text");
        if (text.empty() || field(a, "voice_id").empty())
            return json_answer(400, bj::object{{"success", false}, {"error_message", "text and voice_id are needed"}});
        std::lock_guard hold(tasks->lock);
        const std::string id = fmt::format("task-{}", tasks->next++);
        tasks->texts[id] = text;
        return json_answer(200, bj::object{{"success", true}, {"task_id", id}});
    });
    const auto text_of = [tasks](const std::string& id) -> std::optional<std::string> {
        std::lock_guard hold(tasks->lock);
        const auto it = tasks->texts.find(id);
        if (it == tasks->texts.end()) return std::nullopt;
        return it->second;
    };
    server.route_under("GET", "/v1/task/", [text_of, base](const Asked& a) {
        if (a.header("xi-api-key").empty()) return no_key();
        const std::string id = a.path.substr(a.path.rfind('/') + 1);
        const auto text = text_of(id);
        if (!text) return json_answer(404, bj::object{{"error_message", "No such task."}});
        return json_answer(
            200, bj::object{{"status", "done"},
                            {"credit_cost", static_cast<std::int64_t>(text->size())},
                            {"text_length", static_cast<std::int64_t>(text->size())},
                            {"metadata", bj::object{{"audio_url", fmt::format("{}/speech-files/{}.wav", base, id)},
                                                    {"json_url", fmt::format("{}/speech-files/{}.json", base, id)}}}});
    });
    server.route_under("GET", "/speech-files/", [text_of](const Asked& a) {
        const std::string name = a.path.substr(a.path.rfind('/') + 1);
        const auto dot = name.rfind('.');
        const auto text = dot == std::string::npos ? std::nullopt : text_of(name.substr(0, dot));
        if (!text) return Answer{404, "text/plain", {}, "not found"};
        if (name.ends_with(".wav")) return Answer{200, "audio/wav", {}, spoken_wav(*text)};
        return json_answer(200, bj::object{{"words", transcript_words(*text)}});
    });
}

}  // namespace kavro_net::testing

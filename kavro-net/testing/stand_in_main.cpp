// The stock, sound and voice services' stand-in (and the Gemini API for the AI's picture plan and its chat turns)
// as a program, for trying the editor without the internet: it prints the lines to export for the editor and serves
// until its input closes. The voice lists answer a few ElevenLabs voices over two pages and a few AI33 Pro voices of
// every source; both services speak a script (see speech_sites.h). A chat turn on the Gemini API switches the
// video's captions on in a bigger size, then says so; one on the Anthropic API puts a dissolve on every cut, one on
// the OpenAI API takes the transitions off again (the lines printed name their addresses). The line "hold" on its
// input keeps every chat answer and every speech answer waiting until the line "answer" (a slow service).
// Speech-to-text answers a few fixed words. `keys {service}` instead stores stand-in keys for these sites and the
// Gemini API in the desktop keyring's item "keys" of that service, as a user who saved keys earlier has them.
#include "kavro_net/keys.h"
#include "kavro_net/store.h"
#include "kavro_net_testing/ai_sites.h"
#include "kavro_net_testing/speech_sites.h"
#include "kavro_net_testing/stock_sites.h"

#include <fmt/format.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>

namespace {

using kavro_net::testing::Answer;
using kavro_net::testing::Asked;

Answer json_answer(std::string body) { return Answer{200, "application/json", {}, std::move(body)}; }

bool has_param(const std::string& query, const std::string& pair) {
    return ("&" + query + "&").find("&" + pair + "&") != std::string::npos;
}

void serve_voice_lists(kavro_net::testing::TestServer& server) {
    server.route("GET", "/v2/voices", [](const Asked& a) {
        if (a.header("xi-api-key").empty()) return Answer{401, "application/json", {}, R"({"detail":"no key"})"};
        if (has_param(a.query, "next_page_token=p2"))
            return json_answer(R"({"voices":[{"voice_id":"el-3","name":"Cyrus","labels":{"accent":"american",)"
                               R"("gender":"male"}}],"has_more":false})");
        return json_answer(R"({"voices":[{"voice_id":"el-1","name":"Ada","labels":{"accent":"british",)"
                           R"("gender":"female"}},{"voice_id":"el-2","name":"Bram","labels":{"gender":"male"}}],)"
                           R"("has_more":true,"next_page_token":"p2"})");
    });
    server.route("GET", "/v3/voices", [](const Asked& a) {
        if (a.header("xi-api-key").empty()) return Answer{401, "application/json", {}, R"({"message":"no key"})"};
        std::string provider = "?";
        for (const char* p : {"elevenlabs", "minimax", "clone", "edge", "kokoro", "vbee", "fishaudio"})
            if (has_param(a.query, std::string("provider=") + p)) provider = p;
        return json_answer(fmt::format(R"({{"data":[{{"voice_id":"{0}-1","name":"Mia {0}","accent":"en-us",)"
                                       R"("gender":"female"}},{{"voice_id":"{0}-2","name":"Noah {0}",)"
                                       R"("gender":"male"}}],"pagination":{{"has_more":false}}}})",
                                       provider));
    });
}

// ElevenLabs' speech-to-text: whatever the sound, the same few words a second apart, so the Auto captions page can
// be tried with the paid service too.
void serve_speech_to_text(kavro_net::testing::TestServer& server) {
    server.route("POST", "/v1/speech-to-text", [](const Asked& a) {
        if (a.header("xi-api-key").empty()) return Answer{401, "application/json", {}, R"({"detail":"no key"})"};
        return json_answer(R"({"language_code":"en","language_probability":0.97,"words":[)"
                           R"({"type":"word","text":"Hello","start":0.2,"end":0.6},)"
                           R"({"type":"spacing","text":" ","start":0.6,"end":0.7},)"
                           R"({"type":"word","text":"from","start":0.7,"end":1.0},)"
                           R"({"type":"spacing","text":" ","start":1.0,"end":1.1},)"
                           R"({"type":"word","text":"the","start":1.1,"end":1.3},)"
                           R"({"type":"spacing","text":" ","start":1.3,"end":1.4},)"
                           R"({"type":"word","text":"stand-in.","start":1.4,"end":2.0}]})");
    });
}

// Chat answers held back while the input said "hold", until it says "answer" (or closes).
struct Holding {
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    void set(bool on) {
        {
            std::lock_guard lock(mutex);
            held = on;
        }
        changed.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return !held; });
    }
};

void serve_chat_turns(kavro_net::testing::TestServer& server, Holding& holding) {
    using kavro_net::testing::ScriptedTurn;
    server.route("POST", "/v1/messages", [&holding](const Asked& a) {
        holding.wait();
        return kavro_net::testing::anthropic_turn_answer(
            a, ScriptedTurn{"Smoothing the cuts. ", "set_transitions", R"({"scope":"all","type":"dissolve"})",
                            "Every cut dissolves now."});
    });
    server.route("POST", "/v1/responses", [&holding](const Asked& a) {
        holding.wait();
        return kavro_net::testing::openai_turn_answer(
            a, ScriptedTurn{"Taking the transitions off. ", "set_transitions", R"({"scope":"all","type":"none"})",
                            "Plain cuts again."});
    });
    server.route("GET", "/v1/models", [](const Asked& a) { return kavro_net::testing::openai_models_answer(a); });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "keys") {
        using kavro_net::keys::KeyField;
        auto item = kavro_net::store::open_secret_item(argv[2], "keys");
        if (item.keeping != kavro_net::store::Keeping::Keyring) {
            std::fprintf(stderr, "No keyring answers on this session bus.\n");
            return 1;
        }
        kavro_net::keys::KeyStore keys(item.store);
        for (const KeyField f : {KeyField::PexelsApiKey, KeyField::PixabayApiKey, KeyField::FreesoundApiKey,
                                 KeyField::GeminiApiKey, KeyField::ElevenLabsApiKey, KeyField::Ai33ProApiKey}) {
            if (!keys.save(f, "stand-in-key")) return 1;
        }
        return 0;
    }
    const std::filesystem::path media = argc > 1 ? argv[1] : "";
    const std::size_t hits = argc > 2 ? static_cast<std::size_t>(std::atoi(argv[2])) : 5;
    kavro_net::testing::StockSites sites(hits, media);
    serve_voice_lists(sites.server());
    serve_speech_to_text(sites.server());
    Holding holding;
    kavro_net::testing::serve_speech(sites.server(), sites.base(), [&holding] { holding.wait(); });
    for (const char* name : {"PEXELS", "PIXABAY", "UNSPLASH", "OPENVERSE", "FREESOUND", "ELEVENLABS", "AI33"}) {
        std::printf("export KAVRO_%s_API=%s\n", name, sites.base().c_str());
    }
    serve_chat_turns(sites.server(), holding);
    // The AI's picture plan: a topic and no items, so every line takes the plan's fallback keyword.
    sites.server().route_under("POST", "/v1beta/models/", [&holding](const kavro_net::testing::Asked& asked) {
        if (asked.path.ends_with(":streamGenerateContent")) {
            holding.wait();
            return kavro_net::testing::gemini_turn_answer(
                asked, {"Turning the captions on. ", "set_captions", R"({"on":true,"template":"bold-pop","size":1.4})",
                        "The captions are on, a bit bigger."});
        }
        kavro_net::testing::Answer a;
        a.content_type = "application/json";
        a.body = R"({"candidates":[{"content":{"parts":[{"text":)"
                 R"("{\"topic\":{\"subject\":\"the sea\",\"searches\":[\"ocean waves\",\"coral reef\",\"whale\"]},)"
                 R"(\"items\":[]}"}]}}]})";
        return a;
    });
    std::printf("export KAVRO_GEMINI_API=%s/v1beta/models\n", sites.base().c_str());
    std::printf("export KAVRO_ANTHROPIC_API=%s\n", sites.base().c_str());
    std::printf("export KAVRO_OPENAI_API=%s/v1\n", sites.base().c_str());
    std::printf("export KAVRO_CA_FILE=%s\n", sites.ca_file().c_str());
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "hold") holding.set(true);
        if (line == "answer") holding.set(false);
    }
    holding.set(false);
    return 0;
}

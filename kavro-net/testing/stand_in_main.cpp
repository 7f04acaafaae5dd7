// The stock and sound services' stand-in (and the AI's picture plan on the Gemini API) as a program, for trying the
// editor without the internet: it prints the
// lines to export for the editor and serves until its input closes. `keys {service}` instead stores stand-in keys
// for the stock and sound sites and the Gemini API in the desktop keyring's item "keys" of that service, as a user who
// saved keys earlier has them.
#include "kavro_net/keys.h"
#include "kavro_net/store.h"
#include "kavro_net_testing/stock_sites.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "keys") {
        using kavro_net::keys::KeyField;
        auto item = kavro_net::store::open_secret_item(argv[2], "keys");
        if (item.keeping != kavro_net::store::Keeping::Keyring) {
            std::fprintf(stderr, "No keyring answers on this session bus.\n");
            return 1;
        }
        kavro_net::keys::KeyStore keys(item.store);
        for (const KeyField f :
             {KeyField::PexelsApiKey, KeyField::PixabayApiKey, KeyField::FreesoundApiKey, KeyField::GeminiApiKey}) {
            if (!keys.save(f, "stand-in-key")) return 1;
        }
        return 0;
    }
    const std::filesystem::path media = argc > 1 ? argv[1] : "";
    const std::size_t hits = argc > 2 ? static_cast<std::size_t>(std::atoi(argv[2])) : 5;
    kavro_net::testing::StockSites sites(hits, media);
    for (const char* name : {"PEXELS", "PIXABAY", "UNSPLASH", "OPENVERSE", "FREESOUND"}) {
        std::printf("export KAVRO_%s_API=%s\n", name, sites.base().c_str());
    }
    // The AI's picture plan: a topic and no items, so every line takes the plan's fallback keyword.
    sites.server().route_under("POST", "/v1beta/models/", [](const kavro_net::testing::Asked&) {
        kavro_net::testing::Answer a;
        a.content_type = "application/json";
        a.body = R"({"candidates":[{"content":{"parts":[{"text":)"
                 R"("{\"topic\":{\"subject\":\"the sea\",\"searches\":[\"ocean waves\",\"coral reef\",\"whale\"]},)"
                 R"(\"items\":[]}"}]}}]})";
        return a;
    });
    std::printf("export KAVRO_GEMINI_API=%s/v1beta/models\n", sites.base().c_str());
    std::printf("export KAVRO_CA_FILE=%s\n", sites.ca_file().c_str());
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}

// The tests' loopback stand-in for the maker's account server as a program of its own, for trying the editor by
// hand: prints its base address and serves until its input ends. Given an email, a password and a name, it holds
// that account from the start. A line "rules {…}" on its input sets the update rules it answers from then on,
// "cloud-limit {bytes}" the room of each account's cloud projects, "media {address}" points the sound searches'
// hits at files there (the stock stand-in's "{base}/media"); a line "relay {email} {JSON-RPC line}" hands that line
// to the account's answering computer through the MCP relay and prints "reply {answer}" (or "no reply") once it
// answers, within 60 s. It serves a content library of four items after the starter library's items, as the maker's
// own index lists the starter items too: those of the folder in KAVRO_STARTER_LIBRARY, else of the build's
// "entry/starter-library" beside this program's folder. Its own items are two effects, a transition, an engine
// effect that draws ("Served sketch") and a song ("Served tide"), so downloads can be seen used; a line "hold" on its
// input makes item and payload requests wait until a line "release", and a line "refuse {n}" refuses the next n
// item requests (403).
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "kavro_core/json.h"

#include "kavro_net_testing/library_server.h"
#include "support/maker_server.h"

namespace {

namespace fs = std::filesystem;
namespace json = kavro_core::json;

std::optional<std::string> read_all(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

fs::path starter_folder() {
    if (const char* set = std::getenv("KAVRO_STARTER_LIBRARY"); set != nullptr && *set != '\0') return set;
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : self.parent_path().parent_path() / "entry" / "starter-library";
}

// Serves every item of the starter library folder `folder` ("{kind}/{id}@{version}.json", each holding "item"
// with its "data", and its payload beside it as ".file") under its own id, in the folders' name order; the number
// served.
std::size_t serve_starter(kavro_net::testing::LibraryServer& library, const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec) && it->path().extension() == ".json") files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    std::size_t served = 0;
    for (const fs::path& file : files) {
        const auto text = read_all(file);
        if (!text) continue;
        auto parsed = json::parse(*text);
        if (!parsed || !parsed->is_object()) continue;
        json::Value* item = parsed->as_object().if_contains("item");
        if (item == nullptr || !item->is_object()) item = &*parsed;
        json::Object listing = item->as_object();
        const json::Value data = listing.contains("data") ? listing["data"] : json::Value(json::Object{});
        listing.erase("data");
        // The listing carries a sound's facts and a font's family, as the index does.
        if (const auto* d = data.if_object()) {
            for (const char* key : {"meta", "font"}) {
                if (const auto* v = d->if_contains(key)) listing[key] = *v;
            }
        }
        const auto id = json::str_of(listing, "id");
        if (!id) continue;
        auto payload = read_all(fs::path(file).replace_extension(".file"));
        library.put(std::string(*id), {json::to_text(json::Value(listing)), json::to_text(data), std::move(payload)});
        ++served;
    }
    return served;
}

// A 16-bit mono WAV file of `seconds` of a soft 330 Hz tone at 48 kHz.
std::string tone_wav(int seconds) {
    const std::uint32_t rate = 48000;
    const std::uint32_t samples = rate * static_cast<std::uint32_t>(seconds);
    std::string out;
    const auto put = [&out](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    out += "RIFF";
    put(36 + samples * 2, 4);
    out += "WAVEfmt ";
    put(16, 4);
    put(1, 2);  // PCM
    put(1, 2);  // mono
    put(rate, 4);
    put(rate * 2, 4);
    put(2, 2);
    put(16, 2);
    out += "data";
    put(samples * 2, 4);
    for (std::uint32_t i = 0; i < samples; ++i) {
        const double v = 0.2 * std::sin(2 * 3.14159265358979 * 330 * i / rate);
        put(static_cast<std::uint32_t>(static_cast<std::int16_t>(v * 32767)) & 0xffff, 2);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    kavro_net_test::MakerServer server;
    // A small content library: two effects and a transition, as a first start fetches them.
    using kavro_net::testing::LibraryServer;
    LibraryServer library(server.server());
    const fs::path starter = starter_folder();
    const std::size_t starters = starter.empty() ? 0 : serve_starter(library, starter);
    if (starters == 0)
        std::fprintf(stderr, "No starter library at %s: the index lists only its own items.\n", starter.c_str());
    const char* kinds[] = {"effect", "effect", "transition"};
    for (std::uint64_t n = 1; n <= 3; ++n) {
        library.put(LibraryServer::id_of(n), {LibraryServer::listing(LibraryServer::id_of(n), kinds[n - 1], 1)});
    }
    // And an engine effect that draws ("Served sketch"), so a download can be seen put on a clip.
    {
        const std::string id = LibraryServer::id_of(4);
        auto parsed = *json::parse(LibraryServer::listing(id, "effect", 1));
        auto& o = parsed.as_object();
        o["appId"] = "qm:served-sketch";
        o["engine"] = "data";
        // Named and grouped as the Effects shelf files it, so that it is offered there before it is downloaded.
        o["name"] = "Served sketch";
        o["group"] = "light";
        const std::string listing = json::to_text(parsed);
        library.put(id, {listing, R"({"preset":{"id":"served-sketch","name":"Served sketch","category":"artistic",)"
                                  R"("layers":[{"use":"stylize","with":{"mode":"sketch"}}],"controls":[]}})"});
    }
    // And a song, a data item with its sound file.
    {
        const std::string id = LibraryServer::id_of(5);
        const std::string wav = tone_wav(3);
        auto listing = *json::parse(LibraryServer::listing(id, "music", 1, wav));
        auto& o = listing.as_object();
        o["name"] = "Served tide";
        o["group"] = "ambient";
        o["appId"] = "music:served-tide";
        o["file"].as_object()["type"] = "audio/wav";
        o["meta"] = json::Object{{"author", "Stand-in"}, {"duration", 3}};
        library.put(id, {json::to_text(listing), R"({"type":"audio/wav"})", wav});
    }
    if (argc == 4) {
        server.add_user(argv[1], argv[2], argv[3]);
    }
    std::printf("%s\n", server.base().c_str());
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.rfind("rules ", 0) == 0) server.set_update_rules(line.substr(6));
        if (line.rfind("cloud-limit ", 0) == 0) {
            std::uint64_t bytes = 0;
            const auto* first = line.data() + 12;
            if (std::from_chars(first, line.data() + line.size(), bytes).ec == std::errc{})
                server.set_cloud_limit(bytes);
        }
        if (line.rfind("relay ", 0) == 0) {
            const auto space = line.find(' ', 6);
            if (space == std::string::npos) continue;
            const auto email = line.substr(6, space - 6);
            const auto id = server.relay_send(email, "Claude", line.substr(space + 1));
            const auto reply = server.relay_reply(email, id, std::chrono::seconds(60));
            std::printf("%s\n", reply ? ("reply " + *reply).c_str() : "no reply");
            std::fflush(stdout);
        }
        if (line.rfind("media ", 0) == 0) server.set_media(line.substr(6));
        if (line == "hold") library.hold(true);
        if (line == "release") library.hold(false);
        // The next n item requests are refused, as a server refuses a download.
        if (line.rfind("refuse ", 0) == 0) {
            std::size_t n = 0;
            const auto* first = line.data() + 7;
            if (std::from_chars(first, line.data() + line.size(), n).ec == std::errc{}) {
                for (std::size_t i = 0; i < n; ++i) {
                    library.queue("/v1/library/items",
                                  kavro_net_test::error_answer(403, "forbidden", "This item isn't available."));
                }
            }
        }
    }
    // Held requests are let go, so that the server can end.
    library.hold(false);
    return 0;
}

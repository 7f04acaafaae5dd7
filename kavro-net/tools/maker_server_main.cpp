// The tests' loopback stand-in for the maker's account server as a program of its own, for trying the editor by
// hand: prints its base address and serves until its input ends. Given an email, a password and a name, it holds
// that account from the start. A line "rules {…}" on its input sets the update rules it answers from then on,
// "cloud-limit {bytes}" the room of each account's cloud projects, "media {address}" points the sound searches'
// hits at files there (the stock stand-in's "{base}/media"); a line "relay {email} {JSON-RPC line}" hands that line
// to the account's answering computer through the MCP relay and prints "reply {answer}" (or "no reply") once it
// answers, within 60 s. It serves a content library of four items.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>

#include "kavro_net_testing/library_server.h"
#include "support/maker_server.h"

int main(int argc, char** argv) {
    kavro_net_test::MakerServer server;
    // A small content library: two effects and a transition, as a first start fetches them.
    using kavro_net::testing::LibraryServer;
    LibraryServer library(server.server());
    const char* kinds[] = {"effect", "effect", "transition"};
    for (std::uint64_t n = 1; n <= 3; ++n) {
        library.put(LibraryServer::id_of(n), {LibraryServer::listing(LibraryServer::id_of(n), kinds[n - 1], 1)});
    }
    // And an engine effect that draws ("Served sketch"), so a download can be seen put on a clip.
    {
        const std::string id = LibraryServer::id_of(4);
        std::string listing = LibraryServer::listing(id, "effect", 1);
        listing.insert(listing.size() - 1, R"(,"appId":"qm:served-sketch","engine":"data")");
        library.put(id, {listing, R"({"preset":{"id":"served-sketch","name":"Served sketch","category":"artistic",)"
                                  R"("layers":[{"use":"stylize","with":{"mode":"sketch"}}],"controls":[]}})"});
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
    }
    return 0;
}

// The tests' loopback stand-in for the maker's account server as a program of its own, for trying the editor by
// hand: prints its base address and serves until its input ends. Given an email, a password and a name, it holds
// that account from the start. A line "rules {…}" on its input sets the update rules it answers from then on; a
// line "relay {email} {JSON-RPC line}" hands that line to the account's answering computer through the MCP relay
// and prints "reply {answer}" (or "no reply") once it answers, within 60 s.
#include <cstdio>
#include <iostream>
#include <string>

#include "support/maker_server.h"

int main(int argc, char** argv) {
    kavro_net_test::MakerServer server;
    if (argc == 4) {
        server.add_user(argv[1], argv[2], argv[3]);
    }
    std::printf("%s\n", server.base().c_str());
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.rfind("rules ", 0) == 0) server.set_update_rules(line.substr(6));
        if (line.rfind("relay ", 0) == 0) {
            const auto space = line.find(' ', 6);
            if (space == std::string::npos) continue;
            const auto email = line.substr(6, space - 6);
            const auto id = server.relay_send(email, "Claude", line.substr(space + 1));
            const auto reply = server.relay_reply(email, id, std::chrono::seconds(60));
            std::printf("%s\n", reply ? ("reply " + *reply).c_str() : "no reply");
            std::fflush(stdout);
        }
    }
    return 0;
}

// The tests' loopback stand-in for the maker's account server as a program of its own, for trying the editor by
// hand: prints its base address and serves until its input ends. Given an email, a password and a name, it holds
// that account from the start. A line "rules {…}" on its input sets the update rules it answers from then on; a line
// "media {address}" points the sound searches' hits at files there (the stock stand-in's "{base}/media").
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
        if (line.rfind("media ", 0) == 0) server.set_media(line.substr(6));
    }
    return 0;
}

// The tests' loopback stand-in for the maker's account server as a program of its own, for trying the editor by
// hand: prints its base address and serves until its input ends.
#include <cstdio>
#include <iostream>
#include <string>

#include "support/maker_server.h"

int main() {
    kavro_net_test::MakerServer server;
    std::printf("%s\n", server.base().c_str());
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}

// The stock and sound services' stand-in as a program, for trying the editor without the internet: it prints the
// lines to export for the editor and serves until its input closes.
#include "kavro_net_testing/stock_sites.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    const std::filesystem::path media = argc > 1 ? argv[1] : "";
    const std::size_t hits = argc > 2 ? static_cast<std::size_t>(std::atoi(argv[2])) : 5;
    kavro_net::testing::StockSites sites(hits, media);
    for (const char* name : {"PEXELS", "PIXABAY", "UNSPLASH", "OPENVERSE", "FREESOUND"}) {
        std::printf("export KAVRO_%s_API=%s\n", name, sites.base().c_str());
    }
    std::printf("export KAVRO_CA_FILE=%s\n", sites.ca_file().c_str());
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}

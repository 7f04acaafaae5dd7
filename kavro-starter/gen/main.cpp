// Writes the starter library: the items a fresh install has on every shelf before anything was downloaded.
// Usage: kavro_starter_gen FOLDER
#include <cstdio>

#include "write.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kavro_starter_gen FOLDER\n");
        return 2;
    }
    namespace gen = kavro_starter::gen;
    std::vector<gen::Item> items;
    gen::add_effects(items);
    gen::add_filters(items);
    gen::add_transitions(items);
    gen::add_captions(items);
    gen::add_text(items);
    gen::add_animations(items);
    gen::add_stickers(items);
    gen::add_sounds(items);
    if (auto problem = gen::write_all(argv[1], std::move(items))) {
        std::fprintf(stderr, "kavro_starter_gen: %s\n", problem->c_str());
        return 1;
    }
    return 0;
}

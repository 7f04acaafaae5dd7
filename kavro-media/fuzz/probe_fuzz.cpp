// Arbitrary bytes as a picked media file: written to a temporary file whose extension the first byte picks,
// then probed, and the first frame (or the thumbnail) read. Nothing may crash, hang or grow without bound.
#include "kavro_media/picture.h"
#include "kavro_media/probe.h"
#include "kavro_os/temp_folder.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const char* const EXTS[] = {"mp4", "mov", "webm", "jpg", "png", "webp"};
    // Removed with its contents when the fuzzer exits.
    static const kavro_os::folders::TempFolder SCRATCH("kavro-media-fuzz");
    const std::filesystem::path& DIR = SCRATCH.path();
    if (size == 0) return 0;
    std::filesystem::path file = DIR / (std::string("input.") + EXTS[data[0] % 6]);
    {
        std::FILE* f = std::fopen(file.c_str(), "wb");
        if (f == nullptr) return 0;
        std::fwrite(data + 1, 1, size - 1, f);
        std::fclose(f);
    }
    auto facts = kavro_media::probe::probe(file);
    if (facts) {
        if (facts->video) {
            (void)kavro_media::probe::first_frame(file, 64);
        } else {
            (void)kavro_media::probe::thumbnail_data_url(file, *facts);
        }
    }
    (void)kavro_media::picture::load_picture(std::span(data + 1, size - 1), 64);
    std::filesystem::remove(file);
    return 0;
}

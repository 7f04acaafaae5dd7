// Arbitrary bytes as the export's stored inputs: a kept sound file of the processed-sound cache (first byte
// even) or a stored export settings object (first byte odd). Nothing may crash or read past the file.
#include "kavro_export/settings.h"
#include "kavro_export/sound_cache.h"
#include "kavro_os/temp_folder.h"

#include <boost/json/parse.hpp>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const kavro_os::folders::TempFolder SCRATCH("kavro-export-fuzz");
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 2 == 0) {
        const std::filesystem::path file = SCRATCH.path() / "input.kvs";
        std::FILE* f = std::fopen(file.c_str(), "wb");
        if (f == nullptr) return 0;
        std::fwrite(rest.data(), 1, rest.size(), f);
        std::fclose(f);
        (void)kavro_export::sound::read_kept(file);
        return 0;
    }
    boost::system::error_code ec;
    const auto value = boost::json::parse(rest, ec);
    if (ec) return 0;
    const auto base = kavro_export::settings::ExportSettings::defaults("1080p", 30);
    const auto s = kavro_export::settings::ExportSettings::from_json(value, base);
    (void)kavro_export::settings::video_bitrate(s);
    (void)kavro_export::settings::estimate_bytes(s, 48'000, 2, 60);
    (void)kavro_export::settings::with_preset(base, value);
    return 0;
}

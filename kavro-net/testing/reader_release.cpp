#include "kavro_net_testing/reader_release.h"

#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "kavro_net/library_client.h"
#include "kavro_os/temp_folder.h"

namespace kavro_net::testing {

std::string zip_of(const std::vector<ZipEntry>& entries) {
    const kavro_os::folders::TempFolder tmp("kavro-zip");
    const std::filesystem::path file = tmp.path() / "a.zip";
    int err = 0;
    zip_t* za = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (za == nullptr) return {};
    for (const ZipEntry& e : entries) {
        zip_int64_t at = -1;
        if (e.name.ends_with('/') && e.data.empty()) {
            at = zip_dir_add(za, e.name.c_str(), ZIP_FL_ENC_RAW);
        } else {
            zip_source_t* src = zip_source_buffer(za, e.data.data(), e.data.size(), 0);
            at = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_RAW);
            if (at < 0) zip_source_free(src);
        }
        if (at < 0) {
            zip_discard(za);
            return {};
        }
        if (e.mode != 0) {
            zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(at), 0, ZIP_OPSYS_UNIX, e.mode << 16);
        }
    }
    if (zip_close(za) != 0) return {};
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string reader_release_zip(std::string_view script) {
    return zip_of({{"yt-dlp_linux", "#!/bin/sh\n" + std::string(script) + "\n"},
                   {"_internal/", "", 040755},
                   {"_internal/base_library.zip", "library", 0100644}});
}

kavro_net::ytdlp::Release reader_release_on(const TestServer& server, std::string_view bytes) {
    kavro_net::ytdlp::Release r;
    r.version = "2026.08.19";
    r.asset = "yt-dlp_linux.zip";
    r.folder = "yt-dlp_linux_dir";
    r.program = "yt-dlp_linux";
    r.url = server.url(READER_RELEASE_PATH);
    r.digest = kavro_net::library::sha256_hex(bytes);
    r.code_host = "127.0.0.1";
    r.port = server.port();
    return r;
}

}  // namespace kavro_net::testing

// Builds ZIP files for tests of the package reader, including the damaged and hostile kinds a real writer
// would never make.
#pragma once

#include <zip.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace kavro_test {

struct ZipEntry {
    std::string name;
    std::string data;
    bool deflate = false;
    bool symlink = false;
};

/// Writes the entries with libzip; true on success.
inline bool make_zip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries) {
    int err = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (za == nullptr) return false;
    for (const auto& e : entries) {
        zip_source_t* src = zip_source_buffer(za, e.data.data(), e.data.size(), 0);
        zip_int64_t idx = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_RAW);
        if (idx < 0) {
            zip_source_free(src);
            zip_discard(za);
            return false;
        }
        auto i = static_cast<zip_uint64_t>(idx);
        zip_set_file_compression(za, i, e.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
        if (e.symlink) zip_file_set_external_attributes(za, i, 0, ZIP_OPSYS_UNIX, (0120777u) << 16);
    }
    return zip_close(za) == 0;
}

/// Replaces every occurrence of `from` by `to` (same length) in the bytes.
inline void replace_all(std::string& bytes, const std::string& from, const std::string& to) {
    for (std::size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size())) {
        bytes.replace(at, from.size(), to);
    }
}

/// Sets the declared uncompressed size of the entry named `name` in its local and central headers.
inline void set_declared_size(std::string& bytes, const std::string& name, std::uint32_t size) {
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
    };
    for (std::size_t at = bytes.find(name); at != std::string::npos; at = bytes.find(name, at + 1)) {
        if (at >= 30 && bytes.compare(at - 30, 4, "PK\x03\x04") == 0) put32(at - 30 + 22, size);
        if (at >= 46 && bytes.compare(at - 46, 4, "PK\x01\x02") == 0) put32(at - 46 + 24, size);
    }
}

}  // namespace kavro_test

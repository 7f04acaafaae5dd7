/*
 * Gives the rest of the core its file helpers: most calls go straight to kavro_os, with SHA-256
 * digests and JSON reading added here. The readers reduce a failed read or parse to an empty
 * optional, so callers can't tell a missing file from a damaged one.
 */
#include "kavro_core/fsx.h"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <array>
#include <iterator>

namespace kavro_core::fsx {

Io<void> atomic_write(const fs::path& target, std::string_view bytes) { return kavro_os::atomic_write(target, bytes); }

std::string random_hex(std::size_t n) { return kavro_os::random_hex(n); }

std::optional<std::string> sha256_hex(std::string_view bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int len = 0;
    // EVP_Digest reports success as 1. SHA-256 fills 32 bytes of the larger buffer, so the text
    // has 64 digits.
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &len, EVP_sha256(), nullptr) != 1) return std::nullopt;
    std::string out;
    out.reserve(len * 2);
    for (unsigned int i = 0; i < len; ++i) fmt::format_to(std::back_inserter(out), "{:02x}", digest[i]);
    return out;
}

std::uint64_t folder_bytes(const fs::path& folder) { return kavro_os::folder_bytes(folder); }

Io<void> link_or_copy(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    // A hard link can't take a name already in use, so the old entry goes first. The error is
    // dropped because a missing target is fine.
    fs::remove(to, ec);
    if (kavro_os::hard_link(from, to)) return {};
    // Linking can fail, for instance across file systems, and then the content is copied.
    return kavro_os::copy_regular(from, to);
}

std::optional<FileMark> mark_of(const fs::path& path) { return kavro_os::identity(path); }

std::optional<std::string> read_file(const fs::path& path, std::uint64_t max_bytes) {
    auto bytes = kavro_os::read_all(path, max_bytes);
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
}

std::optional<json::Value> read_json(const fs::path& path) {
    auto bytes = read_file(path);
    if (!bytes) return std::nullopt;
    auto v = json::parse(*bytes);
    if (!v) return std::nullopt;
    return std::move(*v);
}

std::optional<json::Value> read_json(const fs::path& path, const json::Bounds& bounds) {
    // The byte limit applies while reading, before the parser sees anything.
    auto bytes = read_file(path, bounds.max_bytes);
    if (!bytes) return std::nullopt;
    auto v = json::parse(*bytes, bounds);
    if (!v) return std::nullopt;
    return std::move(*v);
}

}  // namespace kavro_core::fsx

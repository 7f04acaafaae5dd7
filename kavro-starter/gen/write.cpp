#include "write.h"

#include <openssl/evp.h>

#include <fmt/format.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <system_error>

#include "kavro_net/library_items.h"

namespace kavro_starter::gen {

namespace fs = std::filesystem;

namespace {

std::string hex(const unsigned char* p, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += fmt::format("{:02x}", p[i]);
    return out;
}

std::string sha256(const void* data, std::size_t size) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int len = 0;
    EVP_Digest(data, size, digest.data(), &len, EVP_sha256(), nullptr);
    return hex(digest.data(), len);
}

bool write_file(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

std::string id_of(std::string_view app_id) {
    const std::string digest = sha256(app_id.data(), app_id.size());
    // A name-based id: the version nibble 5 and the variant bits 10.
    std::string h = digest.substr(0, 32);
    h[12] = '5';
    h[16] = "89ab"[std::stoi(h.substr(16, 1), nullptr, 16) & 3];
    return fmt::format("{}-{}-{}-{}-{}", h.substr(0, 8), h.substr(8, 4), h.substr(12, 4), h.substr(16, 4),
                       h.substr(20, 12));
}

json::Object object(std::string_view text) {
    auto parsed = json::parse(text);
    if (!parsed || !parsed->is_object()) {
        std::fprintf(stderr, "starter library: a definition does not parse: %.*s\n", static_cast<int>(text.size()),
                     text.data());
        std::exit(1);
    }
    return parsed->get_object();
}

std::optional<std::string> write_all(const fs::path& folder, std::vector<Item> items) {
    std::error_code ec;
    fs::remove_all(folder, ec);
    std::set<std::string> seen;
    std::size_t position = 0;
    for (Item& item : items) {
        if (!seen.insert(item.kind + " " + item.app_id).second)
            return fmt::format("two starter items are both {} \"{}\"", item.kind, item.app_id);
        kavro_net::library::Summary s;
        s.id = id_of(item.kind + ":" + item.app_id);
        s.kind = item.kind;
        s.name = item.name;
        s.group = item.group;
        s.version = 1;
        s.app_id = item.app_id;
        s.origin = "builtin";
        s.starter = true;
        s.created_at = "2026-01-01T00:00:00.000Z";
        s.position = position++;
        const fs::path dir = folder / item.kind;
        fs::create_directories(dir, ec);
        if (ec) return fmt::format("cannot make {}: {}", dir.string(), ec.message());
        if (item.payload) {
            const auto& b = item.payload->bytes;
            s.file = kavro_net::library::FileInfo{item.payload->type, sha256(b.data(), b.size()), b.size()};
            const fs::path file = kavro_net::library::KeptLibrary::item_file(folder, s.kind, s.id, 1, "file");
            if (!write_file(file, std::string_view(reinterpret_cast<const char*>(b.data()), b.size())))
                return fmt::format("cannot write {}", file.string());
            // The engines name the payload by its place in the library folder.
            item.data["file"] = (fs::path(s.kind) / file.filename()).generic_string();
            item.data["id"] = s.id;
            if (!item.data.contains("engine")) item.data["engine"] = "data";
        }
        if (item.meta) {
            s.meta = *item.meta;
            item.data["meta"] = *item.meta;
        }
        if (!kavro_net::library::Summary::of(s.to_json()))
            return fmt::format("the starter item \"{}\" breaks the item rules", item.app_id);
        json::Object kept = s.item_fields();
        kept["data"] = std::move(item.data);
        const std::string text = json::to_text(json::Value(json::Object{{"item", std::move(kept)}}));
        const fs::path file = kavro_net::library::KeptLibrary::item_file(folder, s.kind, s.id, 1, "json");
        if (!write_file(file, text)) return fmt::format("cannot write {}", file.string());
    }
    return std::nullopt;
}

}  // namespace kavro_starter::gen

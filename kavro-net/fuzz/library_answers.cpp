// Arbitrary bytes as the maker's server's answers to the library client: the first byte picks the request (the
// index, a batch of items, a batch of preview pictures), the rest is the JSON answer, and for items the payload
// answer too. The client never crashes, keeps only valid records, and writes nothing outside its folder.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "kavro_core/json.h"
#include "kavro_net/library_items.h"
#include "kavro_os/folders.h"

namespace {

namespace account = kavro_net::account;
namespace lib = kavro_net::library;
namespace fs = std::filesystem;

struct Canned final : lib::LibraryApi {
    kavro_core::json::Value json;
    std::string raw;
    account::AccountResult<account::Reply> call(std::string_view, std::string_view path, account::Body,
                                                account::ReplyAs as) override {
        if (as == account::ReplyAs::Bytes) return account::Reply(account::Bytes{raw, "application/octet-stream"});
        if (path == "/v1/library" || path.starts_with("/v1/library/items") || path.starts_with("/v1/library/previews"))
            return account::Reply(json);
        return tl::make_unexpected(account::AccountError{"server_error", "no"});
    }
};

const fs::path& base() {
    static const fs::path folder = kavro_os::folders::fresh_temp_dir("kavro-fuzz-library");
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    auto parsed = kavro_core::json::parse(text);
    if (!parsed) return 0;
    const fs::path root = base() / "library";
    std::error_code ec;
    fs::remove_all(base(), ec);
    fs::create_directories(root, ec);

    auto api = std::make_shared<Canned>();
    api->json = *parsed;
    api->raw = text;
    auto pacer = std::make_shared<lib::Pacer>([] { return std::uint64_t{0}; }, [](std::uint64_t) {}, 1u << 30, 1);
    lib::KeptLibrary client(root, api, pacer);
    std::vector<std::string> ids;
    switch (data[0] % 3) {
        case 0: {
            (void)client.refresh();
            for (const auto& s : client.index())
                if (!lib::is_item_id(s.id) || s.version < 1) std::abort();
            break;
        }
        case 1: {
            for (const auto& s : lib::KeptLibrary(root).index()) ids.push_back(s.id);
            for (std::uint64_t i = 0; i < 3; ++i)
                ids.push_back("00000000-0000-4000-8000-00000000000" + std::to_string(i));
            const auto many = client.download_many(ids);
            for (const auto& k : client.kept())
                if (!lib::is_item_id(k.id)) std::abort();
            (void)many;
            break;
        }
        default: {
            std::vector<std::pair<std::string, std::uint64_t>> pairs;
            for (std::uint64_t i = 0; i < 3; ++i)
                pairs.emplace_back("00000000-0000-4000-8000-00000000000" + std::to_string(i), i + 1);
            (void)client.previews(pairs, [] { return true; });
            break;
        }
    }
    // Nothing lands beside the library folder.
    for (const auto& entry : fs::directory_iterator(base(), ec))
        if (entry.path().filename() != "library") std::abort();
    return 0;
}

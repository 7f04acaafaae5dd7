// Arbitrary bytes as a library item object: reading never crashes, an item read has a valid id, kind, name and
// version, and both its written forms read back as the same record (the kept form without the listing's keys).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kavro_core/library.h"
#include "kavro_net/library_items.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace lib = kavro_net::library;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    auto parsed = kavro_core::json::parse(bytes);
    if (!parsed) return 0;
    const kavro_core::json::Value* item = parsed->is_object() ? parsed->get_object().if_contains("item") : nullptr;
    const kavro_core::json::Value* whole = &*parsed;
    for (const kavro_core::json::Value* v : {whole, item}) {
        if (v == nullptr) continue;
        (void)kavro_core::library::item_of(*v);
        const auto s = lib::Summary::of(*v);
        if (!s) continue;
        if (!lib::is_item_id(s->id) || !kavro_core::library::is_kind(s->kind) || s->name.empty() || s->version < 1)
            std::abort();
        if (lib::Summary::of(s->to_json()) != *s) std::abort();
        const auto kept = lib::Summary::of(kavro_core::json::Value(s->item_fields()));
        if (!kept || kept->id != s->id || kept->file != s->file || kept->app_id != s->app_id) std::abort();
    }
    return 0;
}

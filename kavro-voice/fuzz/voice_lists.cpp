// Arbitrary bytes as a page of either voice list: reading never crashes, every row has a trimmed id that is not
// empty and a name, and a list gathered from the rows holds each id once.
#include <kavro_core/json.h>
#include <kavro_voice/voices.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace vo = kavro_voice::voices;
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const auto parsed = kavro_core::json::parse(body);
    if (!parsed) return 0;
    for (const vo::Page& page : {vo::read_eleven_page(*parsed), vo::read_ai33_page(*parsed)}) {
        vo::Rows rows;
        for (const auto& row : page.rows) {
            if (row.id.empty() || row.name.empty()) std::abort();
            if (row.id.front() == ' ' || row.id.back() == ' ') std::abort();
            rows.add(row);
        }
        std::set<std::string> ids;
        for (const auto& row : rows.rows())
            if (!ids.insert(row.id).second) std::abort();
    }
    return 0;
}

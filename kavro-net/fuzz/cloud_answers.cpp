// Arbitrary bytes as the cloud server's answers and as the backup's state file: the project list, the usage, a
// fetched project's media list and the kept digests are read without crashing, and what is read holds only what
// the readers promise.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kavro_core/json.h"
#include "kavro_core/media_list.h"
#include "kavro_net/cloud.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kavro_net::cloud;
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    for (const auto& [id, digest] : state_of(bytes)) {
        (void)id;
        (void)digest;
    }
    // The projects kept off the account are each a text of the list, never more than the bytes could hold.
    if (removed_of(bytes).size() > size) std::abort();
    if (auto value = kavro_core::json::parse(bytes)) {
        const auto projects = projects_of(*value);
        if (!value->is_array() && !projects.empty()) std::abort();
        (void)usage_of(*value);
        const auto media = kavro_core::json::Value(kavro_core::media_list::media_list(*value));
        // The same document always gives the same list, and so the same digest.
        if (content_digest(*value, media) !=
            content_digest(*value, kavro_core::json::Value(kavro_core::media_list::media_list(*value)))) {
            std::abort();
        }
        const auto body = upload_body(*value, media);
        if (!body.is_object() || !body.get_object().contains("project")) std::abort();
    }
    return 0;
}

// Saved chats: arbitrary bytes are read as a chat file's text. Whatever the gate decides, it decides the same way
// twice, and an accepted chat holds no more events than its list and never a refused one.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kavro_core/chats.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kavro_core;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto tree = json::parse(text);
    if (!tree) return 0;
    const auto first = chats::validate_chat(*tree);
    const auto second = chats::validate_chat(*tree);
    if (first.has_value() != second.has_value()) std::abort();
    if (!first) {
        if (first.error().message.empty() || first.error() != second.error()) std::abort();
        return 0;
    }
    const auto& events = tree->get_object().at("events").get_array();
    if (first->events.size() != events.size()) std::abort();
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (!chats::event_ok(events[i]) || !chats::read_event(events[i])) std::abort();
        if (chats::type_of(first->events[i]) != std::string_view(events[i].get_object().at("type").get_string()))
            std::abort();
    }
    return 0;
}

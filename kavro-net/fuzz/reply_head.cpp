// Feeds the lines of an answer's head, as a connection hands them over, to the transport's own reading of the
// status, `content-type` and `location`.
#include "http/reply_head.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    kavro_net::http::detail::ReplyHead head;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find('\n', start);
        const auto stop = end == std::string_view::npos ? text.size() : end + 1;
        head.feed(text.substr(start, stop - start));
        start = stop;
    }
    const auto type = head.content_type();
    const auto location = head.location();
    // What comes out is always what the reply promises: visible ASCII, the type without parameters or padding.
    if (!kavro_net::http::detail::visible_ascii(type) || type.find(';') != std::string::npos) __builtin_trap();
    if (!type.empty() && (type.front() == ' ' || type.back() == ' ')) __builtin_trap();
    if (location && !kavro_net::http::detail::visible_ascii(*location)) __builtin_trap();
    (void)head.status();
    (void)head.complete();
    (void)kavro_net::http::detail::content_type_of(text);
    (void)kavro_net::http::detail::location_of(text);
    return 0;
}

// Arbitrary bytes as the web-video reader's output: its search answer, its page description and a link. Reading
// never crashes, and whatever is read keeps the promised bounds.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kavro_core/text.h"
#include "kavro_net/ytdlp.h"

// Feeds the same bytes to three readers in turn and aborts, which the fuzzer reports as a crash,
// when a result breaks a bound. Input that a reader turns down is no failure: its block is
// skipped.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace yt = kavro_net::ytdlp;
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    // The wanted count follows the input's length, from 0 to 11: 25 bytes ask for 1 hit, and 24
    // ask for 0, where the list must be empty.
    const std::size_t wanted = size % 12;
    const auto hits = yt::parse_search(bytes, wanted);
    if (hits.size() > wanted) std::abort();
    for (const auto& h : hits) {
        if (!yt::is_video_id(h.id)) std::abort();
        // Written as a negated range so that NaN, for which both comparisons are false, aborts
        // too.
        if (!(h.duration >= 3 && h.duration <= 600)) std::abort();
        if (h.title.empty() || kavro_core::text::trim(h.title) != h.title) std::abort();
        if (kavro_core::text::utf16_length(h.title) > 200 || kavro_core::text::utf16_length(h.channel) > 120) {
            std::abort();
        }
    }

    if (const auto page = yt::parse_page_info(bytes, 600)) {
        if (!(page->duration >= 3 && page->duration <= 600)) std::abort();
        if (!page->page_url.starts_with("https://")) std::abort();
        if (kavro_core::text::utf16_length(page->title) > 200) std::abort();
        if (page->license && (page->license->empty() || kavro_core::text::utf16_length(*page->license) > 200)) {
            std::abort();
        }
        if (const auto& d = page->direct) {
            if (!d->url.starts_with("https://") || (d->height && !(*d->height > 0 && *d->height <= 720))) std::abort();
            for (const auto& [name, value] : d->headers) {
                // A line break in a name or value could start another header line, and a colon or
                // space would blur where the name ends.
                if (name.empty() || name.find_first_of("\r\n: ") != std::string::npos) std::abort();
                if (value.find_first_of("\r\n") != std::string::npos) std::abort();
                if (kavro_core::text::utf16_length(value) > 4096) std::abort();
            }
        }
        if (!page->can_download && !page->direct) std::abort();
    }

    if (const auto id = yt::youtube_id(bytes)) {
        if (!yt::is_video_id(*id)) std::abort();
        const auto args = yt::youtube_args(*id, "default", "/tmp/clip", false);
        // The last argument has to carry the link, and reading it back must give the id it was
        // built from.
        if (yt::youtube_id(args.back()) != id) std::abort();
    }
    return 0;
}

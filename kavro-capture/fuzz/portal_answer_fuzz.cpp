// The desktop portal's answers: arbitrary bytes read as a Response's results never crash the reader, and every
// stream it gives has a size within a screen's or none.
#include <glib.h>

#include <cstdint>
#include <cstdlib>

#include "wayland/answer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    GBytes* bytes = g_bytes_new(data, size);
    GVariant* results = g_variant_ref_sink(g_variant_new_from_bytes(G_VARIANT_TYPE_VARDICT, bytes, FALSE));
    g_bytes_unref(bytes);
    if (const auto started = kavro_capture::portal::detail::read_started(results)) {
        for (const auto& s : started->streams) {
            if ((s.width == 0) != (s.height == 0) || s.width < 0 || s.height < 0 || s.width > 65536) std::abort();
        }
    }
    (void)kavro_capture::portal::detail::text_of(results, "session_handle");
    g_variant_unref(results);
    return 0;
}

/*
 * Turns the result dictionaries of the desktop portal into plain values. Types are checked before
 * values are read, so an answer of another shape gives none or leaves defaults. GLib hands out a
 * reference with each value looked up, which has to be released here.
 */
#include "wayland/answer.h"

namespace kavro_capture::portal::detail {

namespace {

// The portal states sizes in pixels; anything past this is not a screen.
constexpr gint32 LARGEST_SIDE = 1 << 16;

}  // namespace

std::optional<std::string> text_of(GVariant* results, const char* key) {
    if (results == nullptr || !g_variant_is_of_type(results, G_VARIANT_TYPE_VARDICT)) return std::nullopt;
    // Looked up without a type, since either a string or an object path will do.
    GVariant* value = g_variant_lookup_value(results, key, nullptr);
    if (value == nullptr) return std::nullopt;
    std::optional<std::string> out;
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) || g_variant_is_of_type(value, G_VARIANT_TYPE_OBJECT_PATH)) {
        // Copies the text, as the pointer belongs to `value`, which is released next.
        out = g_variant_get_string(value, nullptr);
    }
    g_variant_unref(value);
    return out;
}

std::optional<Started> read_started(GVariant* results) {
    if (results == nullptr || !g_variant_is_of_type(results, G_VARIANT_TYPE_VARDICT)) return std::nullopt;
    Started out;
    if (GVariant* streams = g_variant_lookup_value(results, "streams", G_VARIANT_TYPE("a(ua{sv})"))) {
        GVariantIter it;
        g_variant_iter_init(&it, streams);
        guint32 node = 0;
        GVariant* properties = nullptr;
        // The `@` format hands out a new reference on each turn, hence the release inside the
        // loop.
        while (g_variant_iter_next(&it, "(u@a{sv})", &node, &properties)) {
            Stream s;
            s.node = node;
            if (GVariant* size = g_variant_lookup_value(properties, "size", G_VARIANT_TYPE("(ii)"))) {
                gint32 w = 0;
                gint32 h = 0;
                g_variant_get(size, "(ii)", &w, &h);
                // With 0 or 65537 on either side, both fields keep their defaults, and the stream
                // is still listed.
                if (w > 0 && h > 0 && w <= LARGEST_SIDE && h <= LARGEST_SIDE) {
                    s.width = w;
                    s.height = h;
                }
                g_variant_unref(size);
            }
            g_variant_unref(properties);
            out.streams.push_back(s);
        }
        g_variant_unref(streams);
    }
    if (auto token = text_of(results, "restore_token")) out.restore_token = std::move(*token);
    return out;
}

}  // namespace kavro_capture::portal::detail

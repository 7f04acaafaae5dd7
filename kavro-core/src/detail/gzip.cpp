#include "detail/gzip.h"

#include <zlib.h>

#include <climits>
#include <memory>

namespace kavro_core::detail {

namespace {

constexpr int GZIP_WINDOW = 15 + 16;  // 32 KiB window, gzip wrapper
constexpr std::size_t CHUNK = 1 << 16;

}  // namespace

std::optional<std::string> gzip(std::string_view bytes, int level) {
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, GZIP_WINDOW, 8, Z_DEFAULT_STRATEGY) != Z_OK) return std::nullopt;
    std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&z, deflateEnd);
    std::string out;
    out.resize(deflateBound(&z, static_cast<uLong>(bytes.size())) + 32);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    std::size_t in_left = bytes.size();
    std::size_t produced = 0;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        if (z.avail_in == 0 && in_left > 0) {
            auto n = static_cast<uInt>(std::min<std::size_t>(in_left, UINT_MAX));
            z.avail_in = n;
            in_left -= n;
        }
        if (produced == out.size()) out.resize(out.size() * 2);
        z.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        z.avail_out = static_cast<uInt>(std::min<std::size_t>(out.size() - produced, UINT_MAX));
        uInt before = z.avail_out;
        rc = deflate(&z, in_left == 0 ? Z_FINISH : Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) return std::nullopt;
        produced += before - z.avail_out;
    }
    out.resize(produced);
    return out;
}

std::optional<std::string> gunzip(std::string_view stream, std::size_t max_out) {
    z_stream z{};
    if (inflateInit2(&z, GZIP_WINDOW) != Z_OK) return std::nullopt;
    std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&z, inflateEnd);
    std::string out;
    char buf[CHUNK];
    const auto* next = reinterpret_cast<const unsigned char*>(stream.data());
    std::size_t left = stream.size();
    if (left == 0) return std::nullopt;
    for (;;) {
        z.next_in = const_cast<Bytef*>(next);
        z.avail_in = static_cast<uInt>(std::min<std::size_t>(left, UINT_MAX));
        uInt offered = z.avail_in;
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = CHUNK;
        int rc = inflate(&z, Z_NO_FLUSH);
        std::size_t got = CHUNK - z.avail_out;
        if (out.size() + got > max_out) return std::nullopt;
        out.append(buf, got);
        std::size_t used = offered - z.avail_in;
        next += used;
        left -= used;
        if (rc == Z_STREAM_END) {
            // A stream may hold several members one after another; each starts afresh.
            if (left == 0) return out;
            if (inflateReset(&z) != Z_OK) return std::nullopt;
            continue;
        }
        if (rc != Z_OK) return std::nullopt;  // damaged data, or Z_BUF_ERROR: the input ended mid-member
        if (used == 0 && got == 0) return std::nullopt;
    }
}

}  // namespace kavro_core::detail

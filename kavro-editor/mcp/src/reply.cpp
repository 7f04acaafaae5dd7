// A tool call's reply (text, JSON or a picture) and the responder that hands it to the caller waiting for it.
#include "kavro_editor/mcp/hub.h"

#include "kavro_core/json.h"

namespace kavro_editor::mcp {

namespace bj = boost::json;

namespace {

std::string base64(std::string_view bytes) {
    static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const auto n = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]) << 16 |
                                                  static_cast<unsigned char>(bytes[i + 1]) << 8 |
                                                  static_cast<unsigned char>(bytes[i + 2]));
        out += ALPHABET[n >> 18 & 63];
        out += ALPHABET[n >> 12 & 63];
        out += ALPHABET[n >> 6 & 63];
        out += ALPHABET[n & 63];
    }
    if (const std::size_t rest = bytes.size() - i; rest > 0) {
        std::uint32_t n = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]) << 16);
        if (rest == 2) {
            n |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1]) << 8);
        }
        out += ALPHABET[n >> 18 & 63];
        out += ALPHABET[n >> 12 & 63];
        out += rest == 2 ? ALPHABET[n >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

bj::object image_item(std::string_view bytes, std::string_view mime) {
    return bj::object{{"type", "image"}, {"data", base64(bytes)}, {"mimeType", mime}};
}

bj::object text_item(std::string_view text) { return bj::object{{"type", "text"}, {"text", text}}; }

}  // namespace

// ---- Reply -----------------------------------------------------------------------------------------------------

Reply Reply::text(std::string_view text) { return Reply{bj::array{text_item(text)}, false}; }

Reply Reply::json(const bj::value& value) { return text(kavro_core::json::to_pretty(value)); }

Reply Reply::image_png(std::string_view png, std::string_view caption) {
    return Reply{bj::array{image_item(png, "image/png"), text_item(caption)}, false};
}

Reply Reply::image_jpeg(std::string_view jpeg, std::string_view caption) {
    return Reply{bj::array{text_item(caption), image_item(jpeg, "image/jpeg")}, false};
}

Reply Reply::failed() && {
    error = true;
    return std::move(*this);
}

// ---- Responder -------------------------------------------------------------------------------------------------

Responder& Responder::operator=(Responder&& other) noexcept {
    if (this != &other) {
        release();
        channel_ = std::move(other.channel_);
    }
    return *this;
}

bool Responder::send(Reply reply) {
    if (!channel_) {
        return false;
    }
    const bool sent = channel_->send(std::move(reply));
    release();
    return sent;
}

void Responder::release() {
    // Closing wakes a caller still waiting: with the reply queued it takes it, without one it stops waiting.
    if (channel_) {
        channel_->close();
    }
    channel_.reset();
}

}  // namespace kavro_editor::mcp

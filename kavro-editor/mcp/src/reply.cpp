// A tool call's reply (text, JSON or a picture) and the responder that hands it to the caller waiting for it.
#include "kavro_editor/mcp/hub.h"

#include "kavro_core/json.h"

namespace kavro_editor::mcp {

namespace bj = boost::json;

namespace {

// Each 3 bytes become 4 letters of 6 bits; 1 or 2 bytes left over are filled with zero bits and
// "=" so the length stays a multiple of 4. The single byte "M" (77) gives 19 and 16, so "TQ==".
// Empty input gives an empty text.
std::string base64(std::string_view bytes) {
    static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // The exact final length, rounded up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8
    // letters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // Going through unsigned char matters: where char is signed, a byte of 0x80 or more would
        // widen to a negative number and overwrite the bits of its neighbours.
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

// The picture comes before its caption here, while image_jpeg puts the caption first; a reader of
// the items should go by their "type", not their position.
Reply Reply::image_png(std::string_view png, std::string_view caption) {
    return Reply{bj::array{image_item(png, "image/png"), text_item(caption)}, false};
}

Reply Reply::image_jpeg(std::string_view jpeg, std::string_view caption) {
    return Reply{bj::array{text_item(caption), image_item(jpeg, "image/jpeg")}, false};
}

// Callable only on a temporary or moved reply, since it moves the items out into the result:
// `Reply::text(...).failed()`.
Reply Reply::failed() && {
    error = true;
    return std::move(*this);
}

// ---- Responder -------------------------------------------------------------------------------------------------

namespace {

// A caller blocked on a channel (`Shared::await`): closing it wakes the caller, with the reply queued or without.
class ChannelAnswerer final : public Answerer {
  public:
    explicit ChannelAnswerer(std::shared_ptr<kavro_core::work::Channel<Reply>> channel)
        : channel_(std::move(channel)) {}
    bool take(std::optional<Reply> reply) override {
        // With no reply nothing is sent and the result is false. The send has to come before the
        // close, so that the woken caller finds the reply queued.
        const bool sent = reply && channel_->send(std::move(*reply));
        channel_->close();
        return sent;
    }
    [[nodiscard]] bool waiting() const override { return true; }

  private:
    std::shared_ptr<kavro_core::work::Channel<Reply>> channel_;
};

}  // namespace

// A null channel leaves the responder without an answerer, and its send then returns false.
Responder::Responder(std::shared_ptr<kavro_core::work::Channel<Reply>> channel)
    : answerer_(channel ? std::make_shared<ChannelAnswerer>(std::move(channel)) : nullptr) {}

// The caller this responder held is let go before the new one is taken over. Without the self
// check, assigning a responder to itself would drop its own caller unanswered.
Responder& Responder::operator=(Responder&& other) noexcept {
    if (this != &other) {
        release();
        answerer_ = std::move(other.answerer_);
    }
    return *this;
}

// Emptying the member first makes an answer a one-time thing: a second send, or a release after
// it, finds no answerer and does nothing.
bool Responder::send(Reply reply) {
    const auto answerer = std::exchange(answerer_, nullptr);
    return answerer && answerer->take(std::move(reply));
}

void Responder::release() {
    // Dropped unanswered: the caller stops waiting at once.
    if (const auto answerer = std::exchange(answerer_, nullptr)) {
        (void)answerer->take(std::nullopt);
    }
}

}  // namespace kavro_editor::mcp

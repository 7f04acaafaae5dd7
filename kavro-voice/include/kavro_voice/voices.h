// The voices a user can choose for a voiceover: those of the user's ElevenLabs account, and the AI33 Pro voices of
// one voice provider. Both lists are read page by page (at most `MOST_PAGES`), in the service's order, each voice
// id once. Calls block their worker thread for all their requests.
#pragma once

#include <kavro_core/json.h>
#include <kavro_net/http.h>

#include "kavro_voice/error.h"

#include <tl/expected.hpp>

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace kavro_voice::voices {

/// The most pages either list reads.
inline constexpr int MOST_PAGES = 20;

/// One voice of a list.
struct VoiceRow {
    std::string id;     ///< the service's voice id, trimmed, never empty, unique within one list
    std::string name;   ///< the display name
    std::string about;  ///< accent and gender ("British · female"); may be empty

    bool operator==(const VoiceRow&) const = default;
};

/// The rows of a list being read, each id once (the first row of an id wins).
class Rows {
  public:
    void add(VoiceRow row);
    [[nodiscard]] const std::vector<VoiceRow>& rows() const { return rows_; }
    [[nodiscard]] std::vector<VoiceRow> take() { return std::move(rows_); }

  private:
    std::vector<VoiceRow> rows_;
    std::unordered_set<std::string> ids_;
};

/// One page's answer: its status and its body read as JSON (null when the body is not JSON).
struct Got {
    std::uint16_t status = 0;
    kavro_core::json::Value body;
};

/// A GET of `url` with the headers "xi-api-key" (the key) and "accept" ("application/json"); "The voice list
/// couldn't be reached." when no answer came.
[[nodiscard]] tl::expected<Got, VoiceError> get(kavro_net::http::Http& http, std::string_view url, std::string_view key,
                                                std::stop_token stop = {});

/// The description of a voice from its accent and gender (either may be null or missing): the accent trimmed,
/// "_" made spaces and its first character upper-cased; the gender trimmed and lower-cased; the two present joined
/// with " · ".
[[nodiscard]] std::string about(const kavro_core::json::Value* accent, const kavro_core::json::Value* gender);

/// What one page of a list adds and whether another follows.
struct Page {
    std::vector<VoiceRow> rows;
    bool more = false;
    std::string next_token;  ///< ElevenLabs only: the token of the next page
};

/// Reads one ElevenLabs page ("voices", "has_more", "next_page_token"); a body that is no object gives no rows and
/// no next page.
[[nodiscard]] Page read_eleven_page(const kavro_core::json::Value& body);
/// Reads one AI33 Pro page ("data", "pagination"."has_more"); the same for a body that is no object.
[[nodiscard]] Page read_ai33_page(const kavro_core::json::Value& body);

/// The voices of the ElevenLabs account of `key`, from `base` (`elevenlabs::api_base()` in the program); a blank
/// key gives an empty list without any request. An error is a finished sentence.
[[nodiscard]] tl::expected<std::vector<VoiceRow>, VoiceError> eleven_labs(kavro_net::http::Http& http,
                                                                          std::string_view key, std::string_view base,
                                                                          std::stop_token stop = {});

/// The AI33 Pro voices of `provider` ("elevenlabs", "minimax" …, sent as given), from `base` (`ai33::api_base()`
/// in the program); a blank key gives an empty list without any request.
[[nodiscard]] tl::expected<std::vector<VoiceRow>, VoiceError> ai33(kavro_net::http::Http& http, std::string_view key,
                                                                   std::string_view provider, std::string_view base,
                                                                   std::stop_token stop = {});

}  // namespace kavro_voice::voices

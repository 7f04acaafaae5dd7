// What a finished run writes: the project document of the script video, the chat card of the run and the
// assistant's chat texts around it.
#pragma once

#include <kavro_run/run.h>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kavro_run::files {

using search::Visual;

/// The head values of the project document, from the chat video run.
struct ProjectHead {
    std::string id;
    std::string name;
    std::string script;
    std::string orientation;
    std::string quality;
    std::string mix;
    boost::json::value voice;
    std::string voice_service;
    boost::json::value ai33;
    std::string now;  ///< UTC, "%Y-%m-%dT%H:%M:%S.mmmZ"
    double cut_min = 1.5;
    double cut_max = 3.0;
    std::uint32_t seed = 0;
};

/// The project document of a video made from a script, keys in order.
[[nodiscard]] boost::json::object project_data(const ProjectHead& head, const run::Made& made);

/// The chat event "video" of a finished run.
[[nodiscard]] boost::json::object video_event(const run::Made& made, std::string_view orientation,
                                              std::string_view quality);
/// The text a picture's kept key holds.
[[nodiscard]] std::optional<std::string> s(const Visual& picture, std::string_view key);
/// The picture's licence name, at most 100 UTF-16 units of whole characters.
[[nodiscard]] std::optional<std::string> license(const Visual& picture);
/// One of the twelve known site ids; "pexels" for anything else.
[[nodiscard]] std::string_view site_of(const std::optional<std::string>& source);

// ---- Chat texts ---------------------------------------------------------------------------------------------------

/// {"type": "ai-text", "text", "says"}.
[[nodiscard]] boost::json::object said(boost::json::array says, std::string text);
[[nodiscard]] boost::json::object intro_says(std::uint64_t words, std::uint64_t lines, std::string_view first);
[[nodiscard]] boost::json::object plain_says(std::string_view key, const boost::json::value& params);
/// The closing message of a made video: its seconds and cuts, its weak cuts, and the makers of the cuts whose files
/// are not on this computer (`unkept`, black in the video until found), each once.
[[nodiscard]] boost::json::object done_says(const boost::json::value& card, std::span<const std::string> unkept = {});
/// The script's first line or sentence, at most 300 UTF-16 units and an ellipsis.
[[nodiscard]] std::string first_line(std::string_view script);
/// The first six words, at most 200 UTF-16 units; "New chat" when empty.
[[nodiscard]] std::string chat_title_for(std::string_view text);

}  // namespace kavro_run::files

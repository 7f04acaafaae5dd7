/*
 * Turns stickers from several sources (a file of the user's, the library, an emoji, or a sticker
 * already in the project) into picture layers over the video. Each source builds a visual, in most
 * cases with a "graphic" object in its extra fields that records what it is, and hands it to
 * place_layer, which finds a lane, makes one edit step and picks the new layer. That stored
 * graphic is what later calls read to find a sticker's play mode or to offer the project's own
 * stickers again. Functions that add a layer return its id, or nothing when no layer was added.
 */
#include "kavro_editor/editor/stickers/actions.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <span>
#include <system_error>

#include "kavro_core/edits/layers.h"
#include "kavro_core/edits/live_text.h"
#include "kavro_core/fsx.h"
#include "kavro_core/sticker_graphic.h"
#include "kavro_core/text.h"
#include "kavro_media/import.h"
#include "kavro_media/picture.h"
#include "kavro_media/stickers.h"
#include "kavro_text/emoji.h"

namespace kavro_editor::editor::stickers {
namespace {

namespace json = kavro_core::json;
namespace model = kavro_core::model;
namespace layers = kavro_core::edits::layers;
namespace fs = std::filesystem;
using kavro_core::overlays::Overlay;

// Sticker names are cut to this many characters.
constexpr std::size_t NAME_CHARS = 60;

// A view and not a copy: the string has to outlive every use of the span.
std::span<const std::uint8_t> bytes_of(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The accepted extension of a sticker file, lower-cased ("jpeg" as "jpg"); none for any other or none at all.
std::optional<std::string> sticker_extension(const fs::path& path) {
    // The last dot counts, so "cat.old.PNG" gives "png". A name that only starts with a dot, such
    // as ".png", has no extension.
    const std::string name = path.filename().string();
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return std::nullopt;
    std::string ext = name.substr(dot + 1);
    // The characters pass through unsigned char because tolower is undefined for negative values,
    // which bytes above 127 can be in a plain char.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == "jpeg") ext = "jpg";
    if (ext == "png" || ext == "gif" || ext == "webp" || ext == "jpg") return ext;
    return std::nullopt;
}

// The first `limit` characters of UTF-8 text (a character is a lead byte and its continuation bytes).
std::string first_chars(std::string_view s, std::size_t limit) {
    std::size_t chars = 0, i = 0;
    for (; i < s.size(); ++i) {
        // Continuation bytes have the top bits 10 and are not counted. The loop stops on the lead
        // byte of the first character too many, so a character is never split: "éab" with a limit
        // of 2 stops at byte 3 and gives "éa".
        if ((static_cast<unsigned char>(s[i]) & 0xc0) != 0x80 && chars++ == limit) break;
    }
    return std::string(s.substr(0, i));
}

// A sticker's name from its file: the stem trimmed, at most 60 characters; "Sequence" when nothing is left.
std::string sticker_name(const fs::path& path) {
    const std::string stem = path.stem().string();
    // Trimming comes before cutting, so leading spaces don't use up the 60 characters.
    const std::string name = first_chars(kavro_core::text::trim(stem), NAME_CHARS);
    return name.empty() ? "Sequence" : name;
}

// The kind of a library sticker file from its first bytes.
std::string_view library_kind(std::span<const std::uint8_t> b) {
    // The size is tested before the bytes are read, so a short or empty file is fine here.
    // Whatever is neither PNG nor GIF is called "webp" without a look at its content; own_picture
    // gets the bytes under that extension.
    if (b.size() >= 4 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G') return "png";
    if (b.size() >= 4 && b[0] == 'G' && b[1] == 'I' && b[2] == 'F' && b[3] == '8') return "gif";
    return "webp";
}

// The pointer is borrowed from the session's document, so look the layer up again after an edit.
// Null means no layer has this id.
const Overlay* layer_of(const Session& s, std::string_view id) {
    for (const Overlay& o : s.doc.overlays) {
        if (o.id == id) return &o;
    }
    return nullptr;
}

// The graphic object of an animated sticker layer; null for any other layer.
const json::Object* animated_graphic(const Overlay& o) {
    const auto sticker = kavro_core::sticker_graphic::animated_of(o.visual);
    return sticker ? sticker->stored : nullptr;
}

}  // namespace

// The shared last step of every way to add a sticker or a shape. The new list of layers is worked
// out first and goes into the document as one step, so placing and positioning are not two steps.
// Nothing comes back when the layer limit is reached, no place is found or the step isn't made.
std::optional<std::string> place_layer(Session& s, model::Visual visual, std::string_view name,
                                       std::optional<json::Value> transform, const Spot& at) {
    if (s.doc.overlays.size() >= layers::MAX_LAYERS) {
        s.say(fmt::format("At most {} pictures over the video.", layers::MAX_LAYERS));
        return std::nullopt;
    }
    double limit = s.doc.project.duration;
    // An own project may have no duration yet, and a limit of 0 would leave no time to place
    // anything in, so the picture's own length is used. Written as "not above 0", the test catches
    // NaN too.
    if (model::is_own(s.doc.project) && !(limit > 0)) limit = layers::own_length(visual);
    const std::string id = layers::new_overlay_id();
    // Kept because the visual is moved into the new layer below, while tell_placed still needs it
    // at the end.
    const model::Visual shown = visual;
    // Without a spot the layer is asked for on lane 0, at the start of the frame under the
    // playhead.
    const media_actions::LayerSpot spot = at.value_or(media_actions::LayerSpot{0, s.playhead_frame_start()});
    auto placed = layers::place_drop(s.doc.overlays, std::move(visual), spot.lane, spot.time, limit, id);
    if (!placed) {
        // With no room in time there is nothing to say: an empty project made from a script cannot take layers.
        if (limit > 0) s.say(fmt::format("At most {} tracks of pictures over the video.", layers::MAX_LANES));
        return std::nullopt;
    }
    auto& list = placed->first;
    std::uint64_t number = 1;
    list.edit_if([&](const Overlay& o) { return o.id == id; },
                 [&](Overlay& o) {
                     // The lane is read from the placed layer and not from the spot asked for.
                     // Lanes count from 0 and the label from 1, so lane 0 is shown as "Overlay 1".
                     number = o.lane + 1;
                     if (transform) {
                         json::set(o.extra, "transform", std::move(*transform));
                     } else {
                         kavro_core::edits::live_text::place_centred(o, 0.3);
                     }
                 });
    const bool done =
        s.edit({.label = fmt::format("Added {} on Overlay {}", name, number)}, [list = std::move(list)](Snapshot n) {
            n.overlays = list;
            return n;
        });
    if (!done) return std::nullopt;
    // Picked only once the step is made, so the pick doesn't name a layer that was never added.
    s.editing.pick = Pick::of_overlay(id);
    s.tell_placed(shown);
    return id;
}

// Works on its own copy of the visual and gives it back, replacing any graphic and creator name it
// had.
model::Visual with_graphic(model::Visual visual, json::Value graphic, std::string_view creator_name) {
    json::set(visual.extra, "graphic", std::move(graphic));
    json::set(visual.extra, "creatorName", json::Value(creator_name));
    return visual;
}

// Checks from cheap to costly: the extension, then the size, then whether the bytes decode. The
// decoded sheet only proves the picture readable and counts its frames; the file's original bytes
// are what is imported.
std::optional<std::string> add_own_sticker(Session& s, const fs::path& path) {
    const auto ext = sticker_extension(path);
    if (!ext) {
        s.say(NOT_A_PICTURE);
        return std::nullopt;
    }
    std::error_code ec;
    // Asked before reading so that a big file gets its own message. If the size can't be found,
    // the file goes on to the read, and a failure there ends in NOT_A_PICTURE.
    if (const auto size = fs::file_size(path, ec); !ec && size > MAX_STICKER_BYTES) {
        s.say(TOO_LARGE);
        return std::nullopt;
    }
    const auto bytes = kavro_core::fsx::read_file(path, MAX_STICKER_BYTES);
    // A failed read is turned into the same kind of error as a failed decode, so one test below
    // covers both.
    const auto sheet = bytes ? kavro_media::stickers::sheet_of(bytes_of(*bytes))
                             : tl::expected<kavro_media::stickers::StickerSheet, kavro_media::MediaError>(
                                   tl::unexpect, kavro_media::plain(std::string(NOT_A_PICTURE)));
    if (!sheet) {
        s.say(NOT_A_PICTURE);
        return std::nullopt;
    }
    const std::string name = sticker_name(path);
    auto visual = kavro_media::import::own_picture(s.doc.folder, bytes_of(*bytes), *ext, name);
    if (!visual) {
        s.say(visual.error().text);
        return std::nullopt;
    }
    model::Visual v = std::move(*visual);
    // One frame is a still picture and gets no graphic here. From two frames on it is marked as
    // animated in the set "own", which is what own_stickers looks for.
    if (sheet->frames.size() >= 2) {
        v = with_graphic(std::move(v), json::Object{{"kind", "animated"}, {"set", "own"}, {"name", name}}, name);
    }
    return place_layer(s, std::move(v), name);
}

// A sticker can be listed without being on this computer; its file is then empty and only a
// message follows. Unlike a file of the user's, a library sticker is marked as animated without
// counting its frames.
std::optional<std::string> add_library_sticker(Session& s, const LibrarySticker& sticker, const Spot& at) {
    if (!sticker.file) {
        s.say(fmt::format("\u201c{}\u201d isn\u2019t downloaded on this computer yet.", sticker.name));
        return std::nullopt;
    }
    const auto bytes = kavro_core::fsx::read_file(*sticker.file, MAX_STICKER_BYTES);
    if (!bytes) {
        s.say(NOT_FETCHED);
        return std::nullopt;
    }
    const std::string_view kind = library_kind(bytes_of(*bytes));
    // "noto:" is five characters long, so "noto:1f600" leaves the codepoint "1f600" and the stem
    // "sticker-1f600". For other stickers the stem takes the first eight characters of the id:
    // "abcdefghij" gives "sticker-abcdefgh".
    const bool emoji_set = sticker.app_id && sticker.app_id->size() >= 5 && sticker.app_id->starts_with("noto:");
    const std::string codepoint = emoji_set ? sticker.app_id->substr(5) : std::string();
    const std::string stem = "sticker-" + (emoji_set ? codepoint : first_chars(sticker.id, 8));
    auto visual = kavro_media::import::own_picture(s.doc.folder, bytes_of(*bytes), kind, stem);
    if (!visual) {
        s.say(NOT_FETCHED);
        return std::nullopt;
    }
    json::Object graphic =
        emoji_set
            ? json::Object{{"kind", "animated"}, {"set", "noto"}, {"codepoint", codepoint}, {"name", sticker.name}}
            : json::Object{{"kind", "animated"}, {"set", "library"}, {"id", sticker.id}, {"name", sticker.name}};
    return place_layer(s, with_graphic(std::move(*visual), std::move(graphic), sticker.name), sticker.name,
                       std::nullopt, at);
}

// The emoji is drawn, encoded as PNG and imported. A failure in any of the three leaves the visual
// without a value and ends in the one message NOT_MADE. The graphic's kind is "sticker" and not
// "animated".
std::optional<std::string> add_emoji(Session& s, std::string_view emoji, const Spot& at) {
    const auto drawn = kavro_text::emoji::draw_emoji(emoji, EMOJI_PX);
    std::optional<std::vector<std::uint8_t>> png;
    if (drawn) png = kavro_media::picture::png({drawn->rgba, drawn->width, drawn->height});
    auto visual = png ? kavro_media::import::own_picture(s.doc.folder, *png, "png", "sticker")
                      : tl::expected<model::Visual, kavro_media::MediaError>(tl::unexpect, kavro_media::plain(""));
    if (!visual) {
        s.say(NOT_MADE);
        return std::nullopt;
    }
    return place_layer(s, with_graphic(std::move(*visual), json::Object{{"kind", "sticker"}, {"emoji", emoji}}, emoji),
                       emoji, std::nullopt, at);
}

// Nothing comes back for an unknown id or for a layer that isn't an animated sticker, which
// set_sticker_play takes as nothing to change.
std::optional<Play> sticker_play(const Session& s, std::string_view id) {
    const Overlay* o = layer_of(s, id);
    const auto sticker = o != nullptr ? kavro_core::sticker_graphic::animated_of(o->visual) : std::nullopt;
    if (!sticker) return std::nullopt;
    return sticker->plays_once ? Play::Once : Play::Repeat;
}

bool set_sticker_play(Session& s, std::string_view id, Play play) {
    const auto current = sticker_play(s, id);
    // Leaving here when the mode is already right keeps an empty step out of the edits.
    if (!current || *current == play) return false;
    return s.edit({.label = "Sticker play"}, [id = std::string(id), play](Snapshot n) {
        // Limits the change to the first layer with this id, the same one layer_of finds.
        bool first = true;
        n.overlays.edit_if([&](const Overlay& o) { return first && o.id == id; },
                           [&](Overlay& o) {
                               first = false;
                               // The pointer is followed without a test because sticker_play has
                               // just found an animated sticker under this id. The object is
                               // copied, changed and put back whole, so the stored one isn't
                               // altered while it is being read.
                               json::Object g = *animated_graphic(o);
                               if (play == Play::Once) {
                                   json::set(g, "play", "once");
                               } else {
                                   // Repeating has no stored value: it is the absence of "play".
                                   json::remove(g, "play");
                               }
                               json::set(o.visual.extra, "graphic", std::move(g));
                           });
        return n;
    });
}

std::vector<model::Visual> own_stickers(const Session& s) {
    std::vector<model::Visual> out;
    std::set<std::string, std::less<>> seen;
    for (const Overlay& o : s.doc.overlays) {
        const auto sticker = kavro_core::sticker_graphic::animated_of(o.visual);
        if (!sticker || sticker->set != std::optional<std::string_view>("own")) continue;
        // Several layers can show the same visual, as add_own_again passes it on with its id
        // unchanged. The set lets through the first of each, so the result follows the order of
        // the layers.
        if (seen.insert(o.visual.id).second) out.push_back(o.visual);
    }
    return out;
}

// Reuses a visual that is already imported, so no file is read. The new layer doesn't inherit the
// play mode of the one it was taken from. A visual without a graphic object is placed as it is
// under the name "Sticker".
std::optional<std::string> add_own_again(Session& s, model::Visual visual, const Spot& at) {
    std::string name = "Sticker";
    if (const json::Value* g = model::graphic(visual); g != nullptr && g->is_object()) {
        if (const auto n = kavro_core::sticker_graphic::graphic_name(visual)) name = std::string(*n);
        json::Object copy = g->get_object();
        json::remove(copy, "play");
        json::set(visual.extra, "graphic", std::move(copy));
    }
    return place_layer(s, std::move(visual), name, std::nullopt, at);
}

}  // namespace kavro_editor::editor::stickers

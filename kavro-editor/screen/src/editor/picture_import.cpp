/*
 * Lets the user pick a picture file, reads it into the session and returns its first image entry.
 * A cancelled dialog changes nothing. When the read gives no image entry, the user is told and
 * nothing is returned.
 */
#include "kavro_editor/editor/picture_import.h"

#include <utility>

#include "kavro_core/bin_folders.h"
#include "kavro_editor/editor/dialogs.h"
#include "kavro_editor/editor/services.h"
#include "kavro_editor/editor/session.h"

namespace kavro_editor::editor::picture_import {

namespace json = kavro_core::json;

std::optional<json::Value> pick_picture(const Services& host, Session& session) {
    const auto picked = host.dialogs.pick_picture();
    if (!picked) {
        return std::nullopt;
    }
    auto read = host.project.read_one(*picked);
    std::optional<json::Value> picture;
    for (const auto& entry : read.bin_entries) {
        if (kavro_core::bin_folders::kind_of(entry) == std::optional<std::string_view>("image")) {
            // Copied out here because `read`, which owns the entry, is moved into the session
            // below.
            picture = json::Value(entry);
            break;
        }
    }
    read.failed.clear();  // the sentence below says it for this picture
    session.add_read(std::move(read), false, 0);
    if (!picture) {
        session.say("That picture can\u2019t be used: use a JPEG, PNG or WebP picture.");
    }
    return picture;
}

}  // namespace kavro_editor::editor::picture_import

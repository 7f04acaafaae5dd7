#include "kavro_editor/editor/stock_shelf.h"
#include "kavro_core/format.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <system_error>
#include <utility>

#include "kavro_core/json.h"
#include "kavro_core/stock.h"
#include "kavro_editor/applog.h"
#include "kavro_editor/editor/services.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/prefs.h"
#include "kavro_editor/theme.h"
#include "kavro_editor/widgets.h"
#include "kavro_net/stock.h"

namespace kavro_editor::editor::stock_shelf {

namespace json = kavro_core::json;
using kavro_core::model::Visual;

namespace {

constexpr float TILE_H = 64;

// The keys a stock item's credit line and its later look-ups read.
constexpr std::string_view CREDIT_KEYS[] = {"source",          "sourceUrl", "creatorName", "creatorUrl", "license",
                                            "title",           "alt",       "query",       "pexelsId",   "pixabayId",
                                            "downloadLocation"};

void start_search(const Services& host, const ui::Ui& ui, EditorState& state, StockShelf& shelf) {
    if (!host.net.stock || !host.net.keys) return;
    shelf.serial += 1;
    shelf.searched = true;
    shelf.found.clear();
    shelf.errors.clear();
    shelf.no_keys = false;
    const auto& options = state.doc.project.options;
    // A search still running is stopped, not waited for; its answer, if any, carries an older serial.
    shelf.search_job.replace(kavro_core::work::Job(
        [client = host.net.stock, keys = host.net.keys, query = shelf.query, clips = shelf.clips,
         orientation = options.orientation, quality = options.quality, serial = shelf.serial,
         answers = shelf.answers](const std::stop_token& stop) {
            const auto found = client->search(keys->load(), query, clips, orientation, quality, stop);
            answers->send(Answer{serial, found.visuals, found.errors, found.no_keys, found.stopped});
        },
        ui.gui().window().waker()));
}

void start_download(const Services& host, const ui::Ui& ui, StockShelf& shelf, const Visual& item) {
    // Whole files are kept in the program's own stock folder (so a second add of the same item needs no download),
    // then read into the project's media folder as any imported file is.
    const std::filesystem::path folder = host.project.data_folder() / "stock";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    shelf.downloading = item.id;
    shelf.received->store(0);
    shelf.expected_bytes = 0;
    if (const auto url = kavro_net::stock::media_file_url(item)) {
        // The size the site gave for the chosen file, for the progress bar; unknown sizes show a moving bar.
        if (const json::Value* clip = item.extra.may_hold("clip") ? item.extra.get().if_contains("clip") : nullptr) {
            if (const json::Value* files = clip->is_object() ? clip->get_object().if_contains("files") : nullptr) {
                for (const json::Value& f : files->is_array() ? files->get_array() : json::Array{}) {
                    if (f.is_object() && json::str_of(f.get_object(), "url") == std::string_view(*url)) {
                        shelf.expected_bytes = json::to_count(json::num_of(f.get_object(), "fileSize").value_or(0));
                    }
                }
            }
        }
    }
    shelf.download_job = kavro_core::work::Job(
        [http = host.net.http, endpoints = host.net.stock->endpoints(), folder, item, received = shelf.received,
         answers = shelf.answers](const std::stop_token& stop) {
            Answer answer;
            answer.item = item;
            kavro_net::stock::MediaDownload where{folder, endpoints.stand_in_hosts};
            constexpr std::string_view target = "kavro_editor::editor::stock_shelf";
            const auto began = std::chrono::steady_clock::now();
            applog::record(applog::Level::Info, target, fmt::format("stock download started: {}", item.id));
            auto file = kavro_net::stock::download_media(*http, item, where, *received, stop);
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count();
            if (file) {
                applog::record(
                    applog::Level::Info, target,
                    fmt::format("stock download finished: {}, {} bytes in {} ms", item.id, received->load(), ms));
                answer.file = std::move(*file);
            } else {
                applog::record(applog::Level::Warn, target,
                               fmt::format("stock download failed after {} ms: {}", ms, file.error().sentence));
                answer.failure = std::move(file.error().sentence);
            }
            answers->send(std::move(answer));
        },
        ui.gui().window().waker());
}

void take_answers(const Services& host, EditorState& state, StockShelf& shelf) {
    for (Answer& a : shelf.answers->drain()) {
        if (a.item) {
            shelf.downloading.reset();
            if (a.failure) {
                state.say(*a.failure);
                continue;
            }
            auto read = host.project.read_one(*a.file);
            for (auto& v : read.visuals) v = credited(std::move(v), *a.item);
            for (auto& entry : read.bin_entries) {
                Visual as_visual{"", "", json::Kept(entry)};
                entry = credited(std::move(as_visual), *a.item).extra.get();
            }
            // The toast tells what arrived (the file's own length), not what the site said it would be.
            const std::optional<std::string> added =
                read.visuals.empty() ? std::nullopt : std::optional(added_text(*a.item, read.visuals.front()));
            state.add_read(std::move(read), true, kavro_editor::prefs::edit_settings(host.prefs.prefs()).photo_seconds);
            if (added) state.say(*added);
            continue;
        }
        if (a.serial != shelf.serial || a.stopped) continue;  // an older search, or one stopped
        shelf.found = std::move(a.found);
        shelf.errors = std::move(a.errors);
        shelf.no_keys = a.no_keys;
    }
}

// The search row: the field, the clips/pictures switch and the search button.
float search_row(const Services& host, const ui::Ui& ui, const tokens::Ed& ed, const theme::Palette& p, float x,
                 float y, float w, EditorState& state, StockShelf& shelf) {
    ui::fill_rect(ui, {x, y, x + w, y + 28}, ed.field, 6);
    icons::paint(ui, {x + 7.5f, y + 7.5f, x + 20.5f, y + 20.5f}, "search", ed.text_muted, 13);
    const fonts::FontId font{12.5f, "sf400"};
    const ui::Rect field{x + 26, y + 4, x + w - 8, y + 24};
    const auto edit = widgets::text_edit(ui, field, ui.id_of("ed-stock-search"), shelf.query, font, ed.text,
                                         "Search stock media", false);
    if (shelf.query.empty() && !edit.focused) {
        widgets::paint_wrapped(ui, font, field.min_x, field.center_y() - 7, ed.text_muted, "Search stock media", 0);
    }
    const bool entered = edit.lost_focus && !edit.escaped && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter));
    y += 36;
    const std::array<std::string_view, 2> kinds = {"Videos", "Photos"};
    const auto picked = widgets::pills(ui, p, kinds, shelf.clips ? 0 : 1, "ed-stock-kind", x, y);
    const float bw = 80;
    const bool clicked = widgets::button(ui, p, ui::Rect::xywh(x + w - bw, y, bw, 26), "Search", std::nullopt,
                                         widgets::ButtonKind::Primary, true, !shelf.query.empty())
                             .clicked;
    if (picked.clicked) {
        const bool clips = *picked.clicked == 0;
        if (clips != shelf.clips) {
            shelf.clips = clips;
            if (shelf.searched && !shelf.query.empty()) start_search(host, ui, state, shelf);
        }
    }
    if ((entered || clicked) && !shelf.query.empty()) start_search(host, ui, state, shelf);
    return y + 36;
}

// One result: its kind and length, its site and author, and its Add button (or the download's progress).
void tile(const Services& host, const ui::Ui& ui, const tokens::Ed& ed, const theme::Palette& p, const ui::Rect& r,
          EditorState& state, StockShelf& shelf, const Visual& item) {
    ui::fill_rect(ui, r, ed.control, 8);
    const bool clip = item.kind == "video";
    // The result's picture, cropped to cover a square at the row's left; its kind's icon until it has arrived.
    const ui::Rect box{r.min_x + 8, r.min_y + 8, r.min_x + r.height() - 8, r.max_y - 8};
    ui::fill_rect(ui, box, ed.field, 5);
    const std::string thumb(json::str_of(item.extra, "thumbnailUrl").value_or(""));
    const std::optional<ui::Texture> tex = thumb.empty() ? std::nullopt : state.media.thumb(ui.gui(), thumb);
    if (tex && tex->width > 0 && tex->height > 0) {
        const float s =
            std::max(box.width() / static_cast<float>(tex->width), box.height() / static_cast<float>(tex->height));
        const float uw = std::min(1.0f, box.width() / (static_cast<float>(tex->width) * s));
        const float vh = std::min(1.0f, box.height() / (static_cast<float>(tex->height) * s));
        ui::image(ui, *tex, box, (1 - uw) / 2, (1 - vh) / 2, (1 + uw) / 2, (1 + vh) / 2, ui::WHITE);
    } else {
        icons::paint(ui, {box.center_x() - 9, box.center_y() - 9, box.center_x() + 9, box.center_y() + 9},
                     clip ? "film" : "image", ed.text_muted, 18);
    }
    const std::string title(json::str_of(item.extra, "alt").value_or(json::str_of(item.extra, "query").value_or("")));
    const float text_x = box.max_x + 10;
    const float text_w = r.max_x - 96 - text_x;
    widgets::text(ui, widgets::LEFT_TOP, title.empty() ? item.id : title, fonts::sf(510, 12.5f), ed.text_strong, text_x,
                  r.min_y + 10, text_w);
    widgets::text(ui, widgets::LEFT_TOP, caption(item), fonts::sf(400, 11.5f), ed.text_muted, text_x, r.min_y + 30,
                  text_w);
    const ui::Rect action = ui::Rect::xywh(r.max_x - 88, r.center_y() - 13, 78, 26);
    if (shelf.downloading == item.id) {
        const std::uint64_t got = shelf.received->load();
        const float share = shelf.expected_bytes > 0
                                ? std::min(1.0f, static_cast<float>(got) / static_cast<float>(shelf.expected_bytes))
                                : 0.5f;
        const ui::Rect bar{text_x, r.max_y - 10, r.max_x - 96, r.max_y - 6};
        ui::fill_rect(ui, bar, ed.track, 2);
        ui::fill_rect(ui, {bar.min_x, bar.min_y, bar.min_x + bar.width() * share, bar.max_y}, ed.accent, 2);
        widgets::readable(ui, bar, fmt::format("Downloading {} KB", got / 1024));
        if (widgets::button(ui, p, action, "Cancel", std::nullopt, widgets::ButtonKind::Plain, true, true).clicked) {
            shelf.download_job.request_stop();
        }
        return;
    }
    const bool enabled = !shelf.downloading.has_value();
    if (widgets::button(ui, p, action, "Add", std::nullopt, widgets::ButtonKind::Outline, true, enabled).clicked) {
        start_download(host, ui, shelf, item);
    }
}

}  // namespace

Visual credited(Visual read, const Visual& item) {
    json::Object extra = read.extra.get();
    for (const std::string_view key : CREDIT_KEYS) {
        if (!item.extra.may_hold(key)) continue;
        if (const json::Value* v = item.extra.get().if_contains(key)) extra[key] = *v;
    }
    if (!extra.contains("source")) extra["source"] = "pexels";
    read.extra = json::Kept(std::move(extra));
    return read;
}

namespace {
// "{site} · {author}" and, for a clip of known length, " · {length}".
std::string caption_of(const Visual& item, std::optional<double> seconds) {
    const std::string site = kavro_core::stock::source_name(item).value_or("your media");
    const std::string author(json::str_of(item.extra, "creatorName").value_or(""));
    std::string out = author.empty() ? site : fmt::format("{} \u00b7 {}", site, author);
    if (item.kind == "video" && seconds) out += " \u00b7 " + kavro_core::format::length_text(*seconds);
    return out;
}
}  // namespace

std::string caption(const Visual& item) { return caption_of(item, json::num_of(item.extra, "durationSeconds")); }

std::string added_text(const Visual& item, const Visual& arrived) {
    return fmt::format("Added {}", caption_of(item, json::num_of(arrived.extra, "durationSeconds")));
}

void leave(StockShelf& shelf) {
    if (!shelf.search_job.running()) return;
    shelf.search_job.stop();
    shelf.serial += 1;
    shelf.searched = false;
}

void panel(const Services& host, const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, EditorState& state,
           StockShelf& shelf) {
    take_answers(host, state, shelf);
    const theme::Palette p = theme::Palette::of(host.prefs.prefs().night);
    const float x = area.min_x + 12;
    const float w = area.width() - 24;
    float y = search_row(host, ui, ed, p, x, area.min_y + 12, w, state, shelf);
    const fonts::FontId note = fonts::sf(400, 12);
    if (shelf.no_keys) {
        y += widgets::paragraph(ui, kavro_net::stock::NO_STOCK_KEYS, note, ed.text_muted, x, y, w) + 8;
        if (widgets::button(ui, p, ui::Rect::xywh(x, y, 96, 26), kavro_net::stock::OPEN_KEYS, std::nullopt,
                            widgets::ButtonKind::Plain, true, true)
                .clicked) {
            host.sheets.open_settings(7);
        }
        return;
    }
    if (shelf.search_job.running()) {
        widgets::text(ui, widgets::LEFT_TOP, "Searching\u2026", note, ed.text_muted, x, y, w);
        return;
    }
    for (const std::string& line : shelf.errors) {
        y += widgets::paragraph(ui, line, note, ed.red, x, y, w) + 4;
    }
    if (shelf.searched && shelf.found.empty() && shelf.errors.empty()) {
        widgets::text(ui, widgets::LEFT_TOP, "Nothing found. Try other words.", note, ed.text_muted, x, y, w);
        return;
    }
    for (const Visual& item : shelf.found) {
        if (y + TILE_H > area.max_y) break;
        tile(host, ui, ed, p, {x, y, x + w, y + TILE_H}, state, shelf, item);
        y += TILE_H + 8;
    }
}

}  // namespace kavro_editor::editor::stock_shelf

#include "kavro_editor/editor/link_clip.h"

#include <fmt/format.h>
#include <imgui.h>

#include <chrono>
#include <cstdlib>
#include <system_error>

#include "kavro_core/json.h"
#include "kavro_core/text.h"
#include "kavro_editor/editor/services.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/prefs.h"
#include "kavro_editor/theme.h"
#include "kavro_editor/widgets.h"
#include "kavro_net/guard.h"

namespace kavro_editor::editor::link_clip {

namespace json = kavro_core::json;
namespace ytdlp = kavro_net::ytdlp;

namespace {

// The guard for one link. `KAVRO_LINK_STAND_IN` ("{name}.test={port}") sends a reserved test name to a server on
// this computer, for trying the Link window against a stand-in site; no other name is ever sent there.
struct StandIn {
    std::string host;
    std::uint16_t port = 0;
};

std::optional<StandIn> stand_in() {
    const char* text = std::getenv("KAVRO_LINK_STAND_IN");
    if (text == nullptr) return std::nullopt;
    const std::string_view t(text);
    const std::size_t eq = t.find('=');
    if (eq == std::string_view::npos || !t.substr(0, eq).ends_with(".test")) return std::nullopt;
    const int port = std::atoi(std::string(t.substr(eq + 1)).c_str());
    if (port <= 0 || port > 65535) return std::nullopt;
    return StandIn{std::string(t.substr(0, eq)), static_cast<std::uint16_t>(port)};
}

tl::expected<kavro_net::guard::GuardProxy, std::string> start_guard(ytdlp::RunSettings& settings) {
    using kavro_net::guard::GuardProxy;
    auto guard = [&]() {
        if (const auto s = stand_in()) {
            // The stand-in site's certificate is the test's own.
            settings.extra_args = {"--no-check-certificates"};
            return GuardProxy::start_with(
                [s](const std::string& host) {
                    return host == s->host ? std::vector{boost::asio::ip::make_address("192.0.32.10")}
                                           : kavro_net::guard::system_resolve(host);
                },
                [s](const boost::asio::ip::address& address, std::uint16_t port) {
                    if (address == boost::asio::ip::make_address("192.0.32.10")) {
                        return kavro_net::guard::Endpoint{boost::asio::ip::make_address("127.0.0.1"), s->port};
                    }
                    return kavro_net::guard::system_connect(address, port);
                });
        }
        return GuardProxy::start();
    }();
    if (!guard) return tl::make_unexpected(std::string("The link could not be read: ") + guard.error().text);
    return std::move(*guard);
}

Fetched fetch(const std::string& address, const std::filesystem::path& folder, std::atomic<float>& share,
              const std::atomic<bool>& cancel) {
    Fetched out;
    const auto exe = ytdlp::reader();
    if (!exe) {
        out.failure = exe.error();
        return out;
    }
    ytdlp::RunSettings settings;
    auto guard = start_guard(settings);
    if (!guard) {
        out.failure = guard.error();
        return out;
    }
    auto page = ytdlp::read_page(*exe, address, guard->address(), LONGEST_SECONDS, cancel, settings);
    if (!page) {
        out.failure =
            cancel.load() ? std::string("The link was cancelled.") : std::string(ytdlp::skip_sentence(page.error()));
        return out;
    }
    out.page = *page;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const auto now = std::chrono::system_clock::now().time_since_epoch().count();
    const std::string stem = fmt::format("link-{:x}", static_cast<unsigned long long>(now));
    auto file = ytdlp::download(
        *exe, page->page_url, guard->address(), folder, stem, cancel,
        [&share](float s) { share.store(std::max(s, 0.02f)); }, settings);
    if (!file) {
        out.failure = file.error();
    } else {
        out.file = std::move(*file);
    }
    return out;
}

void take(const Services& host, EditorState& state, LinkClip& link) {
    for (Fetched& f : link.done->drain()) {
        link.working = false;
        if (f.failure) {
            link.said = *f.failure;
            continue;
        }
        auto read = host.project.read_one(*f.file);
        const auto credit = [&](json::Object o) {
            o["source"] = "web";
            o["sourceUrl"] = f.page.page_url;
            if (!f.page.title.empty()) o["title"] = f.page.title;
            o["creatorName"] = f.page.creator.value_or("");
            return o;
        };
        for (auto& v : read.visuals) v.extra = json::Kept(credit(v.extra.get()));
        for (auto& e : read.bin_entries) e = credit(std::move(e));
        const bool added = !read.visuals.empty();
        state.add_read(std::move(read), false, 0);
        link.said = added ? fmt::format("Added \u201c{}\u201d to the media bin.",
                                        f.page.title.empty() ? f.page.page_url : f.page.title)
                          : std::string("The downloaded video could not be used.");
        link.address.clear();
    }
}

}  // namespace

void view(const Services& host, const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, EditorState& state,
          LinkClip& link) {
    take(host, state, link);
    const theme::Palette p = theme::Palette::of(host.prefs.prefs().night);
    const float x = area.min_x + 12;
    const float w = area.width() - 24;
    float y = area.min_y + 14;
    widgets::text(ui, widgets::LEFT_TOP, "Clip from a web link", fonts::sf(590, 13), ed.text_strong, x, y, w);
    y += 24;
    y += widgets::paragraph(ui,
                            "Paste the address of a public web page with a video. Its video is added to the media bin.",
                            fonts::sf(400, 12), ed.text_muted, x, y, w) +
         10;
    ui::fill_rect(ui, {x, y, x + w, y + 28}, ed.field, 6);
    icons::paint(ui, {x + 7.5f, y + 7.5f, x + 20.5f, y + 20.5f}, "link", ed.text_muted, 13);
    const fonts::FontId font{12.5f, "sf400"};
    const ui::Rect field{x + 26, y + 4, x + w - 8, y + 24};
    const auto edit = widgets::text_edit(ui, field, ui.id_of("ed-link-address"), link.address, font, ed.text,
                                         "Web page address", false);
    if (link.address.empty() && !edit.focused) {
        widgets::paint_wrapped(ui, font, field.min_x, field.center_y() - 7, ed.text_muted, "https://…", 0);
    }
    const bool entered = edit.lost_focus && !edit.escaped && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter));
    y += 38;
    if (link.working) {
        const float share = link.share->load();
        const ui::Rect bar{x, y + 8, x + w - 96, y + 14};
        ui::fill_rect(ui, bar, ed.track, 3);
        ui::fill_rect(ui, {bar.min_x, bar.min_y, bar.min_x + bar.width() * share, bar.max_y}, ed.accent, 3);
        widgets::readable(
            ui, bar,
            share > 0 ? fmt::format("Downloading {:.0f}%", share * 100) : std::string("Reading the page\u2026"));
        if (widgets::button(ui, p, ui::Rect::xywh(x + w - 86, y, 86, 26), "Cancel", std::nullopt,
                            widgets::ButtonKind::Plain, true, true)
                .clicked) {
            link.cancel->store(true);
        }
        widgets::text(
            ui, widgets::LEFT_TOP,
            share > 0 ? fmt::format("Downloading\u2026 {:.0f}%", share * 100) : std::string("Reading the page\u2026"),
            fonts::sf(400, 12), ed.text_muted, x, y + 20, w);
        ui.gui().window().repaint_after(std::chrono::milliseconds(100));
        return;
    }
    const std::string address(kavro_core::text::trim(link.address));
    const bool clicked = widgets::button(ui, p, ui::Rect::xywh(x, y, 110, 26), "Add clip", std::nullopt,
                                         widgets::ButtonKind::Primary, true, !address.empty())
                             .clicked;
    if ((clicked || entered) && !address.empty()) {
        if (!kavro_net::guard::check_page_url(address)) {
            link.said = std::string(ytdlp::skip_sentence(ytdlp::Skip::Refused));
        } else {
            link.working = true;
            link.said.reset();
            link.share->store(0);
            link.cancel->store(false);
            link.job = kavro_core::work::Job(
                [address, folder = host.project.data_folder() / "links", share = link.share, cancel = link.cancel,
                 done = link.done] { done->send(fetch(address, folder, *share, *cancel)); },
                ui.gui().window().waker());
        }
    }
    if (link.said) widgets::paragraph(ui, *link.said, fonts::sf(400, 12), ed.text_muted, x, y + 36, w);
}

}  // namespace kavro_editor::editor::link_clip

/*
 * Draws the panel that adds part of a web video to the project, and starts its two kinds of
 * background job. Opening an address reads the page; adding a clip makes a file of the chosen
 * stretch. Each job answers through a channel held in LinkClip, which the next drawn frame drains
 * before it looks at the state. The reading and working flags rise when a job starts and fall when
 * its answer is taken, and no new job starts while either is up. The cancel flag and the progress
 * share are written and read across threads while a job runs.
 */
#include "kavro_editor/editor/link_clip.h"

#include <fmt/format.h>
#include <imgui.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include "kavro_core/fsx.h"
#include "kavro_core/json.h"
#include "kavro_core/model.h"
#include "kavro_core/text.h"
#include "kavro_editor/editor/network.h"
#include "kavro_editor/editor/services.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/prefs.h"
#include "kavro_editor/theme.h"
#include "kavro_editor/widgets.h"
#include "kavro_media/trim.h"

namespace kavro_editor::editor::link_clip {

namespace json = kavro_core::json;
namespace ytdlp = kavro_net::ytdlp;

namespace {

// Moves the jobs' answers into the panel's state on the drawing thread. The busy flags are lowered
// nowhere else, so a job that sent no answer would leave the panel showing its progress bar.
void take(const Services& host, EditorState& state, LinkClip& link) {
    for (Read& r : link.read->drain()) {
        link.reading = false;
        if (!r.page) {
            link.page.reset();
            link.said = std::string(ytdlp::skip_sentence(r.page.error()));
            continue;
        }
        link.said.reset();
        link.from_text = "0";
        // The stretch offered first is the opening minute, or the whole video when it is shorter:
        // 42.5 s gives 0 to 42.5, ten minutes give 0 to 60.
        link.to_text = fmt::format("{:g}", kavro_net::link::fixed3(std::min(r.page->duration, 60.0)));
        link.page = std::move(*r.page);
        link.still = std::move(r.still);
    }
    for (Fetched& f : link.done->drain()) {
        link.working = false;
        // An answer holds either a failure or a file, so the file is read below only once this
        // check has passed.
        if (f.failure) {
            link.said = *f.failure;
            continue;
        }
        // The project must read the clip before the line below deletes it from the worker's cache.
        auto read = host.project.read_one(*f.file);
        std::error_code ec;
        std::filesystem::remove(*f.file, ec);  // the project keeps its own copy
        // The clip's credits are the page's: where it came from, its title, its author and licence.
        const auto credit = [&](json::Object o) {
            // Fields the record lacks are skipped, so whatever the item already holds under those
            // names stays.
            for (const char* key : {"source", "sourceUrl", "title", "creatorName", "license"}) {
                if (const auto* v = f.record.if_contains(key)) o[key] = *v;
            }
            return o;
        };
        for (auto& v : read.visuals) v.extra = json::Kept(credit(v.extra.get()));
        for (auto& e : read.bin_entries) e = credit(std::move(e));
        const bool added = !read.visuals.empty();
        // Copied because add_read takes the whole result by move, while the own-video step still
        // needs the visuals afterwards.
        auto visuals = read.visuals;
        const double photo = kavro_editor::prefs::edit_settings(host.prefs.prefs()).photo_seconds;
        state.add_read(std::move(read), false, photo);
        if (added && kavro_core::model::is_own(state.doc.project)) {
            (void)state.add_to_own_video(std::move(visuals), std::nullopt, photo);
        }
        // The page is still the one the clip came from, since Open is disabled while a clip is
        // being made. Without a title, its host is named instead.
        const std::string title = link.page && !link.page->title.empty()
                                      ? link.page->title
                                      : kavro_net::link::host_of(link.page ? link.page->url : std::string());
        link.said = added ? fmt::format("Added \u201c{}\u201d to the media bin.", title)
                          : std::string("The downloaded video could not be used.");
    }
}

// The page's facts and its first still, kept in the worker's cache for the view's picture.
Read read_page(LinkWork& work, const std::string& address, const std::atomic<bool>& cancel) {
    // Runs on the job's thread. A missing still does not fail the read: the page's facts are
    // returned without a picture.
    Read r{work.read(address, cancel), std::nullopt};
    if (!r.page || r.page->web_stills.empty()) return r;
    const auto bytes = work.still(r.page->web_stills.front());
    if (!bytes) return r;
    // The extension is picked from the first byte: JPEG data begins with 0xFF and WebP with the R
    // of RIFF, and everything else is named png.
    const char* ext = static_cast<unsigned char>((*bytes)[0]) == 0xFF ? "jpg" : (*bytes)[0] == 'R' ? "webp" : "png";
    const std::filesystem::path file =
        work.cache() / fmt::format("still-{}.{}", link::work::sha16(r.page->web_stills.front()), ext);
    // The path is handed on only after a successful write, so a failed one leaves the still empty.
    if (kavro_core::fsx::atomic_write(file, *bytes)) r.still = file;
    return r;
}

// "m:ss" of whole seconds.
std::string clock_of(double seconds) {
    // Rounding comes before the split into minutes, so 59.6 gives 1:00 and not 0:60. Negative and
    // non-finite times give 0:00, and hours stay in the minutes: 3725 gives 62:05.
    const auto s = static_cast<long long>(std::llround(std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0));
    return fmt::format("{}:{:02}", s / 60, s % 60);
}

// The whole trimmed text must be one number: "12.5" is taken, while "12s" and "1:30" leave
// characters unread and give nothing. The parser also accepts "inf" and "nan", hence the finite
// check.
std::optional<double> seconds_in(std::string_view text) {
    const std::string t(kavro_core::text::trim(text));
    if (t.empty()) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    if (end != t.c_str() + t.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace

// Gives the typed stretch in seconds, or nothing when either text is no number, the start is
// negative, the end is not after the start, the end lies past the video, or the stretch is too
// short. The view uses the result both for its message and to enable the Add clip button.
std::optional<std::pair<double, double>> stretch_of(std::string_view from_text, std::string_view to_text,
                                                    double duration) {
    const auto from = seconds_in(from_text);
    const auto to = seconds_in(to_text);
    if (!from || !to || *from < 0 || *to <= *from) return std::nullopt;
    // The small allowance is for the end filled in from the page, which is rounded and may land
    // just above the true duration. For a 42.5 s video 42.5005 passes and 42.6 does not. A
    // duration of zero or one that is not finite sets no upper limit.
    if (std::isfinite(duration) && duration > 0 && *to > duration + 0.001) return std::nullopt;
    if (*to - *from < kavro_media::trim::SHORTEST_SECONDS) return std::nullopt;
    return std::pair{kavro_net::link::fixed3(*from), kavro_net::link::fixed3(*to)};
}

// Draws one frame from top to bottom, with y as the running position, and acts on that frame's
// clicks. Answers are taken first, so the flags tested further down are up to date.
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
                            "Paste the address of a public web page with a video, open it and choose the stretch to "
                            "add. It is added to the media bin.",
                            fonts::sf(400, 12), ed.text_muted, x, y, w) +
         10;
    const std::shared_ptr<LinkWork> work = host.net.link;
    ui::fill_rect(ui, {x, y, x + w - 96, y + 28}, ed.field, 6);
    icons::paint(ui, {x + 7.5f, y + 7.5f, x + 20.5f, y + 20.5f}, "link", ed.text_muted, 13);
    const fonts::FontId font{12.5f, "sf400"};
    const ui::Rect field{x + 26, y + 4, x + w - 104, y + 24};
    const auto edit = widgets::text_edit(ui, field, ui.id_of("ed-link-address"), link.address, font, ed.text,
                                         "Web page address", false);
    if (link.address.empty() && !edit.focused) {
        widgets::paint_wrapped(ui, font, field.min_x, field.center_y() - 7, ed.text_muted, "https://\u2026", 0);
    }
    // Leaving the field by a click elsewhere also loses focus, so the Enter key is checked as
    // well; only Enter opens the page.
    const bool entered = edit.lost_focus && !edit.escaped && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter));
    const std::string address(kavro_core::text::trim(link.address));
    const bool can_open = work != nullptr && !address.empty() && !link.reading && !link.working;
    const bool open = widgets::button(ui, p, ui::Rect::xywh(x + w - 86, y, 86, 28), "Open", std::nullopt,
                                      widgets::ButtonKind::Plain, true, can_open)
                          .clicked;
    if ((open || entered) && can_open) {
        link.reading = true;
        link.page.reset();
        link.still.reset();
        link.said.reset();
        // Both kinds of job share this flag, so a Cancel pressed during an earlier one would
        // otherwise still count against this one.
        link.cancel->store(false);
        link.job = kavro_core::work::Job(
            [work, address, cancel = link.cancel, read = link.read] { read->send(read_page(*work, address, *cancel)); },
            ui.gui().window().waker());
    }
    y += 40;
    // Past this return the worker is known to exist, which the Add clip step relies on.
    if (work == nullptr) {
        widgets::paragraph(ui, "Clips from a web link come with the network features.", fonts::sf(400, 12),
                           ed.text_muted, x, y, w);
        return;
    }
    // Returning from this branch hides the page and its fields, so the stretch can't be edited
    // under a running job.
    if (link.reading || link.working) {
        const float share = link.working ? link.share->load() : 0.0f;
        const ui::Rect bar{x, y + 8, x + w - 96, y + 14};
        ui::fill_rect(ui, bar, ed.track, 3);
        ui::fill_rect(ui, {bar.min_x, bar.min_y, bar.min_x + bar.width() * share, bar.max_y}, ed.accent, 3);
        const std::string words = link.reading ? std::string("Reading the link\u2026")
                                  : share > 0  ? fmt::format("Downloading\u2026 {:.0f}%", share * 100)
                                               : std::string("Cutting the clip\u2026");
        widgets::readable(ui, bar, words);
        if (widgets::button(ui, p, ui::Rect::xywh(x + w - 86, y, 86, 26), "Cancel", std::nullopt,
                            widgets::ButtonKind::Plain, true, true)
                .clicked) {
            // Only asks the job to stop. The bar stays until the job has answered and the next
            // frame takes that answer.
            link.cancel->store(true);
        }
        widgets::text(ui, widgets::LEFT_TOP, words, fonts::sf(400, 12), ed.text_muted, x, y + 20, w);
        // The job stores its progress without asking for a frame, so the panel redraws itself
        // every 100 ms while busy.
        ui.gui().window().repaint_after(std::chrono::milliseconds(100));
        return;
    }
    if (link.page) {
        const kavro_net::link::LinkInfo& info = *link.page;
        const std::string host_name = kavro_net::link::host_of(info.url);
        widgets::text(ui, widgets::LEFT_TOP, info.title.empty() ? host_name : info.title, fonts::sf(590, 13), ed.text,
                      x, y, w);
        widgets::text(ui, widgets::LEFT_TOP,
                      fmt::format("{} \u00b7 {}", info.creator.value_or(host_name), clock_of(info.duration)),
                      fonts::sf(400, 11.5f), ed.text_muted, x, y + 20, w);
        y += 44;
        // Captures y by reference, so both fields sit on the current row. Each spans 100 points
        // from its start, which leaves 12 between From and To.
        const auto number_field = [&](const char* label, const char* id, std::string& text, float at) {
            widgets::text(ui, widgets::LEFT_TOP, label, fonts::sf(400, 12), ed.text_muted, at, y + 6, 36);
            const ui::Rect box{at + 36, y, at + 100, y + 28};
            ui::fill_rect(ui, box, ed.field, 6);
            (void)widgets::text_edit(ui, {box.min_x + 8, box.min_y + 4, box.max_x - 6, box.max_y - 4}, ui.id_of(id),
                                     text, font, ed.text, label, false);
        };
        number_field("From", "ed-link-from", link.from_text, x);
        number_field("To", "ed-link-to", link.to_text, x + 112);
        y += 34;
        const auto stretch = stretch_of(link.from_text, link.to_text, info.duration);
        y += widgets::paragraph(
                 ui,
                 stretch ? fmt::format("{} \u2013 {} of the video", clock_of(stretch->first), clock_of(stretch->second))
                         : std::string("Choose a stretch of at least half a second within the video."),
                 fonts::sf(400, 11.5f), stretch ? ed.text_muted : ed.red, x, y, w) +
             8;
        const bool clicked = widgets::button(ui, p, ui::Rect::xywh(x, y, 110, 26), "Add clip", std::nullopt,
                                             widgets::ButtonKind::Primary, true, stretch.has_value())
                                 .clicked;
        if (clicked && stretch) {
            link.working = true;
            link.said.reset();
            // Clears the share of the previous clip, which the bar would show until the first
            // progress call.
            link.share->store(0);
            link.cancel->store(false);
            const std::filesystem::path out =
                work->cache() / fmt::format("clip-{}.mp4", link::work::sha16(kavro_net::link::clip_window_url(
                                                               info.url, stretch->first, stretch->second)));
            // The page's facts and the stretch are captured by value, so the job does not depend
            // on panel state that later frames may replace.
            link.job = kavro_core::work::Job(
                [work, info, out, range = *stretch, share = link.share, cancel = link.cancel, done = link.done] {
                    Fetched f;
                    f.record = kavro_net::link::link_visual(info, range.first, range.second);
                    // Progress is never stored below 0.02, because the view takes a share of zero
                    // to mean that no download is being reported and shows the cutting text.
                    const auto made = work->make_clip(info.url, out, *cancel, range.first, range.second,
                                                      [&share](float s) { share->store(std::max(s, 0.02f)); });
                    if (made) {
                        f.file = out;
                    } else {
                        f.failure = cancel->load() ? std::string("The link was cancelled.")
                                                   : std::string(
                                                         "This stretch couldn't be loaded. Try another "
                                                         "stretch or another link.");
                    }
                    // Sent after success and failure alike, as the working flag falls only with
                    // this answer.
                    done->send(std::move(f));
                },
                ui.gui().window().waker());
        }
        y += 36;
    }
    if (link.said) widgets::paragraph(ui, *link.said, fonts::sf(400, 12), ed.text_muted, x, y, w);
}

}  // namespace kavro_editor::editor::link_clip

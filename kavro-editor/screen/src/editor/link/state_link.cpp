// The editor state's side of the clip from a link: it starts the link worker's jobs and takes their answers into
// the card's state.
#include <fmt/format.h>

#include <array>
#include <cmath>
#include <random>

#include "kavro_core/json.h"
#include "kavro_core/model.h"
#include "kavro_core/text.h"
#include "kavro_editor/editor/link/window.h"
#include "kavro_editor/editor/link/work.h"
#include "kavro_editor/editor/state.h"
#include "kavro_media/picture.h"
#include "kavro_os/window.h"

namespace kavro_editor::editor {

namespace fs = std::filesystem;
using namespace link;

namespace {

// "minute-" and 12 random lower-case hex digits.
std::string link_minute_name() {
    std::random_device random;
    std::string name = "minute-";
    // Each round gives one byte as two digits, padded with a zero, so 7 becomes "07" and the
    // name's length is fixed.
    for (int k = 0; k < 6; ++k) name += fmt::format("{:02x}", random() & 0xFF);
    return name + ".mp4";
}

// Without a window the function is empty, which is why the jobs test it before calling.
std::function<void()> link_waker(kavro_os::window::Context* window) {
    return window != nullptr ? window->waker() : std::function<void()>{};
}

// The page's still scaled to fit 320 × 180 as the texture "ed-link-still"; none when the bytes are no picture.
std::optional<ui::Texture> link_still(kavro_os::window::Context& window, const std::string& bytes) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    auto picture = kavro_media::picture::load_picture({data, bytes.size()}, 4096);
    if (!picture || picture->width == 0 || picture->height == 0) return std::nullopt;
    // The smaller ratio keeps the whole picture inside: 1280 × 720 becomes 320 × 180, and 100 ×
    // 400 becomes 45 × 180. Smaller pictures are scaled up. The floor of 1 is for extreme shapes:
    // 4000 × 2 would round to a height of 0.
    const double scale = std::min(320.0 / picture->width, 180.0 / picture->height);
    const auto w = static_cast<std::uint32_t>(std::max(1.0, std::round(picture->width * scale)));
    const auto h = static_cast<std::uint32_t>(std::max(1.0, std::round(picture->height * scale)));
    kavro_media::picture::Picture fitted = kavro_media::picture::scaled(*picture, w, h);
    const int iw = static_cast<int>(fitted.width);
    const int ih = static_cast<int>(fitted.height);
    const auto id = window.load_texture("ed-link-still", kavro_os::window::Image{iw, ih, std::move(fitted.rgba)});
    if (!id) return std::nullopt;
    return ui::Texture{*id, iw, ih};
}

}  // namespace

// close() resets the whole card, so the open flag and the text must be set after it.
void EditorState::open_link(std::string text) {
    link_ui.close();
    link_ui.open = true;
    link_ui.link_text = std::move(text);
}

// Starts reading the page named in the text field and drops all that belonged to the page before.
// Blank text or a missing link worker leaves the card as it is. The job captures copies and not
// `this`; its answer reaches the state only through collect_link.
void EditorState::read_link(bool in_place, kavro_os::window::Context* window) {
    const std::string text(kavro_core::text::trim(link_ui.link_text));
    if (link_work == nullptr || text.empty()) return;
    link_ui.stage = stage::Reading{};
    link_ui.minute = minute::None{};
    link_ui.reader.reset();
    // Textures are queued in stale and not freed here, because the window pointer may be null; the
    // card frees them at its next frame.
    if (link_ui.still) link_ui.stale.push_back(*link_ui.still);
    if (link_ui.frame) link_ui.stale.push_back(link_ui.frame->second);
    link_ui.still.reset();
    link_ui.frame.reset();
    link_ui.read_rx = run<ReadAnswer>(
        in_place,
        [work = link_work, text, wake = link_waker(window)] {
            ReadAnswer answer = read_job(*work, text);
            if (wake) wake();
            return answer;
        },
        ReadAnswer{tl::make_unexpected(kavro_net::ytdlp::Skip::Unreadable), std::nullopt});
    // An answer that is already there is taken at once instead of at the next frame.
    collect_link(in_place, window);
}

// Loads the part of the video around `start` and does nothing until a page is ready. Marks and
// frame belonged to the former span, so they go, and the playhead, which counts from the span's
// start, returns to 0.
void EditorState::show_minute(bool in_place, kavro_os::window::Context* window, double start) {
    const kavro_net::link::LinkInfo* info = link_ui.ready();
    if (info == nullptr || link_work == nullptr) return;
    const Span span = minute_span(start, info->duration);
    link_ui.span = span;
    link_ui.marks.reset();
    link_ui.minute = minute::Loading{};
    link_ui.reader.reset();
    if (link_ui.frame) link_ui.stale.push_back(link_ui.frame->second);
    link_ui.frame.reset();
    link_ui.playing_since.reset();
    link_ui.playhead = 0;
    // The number travels with the job and comes back in its answer, where collect_link compares it
    // with the current one.
    const std::uint64_t generation = ++link_ui.generation;
    const fs::path output = link_work->cache() / link_minute_name();
    link_ui.minute_rx = run<MinuteAnswer>(
        in_place,
        [work = link_work, page = info->url, output, span, generation, wake = link_waker(window)] {
            MinuteAnswer answer = minute_job(*work, page, output, span.first, span.second, generation);
            if (wake) wake();
            return answer;
        },
        MinuteAnswer{generation, tl::make_unexpected(work::LinkError{work::LinkCode::Page, "unreadable"})});
    collect_link(in_place, window);
}

// Takes at most one answer from each of the three jobs without waiting. It is called on every
// frame of the open card and right after a job starts. A receiver is reset as soon as it has
// delivered.
void EditorState::collect_link(bool in_place, kavro_os::window::Context* window) {
    if (link_ui.read_rx) {
        if (auto got = link_ui.read_rx->try_receive()) {
            // Must come before show_minute below, which calls collect_link again: the inner call
            // then finds no read answer left to take.
            link_ui.read_rx.reset();
            // Looked at before the page, because read_job sets both when the reader is missing,
            // and the page's error would hide the real cause.
            if (got->problem) {
                link_ui.stage = stage::Failed{std::move(*got->problem)};
            } else if (!got->page) {
                link_ui.stage = stage::Failed{std::string(skip_text(got->page.error()))};
            } else {
                if (got->still && window != nullptr) {
                    if (auto texture = link_still(*window, *got->still)) {
                        if (link_ui.still) link_ui.stale.push_back(*link_ui.still);
                        link_ui.still = *texture;
                    }
                }
                // show_minute takes the page from this stage, so it has to be set first. The first
                // minute then loads without being asked for.
                link_ui.stage = stage::Ready{std::move(*got->page)};
                show_minute(in_place, window, 0);
            }
        }
    }
    if (link_ui.minute_rx) {
        if (auto got = link_ui.minute_rx->try_receive()) {
            link_ui.minute_rx.reset();
            // An answer with another number than the latest request is dropped, and the minute's
            // state stays as it is.
            if (got->generation == link_ui.generation) {
                if (!got->file) {
                    link_ui.minute = minute::Failed{};
                } else if (auto reader = kavro_media::decode::VideoReader::open(
                               *got->file, FRAME_WIDTH, FRAME_HEIGHT, kavro_media::decode::Decoding::SoftwareOnly)) {
                    link_ui.reader = std::move(*reader);
                    link_ui.minute = minute::Ready{*got->file};
                } else {
                    link_ui.minute = minute::Failed{};
                }
            }
        }
    }
    if (link_ui.add_rx) {
        if (auto got = link_ui.add_rx->try_receive()) {
            link_ui.add_rx.reset();
            // Cleared on failure too, so that the card, which stays open then, can add again.
            link_ui.adding = false;
            if (!*got) {
                say(got->error().sentence);
            } else {
                // The host and the length are copied out before the visual is moved away and
                // before close() clears the page that info points into.
                const kavro_net::link::LinkInfo* info = link_ui.ready();
                const std::string host = info != nullptr ? kavro_net::link::host_of(info->url) : std::string();
                const double length = kavro_core::json::num_of(got->value().extra, "durationSeconds").value_or(0);
                if (place_link_visual(std::move(*got).value())) {
                    say(fmt::format("Added {} s from {}", tenths(length), host));
                    link_ui.close();
                } else {
                    say("Couldn't add it here now.");
                }
            }
        }
    }
}

// Needs a ready page and both marks, and refuses lyric projects. The adding flag keeps a second
// press from starting another job while one is under way.
void EditorState::add_link(bool in_place, kavro_os::window::Context* window) {
    const kavro_net::link::LinkInfo* info = link_ui.ready();
    if (link_work == nullptr || info == nullptr || !link_ui.marks || link_ui.adding ||
        doc.project.kind == kavro_core::model::Kind::Lyric) {
        return;
    }
    link_ui.adding = true;
    // The page's facts and the marks go into the job as copies, so closing the card or reading
    // another page does not change what is being added.
    link_ui.add_rx = run<AddAnswer>(
        in_place,
        [work = link_work, project = doc.folder, info = *info, marks = *link_ui.marks] {
            return add_job(*work, project, info, marks.first, marks.second);
        },
        AddAnswer{tl::make_unexpected(AddError{"Couldn't add it here now."})});
    (void)window;
    collect_link(in_place, window);
}

// Chooses the place by the state at the time the clip arrives, not when the add began: a project
// that is_own accepts gets it in its own video, otherwise a picked cut gets it, and with no cut
// picked it becomes an overlay at the playhead.
bool EditorState::place_link_visual(kavro_core::model::Visual visual) {
    if (kavro_core::model::is_own(doc.project)) {
        // A clip from a link is always footage: the picture length is never used.
        return add_to_own_video({std::move(visual)}, std::nullopt, 5);
    }
    // The picked index may lie past the end of the items; the clip then becomes an overlay.
    if (editing.pick.cut && *editing.pick.cut < doc.project.items.size()) {
        const auto seconds = kavro_core::json::num_of(visual.extra, "durationSeconds");
        // The range covers the whole clip, from 0 to its length. A missing or infinite length
        // writes null as the end.
        kavro_core::json::Object range{{"in", 0}};
        range["out"] = seconds && std::isfinite(*seconds) ? kavro_core::json::num_value(*seconds)
                                                          : kavro_core::json::Value(nullptr);
        kavro_core::json::set(visual.extra, "bin", kavro_core::json::Object{{"range", std::move(range)}});
        return apply_visual(*editing.pick.cut, std::move(visual));
    }
    return add_overlay(std::move(visual), 0, playhead_frame_start()).has_value();
}

}  // namespace kavro_editor::editor

// The preview player's painting: what the editor shows at the playhead is planned into a frame request, asked of
// the player's render thread (with the frames ahead of playback), and the drawn results are taken into the texture.
#include "kavro_editor/editor/player_paint.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "editor/player_impl.h"
#include "kavro_core/caption_tracks.h"
#include "kavro_core/frame_grid.h"
#include "kavro_core/frames.h"
#include "kavro_core/hash.h"
#include "kavro_editor/editor/panels.h"
#include "kavro_editor/editor/player.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/widgets.h"
#include "kavro_render/plan/layer.h"
#include "kavro_text/captions/burn.h"
#include "kavro_text/live.h"

namespace kavro_editor::editor::player {

using detail::Request;
using detail::Result;
namespace frames = kavro_render::frames;

namespace {

using TrackKind = kavro_core::timeline::scene::TrackId::Kind;

// The hidden rows of the timeline that change the picture, as text: the captions, the main track and the layer and
// effect lanes, in a fixed order.
std::string hidden_rows(const Parts& parts) {
    std::vector<std::pair<int, std::uint64_t>> rows;
    for (const auto& row : parts.session.editing.hidden) {
        if (row.kind == TrackKind::Main || row.kind == TrackKind::Overlay || row.kind == TrackKind::Effects ||
            row.kind == TrackKind::Captions) {
            rows.emplace_back(static_cast<int>(row.kind), row.has_lane() ? row.lane : 0);
        }
    }
    std::sort(rows.begin(), rows.end());
    std::string out;
    for (const auto& [kind, lane] : rows) {
        out += fmt::format("{}:{};", kind, lane);
    }
    return out;
}

// The key a frame is asked, shown and cached under: the document's edit count, the hidden rows, the frame, its size
// and rate, the text world captions are drawn with (a frame drawn before the fonts were loaded lacks them), the
// caption layouts shown (they follow an edit a little later) and what a library preview adds. An edit gives every
// frame a new key; the render thread still finds the drawings of the frames it left as they were by what they are
// made of (`Drawings`), and the cache moves them to their new keys.
std::uint64_t frame_key(const Player::Impl& p, const Parts& parts, std::int64_t frame, double rate, std::uint32_t w,
                        std::uint32_t h) {
    const auto world = kavro_text::live::world();
    return kavro_core::hash::text_key(
        fmt::format("{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}", parts.session.editing.edit_count, hidden_rows(parts), frame, w,
                    h, rate, parts.session.doc.folder.string(), fmt::ptr(world ? world.get() : nullptr),
                    p.captions.serial, parts.session.layer_preview_serial, parts.demo_words()));
}

// The key of what the project's caption tracks are made of: their settings (which hold the words of a language
// track), the project's timed words when there are captions at all, and the project's length. None without
// caption settings: such a project spends nothing more on captions.
std::optional<std::uint64_t> captions_made_of(const kavro_core::model::Project& project) {
    const auto* main = kavro_core::caption_tracks::main_settings(project.options);
    const auto* languages = kavro_core::caption_tracks::languages(project.options);
    if (main == nullptr && languages == nullptr) {
        return std::nullopt;
    }
    namespace json = kavro_core::json;
    return kavro_core::hash::text_key(fmt::format("{}\n{}\n{}\n{}", main ? json::to_text(*main) : "",
                                                  languages ? json::to_text(*languages) : "",
                                                  json::to_text(json::Value(project.words)), project.duration));
}

// Whether the preview shows captions: not while the captions row is hidden or before the text world is loaded
// (there is nothing to draw them with).
bool captions_shown(const Parts& parts) {
    const auto world = kavro_text::live::world();
    return !parts.session.editing.hidden.contains(TrackId{TrackKind::Captions, 0}) && world && world->fonts;
}

// Takes the layouts a finished job made, and starts laying out the document's captions when they were made for an
// earlier edit and no job runs. A finished job wakes the window.
void lay_out_captions(const ui::Ui& ui, Player::Impl& p, const Parts& parts) {
    auto& c = p.captions;
    if (c.made) {
        auto got = c.made->try_receive();
        if (!got) {
            return;
        }
        if (got->shown) {
            c.shown = std::move(*got->shown);
            ++c.serial;
        }
        c.made_of = got->made_of;
        c.edit_count = c.making_edit;
        c.making = {};
        c.made.reset();
    }
    if (!captions_shown(parts) || c.edit_count == parts.session.editing.edit_count) {
        return;
    }
    c.made = std::make_shared<kavro_core::work::Channel<Player::Impl::Captions::Made>>();
    c.making_edit = parts.session.editing.edit_count;
    c.making = kavro_core::work::start(
        c.made,
        [project = parts.session.doc.project, before = c.made_of] {
            Player::Impl::Captions::Made out;
            out.made_of = captions_made_of(project);
            if (out.made_of != before) {
                out.shown = out.made_of ? kavro_text::captions::burn::shown_layouts(project)
                                        : std::vector<kavro_render::captions::ShownLayout>{};
            }
            return out;
        },
        ui.gui().window().waker());
}

// The caption tracks the preview shows: none while they are not shown, else every track that is on, as last laid
// out (`lay_out_captions`).
const std::vector<kavro_render::captions::ShownLayout>& shown_captions(const Player::Impl& p, const Parts& parts) {
    static const std::vector<kavro_render::captions::ShownLayout> none;
    return captions_shown(parts) ? p.captions.shown : none;
}

// The project as the preview shows it: what lies on tracks hidden in the timeline is left out, as the export leaves
// it out; a library preview adds its effect or text. The lists kept share their elements with the document's.
frames::Project shown_project(Player::Impl& p, const Parts& parts) {
    p.slots.copies->set_project(parts.session.doc.folder);
    frames::Project project = frames::Project::of(parts.session.doc);
    project.captions = shown_captions(p, parts);
    project.leave_out(parts.session.editing.hidden);
    if (const auto& preview = parts.session.layer_preview) {
        bool first = true;
        project.overlays.edit_if([&](const auto& o) { return first && o.id == preview->id; },
                                 [&](auto& o) {
                                     first = false;
                                     o = *preview;
                                 });
    }
    parts.add_demo(project);
    return project;
}

// Keeps what a drawn plan's layers show of their boxes, as fractions of its frame.
void note_sizes(handles::DrawnSizes& sizes, const kavro_render::plan::FramePlan& plan) {
    if (plan.width == 0 || plan.height == 0) {
        return;
    }
    const double w = plan.width, h = plan.height;
    for (const auto& layer : plan.layers) {
        const auto part = kavro_render::plan::shown_part(layer);
        const handles::Shown size{
            {part.w / w, part.h / h},
            {(part.x + part.w / 2 - layer.box_w / 2) / w, (part.y + part.h / 2 - layer.box_h / 2) / h}};
        if (const auto* o = std::get_if<kavro_render::plan::WhoOverlay>(&layer.who)) {
            sizes.layers.insert_or_assign(o->id, size);
        } else if (const auto* c = std::get_if<kavro_render::plan::WhoCut>(&layer.who)) {
            sizes.cuts.insert_or_assign(c->index, size);
        }
    }
}

// Shows a drawn frame: uploaded, and cached when it lacks nothing. A frame that failed leaves the old picture and
// says why, once for a run of frames failing the same way. A stand-in is shown only while its frame is the one
// wanted, and is neither cached nor taken for that frame.
void show(ui::Gui& gui, Player::Impl& p, const Parts& parts, Result& frame) {
    if (frame.stand_in && frame.key != p.asked_key) {
        return;
    }
    if (!frame.drawn) {
        if (p.said != frame.drawn.error()) {
            p.said = frame.drawn.error();
            parts.session.say(frame.drawn.error());
        }
        p.shown_key = frame.key;  // asked and answered: not asked again until something changes
        return;
    }
    p.said.reset();
    if (frame.scope) {
        p.scope_sample = std::move(frame.scope);
        p.scope_kind = frame.scope_kind;
        p.scope_picture = std::move(frame.scope_picture);
        ++p.scope_serial;
    }
    const frames::Drawn& d = *frame.drawn;
    if (!d.rgba || d.rgba->size() != std::size_t{d.width} * d.height * 4) {
        return;
    }
    p.missing = d.missing;
    note_sizes(p.sizes, d.plan);
    p.upload(gui, d.rgba, d.width, d.height, frame.key);
    if (frame.stand_in) {
        p.standing_in = true;
        p.shown_key.reset();
        return;
    }
    if (d.missing.empty()) {
        p.cache.put(frame.key, d.rgba, static_cast<std::size_t>(parts.render_cache_mb) << 20);
    }
}

// Takes what the render thread finished: the frame wanted now is shown (also when it was drawn ahead and the
// playhead has reached it meanwhile), frames drawn ahead wait for the playhead, a snapshot is left for the editor
// to write out.
void take_results(ui::Gui& gui, Player::Impl& p, const Parts& parts) {
    std::optional<Result> frame;
    std::optional<Result> snapshot;
    std::vector<Result> ahead;
    {
        const std::lock_guard lock(p.slots.mutex);
        frame = std::move(p.slots.done_frame);
        p.slots.done_frame.reset();
        snapshot = std::move(p.slots.done_snapshot);
        p.slots.done_snapshot.reset();
        ahead = std::exchange(p.slots.done_ahead, {});
    }
    if (snapshot) {
        p.snapshot_waiting = false;
        if (snapshot->snapshot) {
            parts.ui.pending_snapshot = std::move(snapshot->snapshot);
        } else {
            parts.session.say("The frame could not be saved as a picture.");
        }
    }
    if (frame) {
        show(gui, p, parts, *frame);
    }
    for (Result& r : ahead) {
        std::erase(p.ahead_keys, r.key);
        if (r.key == p.asked_key && r.key != p.shown_key) {
            show(gui, p, parts, r);
        } else if (r.drawn) {
            p.ahead_ready.push_back(std::move(r));
        }
    }
}

// With a scope shown every picture comes from a fresh drawing, which makes its scope sample.
bool cache_open(const Parts& parts) { return parts.render_cache_mb > 0 && !parts.tools.scope; }

// Frames drawn ahead of playback: while playing forward, the render thread draws the next frames the playhead will
// reach (all of them asked at once, drawn one after the other after the frame wanted now: asked one per UI frame,
// the render thread waited up to a UI frame between two drawings, and a 1080p30 project under an engine effect
// drawn in 21 ms a frame still dropped 138 of 299); frames of those already in the drawn-frame cache are taken from
// it. Those the playhead passed are let go, drawn or not. Eight frames (a quarter second) ride out a run of slow
// drawings on a busy machine: with three, a 1080p30 project dropped 34 of 299 frames at a load of 13 on 8 cores, with
// eight 5 to 12.
constexpr int DRAWN_AHEAD = 8;
// How often a frame shown without some of its files is drawn again, to take in a file that came back.
constexpr std::chrono::seconds MISSING_AGAIN{2};

void draw_ahead(Player::Impl& p, const Parts& parts, std::optional<frames::Project>& project, std::int64_t frame,
                double rate, std::uint32_t w, std::uint32_t h) {
    const double speed = parts.shuttle > 1 ? parts.shuttle : parts.tools.rate;
    const bool forward = parts.playback.playing && parts.shuttle >= 0 && speed > 0 && std::isfinite(speed);
    std::erase_if(p.ahead_ready, [&](const Result& r) { return !forward || r.frame <= frame; });
    p.drop_passed(forward ? std::optional(frame) : std::nullopt);
    if (!forward) {
        return;
    }
    // The frames shown at this speed: every frame up to normal speed, every n-th at n times it.
    const auto step = static_cast<std::int64_t>(std::clamp(std::round(speed), 1.0, 64.0));
    const double length = parts.session.length();
    for (int i = 1; i <= DRAWN_AHEAD; ++i) {
        const std::int64_t next = frame + i * step;
        if (kavro_core::frame_grid::player_frame((static_cast<double>(next) + 0.5) / rate, rate, length) != next) {
            return;  // past the end
        }
        const std::uint64_t key = frame_key(p, parts, next, rate, w, h);
        if (p.asked_ahead(key) ||
            std::any_of(p.ahead_ready.begin(), p.ahead_ready.end(), [&](const Result& r) { return r.key == key; })) {
            continue;
        }
        if (const Pixels cached = cache_open(parts) ? p.cache.get(key) : nullptr) {
            Result r;
            r.key = key;
            r.frame = next;
            r.drawn = frames::Drawn{};
            r.drawn->rgba = cached;
            r.drawn->width = w;
            r.drawn->height = h;
            p.ahead_ready.push_back(std::move(r));
            continue;
        }
        if (!project) {
            project = shown_project(p, parts);
        }
        Request request{*project, next, rate, w, h, key, std::nullopt};
        request.ahead = true;
        request.scope = parts.tools.scope;
        p.ask(std::move(request));
    }
}

// The first picture of a project can take a few seconds (the drawing engine starts, the files open): once the
// frame wanted has been on its way a moment while stopped, the player says it is being made instead of staying
// dark or stale without a sign.
void waiting_note(const ui::Ui& ui, Player::Impl& p, const Parts& parts, const ui::Rect& rect) {
    using std::chrono::steady_clock;
    constexpr auto QUIET = std::chrono::milliseconds(400);
    const bool waiting = p.asked_key && p.asked_key != p.shown_key && !parts.playback.playing;
    if (!waiting) {
        p.waiting_since.reset();
        return;
    }
    const auto now = steady_clock::now();
    if (!p.waiting_since) p.waiting_since = now;
    if (now - *p.waiting_since < QUIET) {
        ui.gui().window().repaint_after(std::chrono::duration_cast<std::chrono::milliseconds>(QUIET));
        return;
    }
    if (rect.height() < 40 || rect.width() < 160) return;
    constexpr std::string_view WORDS = "Preparing the picture\u2026";
    const ui::Rect pill{rect.center_x() - 90, rect.center_y() - 15, rect.center_x() + 90, rect.center_y() + 15};
    ui::fill_rect(ui, pill, ui::Color{0, 0, 0, 180}, 15);
    // Three dots lit in turn show that the work goes on.
    const auto tick = std::chrono::duration_cast<std::chrono::milliseconds>(now - *p.waiting_since).count() / 300;
    for (int i = 0; i < 3; ++i) {
        const float x = pill.min_x + 16 + static_cast<float>(i) * 9;
        const std::uint8_t a = tick % 3 == i ? 255 : 90;
        ui::fill_rect(ui, {x, pill.center_y() - 2.5f, x + 5, pill.center_y() + 2.5f}, ui::Color{255, 255, 255, a},
                      2.5f);
    }
    view::text(ui, widgets::LEFT_CENTER, WORDS, 500, ui::WHITE, pill.min_x + 48, pill.center_y(), 12);
    ui.gui().window().repaint_after(std::chrono::milliseconds(100));
}

// Puts the frame at the preview time on screen when it is at hand (drawn ahead, or in the drawn-frame cache), else
// asks the render thread for it once: a seek while not playing shows the nearest pictures ready at once first.
// The frame's number.
std::int64_t want(ui::Gui& gui, Player::Impl& p, const Parts& parts, std::optional<frames::Project>& project,
                  double rate, std::uint32_t w, std::uint32_t h) {
    const std::int64_t frame = kavro_core::frame_grid::player_frame(parts.preview_time(), rate, parts.session.length());
    const std::uint64_t key = frame_key(p, parts, frame, rate, w, h);
    if (p.shown_key == key) {
        return frame;
    }
    if (auto ready = p.ready(key)) {
        p.asked_key = key;
        show(gui, p, parts, *ready);
    } else if (const Pixels cached = cache_open(parts) ? p.cache.get(key) : nullptr) {
        p.missing.clear();
        p.upload(gui, cached, w, h, key);
        p.asked_key = key;
    } else if (p.asked_key != key) {
        p.asked_key = key;
        if (!p.claim_ahead(key)) {
            project = shown_project(p, parts);
            Request request{*project, frame, rate, w, h, key, std::nullopt};
            request.scope = parts.tools.scope;
            request.seek = !parts.playback.playing && parts.shuttle == 0;
            request.drag = p.dragging;
            p.ask(std::move(request));
        }
    }
    return frame;
}

// A snapshot of the frame at the playhead, at the project's own picture size, saved when it is drawn.
void ask_snapshot(Player::Impl& p, const Parts& parts, double rate) {
    // The timecode of the file name counts whole frames per second; an absurd rate is held to a countable one.
    const auto fps = static_cast<unsigned>(std::lround(std::clamp(rate, 1.0, 1'000'000.0)));
    // A saved frame has the project's own picture size, whatever the preview's quality.
    const auto [sw, sh] = kavro_core::frames::picture_size(
        kavro_core::frames::project_short_side(parts.session.doc.project.options.quality), parts.session.doc.frame());
    Request snap{shown_project(p, parts),
                 kavro_core::frame_grid::player_frame(parts.session.playhead, rate, parts.session.length()),
                 rate,
                 sw,
                 sh,
                 0,
                 snapshot_name(parts.session.doc.project.name, fps, std::max(parts.session.playhead, 0.0))};
    p.snapshot_waiting = true;
    p.ask(std::move(snap));
}

// A frame drawn without some of its files is drawn again every few seconds while it shows, so a file that comes back
// is drawn in; a frame with all its files is never asked again.
void follow_missing(ui::Gui& gui, Player::Impl& p, const Parts& parts) {
    if (p.missing.empty() || parts.playback.playing) {
        p.missing_asked.reset();
        return;
    }
    const auto now = parts.session.clock();
    if (!p.missing_asked) p.missing_asked = now;
    if (now - *p.missing_asked >= MISSING_AGAIN) {
        p.missing_asked = now;
        p.shown_key.reset();
        p.asked_key.reset();
    }
    gui.window().repaint_after(std::chrono::duration_cast<std::chrono::milliseconds>(MISSING_AGAIN));
}

// A scope shown asks for one sample of the frame on screen; hidden, its sample and picture go.
void follow_scope(Player::Impl& p, const Parts& parts) {
    if (!parts.tools.scope) {
        p.scope_sample.reset();
        p.scope_kind.reset();
        p.scope_picture.clear();
        p.scope_asked = false;
    } else if (!p.scope_sample && !p.scope_asked) {
        // A scope just shown needs a sample: the frame on screen is drawn again even when nothing changed.
        p.shown_key.reset();
        p.asked_key.reset();
        p.scope_asked = true;
    }
}

// The layers whose files are gone are left out of the picture; say so over it.
void missing_band(const ui::Ui& ui, const Player::Impl& p, const ui::Rect& rect) {
    if (p.missing.empty() || !(rect.height() > 40)) {
        return;
    }
    const std::string words =
        p.missing.size() == 1 ? "A media file of this frame is missing." : "Media files of this frame are missing.";
    const ui::Rect band{rect.min_x, rect.max_y - 26, rect.max_x, rect.max_y};
    ui::fill_rect(ui, band, ui::Color{0, 0, 0, 166});
    view::text(ui, widgets::CENTER, words, 400, ui::Color::hex(0xF5B041), band.center_x(), band.center_y(), 12);
}

}  // namespace

void follow(const ui::Ui& ui, const Parts& parts) {
    Player::Impl& p = parts.player.impl();
    if (!p.painted_size) {
        return;
    }
    const auto [w, h] = *p.painted_size;
    lay_out_captions(ui, p, parts);
    std::optional<frames::Project> project;
    want(ui.gui(), p, parts, project, parts.session.doc.frame_rate(), w, h);
}

void paint(const ui::Ui& ui, const ui::Rect& rect, const Parts& parts) {
    Player::Impl& p = parts.player.impl();
    ui::Gui& gui = ui.gui();
    const auto preview = preview_dims(parts.session.doc.frame(), static_cast<std::uint8_t>(parts.preview_quality));
    auto [w, h] = render_size(rect.width(), rect.height(), gui.window().pixels_per_point(), preview);
    const double rate = parts.session.doc.frame_rate();
    // While a slider or a box is being dragged the picture is drawn smaller, so that it keeps up with the drag;
    // a frame is asked for when the gesture will have paused, which draws the full size.
    const auto left = drag_left(parts.session.editing, parts.session.clock());
    p.dragging = left.has_value();
    if (left) {
        std::tie(w, h) = drag_size({w, h});
        gui.window().repaint_after(*left + std::chrono::milliseconds(1));
    }

    if (parts.ui.snapshot_requested) {
        parts.ui.snapshot_requested = false;
        ask_snapshot(p, parts, rate);
    }

    take_results(gui, p, parts);
    lay_out_captions(ui, p, parts);

    follow_scope(p, parts);
    follow_missing(gui, p, parts);

    p.painted_size = std::pair{w, h};
    std::optional<frames::Project> project;
    const std::int64_t frame = want(gui, p, parts, project, rate, w, h);
    draw_ahead(p, parts, project, frame, rate, w, h);

    if (p.texture) {
        ui::image(ui, *p.texture, rect, 0, 0, 1, 1, ui::WHITE);
    } else {
        ui::fill_rect(ui, rect, ui::Color{0, 0, 0, 255}, 4);
    }
    waiting_note(ui, p, parts, rect);
    missing_band(ui, p, rect);
}

}  // namespace kavro_editor::editor::player

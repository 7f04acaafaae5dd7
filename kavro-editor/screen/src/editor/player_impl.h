#pragma once
// The preview player's inside, shared by the player's own source (the render thread and the texture) and the
// painting that asks it for frames: the requests the UI thread sends, the results the render thread hands back, the
// slots they pass through and the player's state on the UI thread.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "kavro_core/work/job.h"
#include "kavro_editor/editor/copies.h"
#include "kavro_editor/editor/handles/geometry.h"
#include "kavro_editor/editor/player_frames.h"
#include "kavro_editor/editor/player_tools.h"
#include "kavro_editor/ui.h"
#include "kavro_render/frames.h"

namespace kavro_editor::editor::player::detail {

namespace frames = kavro_render::frames;

// What the UI thread asks the render thread for.
struct Request {
    frames::Project project;
    std::int64_t frame = 0;
    double rate = 30;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t key = 0;            // the frame key the result is shown and cached under
    std::optional<std::string> name;  // set for a snapshot: the PNG's file name
    bool ahead = false;               // drawn ahead of playback, to be shown when the playhead reaches it
    bool seek = false;                // wanted while not playing: pictures ready at once are shown first
    bool drag = false;                // drawn smaller while a gesture goes on, its pictures read at the full size
    // The scope shown when asked: the drawing's scope sample and that scope's picture are made with it.
    std::optional<player_tools::ScopeKind> scope = std::nullopt;
};

// What the render thread hands back.
struct Result {
    std::uint64_t key = 0;
    tl::expected<frames::Drawn, std::string> drawn;  // `kept` when an earlier drawing of an equal frame was taken
    std::optional<FramePicture> snapshot;            // for a snapshot request: the PNG, or none when it failed
    bool for_snapshot = false;
    std::int64_t frame = 0;
    bool stand_in = false;                           // clips show pictures near their times until the exact frame comes
    bool cancelled = false;                          // ended before it was drawn: nothing to show or say
    std::optional<player_tools::ScopeSample> scope;  // the scope sample of the drawing, when a scope is shown
    std::optional<player_tools::ScopeKind> scope_kind;  // the scope `scope_picture` shows
    std::vector<std::uint8_t> scope_picture;            // that scope's picture of the sample
};

// Shared between the UI thread and the render thread; one mutex, held only to move a request or a result.
struct Slots {
    std::mutex mutex;
    std::condition_variable wake;
    std::optional<Request> frame;     // the newest frame wanted; a newer one replaces it
    std::optional<Request> snapshot;  // a snapshot is never replaced by a frame
    // The next frames of playback, in order, drawn one after the other when nothing else is wanted: the render
    // thread goes from one to the next without waiting for the UI thread to ask.
    std::deque<Request> ahead;
    std::optional<Result> done_frame;
    std::optional<Result> done_snapshot;
    std::vector<Result> done_ahead;
    std::function<void()> waker;
    std::shared_ptr<copies::Copies> copies;  // where the drawers read clip files: playback copies when ready
    frames::FrameDrawer* drawing = nullptr;  // the drawer of the draw in progress, for cancelling
    // The key of the exact frame of a seek being drawn: a newer frame wanted ends that drawing.
    std::optional<std::uint64_t> newer_ends;
    std::uint64_t drawn = 0;
};

/// The render thread: draws what the slots ask until `stop` is requested.
void render_loop(const std::stop_token& stop, Slots& slots);

}  // namespace kavro_editor::editor::player::detail

namespace kavro_editor::editor::player::detail {

// What `Player` holds: its render thread, the slots it shares with it and its state on the UI thread.
struct PlayerImpl {
    Slots slots;
    std::jthread thread;
    std::optional<ui::Texture> texture;
    kavro_os::window::Context* window = nullptr;  // the window the texture lives in
    Pixels shown;
    std::uint32_t shown_w = 0;
    std::uint32_t shown_h = 0;
    std::optional<std::uint64_t> shown_key;
    std::optional<std::uint64_t> asked_key;  // the frame last sent to the render thread
    // Since when the frame wanted has been on its way while another picture (or none) shows; none when it shows.
    std::optional<std::chrono::steady_clock::time_point> waiting_since;
    std::vector<std::string> missing;
    // When the frame shown without its missing files was last asked for: it is asked again every few seconds, so a
    // file put back (a folder moved back, a copy made) shows without a seek.
    std::optional<std::chrono::steady_clock::time_point> missing_asked;
    std::optional<std::string> said;  // the last drawing failure told to the user
    bool snapshot_waiting = false;
    bool standing_in = false;  // the picture shown stands in for the frame asked until that is drawn
    bool dragging = false;     // frames asked now are drawn at the smaller size of a gesture under way
    std::uint64_t shown_count = 0;
    // The render size of the last paint: a frame asked for later in the same UI frame is drawn at it.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> painted_size;
    // Frames of playback drawn ahead of the playhead: those asked (waiting or being drawn) and those finished,
    // shown when the playhead reaches them. A frame that takes longer than a frame's time to draw then delays
    // nothing, as long as the ones before it were drawn early.
    std::vector<std::uint64_t> ahead_keys;
    std::vector<Result> ahead_ready;
    DrawnFrames cache;
    handles::DrawnSizes sizes;
    // The scope sample of the last picture drawn while a scope is shown, how many have been kept, and the texture
    // the scopes panel shows its picture in.
    std::optional<player_tools::ScopeSample> scope_sample;
    std::uint64_t scope_serial = 0;
    std::optional<player_tools::ScopeKind> scope_kind;  // the scope `scope_picture` shows, made with the sample
    std::vector<std::uint8_t> scope_picture;
    std::optional<ui::Texture> scope_texture;
    bool scope_asked = false;  // the frame on screen was asked again to make the first sample of a shown scope
    // The caption tracks shown in the picture, laid out again only when what they are made of changed. They are
    // laid out on a job from a copy of the document (a track of thousands of words takes longer than a frame);
    // until it is done the layouts made before stay shown. One job at a time: an edit made meanwhile gets the next.
    struct Captions {
        // What a job found: the key of what the tracks are made of, and their layouts when that key changed.
        struct Made {
            std::optional<std::uint64_t> made_of;
            std::optional<std::vector<kavro_render::captions::ShownLayout>> shown;
        };
        std::optional<std::uint64_t> edit_count;  // the document's edit count the layouts shown were made for
        std::optional<std::uint64_t> made_of;     // key of the caption settings, words and length they came from
        std::vector<kavro_render::captions::ShownLayout> shown;
        std::uint64_t serial = 0;  // counts the changes of `shown`: frames drawn with other layouts are other frames
        std::shared_ptr<kavro_core::work::Channel<Made>> made;  // the job's result while one runs
        kavro_core::work::Job making;
        std::uint64_t making_edit = 0;  // the edit count the running job lays out
    } captions;

    PlayerImpl() {
        slots.copies = std::make_shared<copies::Copies>([this] {
            const std::lock_guard lock(slots.mutex);
            if (slots.waker) slots.waker();
        });
        thread = std::jthread([this](const std::stop_token& stop) { render_loop(stop, slots); });
    }
    ~PlayerImpl() {
        thread.request_stop();
        {
            const std::lock_guard lock(slots.mutex);
            if (slots.drawing != nullptr) {
                slots.drawing->cancel();
            }
        }
        slots.wake.notify_all();
        thread.join();
        // The copy maker stops and is joined while the slots it wakes through are still here.
        slots.copies.reset();
        if (texture && window != nullptr) {
            window->free_texture(texture->id);
        }
        if (scope_texture && window != nullptr) {
            window->free_texture(scope_texture->id);
        }
    }

    void ask(Request request) {
        {
            const std::lock_guard lock(slots.mutex);
            if (request.ahead) {
                ahead_keys.push_back(request.key);
                slots.ahead.push_back(std::move(request));
            } else if (request.name) {
                slots.snapshot = std::move(request);
            } else {
                // The frame wanted now replaces those waiting to be drawn ahead: the next ones are asked from it.
                drop_waiting([](const Request&) { return true; });
                // The exact frame of an earlier seek will not be shown: its drawing ends.
                if (slots.drawing != nullptr && slots.newer_ends && *slots.newer_ends != request.key) {
                    slots.drawing->cancel();
                }
                slots.frame = std::move(request);
            }
        }
        slots.wake.notify_one();
    }

    // Whether the frame with this key was asked ahead and is not done yet.
    [[nodiscard]] bool asked_ahead(std::uint64_t key) const {
        return std::find(ahead_keys.begin(), ahead_keys.end(), key) != ahead_keys.end();
    }

    // Forgets the frames waiting to be drawn ahead that `gone` picks (under the slots' lock); the one being drawn
    // is left to finish.
    template <class Gone>
    void drop_waiting(Gone gone) {
        std::erase_if(slots.ahead, [&](const Request& r) {
            if (!gone(r)) {
                return false;
            }
            std::erase(ahead_keys, r.key);
            return true;
        });
    }

    // The frame with this key when it was asked ahead: a request still waiting becomes the frame wanted now (those
    // before it will not be shown); one being drawn is shown when it is done. False when it was not asked ahead.
    bool claim_ahead(std::uint64_t key) {
        if (!asked_ahead(key)) {
            return false;
        }
        const std::lock_guard lock(slots.mutex);
        const auto it =
            std::find_if(slots.ahead.begin(), slots.ahead.end(), [&](const Request& r) { return r.key == key; });
        if (it != slots.ahead.end()) {
            slots.frame = std::move(*it);
            slots.frame->ahead = false;
            std::erase(ahead_keys, key);
            const std::int64_t frame = slots.frame->frame;
            drop_waiting([&](const Request& r) { return r.key == key || r.frame < frame; });
        }
        return true;
    }

    // Frames waiting to be drawn ahead that playback no longer reaches are not drawn: those up to `frame`, or every
    // one while playback does not go forward (none).
    void drop_passed(std::optional<std::int64_t> frame) {
        if (ahead_keys.empty()) {
            return;
        }
        const std::lock_guard lock(slots.mutex);
        drop_waiting([&](const Request& r) { return !frame || r.frame <= *frame; });
    }

    // A frame drawn ahead with this key, taken out of those waiting.
    std::optional<Result> ready(std::uint64_t key) {
        const auto it =
            std::find_if(ahead_ready.begin(), ahead_ready.end(), [&](const Result& r) { return r.key == key; });
        if (it == ahead_ready.end()) {
            return std::nullopt;
        }
        Result out = std::move(*it);
        ahead_ready.erase(it);
        return out;
    }

    // Puts pixels into the texture: made on the first picture, replaced in place afterwards.
    void upload(ui::Gui& gui, const Pixels& pixels, std::uint32_t w, std::uint32_t h, std::uint64_t key) {
        auto& win = gui.window();
        const auto iw = static_cast<int>(w);
        const auto ih = static_cast<int>(h);
        if (texture && window == &win && win.update_texture(texture->id, iw, ih, *pixels)) {
            texture->width = iw;
            texture->height = ih;
        } else {
            if (texture && window != nullptr) {
                window->free_texture(texture->id);
            }
            texture.reset();
            const auto id = win.load_texture("player-frame", kavro_os::window::Image{iw, ih, *pixels});
            if (!id) {
                return;
            }
            texture = ui::Texture{*id, iw, ih};
            window = &win;
        }
        shown = pixels;
        shown_w = w;
        shown_h = h;
        shown_key = key;
        standing_in = false;
        ++shown_count;
    }
};

}  // namespace kavro_editor::editor::player::detail

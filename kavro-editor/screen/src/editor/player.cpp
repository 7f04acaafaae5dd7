// The preview player: frame requests from the UI thread, the render thread that draws them through the compositor's
// frame drawer, the drawn-frame cache and the one texture the picture is uploaded into (the cache's own workings
// and the frame arithmetic are in player_frames.cpp).
#include "kavro_editor/editor/player.h"

#include "kavro_editor/editor/copies.h"
#include "kavro_editor/editor/timeline/widget.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <tuple>
#include <type_traits>

#include "kavro_core/caption_tracks.h"
#include "kavro_core/frames.h"
#include "kavro_core/hash.h"
#include "kavro_editor/editor/demos.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/widgets.h"
#include "kavro_render/frames.h"
#include "kavro_render/plan/layer.h"
#include "kavro_render/sources.h"
#include "kavro_text/captions/burn.h"
#include "kavro_text/live.h"

namespace kavro_editor::editor::player {
namespace {

namespace frames = kavro_render::frames;
using kavro_render::sources::Pictures;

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

// What a drawing was made of: its plan, the folder its files are read from and the text world its text was laid
// out with. Equal values draw equal pictures.
struct Made {
    kavro_render::plan::FramePlan plan;
    std::filesystem::path folder;
    std::shared_ptr<const kavro_text::live::TextWorld> world;
    bool operator==(const Made&) const = default;
};

// The render thread's drawings by what they were made of, for as long as something (the drawn-frame cache, the
// screen, the frames drawn ahead) keeps their pixels. An edit changes every frame's key, but a frame the edit did
// not touch plans as before and is found here instead of being drawn again.
class Drawings {
  public:
    Pixels find(const Made& made) {
        std::erase_if(made_, [](const auto& m) { return m.second.expired(); });
        const auto it = std::find_if(made_.begin(), made_.end(), [&](const auto& m) { return m.first == made; });
        return it == made_.end() ? nullptr : it->second.lock();
    }
    void add(Made made, const Pixels& pixels) {
        std::erase_if(made_, [&](const auto& m) { return m.second.expired() || m.first == made; });
        made_.emplace_back(std::move(made), pixels);
    }

  private:
    std::vector<std::pair<Made, std::weak_ptr<const std::vector<std::uint8_t>>>> made_;
};

// Whether a drawing ends when a newer frame is wanted.
enum class Ends : std::uint8_t { Never, OnNewer };

// Draws one request with `drawer`, re-made at the request's size when the size changed, its clips showing the
// pictures `pictures` says. The frames of playback are drawn with their clips' pictures decoded ahead; a snapshot's
// drawer only reads what it draws. With `drawings`, a frame made of what an earlier drawing was made of takes that
// drawing's pixels.
Result draw(Slots& slots, std::unique_ptr<frames::FrameDrawer>& drawer, const Request& request, Drawings* drawings,
            Pictures pictures = Pictures::Exact, Ends ends = Ends::Never) {
    Result out;
    out.key = request.key;
    out.frame = request.frame;
    // A drag's smaller picture is drawn by the drawer of the full size, which keeps its decoded pictures.
    if (!drawer || (!request.drag && (drawer->width() != request.width || drawer->height() != request.height))) {
        const auto ahead = request.name ? kavro_render::sources::Ahead::No : kavro_render::sources::Ahead::Yes;
        drawer = std::make_unique<frames::FrameDrawer>(request.width, request.height, ahead);
        drawer->set_read_paths(slots.copies);
    }
    drawer->draw_at(request.width, request.height);
    {
        const std::lock_guard lock(slots.mutex);
        if (ends == Ends::OnNewer && slots.frame) {
            out.cancelled = true;  // a newer frame is wanted already
            return out;
        }
        slots.drawing = drawer.get();
        if (ends == Ends::OnNewer) {
            slots.newer_ends = request.key;
        }
    }
    const auto world = kavro_text::live::world();
    frames::Kept kept;
    if (drawings != nullptr) {
        kept = [&](const kavro_render::plan::FramePlan& plan) {
            return drawings->find(Made{plan, request.project.folder, world});
        };
    }
    auto drawn = drawer->draw(request.project, request.frame, request.rate, frames::Alpha::Straight, kept, pictures);
    if (drawn && drawings != nullptr && !drawn->kept && !drawn->stand_in && drawn->missing.empty()) {
        drawings->add(Made{drawn->plan, request.project.folder, world}, drawn->rgba);
    }
    {
        const std::lock_guard lock(slots.mutex);
        slots.drawing = nullptr;
        slots.newer_ends.reset();
    }
    if (drawn) {
        out.stand_in = drawn->stand_in;
        out.drawn = std::move(*drawn);
    } else {
        out.cancelled = drawn.error().kind == frames::DrawError::Kind::Cancelled;
        out.drawn = tl::make_unexpected(drawn.error().message);
    }
    return out;
}

// Hands a result to the UI thread and wakes it.
void post(Slots& slots, const Request& request, Result result) {
    std::function<void()> waker;
    {
        const std::lock_guard lock(slots.mutex);
        if (!result.drawn || !result.drawn->kept) {
            ++slots.drawn;
        }
        if (request.ahead) {
            slots.done_ahead.push_back(std::move(result));
        } else {
            (result.for_snapshot ? slots.done_snapshot : slots.done_frame) = std::move(result);
        }
        waker = slots.waker;
    }
    if (waker) {
        waker();
    }
}

// The frame of a seek. Decoding from the key frame before it to the frame itself takes up to a second of clip, so
// the nearest pictures ready at once (a picture kept or being shown, else the key frame decoded alone) are drawn and
// shown first; then the exact frame, unless a newer frame is wanted by then, which also ends its drawing. The
// exact frame, or a failure; a cancelled result when a newer frame ended it.
Result draw_seek(Slots& slots, std::unique_ptr<frames::FrameDrawer>& drawer, const Request& request,
                 Drawings& drawings) {
    Result first = draw(slots, drawer, request, &drawings, Pictures::Ready);
    if (!first.stand_in) {
        return first;  // every clip showed its exact picture at once
    }
    post(slots, request, std::move(first));
    return draw(slots, drawer, request, &drawings, Pictures::Exact, Ends::OnNewer);
}

void render_loop(const std::stop_token& stop, Slots& slots) {
    std::unique_ptr<frames::FrameDrawer> drawer;
    std::unique_ptr<frames::FrameDrawer> snapper;  // snapshots are drawn at the full preview size
    Drawings drawings;
    while (!stop.stop_requested()) {
        std::optional<Request> request;
        {
            std::unique_lock lock(slots.mutex);
            slots.wake.wait(
                lock, [&] { return stop.stop_requested() || slots.frame || slots.snapshot || !slots.ahead.empty(); });
            if (stop.stop_requested()) {
                return;
            }
            // A snapshot first, then the frame on screen now, then the next one of playback.
            if (slots.snapshot || slots.frame) {
                auto& slot = slots.snapshot ? slots.snapshot : slots.frame;
                request = std::move(slot);
                slot.reset();
            } else {
                request = std::move(slots.ahead.front());
                slots.ahead.pop_front();
            }
        }
        const bool snap = request->name.has_value();
        Result result = request->seek ? draw_seek(slots, drawer, *request, drawings)
                                      : draw(slots, snap ? snapper : drawer, *request, snap ? nullptr : &drawings);
        if (result.cancelled) {
            continue;
        }
        result.for_snapshot = snap;
        // The scope sample is made here, off the UI thread, from the picture just drawn.
        if (request->scope && !snap && result.drawn && result.drawn->rgba &&
            result.drawn->rgba->size() == std::size_t{result.drawn->width} * result.drawn->height * 4) {
            result.scope = player_tools::sample(*result.drawn->rgba, result.drawn->width, result.drawn->height);
            // So is the picture of the scope shown: the UI thread only uploads it.
            result.scope_kind = request->scope;
            result.scope_picture = player_tools::scope_picture(*request->scope, *result.scope);
        }
        if (snap) {
            if (result.drawn && result.drawn->rgba &&
                result.drawn->rgba->size() >= std::size_t{result.drawn->width} * result.drawn->height * 4) {
                auto png = png_of(*result.drawn->rgba, result.drawn->width, result.drawn->height);
                if (!png.empty()) {
                    result.snapshot = FramePicture{std::move(png), *request->name};
                }
            }
            snapper.reset();  // its decoders and renderer are not needed until the next snapshot
        }
        post(slots, *request, std::move(result));
    }
}

}  // namespace

struct Player::Impl {
    Slots slots;
    std::jthread thread;
    std::optional<ui::Texture> texture;
    kavro_os::window::Context* window = nullptr;  // the window the texture lives in
    Pixels shown;
    std::uint32_t shown_w = 0;
    std::uint32_t shown_h = 0;
    std::optional<std::uint64_t> shown_key;
    std::optional<std::uint64_t> asked_key;  // the frame last sent to the render thread
    std::vector<std::string> missing;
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
    // The caption tracks shown in the picture, laid out again only when what they are made of changed.
    struct Captions {
        std::optional<std::uint64_t> edit_count;  // the document's edit count when last looked at
        std::optional<std::uint64_t> made_of;     // key of the caption settings, words and length they came from
        std::vector<kavro_render::captions::ShownLayout> shown;
    } captions;

    Impl() {
        slots.copies = std::make_shared<copies::Copies>([this] {
            const std::lock_guard lock(slots.mutex);
            if (slots.waker) slots.waker();
        });
        thread = std::jthread([this](const std::stop_token& stop) { render_loop(stop, slots); });
    }
    ~Impl() {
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

Player::Player() : impl_(std::make_unique<Impl>()) {}
Player::~Player() = default;

void Player::set_waker(std::function<void()> waker) {
    const std::lock_guard lock(impl_->slots.mutex);
    impl_->slots.waker = std::move(waker);
}

std::optional<ui::Texture> Player::texture() const { return impl_->texture; }
Pixels Player::shown() const { return impl_->shown; }
std::pair<std::uint32_t, std::uint32_t> Player::shown_size() const { return {impl_->shown_w, impl_->shown_h}; }
const std::vector<std::string>& Player::missing() const { return impl_->missing; }
std::uint64_t Player::drawn_count() const {
    const std::lock_guard lock(impl_->slots.mutex);
    return impl_->slots.drawn;
}
std::uint64_t Player::shown_count() const { return impl_->shown_count; }
bool Player::settled() const { return impl_->asked_key == impl_->shown_key && !impl_->snapshot_waiting; }
bool Player::standing_in() const { return impl_->standing_in; }
DrawnFrames& Player::cache() { return impl_->cache; }
const std::optional<player_tools::ScopeSample>& Player::scope_sample() const { return impl_->scope_sample; }
std::uint64_t Player::scope_serial() const { return impl_->scope_serial; }
std::optional<ui::Texture> Player::scope_texture() const { return impl_->scope_texture; }
const std::vector<std::uint8_t>* Player::scope_picture(player_tools::ScopeKind kind) const {
    const Impl& p = *impl_;
    return p.scope_sample && p.scope_kind == kind && !p.scope_picture.empty() ? &p.scope_picture : nullptr;
}

void Player::show_scope(ui::Gui& gui, const std::vector<std::uint8_t>& picture) {
    Impl& p = *impl_;
    auto& win = gui.window();
    constexpr auto W = static_cast<int>(player_tools::PICTURE_W);
    constexpr auto H = static_cast<int>(player_tools::PICTURE_H);
    if (p.scope_texture && p.window == &win && win.update_texture(p.scope_texture->id, W, H, picture)) {
        return;
    }
    if (p.scope_texture && p.window != nullptr) {
        p.window->free_texture(p.scope_texture->id);
    }
    p.scope_texture.reset();
    if (const auto id = win.load_texture("ed-scope", kavro_os::window::Image{W, H, picture})) {
        p.scope_texture = ui::Texture{*id, W, H};
        p.window = &win;
    }
}
const handles::DrawnSizes& Player::drawn_sizes() const { return impl_->sizes; }

namespace {

using TrackKind = kavro_core::timeline::scene::TrackId::Kind;

// The hidden rows of the timeline that change the picture, as text: the captions, the main track and the layer and
// effect lanes, in a fixed order.
std::string hidden_rows(const EditorState& state) {
    std::vector<std::pair<int, std::uint64_t>> rows;
    for (const auto& row : state.editing.hidden) {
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
// and rate, the text world captions are drawn with (a frame drawn before the fonts were loaded lacks them) and what a
// library preview adds. An
// edit gives every frame a new key; the render thread still finds the drawings of the frames it left as they were
// by what they are made of (`Drawings`), and the cache moves them to their new keys.
std::uint64_t frame_key(const EditorState& state, std::int64_t frame, double rate, std::uint32_t w, std::uint32_t h) {
    const auto world = kavro_text::live::world();
    return kavro_core::hash::text_key(fmt::format("{}|{}|{}|{}|{}|{}|{}|{}|{}|{}", state.editing.edit_count,
                                                  hidden_rows(state), frame, w, h, rate, state.doc.folder.string(),
                                                  fmt::ptr(world ? world.get() : nullptr), state.layer_preview_serial,
                                                  demos::frame_words(state)));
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

// The caption tracks the preview shows: none while the captions row is hidden or before the text world is loaded
// (there is nothing to draw them with), else every track that is on, laid out once per change of what it is made
// of.
const std::vector<kavro_render::captions::ShownLayout>& shown_captions(Player::Impl& p, const EditorState& state) {
    static const std::vector<kavro_render::captions::ShownLayout> none;
    const auto world = kavro_text::live::world();
    if (state.editing.hidden.contains(TrackId{TrackKind::Captions, 0}) || !world || !world->fonts) {
        return none;
    }
    auto& c = p.captions;
    if (c.edit_count == state.editing.edit_count) {
        return c.shown;
    }
    c.edit_count = state.editing.edit_count;
    const auto made_of = captions_made_of(state.doc.project);
    if (!made_of) {
        c.shown.clear();
    } else if (made_of != c.made_of) {
        c.shown = kavro_text::captions::burn::shown_layouts(state.doc.project);
    }
    c.made_of = made_of;
    return c.shown;
}

// The project as the preview shows it: what lies on tracks hidden in the timeline is left out, as the export leaves
// it out; a library preview adds its effect or text. The lists kept share their elements with the document's.
frames::Project shown_project(Player::Impl& p, const EditorState& state) {
    p.slots.copies->set_project(state.doc.folder);
    frames::Project project = frames::Project::of(state.doc);
    project.captions = shown_captions(p, state);
    project.leave_out(state.editing.hidden);
    if (const auto& preview = state.layer_preview) {
        bool first = true;
        project.overlays.edit_if([&](const auto& o) { return first && o.id == preview->id; },
                                 [&](auto& o) {
                                     first = false;
                                     o = *preview;
                                 });
    }
    demos::add_to(project, state);
    return project;
}

// Keeps the shown sizes of a drawn plan's layers as fractions of its frame.
void note_sizes(handles::DrawnSizes& sizes, const kavro_render::plan::FramePlan& plan) {
    if (plan.width == 0 || plan.height == 0) {
        return;
    }
    const double w = plan.width, h = plan.height;
    for (const auto& layer : plan.layers) {
        const auto [sw, sh] = kavro_render::plan::shown_size(layer);
        const handles::Point size{sw / w, sh / h};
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
void show(ui::Gui& gui, Player::Impl& p, EditorState& state, Result& frame) {
    if (frame.stand_in && frame.key != p.asked_key) {
        return;
    }
    if (!frame.drawn) {
        if (p.said != frame.drawn.error()) {
            p.said = frame.drawn.error();
            state.say(frame.drawn.error());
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
        p.cache.put(frame.key, d.rgba, static_cast<std::size_t>(state.render_cache_mb) << 20);
    }
}

// Takes what the render thread finished: the frame wanted now is shown (also when it was drawn ahead and the
// playhead has reached it meanwhile), frames drawn ahead wait for the playhead, a snapshot is left for the editor
// to write out.
void take_results(ui::Gui& gui, Player::Impl& p, EditorState& state) {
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
            state.player_ui.pending_snapshot = std::move(snapshot->snapshot);
        } else {
            state.say("The frame could not be saved as a picture.");
        }
    }
    if (frame) {
        show(gui, p, state, *frame);
    }
    for (Result& r : ahead) {
        std::erase(p.ahead_keys, r.key);
        if (r.key == p.asked_key && r.key != p.shown_key) {
            show(gui, p, state, r);
        } else if (r.drawn) {
            p.ahead_ready.push_back(std::move(r));
        }
    }
}

// With a scope shown every picture comes from a fresh drawing, which makes its scope sample.
bool cache_open(const EditorState& state) { return state.render_cache_mb > 0 && !state.tools_ui.scope; }

// Frames drawn ahead of playback: while playing forward, the render thread draws the next frames the playhead will
// reach (all of them asked at once, drawn one after the other after the frame wanted now: asked one per UI frame,
// the render thread waited up to a UI frame between two drawings, and a 1080p30 project under an engine effect
// drawn in 21 ms a frame still dropped 138 of 299); frames of those already in the drawn-frame cache are taken from
// it. Those the playhead passed are let go, drawn or not. Eight frames (a quarter second) ride out a run of slow
// drawings on a busy machine: with three, a 1080p30 project dropped 34 of 299 frames at a load of 13 on 8 cores, with
// eight 5 to 12.
constexpr int DRAWN_AHEAD = 8;

void draw_ahead(Player::Impl& p, EditorState& state, std::optional<frames::Project>& project, std::int64_t frame,
                double rate, std::uint32_t w, std::uint32_t h) {
    const double speed = state.shuttle > 1 ? state.shuttle : state.tools_ui.rate;
    const bool forward = state.playing && state.shuttle >= 0 && speed > 0 && std::isfinite(speed);
    std::erase_if(p.ahead_ready, [&](const Result& r) { return !forward || r.frame <= frame; });
    p.drop_passed(forward ? std::optional(frame) : std::nullopt);
    if (!forward) {
        return;
    }
    // The frames shown at this speed: every frame up to normal speed, every n-th at n times it.
    const auto step = static_cast<std::int64_t>(std::clamp(std::round(speed), 1.0, 64.0));
    const double length = state.length();
    for (int i = 1; i <= DRAWN_AHEAD; ++i) {
        const std::int64_t next = frame + i * step;
        if (frame_at((static_cast<double>(next) + 0.5) / rate, rate, length) != next) {
            return;  // past the end
        }
        const std::uint64_t key = frame_key(state, next, rate, w, h);
        if (p.asked_ahead(key) ||
            std::any_of(p.ahead_ready.begin(), p.ahead_ready.end(), [&](const Result& r) { return r.key == key; })) {
            continue;
        }
        if (const Pixels cached = cache_open(state) ? p.cache.get(key) : nullptr) {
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
            project = shown_project(p, state);
        }
        Request request{*project, next, rate, w, h, key, std::nullopt};
        request.ahead = true;
        request.scope = state.tools_ui.scope;
        p.ask(std::move(request));
    }
}

// Puts the frame at the preview time on screen when it is at hand (drawn ahead, or in the drawn-frame cache), else
// asks the render thread for it once: a seek while not playing shows the nearest pictures ready at once first.
// The frame's number.
std::int64_t want(ui::Gui& gui, Player::Impl& p, EditorState& state, std::optional<frames::Project>& project,
                  double rate, std::uint32_t w, std::uint32_t h) {
    const std::int64_t frame = frame_at(timeline::preview_time(state), rate, state.length());
    const std::uint64_t key = frame_key(state, frame, rate, w, h);
    if (p.shown_key == key) {
        return frame;
    }
    if (auto ready = p.ready(key)) {
        p.asked_key = key;
        show(gui, p, state, *ready);
    } else if (const Pixels cached = cache_open(state) ? p.cache.get(key) : nullptr) {
        p.missing.clear();
        p.upload(gui, cached, w, h, key);
        p.asked_key = key;
    } else if (p.asked_key != key) {
        p.asked_key = key;
        if (!p.claim_ahead(key)) {
            project = shown_project(p, state);
            Request request{*project, frame, rate, w, h, key, std::nullopt};
            request.scope = state.tools_ui.scope;
            request.seek = !state.playing && state.shuttle == 0;
            request.drag = p.dragging;
            p.ask(std::move(request));
        }
    }
    return frame;
}

}  // namespace

void follow(const ui::Ui& ui, EditorState& state) {
    Player::Impl& p = state.player.impl();
    if (!p.painted_size) {
        return;
    }
    const auto [w, h] = *p.painted_size;
    std::optional<frames::Project> project;
    want(ui.gui(), p, state, project, state.doc.frame_rate(), w, h);
}

void paint(const ui::Ui& ui, const ui::Rect& rect, EditorState& state) {
    Player::Impl& p = state.player.impl();
    ui::Gui& gui = ui.gui();
    const auto preview = preview_dims(state.doc.frame(), static_cast<std::uint8_t>(state.preview_quality));
    auto [w, h] = render_size(rect.width(), rect.height(), gui.window().pixels_per_point(), preview);
    const double rate = state.doc.frame_rate();
    // While a slider or a box is being dragged the picture is drawn smaller, so that it keeps up with the drag;
    // a frame is asked for when the gesture will have paused, which draws the full size.
    const auto left = drag_left(state.editing, state.clock());
    p.dragging = left.has_value();
    if (left) {
        std::tie(w, h) = drag_size({w, h});
        gui.window().repaint_after(*left + std::chrono::milliseconds(1));
    }

    if (state.player_ui.snapshot_requested) {
        state.player_ui.snapshot_requested = false;
        // The timecode of the file name counts whole frames per second; an absurd rate is held to a countable one.
        const auto fps = static_cast<unsigned>(std::lround(std::clamp(rate, 1.0, 1'000'000.0)));
        // A saved frame has the project's own picture size, whatever the preview's quality.
        const auto [sw, sh] = kavro_core::frames::picture_size(
            kavro_core::frames::project_short_side(state.doc.project.options.quality), state.doc.frame());
        Request snap{shown_project(p, state),
                     frame_at(state.playhead, rate, state.length()),
                     rate,
                     sw,
                     sh,
                     0,
                     snapshot_name(state.doc.project.name, fps, std::max(state.playhead, 0.0))};
        p.snapshot_waiting = true;
        p.ask(std::move(snap));
    }

    take_results(gui, p, state);

    if (!state.tools_ui.scope) {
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

    p.painted_size = std::pair{w, h};
    std::optional<frames::Project> project;
    const std::int64_t frame = want(gui, p, state, project, rate, w, h);
    draw_ahead(p, state, project, frame, rate, w, h);

    if (p.texture) {
        ui::image(ui, *p.texture, rect, 0, 0, 1, 1, ui::WHITE);
    } else {
        ui::fill_rect(ui, rect, ui::Color{0, 0, 0, 255}, 4);
    }
    if (!p.missing.empty() && rect.height() > 40) {
        // The layers whose files are gone are left out of the picture; say so over it.
        const std::string words =
            p.missing.size() == 1 ? "A media file of this frame is missing." : "Media files of this frame are missing.";
        const ui::Rect band{rect.min_x, rect.max_y - 26, rect.max_x, rect.max_y};
        ui::fill_rect(ui, band, ui::Color{0, 0, 0, 166});
        view::text(ui, widgets::CENTER, words, 400, ui::Color::hex(0xF5B041), band.center_x(), band.center_y(), 12);
    }
}

}  // namespace kavro_editor::editor::player

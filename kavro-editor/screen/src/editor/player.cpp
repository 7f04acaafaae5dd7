// The preview player: the render thread that draws the frames the UI thread asks for through the compositor's frame
// drawer, and the one texture the picture is uploaded into (the cache's own workings and the frame arithmetic are in
// player_frames.cpp, the painting that asks for frames in player_paint.cpp).
#include "kavro_editor/editor/player.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>
#include <type_traits>

#include "editor/player_impl.h"
#include "kavro_render/plan/layer.h"
#include "kavro_render/sources.h"
#include "kavro_text/live.h"

namespace kavro_editor::editor::player::detail {
namespace {

using kavro_render::sources::Pictures;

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
        // Frames of the player are shown, not kept: a saved frame is drawn with full chroma.
        if (ahead == kavro_render::sources::Ahead::Yes) drawer->set_scaling(kavro_media::decode::Scaling::Preview);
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

}  // namespace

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

}  // namespace kavro_editor::editor::player::detail

namespace kavro_editor::editor::player {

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
bool Player::settled() const {
    return impl_->asked_key == impl_->shown_key && !impl_->snapshot_waiting && !impl_->captions.made;
}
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

}  // namespace kavro_editor::editor::player

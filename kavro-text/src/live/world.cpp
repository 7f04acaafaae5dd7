// The process-wide text world and the frame planner's reader of text items: the planner's records carry the
// item and draw it with the installed world.
#include "kavro_text/live.h"

#include "kavro_core/library/registry.h"
#include "kavro_text/fonts/source.h"
#include "kavro_text/registry.h"

#include <boost/json/value.hpp>

#include <kavro_render/live.h>

#include <future>
#include <mutex>
#include <shared_mutex>

namespace kavro_text::live {

namespace {

// Built on first use, thread-safely, so code that runs during static initialisation can already
// take it. It guards both world_slot() and pending_slot(), which hand out references and must be
// touched with it held.
std::shared_mutex& world_lock() {
    static std::shared_mutex lock;
    return lock;
}

std::shared_ptr<const TextWorld>& world_slot() {
    static std::shared_ptr<const TextWorld> slot;
    return slot;
}

// Ready once the world being loaded beside the caller is installed; none when nothing is being loaded. Under the
// world's lock.
std::shared_future<void>& pending_slot() {
    // A default-built future has no shared state, so valid() is false; that is how world() tells
    // that nothing is loading.
    static std::shared_future<void> slot;
    return slot;
}

namespace rl = kavro_render::live;

Placement placement_of(const rl::LiveDraw& draw) {
    Placement at;
    at.place = Affine{draw.place[0], draw.place[1], draw.place[2], draw.place[3], draw.place[4], draw.place[5]};
    at.frame_width = draw.frame.first;
    at.frame_height = draw.frame.second;
    at.clip = draw.clip;
    at.rest_width = draw.rest.first;
    at.rest_height = draw.rest.second;
    // A title without motion is planned at 0 on every frame; it still shows over its whole length.
    at.t = draw.t;
    at.duration = draw.duration;
    at.box_width = draw.box_w;
    return at;
}

// ItemPayload calls form_of() with its template type and overload choice does the rest. These
// overloads must stand above the template: their argument types live in other namespaces, so the
// lookup at instantiation would not find ones declared later.
std::string form_of(const model::GlyphworksGraphic& g) { return model::text_form(g); }
std::string form_of(const model::GlyphworksShapeGraphic& s) { return model::text_form(s); }
std::string form_of(const charts::ChartGraphic& c) { return charts::text_form(c); }

std::optional<LiveRaster> draw_item(const TextWorld& w, const model::GlyphworksGraphic& g, const Placement& at) {
    return raster_text(w.fonts, w.find_motion(), g, at);
}
std::optional<LiveRaster> draw_item(const TextWorld& w, const model::GlyphworksShapeGraphic& s, const Placement& at) {
    return raster_shape(w.fonts, w.find_motion(), s, at);
}
std::optional<LiveRaster> draw_item(const TextWorld& w, const charts::ChartGraphic& c, const Placement& at) {
    return raster_chart(w.fonts, c, at);
}

// A text, shape or chart item that draws itself with the installed world.
template <class Item>
class ItemPayload final : public rl::LivePayload {
  public:
    // The form is read from item_, since the parameter has been moved from by then. It is built
    // once here, so text_form() just copies a string.
    explicit ItemPayload(Item item) : item_(std::move(item)), form_(form_of(item_)) {}

    [[nodiscard]] bool equals(const rl::LivePayload& other) const override {
        // The cast yields null for a payload of another Item type, so a chart never equals a text.
        const auto* o = dynamic_cast<const ItemPayload*>(&other);
        return o != nullptr && o->item_ == item_;
    }
    [[nodiscard]] std::string text_form() const override { return form_; }

    [[nodiscard]] std::optional<rl::LivePicture> picture(const rl::LiveDraw& draw) const override {
        // Holding w until the picture is made keeps the fonts and motions alive if another thread
        // installs a new world in mid-draw. This call can block, as world() waits for a pending
        // load.
        const auto w = world();
        if (!w || !w->fonts) return std::nullopt;
        auto raster = draw_item(*w, item_, placement_of(draw));
        if (!raster) return std::nullopt;
        return rl::LivePicture{std::move(raster->rgba), raster->x, raster->y, raster->width, raster->height};
    }

  private:
    // Must stay declared before form_: members are initialised in declaration order, and form_ is
    // computed from this one.
    Item item_;
    std::string form_;
};

template <class Item>
rl::Graphic graphic_of(rl::LiveKind kind, Item item, bool moving) {
    rl::Graphic g;
    g.what.kind = kind;
    g.what.payload = std::make_shared<const ItemPayload<Item>>(std::move(item));
    g.moving = moving;
    return g;
}

}  // namespace

// Returns a shared owner of the current world, or null if there is none. While a load is pending
// it copies the future, drops the lock, waits and then reads the slot afresh. The wait must be
// unlocked, because the loader needs the exclusive lock to install its world and to clear the
// pending slot. Code called by the loading task must not call this, or it would wait for itself.
std::shared_ptr<const TextWorld> world() {
    std::shared_future<void> pending;
    {
        std::shared_lock lock(world_lock());
        if (!pending_slot().valid()) return world_slot();
        pending = pending_slot();
    }
    pending.wait();
    std::shared_lock lock(world_lock());
    return world_slot();
}

void set_world(std::shared_ptr<const TextWorld> w) {
    std::unique_lock lock(world_lock());
    world_slot() = std::move(w);
}

// Rebuilds what comes from the library and keeps the installed world's fonts. The building runs
// unlocked, so readers go on with the old world meanwhile. If the slot changed in that time, the
// result is dropped and the loop starts again from the newer world, so its fonts are not
// overwritten by older ones. False means there was no world to rebuild.
bool reload_library(const kavro_core::library::Library& library) {
    for (;;) {
        const auto base = world();
        if (!base) return false;
        auto next = std::make_shared<const TextWorld>(TextWorld::of(base->fonts, library));
        std::unique_lock lock(world_lock());
        if (world_slot() == base) {
            world_slot() = std::move(next);
            return true;
        }
    }
}

TextWorld TextWorld::of(fonts::book::BookPtr fonts, const kavro_core::library::Library& library) {
    auto book = std::make_shared<engine::motion::MotionBook>();
    for (const auto& item : library.of_kind("animation")) {
        if (!item->data.is_object()) continue;
        const auto parts = kavro_core::library::registry::motion_parts_of(item->data.get_object());
        if (parts.motion == nullptr || !parts.id) continue;
        if (auto motion = engine::motion::motion_of(*parts.motion))
            book->put(std::string(*parts.id), std::move(*motion));
    }
    // Each ref holds the address of its item's data, so the library's items must stay alive and in
    // place while refs is in use.
    std::vector<captions::templates::ItemRef> refs;
    for (const auto& item : library.items)
        refs.push_back({item->kind, item->name, item->origin, &item->data,
                        item->app_id ? std::optional<std::string_view>(*item->app_id) : std::nullopt});
    // When two presets yield the same id, the one met later in the loop replaces the earlier.
    auto looks = std::make_shared<std::unordered_map<std::string, std::shared_ptr<const model::TextLook>>>();
    for (const auto& item : library.of_kind("text")) {
        if (!item->app_id) continue;
        const auto preset = registry::look_preset_of(*item->app_id, item->name, item->group, item->data);
        if (!preset) continue;
        if (auto look = model::look_of(preset->look))
            looks->insert_or_assign(preset->id, std::make_shared<const model::TextLook>(std::move(*look)));
    }
    TextWorld w;
    w.fonts = std::move(fonts);
    w.motions = std::move(book);
    w.looks = std::move(looks);
    w.captions =
        std::make_shared<const captions::templates::CaptionLibrary>(captions::templates::CaptionLibrary::of(refs));
    w.catalogue = std::make_shared<const TextCatalogue>(catalogue_of(library));
    return w;
}

std::shared_ptr<const model::TextLook> TextWorld::text_look(std::string_view id) const {
    if (!looks) return nullptr;
    const auto it = looks->find(std::string(id));
    return it != looks->end() ? it->second : nullptr;
}

// The returned function owns a share of the motion book, so it stays usable after this TextWorld
// is gone.
FindMotion TextWorld::find_motion() const {
    return
        [book = motions](std::string_view id) -> engine::motion::MotionPtr { return book ? book->get(id) : nullptr; };
}

// Builds on the calling thread and leaves pending_slot() alone, so a direct call does not make
// world() callers on other threads wait.
std::vector<std::string> load_world(const std::filesystem::path& own_fonts_folder,
                                    const kavro_core::library::Library& library) {
    fonts::source::Places places;
    places.own_folder = own_fonts_folder;
    auto built = fonts::source::build_book(places);
    set_world(std::make_shared<const TextWorld>(TextWorld::of(std::move(built.book), library)));
    return std::move(built.problems);
}

// The arguments are taken by value and moved into the task, so the caller's objects may go away.
// The last copy of the returned future blocks in its destructor until the task ends.
std::shared_future<std::vector<std::string>> load_world_beside(std::filesystem::path own_fonts_folder,
                                                               kavro_core::library::Library library) {
    std::promise<void> installed;
    {
        std::unique_lock lock(world_lock());
        // Filled before the task starts: a quick load would otherwise clear the slot before it was
        // set, and a world() call soon after would not know to wait.
        pending_slot() = installed.get_future().share();
    }
    return std::async(std::launch::async,
                      [folder = std::move(own_fonts_folder), library = std::move(library),
                       installed = std::move(installed)]() mutable {
                          // The waiters are let go however the loading ends: a failed one leaves no world.
                          struct Release {
                              std::promise<void>& installed;
                              ~Release() {
                                  {
                                      // Callers already waiting hold their own copy of the future,
                                      // so emptying the slot does not strand them.
                                      std::unique_lock lock(world_lock());
                                      pending_slot() = {};
                                  }
                                  installed.set_value();
                              }
                          } release{installed};
                          // release is destroyed after load_world() has installed the world, so
                          // the callers it wakes find it in the slot. An exception travels on into
                          // the returned future.
                          return load_world(folder, library);
                      })
        .share();
}

void install_graphic_reader() {
    rl::set_graphic_reader(std::make_shared<const rl::GraphicReader>(
        [](rl::LiveKind kind, const kavro_core::json::Object& graphic) -> std::optional<rl::Graphic> {
            const boost::json::value value(graphic);
            if (kind == rl::LiveKind::Text) {
                auto item = model::glyphworks_graphic_of(value);
                if (!item) return std::nullopt;
                // Worked out before the item is moved into the payload, as a moved-from item can
                // no longer be asked.
                const bool moving = item->in_ || item->loop_ || item->out;
                return graphic_of(kind, std::move(*item), moving);
            }
            if (kind == rl::LiveKind::Chart) {
                auto chart = charts::chart_of(value);
                if (!chart) return std::nullopt;
                // A chart without an entrance that is no race looks the same at every time.
                const bool moving = chart->anim != "none" || chart->chart_type == "race";
                return graphic_of(kind, std::move(*chart), moving);
            }
            if (kind == rl::LiveKind::Shape) {
                auto shape = model::glyphworks_shape_of(value);
                if (!shape) return std::nullopt;
                const bool moving = shape->in_ || shape->loop_ || shape->out;
                return graphic_of(kind, std::move(*shape), moving);
            }
            return std::nullopt;
        }));
}

}  // namespace kavro_text::live

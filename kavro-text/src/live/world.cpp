// The process-wide text world and the frame planner's reader of text items: the planner's records carry the
// item and draw it with the installed world.
#include "kavro_text/live.h"

#include "kavro_text/fonts/source.h"

#include <kavro_render/live.h>

#include <mutex>
#include <shared_mutex>

namespace kavro_text::live {

namespace {

std::shared_mutex& world_lock() {
    static std::shared_mutex lock;
    return lock;
}

std::shared_ptr<const TextWorld>& world_slot() {
    static std::shared_ptr<const TextWorld> slot;
    return slot;
}

namespace rl = kavro_render::live;

class TextPayload final : public rl::LivePayload {
  public:
    explicit TextPayload(model::GlyphworksGraphic item) : item_(std::move(item)), form_(model::text_form(item_)) {}

    [[nodiscard]] bool equals(const rl::LivePayload& other) const override {
        const auto* o = dynamic_cast<const TextPayload*>(&other);
        return o != nullptr && o->item_ == item_;
    }
    [[nodiscard]] std::string text_form() const override { return form_; }

    [[nodiscard]] std::optional<rl::LivePicture> picture(const rl::LiveDraw& draw) const override {
        const auto w = world();
        if (!w || !w->fonts) return std::nullopt;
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
        auto raster = raster_text(w->fonts, item_, at);
        if (!raster) return std::nullopt;
        return rl::LivePicture{std::move(raster->rgba), raster->x, raster->y, raster->width, raster->height};
    }

  private:
    model::GlyphworksGraphic item_;
    std::string form_;
};

}  // namespace

std::shared_ptr<const TextWorld> world() {
    std::shared_lock lock(world_lock());
    return world_slot();
}

void set_world(std::shared_ptr<const TextWorld> w) {
    std::unique_lock lock(world_lock());
    world_slot() = std::move(w);
}

void load_world(const std::filesystem::path& own_fonts_folder) {
    fonts::source::Places places;
    places.own_folder = own_fonts_folder;
    set_world(std::make_shared<const TextWorld>(TextWorld{fonts::source::build_book(places)}));
}

void install_graphic_reader() {
    rl::set_graphic_reader(std::make_shared<const rl::GraphicReader>(
        [](rl::LiveKind kind, const kavro_core::json::Object& graphic) -> std::optional<rl::Graphic> {
            if (kind != rl::LiveKind::Text) return std::nullopt;
            auto item = model::glyphworks_graphic_of(boost::json::value(graphic));
            if (!item) return std::nullopt;
            const bool moving = item->in_.has_value() || item->loop_.has_value() || item->out.has_value();
            rl::Graphic g;
            g.what.kind = rl::LiveKind::Text;
            g.what.payload = std::make_shared<const TextPayload>(std::move(*item));
            g.moving = moving;
            return g;
        }));
}

}  // namespace kavro_text::live

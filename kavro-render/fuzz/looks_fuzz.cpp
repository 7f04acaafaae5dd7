// Arbitrary clip JSON through resolve-at-time and every reader of looks, at the time under "__t": no
// crash, and what the readers give is in range (drawn masks are rasterised small). Writers then store what was read and
// must read back equal.
#include "kavro_core/json.h"
#include "kavro_core/looks.h"
#include "kavro_core/looks/mask.h"
#include "kavro_core/style.h"
#include "kavro_render/bitmap.h"
#include "kavro_render/colour/adjust.h"
#include "kavro_render/colour/chroma.h"
#include "kavro_render/colour/deflicker.h"
#include "kavro_render/colour/filter.h"
#include "kavro_render/colour/grade.h"
#include "kavro_render/colour/luma.h"
#include "kavro_render/keys.h"
#include "kavro_render/keys/edit.h"
#include "kavro_render/keys/values.h"
#include "kavro_render/keys/write.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using namespace kavro_render;
namespace json = kavro_core::json;

// Aborting makes a broken rule look like a crash to the fuzzer, and unlike assert it still works
// in a build with NDEBUG.
void check(bool ok) {
    if (!ok) std::abort();
}

// Runs on the raw item and again on its resolved copy. A reader that returns nothing is accepted;
// only a value that is present has to meet its range. Each round trip writes into a fresh object,
// so nothing left over from the input can help the second read.
void read_all(const json::Object& item) {
    if (auto tr = kavro_core::looks::transform_of(item)) {
        // The rotation range is half open: 180 passes and -180 aborts, so a half turn has a single
        // form.
        check(tr->scale >= 0.05 && tr->scale <= 5 && tr->rotation > -180 && tr->rotation <= 180);
        json::Object o;
        keys::with_transform(o, *tr);
        check(kavro_core::looks::transform_of(o) == tr);
    }
    // The limit is on the sum of opposite edges, not on one edge: l 0.5 with r 0.45 passes, l 0.5
    // with r 0.46 aborts.
    if (auto c = kavro_core::looks::crop_of(item)) check(c->l + c->r <= 0.9501 && c->t + c->b <= 0.9501);
    (void)kavro_core::looks::flip_of(item);
    (void)kavro_core::looks::blend_of(item);
    (void)kavro_core::looks::canvas_of(item.if_contains("canvas"));
    if (auto m = kavro_core::looks::mask_of(item)) {
        json::Object o;
        o["mask"] = kavro_core::looks::mask_json(*m);
        // Both sides are optionals, so a written mask that reads back as nothing fails as well.
        check(kavro_core::looks::mask_of(o) == m);
        (void)kavro_core::looks::mask_params(*m, 1920, 1080);
        (void)m->custom_empty();
        // A drawn mask rasterised at a small size: a bitmap has exactly its size.
        if (auto bits = bitmap::mask_bitmap(*m, 48, 27)) check(bits->size() == 48u * 27);
        // Asked of every mask whatever its shape, so the size must be positive even where there is
        // no text.
        const auto [tw, th] = bitmap::text_mask_size(*m, 48, 27);
        check(tw > 0 && th > 0);
    }
    if (auto a = colour::adjust::adjust_of(item)) {
        json::Object o;
        colour::adjust::set_adjust(o, &*a);
        check(colour::adjust::adjust_of(o) == a);
    }
    (void)colour::adjust::params(
        colour::adjust::with_enhance(colour::adjust::adjust_values(item.if_contains("adjust")), 50));
    if (auto g = colour::grade::grade_of(item)) {
        json::Object o;
        colour::grade::set_grade(o, &*g);
        check(colour::grade::grade_of(o) == g);
    }
    (void)colour::grade::grade_params(item);
    if (auto k = colour::chroma::chroma_of(item)) (void)colour::chroma::key_params(*k);
    if (auto k = colour::luma::luma_of(item)) (void)colour::luma::luma_params(*k);
    if (auto s = kavro_core::style::style_of(item)) {
        if (s->pin) (void)kavro_core::style::pin_inverse(*s->pin);
    }
    if (auto f = colour::filter::filter_of(item)) {
        // A NaN strength fails these comparisons too, and so aborts.
        check(colour::filter::filter_id_ok(f->id) && f->strength >= 0 && f->strength <= 100);
        // size() counts bytes, so the limit is 480: room for 120 code points of four UTF-8 bytes
        // each.
        check(!f->name || f->name->size() <= 4 * 120);
    }
    if (auto d = colour::deflicker::deflicker_of(item)) {
        const double stops = colour::deflicker::stops_at(*d, 0.7);
        check(stops >= -1 && stops <= 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto v = json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    // get_object below needs an object, so other JSON ends here. `item` refers into `v`, which
    // must outlive it.
    if (!v || !v->is_object()) return 0;
    const json::Object& item = v->get_object();
    // The moment to resolve at comes with the input, so the fuzzer explores times too.
    double t = 0.7;
    // A "__t" that is not a number leaves t at 0.7.
    if (const json::Value* at = item.if_contains("__t")) t = json::as_number(*at).value_or(t);
    read_all(item);
    // Values computed between keys must keep the same ranges as stored ones, hence the second
    // pass.
    const json::Object resolved = keys::at_time(item, t);
    read_all(resolved);
    (void)keys::box_at(item, t);
    // The && guards at(), which needs the entry to exist; a missing or non-object "keys" gives
    // null and skips the edits.
    if (const json::Object* all =
            item.if_contains("keys") && item.at("keys").is_object() ? &item.at("keys").get_object() : nullptr) {
        auto none = [](std::string_view) { return 0.0; };
        // `item` is const and the results are dropped, so each edit starts from the unedited
        // input.
        for (const std::string& name : keys::keyed_props(*all)) {
            keys::Keys k = keys::keys_of(item, name);
            (void)keys::value_at(k, t);
            (void)keys::colour_at(k, t);
            (void)keys::write_at(item, name, keys::Trim::Yes, t, 0.5, 10);
            (void)keys::set_span_of(item, name, 3, t);
            (void)keys::move_key_of(item, name, t, t + 1);
            (void)keys::toggle_keys_at(item, {name}, none, t, 10);
        }
        (void)keys::key_times(item, 10);
    }
    return 0;
}

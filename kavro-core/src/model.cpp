/*
 * Turns JSON documents into typed records (visuals, options, timeline items, whole projects) and
 * back. Reading is layered: a project read hands its options and item list to their own readers,
 * and each item hands on its visual. Members with no typed field are gathered in a record's extra
 * object, and the writers append them after the typed ones, so a read followed by a write keeps
 * them. One set of templates serves consuming, borrowing and checking reads, chosen at compile
 * time by Take. Failures travel upward as error values, and the first one met ends the read.
 */
#include "kavro_core/model.h"

#include "detail/object_text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace kavro_core::model {

namespace {

using json::Object;
using json::Value;

// The readers below consume their document (members are moved out of it), borrow it (members are copied out,
// into the default heap whatever the document's storage, so that the typed project never holds on to a caller's
// resource), or only check it (the record is read as far as its types go, and nothing JSON is copied: the tests
// of a read at the cost of a walk).
enum class Take { Move, Copy, Check };

// Only a consuming read sees a mutable value; the other two get a const one, so an attempt to
// change a borrowed document does not compile. T cannot be deduced through this alias, which is
// why callers spell it out, as in hand_on<T>(v).
template <Take T>
using ValueOf = std::conditional_t<T == Take::Move, Value, const Value>;

template <Take T>
using ObjectOf = std::conditional_t<T == Take::Move, Object, const Object>;

// A member handed on to the typed record: moved out of a consumed document, copied from a borrowed one, left
// out of a checked one.
template <Take T>
Value hand_on(ValueOf<T>& v) {
    if constexpr (T == Take::Copy) {
        return Value(v, json::Storage());
    } else if constexpr (T == Take::Move) {
        return std::move(v);
    } else {
        return Value();
    }
}

// A record's kept entries: its members moved or copied into one plain object, in their order, and handed to the
// record once it is read. Keys of a JSON object are unique, so appending is enough. Writing them one by one through
// the record's shared holder would check its sharing and drop its readings at every member, a cost paid for every
// member of every cut of a long track.
template <Take T>
class Keeper {
  public:
    /// `left` counts the record's members from this one to its end: the first kept member makes room for all of
    /// them, so that the object is allocated once, not grown member by member.
    void add(std::string_view key, ValueOf<T>& v, std::ptrdiff_t left) {
        // Zero capacity marks the first kept member. For a record of ten members whose ninth is
        // the first unknown one, left is 10 - 8 = 2, so room for two is reserved. Typed members
        // further on are counted too, so the figure is an upper bound on what will be kept.
        if constexpr (T != Take::Check) {
            if (kept_.capacity() == 0) kept_.reserve(static_cast<std::size_t>(std::max<std::ptrdiff_t>(left, 1)));
            kept_.emplace(key, hand_on<T>(v));
        }
    }
    /// Hands what was kept to the record (which keeps nothing yet).
    void into(json::Kept& kept) {
        // A record without unknown members leaves its holder untouched. Call this once, after the
        // loop over the members, because it moves the gathered object away.
        if constexpr (T != Take::Check) {
            if (!kept_.empty()) kept = std::move(kept_);
        }
    }

  private:
    Object kept_;
};

// The text is copied into a std::string in all three modes, so the result does not depend on the
// life of the document, not even for a consuming read.
json::Read<std::string> take_string(const Value& v) {
    if (!v.is_string()) return tl::make_unexpected(json::wrong_type(v, "a string"));
    return std::string(v.get_string());
}

// The type test runs in all modes, but the elements are not looked at. A check yields an empty
// array, which stands only for success.
template <Take T>
json::Read<json::Array> take_array(ValueOf<T>& v) {
    if (!v.is_array()) return tl::make_unexpected(json::wrong_type(v, "a sequence"));
    if constexpr (T == Take::Copy) {
        return json::Array(v.get_array(), json::Storage());
    } else if constexpr (T == Take::Move) {
        return std::move(v.get_array());
    } else {
        return json::Array();
    }
}

// "index" and "phraseIndex": any JSON number, through a 64-bit float, truncated and saturated.
json::Read<std::uint64_t> take_count(const Value& v) {
    // A fraction is accepted rather than refused: 2.9 reads as 2.
    auto x = json::read_f64(v);
    if (!x) return tl::make_unexpected(x.error());
    return json::to_count(*x);
}

}  // namespace

// ---- Visual -----------------------------------------------------------------------------------

namespace {

// Walks the members once and sorts them into typed fields and kept ones. A wrong type is reported
// where it is met, so it wins over a missing member, which can only be known after the loop. If
// both required members are missing, id is the one named.
template <Take T>
json::Read<Visual> visual_from(ObjectOf<T>& o) {
    Visual v;
    Keeper<T> kept;
    bool seen_id = false;
    bool seen_kind = false;
    for (auto& kv : o) {
        std::string_view key = kv.key();
        if (key == "id") {
            auto s = take_string(kv.value());
            if (!s) return tl::make_unexpected(s.error());
            v.id = std::move(*s);
            seen_id = true;
        } else if (key == "kind") {
            auto s = take_string(kv.value());
            if (!s) return tl::make_unexpected(s.error());
            v.kind = std::move(*s);
            seen_kind = true;
        } else {
            // The distance from this entry to the end of the object includes the entry itself, so
            // it is at least 1.
            kept.add(key, kv.value(), o.end() - &kv);
        }
    }
    kept.into(v.extra);
    if (!seen_id) return tl::make_unexpected(json::missing_field("id"));
    if (!seen_kind) return tl::make_unexpected(json::missing_field("kind"));
    return v;
}

// Tests for an object first, since visual_from takes one for granted.
template <Take T>
json::Read<Visual> visual_of(ValueOf<T>& v) {
    if (!v.is_object()) return tl::make_unexpected(json::wrong_type(v, "struct Visual"));
    return visual_from<T>(v.get_object());
}

// Null is a successful read of an empty optional, and the outer result carries only real errors.
// Callers therefore have to test the result before they look at the optional.
template <Take T>
json::Read<std::optional<Visual>> optional_visual_of(ValueOf<T>& v) {
    if (v.is_null()) return std::optional<Visual>{};
    auto r = visual_of<T>(v);
    if (!r) return tl::make_unexpected(r.error());
    return std::optional<Visual>(std::move(*r));
}

}  // namespace

// Consumes the object. When the read fails, members already handed on are gone from it, so the
// caller must not go on using it as a full document.
json::Read<Visual> read_visual(Object&& o) { return visual_from<Take::Move>(o); }

json::Read<Visual> read_visual(Value&& v) { return visual_of<Take::Move>(v); }

json::Read<std::optional<Visual>> read_optional_visual(Value&& v) { return optional_visual_of<Take::Move>(v); }

// Works on the text of the members instead of a parsed object, because an object holds each key
// once and could no longer show a repeat. With {"id":"a","id":"b"} the second id is reported as a
// duplicate field here.
json::Read<Visual> read_visual_text(std::string_view text) {
    auto members = json::detail::object_members(text, "struct Visual");
    if (!members) return tl::make_unexpected(members.error());
    Visual v;
    bool seen_id = false;
    bool seen_kind = false;
    for (const json::detail::MemberText& m : *members) {
        // The value is parsed before its key is looked at, so malformed JSON in a repeated member
        // is reported as a parse error and not as a duplicate.
        auto value = json::parse(m.value);
        if (!value) return tl::make_unexpected(value.error());
        if (m.key == "id" || m.key == "kind") {
            // Bound by reference, so that setting it below marks the right one of the two flags.
            bool& seen = m.key == "id" ? seen_id : seen_kind;
            if (seen) return tl::make_unexpected(json::duplicate_field(m.key));
            auto s = take_string(*value);
            if (!s) return tl::make_unexpected(s.error());
            (m.key == "id" ? v.id : v.kind) = std::move(*s);
            seen = true;
        } else {
            // Repeats are refused only for id and kind; other keys go through json::set into
            // extra.
            json::set(v.extra, m.key, std::move(*value));
        }
    }
    if (!seen_id) return tl::make_unexpected(json::missing_field("id"));
    if (!seen_kind) return tl::make_unexpected(json::missing_field("kind"));
    return v;
}

// The 2 is for id and kind, so the object has room for its final size from the start. The readers
// never leave those two keys in extra, so the copied members do not clash with them.
Object write_visual(const Visual& v, json::Storage sp) {
    Object o(v.extra.size() + 2, sp);
    o.emplace("id", v.id);
    o.emplace("kind", v.kind);
    for (const auto& kv : v.extra) o.emplace(kv.key(), kv.value());
    return o;
}

namespace {
// Takes a pointer so that the optional and the shared holder can use the same code: null pointer
// in, JSON null out. Both results are built with the caller's storage.
Value visual_or_null(const Visual* v, json::Storage sp) { return v ? Value(write_visual(*v, sp)) : Value(nullptr, sp); }
}  // namespace

Value write_optional_visual(const std::optional<Visual>& v, json::Storage sp) {
    return visual_or_null(v ? &*v : nullptr, sp);
}

Value write_optional_visual(const SharedVisual& v, json::Storage sp) { return visual_or_null(v.get(), sp); }

json::Array write_visuals(const std::vector<Visual>& list) {
    json::Array a;
    a.reserve(list.size());
    for (const Visual& v : list) a.emplace_back(write_visual(v));
    return a;
}

json::Array write_visual_lists(const std::vector<std::vector<Visual>>& lists) {
    json::Array a;
    a.reserve(lists.size());
    for (const auto& l : lists) a.emplace_back(write_visuals(l));
    return a;
}

// The accessors from here on look into extra on each call. They return views or optionals instead
// of copies, so use a view only while the visual it came from stands unchanged.
std::optional<std::string_view> creator_name(const Visual& v) { return str_of(v.extra, CREATOR_NAME); }

std::optional<std::string_view> local_path(const Visual& v) { return str_of(v.extra, LOCAL_PATH); }

std::optional<std::string_view> linked_path(const Visual& v) { return str_of(v.extra, LINKED_PATH); }

// Width and height are looked up separately, so one may be present without the other.
std::pair<std::optional<double>, std::optional<double>> stored_size(const Visual& v) {
    return {num_of(v.extra, WIDTH), num_of(v.extra, HEIGHT)};
}

std::optional<double> stored_frame_rate(const Visual& v) { return num_of(v.extra, "frameRate"); }

std::optional<double> stored_duration(const Visual& v) { return num_of(v.extra, "durationSeconds"); }

std::optional<std::string_view> source(const Visual& v) { return str_of(v.extra, "source"); }

std::optional<std::string_view> title(const Visual& v) { return str_of(v.extra, "title"); }

std::optional<std::string_view> graphic_kind(const Visual& v) {
    auto it = v.extra.find(GRAPHIC);
    if (it == v.extra.end()) return std::nullopt;
    return graphic_kind_of(it->value());
}

// Split from graphic_kind so that a graphic value can be asked without a Visual around it. A value
// that is not an object has no kind and is not an error.
std::optional<std::string_view> graphic_kind_of(const Value& graphic) {
    if (!graphic.is_object()) return std::nullopt;
    return str_of(graphic.get_object(), "kind");
}

// Points into the visual's extra, or is null when the member is missing. Changing extra may
// invalidate the pointer.
const Value* graphic(const Visual& v) { return v.extra.if_contains(GRAPHIC); }

// The comparison is between optionals: a missing play member is an empty optional, which never
// equals "once", so the answer is then false.
bool plays_once(const Visual& v) {
    const Value* g = graphic(v);
    return g != nullptr && g->is_object() && str_of(g->get_object(), "play") == std::optional<std::string_view>("once");
}

// ---- Options ----------------------------------------------------------------------------------

namespace {

// Five members are required and six are optional. For an optional one, null and absence both give
// an empty field, and write_options leaves empty fields out, so a null read here is not written
// back.
template <Take T>
json::Read<Options> options_of(ValueOf<T>& value) {
    if (!value.is_object()) return tl::make_unexpected(json::wrong_type(value, "struct Options"));
    Options o;
    Keeper<T> kept;
    // One flag per required member, in the order of REQUIRED below. The indices used in the
    // branches must follow that order, or the wrong name would be reported as missing.
    bool seen[5] = {};
    for (auto& kv : value.get_object()) {
        std::string_view key = kv.key();
        auto& v = kv.value();
        auto text = [&](std::string& out, bool& flag) -> tl::expected<void, json::ReadError> {
            auto s = take_string(v);
            if (!s) return tl::make_unexpected(s.error());
            out = std::move(*s);
            flag = true;
            return {};
        };
        // Starts out as success. Only the text branches assign it; the others return their own
        // errors directly, so one test after the chain is enough.
        tl::expected<void, json::ReadError> r;
        if (key == "orientation") {
            r = text(o.orientation, seen[0]);
        } else if (key == "quality") {
            r = text(o.quality, seen[1]);
        } else if (key == "mix") {
            r = text(o.mix, seen[2]);
        } else if (key == "voice") {
            // Taken as it is, with no type test: a null voice also counts as present.
            o.voice = hand_on<T>(v);
            seen[3] = true;
        } else if (key == "cutLengthMode") {
            r = text(o.cut_length_mode, seen[4]);
        } else if (key == "voiceService" || key == "frame") {
            auto& target = key == "frame" ? o.frame : o.voice_service;
            if (v.is_null()) {
                target.reset();
            } else {
                auto s = take_string(v);
                if (!s) return tl::make_unexpected(s.error());
                target = std::move(*s);
            }
        } else if (key == "ai33" || key == "canvas") {
            auto& target = key == "ai33" ? o.ai33 : o.canvas;
            if (v.is_null()) {
                target.reset();
            } else {
                target = hand_on<T>(v);
            }
        } else if (key == "frameRate") {
            if (v.is_null()) {
                o.frame_rate.reset();
            } else {
                auto x = json::read_f64(v);
                if (!x) return tl::make_unexpected(x.error());
                o.frame_rate = *x;
            }
        } else if (key == "frameOriginal") {
            if (v.is_null()) {
                o.frame_original.reset();
            } else {
                auto b = json::read_bool(v);
                if (!b) return tl::make_unexpected(b.error());
                o.frame_original = *b;
            }
        } else {
            kept.add(key, v, value.get_object().end() - &kv);
        }
        if (!r) return tl::make_unexpected(r.error());
    }
    kept.into(o.extra);
    static constexpr std::string_view REQUIRED[] = {"orientation", "quality", "mix", "voice", "cutLengthMode"};
    // With orientation and mix both missing, orientation is reported, since the order is that of
    // REQUIRED and not that of the document.
    for (int i = 0; i < 5; ++i) {
        if (!seen[i]) return tl::make_unexpected(json::missing_field(REQUIRED[i]));
    }
    return o;
}

}  // namespace

json::Read<Options> read_options(Value&& v) { return options_of<Take::Move>(v); }

// The typed captions count only when extra holds "captions" with the value null. That null is a
// placeholder that keeps the member's position among the others; any other value there takes
// precedence over main_captions. The pointer is into the options and lives no longer than they do.
const caption_runs::Captions* held_captions(const Options& o) {
    if (!o.main_captions) return nullptr;
    const Value* kept = o.extra.if_contains("captions");
    return kept != nullptr && kept->is_null() ? &*o.main_captions : nullptr;
}

Object write_options(const Options& o, json::Storage sp) {
    // Eleven is the five required members plus the six optional ones, the most that can be added
    // to extra.
    Object out(o.extra.size() + 11, sp);
    out.emplace("orientation", o.orientation);
    out.emplace("quality", o.quality);
    out.emplace("mix", o.mix);
    out.emplace("voice", o.voice);
    out.emplace("cutLengthMode", o.cut_length_mode);
    if (o.voice_service) out.emplace("voiceService", *o.voice_service);
    if (o.ai33) out.emplace("ai33", *o.ai33);
    if (o.frame) out.emplace("frame", *o.frame);
    if (o.canvas) out.emplace("canvas", *o.canvas);
    if (o.frame_rate) out.emplace("frameRate", json::num(*o.frame_rate));
    if (o.frame_original) out.emplace("frameOriginal", *o.frame_original);
    const caption_runs::Captions* held = held_captions(o);
    for (const auto& kv : o.extra) {
        // The captions are written in the place of their null placeholder, so the order of the
        // members stays as it was.
        if (held != nullptr && kv.key() == "captions") {
            out.emplace(kv.key(), held->whole(sp));
        } else {
            out.emplace(kv.key(), kv.value());
        }
    }
    return out;
}

// ---- Item -------------------------------------------------------------------------------------

namespace {

// A shared value to compare with, so that no default shot has to be built for each item.
const Shot DEFAULT_SHOT{};

// Leaves the saved index in index_shift unchanged; only items_of, which knows the position, turns
// it into a difference. The visual is the one typed member that may be missing, and it then reads
// the same as null.
template <Take T>
json::Read<Item> item_from(ObjectOf<T>& o) {
    Item item;
    Shot shot;  // set on the cut at the end, in one allocation
    Keeper<T> kept;
    enum { INDEX, START, END, PHRASE, OFFSET, MOTION, KEYWORD, N };
    bool seen[N] = {};
    for (auto& kv : o) {
        std::string_view key = kv.key();
        auto& v = kv.value();
        // Reports failure as false and leaves the error to the caller, which names the expected
        // type as f64. The flag is set only after a successful read.
        auto number = [&](double& out, int slot) -> bool {
            auto x = json::read_f64(v);
            if (!x) return false;
            out = *x;
            seen[slot] = true;
            return true;
        };
        if (key == "index" || key == "phraseIndex") {
            auto n = take_count(v);
            if (!n) return tl::make_unexpected(n.error());
            (key == "index" ? item.index_shift : shot.phrase_index) = *n;
            seen[key == "index" ? INDEX : PHRASE] = true;
        } else if (key == "start") {
            if (!number(item.start, START)) return tl::make_unexpected(json::wrong_type(v, "f64"));
        } else if (key == "end") {
            if (!number(item.end, END)) return tl::make_unexpected(json::wrong_type(v, "f64"));
        } else if (key == "videoOffset") {
            if (!number(shot.video_offset, OFFSET)) return tl::make_unexpected(json::wrong_type(v, "f64"));
        } else if (key == "visual") {
            auto vis = optional_visual_of<T>(v);
            if (!vis) return tl::make_unexpected(vis.error());
            shot.visual = std::move(*vis);
        } else if (key == "motion") {
            // Any JSON value is accepted, so a check has nothing to test here and notes only that
            // the member is present.
            if constexpr (T != Take::Check) shot.motion = hand_on<T>(v);
            seen[MOTION] = true;
        } else if (key == "keyword") {
            auto s = take_string(v);
            if (!s) return tl::make_unexpected(s.error());
            shot.keyword = std::move(*s);
            seen[KEYWORD] = true;
        } else {
            kept.add(key, v, o.end() - &kv);
        }
    }
    kept.into(item.extra);
    static constexpr std::string_view REQUIRED[N] = {"index",       "start",  "end",    "phraseIndex",
                                                     "videoOffset", "motion", "keyword"};
    // The order in which missing members are reported. Each slot also indexes REQUIRED, so the
    // enum and the list of names must stay in step.
    static constexpr int ORDER[N] = {INDEX, START, END, PHRASE, OFFSET, MOTION, KEYWORD};
    for (int slot : ORDER) {
        if (!seen[slot]) return tl::make_unexpected(json::missing_field(REQUIRED[slot]));
    }
    if constexpr (T != Take::Check) {
        // An item whose shot equals the default is left as constructed, so that edit_shot is
        // called only where there is something to store.
        if (shot != DEFAULT_SHOT) item.edit_shot() = std::move(shot);
    }
    return item;
}

// Reads every entry even in a check, but then appends nothing and the returned list stays empty.
template <Take T>
json::Read<lists::List<Item>> items_of(ValueOf<T>& v) {
    if (!v.is_array()) return tl::make_unexpected(json::wrong_type(v, "a sequence"));
    lists::List<Item> items;
    if constexpr (T != Take::Check) items.reserve(v.get_array().size());
    lists::List<Item>::Appender add(items);
    for (auto& e : v.get_array()) {
        if (!e.is_object()) return tl::make_unexpected(json::wrong_type(e, "struct Item"));
        auto item = item_from<T>(e.get_object());
        if (!item) return tl::make_unexpected(item.error());
        if constexpr (T != Take::Check) {
            // Must come before the push, while the size is still this item's position. Index 5 at
            // position 2 gives 3. Index 0 at position 2 wraps around to 2^64 - 2, and adding 2 on
            // writing wraps back to 0, so no saved index is lost.
            item->index_shift -= static_cast<std::uint64_t>(items.size());  // the saved index less the position
            add.push_back(std::move(*item));
        }
        if constexpr (T == Take::Move) {
            // What the record did not take is freed now, so that the next records reuse its memory: reading a
            // large project then touches far less fresh memory, which costs more than the reading.
            e = nullptr;
        }
    }
    return items;
}

}  // namespace

json::Read<Item> read_item(Object&& o) { return item_from<Take::Move>(o); }

json::Read<lists::List<Item>> read_items(Value&& v) { return items_of<Take::Move>(v); }

// The inverse of the reading: position plus shift restores the saved index. An item moved from
// position 2 to 4 with a shift of 3 is written with index 7 instead of 5.
Object write_item(const Item& item, std::uint64_t position, json::Storage sp) {
    Object o(item.extra.size() + 8, sp);
    o.emplace("index", position + item.index_shift);
    o.emplace("start", json::num(item.start));
    o.emplace("end", json::num(item.end));
    const Shot& shot = item.shot();
    o.emplace("phraseIndex", shot.phrase_index);
    // Written also when there is no visual, as null, unlike the optional members of the options,
    // which are left out.
    o.emplace("visual", write_optional_visual(shot.visual, sp));
    o.emplace("videoOffset", json::num(shot.video_offset));
    o.emplace("motion", shot.motion);
    o.emplace("keyword", shot.keyword);
    for (const auto& kv : item.extra) o.emplace(kv.key(), kv.value());
    return o;
}

json::Array write_items(const lists::List<Item>& items, json::Storage sp) {
    json::Array a(sp);
    a.reserve(items.size());
    for (std::size_t k = 0; k < items.size(); ++k) a.emplace_back(write_item(items[k], k, sp));
    return a;
}

// For an item outside a list. Position 0 writes index_shift itself, which matches read_item, where
// the shift is the saved index.
Object write_item(const Item& item, json::Storage sp) { return write_item(item, 0, sp); }

// After this, each item is written with its position as its index. Items whose shift is already
// zero are skipped, so edit is not called for them.
void renumber(lists::List<Item>& items) {
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (items[k].index_shift != 0) items.edit(k).index_shift = 0;
    }
}

bool is_gap(const Item& item) { return json::flag_of(item.extra, GAP); }

// Only the presence of the member counts: a value of false or null also makes it a lyric screen,
// unlike is_gap, which reads a flag.
bool is_lyric_screen(const json::Object& cut_extra) { return cut_extra.contains("lyricScreen"); }

// Needs both a type and a duration; if either is missing the result is empty. has_transition tests
// only for the key, so it can be true while this returns nothing.
std::optional<TransitionIn> transition_in(const Item& item) {
    auto it = item.extra.find(TRANSITION_IN);
    if (it == item.extra.end() || !it->value().is_object()) return std::nullopt;
    const Object& t = it->value().get_object();
    auto type = str_of(t, "type");
    auto duration = num_of(t, "duration");
    if (!type || !duration) return std::nullopt;
    return TransitionIn{*type, *duration};
}

bool has_transition(const Item& item) { return item.extra.contains(TRANSITION_IN); }

bool remove_transition(Item& item) { return json::remove(item.extra, TRANSITION_IN); }

// Does not depend on type and duration, so parameters can be found even where transition_in is
// empty. Params that are not an object are treated as absent.
const Value* transition_params(const Item& item) {
    const Value* in = item.extra.if_contains(TRANSITION_IN);
    if (in == nullptr || !in->is_object()) return nullptr;
    const Value* params = in->get_object().if_contains("params");
    return params != nullptr && params->is_object() ? params : nullptr;
}

// ---- Project ----------------------------------------------------------------------------------

json::Read<Kind> read_kind(const Value& v) {
    // Shared by the two accepted spellings: the plain text "own" and the single-key object {"own":
    // null}.
    auto from_text = [](std::string_view s) -> json::Read<Kind> {
        if (s == "own") return Kind::Own;
        if (s == "lyric") return Kind::Lyric;
        return tl::make_unexpected(json::unknown_variant(s, {"own", "lyric"}));
    };
    if (v.is_string()) return from_text(v.get_string());
    if (v.is_object()) {
        const Object& o = v.get_object();
        // Also keeps the access to the first member below valid, since an empty object is refused
        // here.
        if (o.size() != 1) {
            return tl::make_unexpected(json::ReadError{"invalid value: map, expected map with a single key"});
        }
        const auto& kv = *o.begin();
        auto k = from_text(kv.key());
        if (!k) return k;
        // The kinds carry no data, so {"lyric": 1} is refused although its key is known.
        if (!kv.value().is_null()) return tl::make_unexpected(json::wrong_type(kv.value(), "unit variant"));
        return k;
    }
    return tl::make_unexpected(json::wrong_type(v, "string or map"));
}

std::string_view kind_text(Kind k) { return k == Kind::Own ? "own" : "lyric"; }

std::uint8_t clamp_schema_version(double x) {
    if (x >= 1 && x <= 255) return static_cast<std::uint8_t>(x);
    return 0;
}

namespace {

// The members every project has, in the order a missing one is reported.
enum class ProjectSlot {
    Schema,
    Id,
    Name,
    Created,
    Updated,
    Script,
    Options,
    Phrases,
    Keywords,
    Words,
    Candidates,
    Seed,
    Items,
    Duration,
    Count
};
constexpr int PROJECT_SLOTS = static_cast<int>(ProjectSlot::Count);
// Entry i is the name of slot i, so the order has to match the enum. A new slot needs its name at
// the same place here.
constexpr std::string_view PROJECT_REQUIRED[PROJECT_SLOTS] = {
    "schemaVersion", "id",       "name",  "createdAt",          "updatedAt", "script", "options",
    "phrases",       "keywords", "words", "candidatesByPhrase", "seed",      "items",  "duration"};

// The index of the name is the slot: "script" stands at index 5, which is ProjectSlot::Script. An
// empty result sends the key on to the optional and kept members.
std::optional<ProjectSlot> project_slot(std::string_view key) {
    for (int i = 0; i < PROJECT_SLOTS; ++i)
        if (PROJECT_REQUIRED[i] == key) return static_cast<ProjectSlot>(i);
    return std::nullopt;
}

// Reads the value of one of the members every project has into `p`.
template <Take T, class V>
tl::expected<void, json::ReadError> read_required(Project& p, ProjectSlot slot, V& v, Checked checked) {
    auto text = [&](std::string& out) -> tl::expected<void, json::ReadError> {
        auto s = take_string(v);
        if (!s) return tl::make_unexpected(s.error());
        out = std::move(*s);
        return {};
    };
    // In a check, take_array yields an empty array, so only the type of the member is tested.
    auto array = [&](json::Shared<json::Array>& out) -> tl::expected<void, json::ReadError> {
        auto a = take_array<T>(v);
        if (!a) return tl::make_unexpected(a.error());
        out = std::move(*a);
        return {};
    };
    auto number = [&](double& out) -> tl::expected<void, json::ReadError> {
        auto x = json::read_f64(v);
        if (!x) return tl::make_unexpected(x.error());
        out = *x;
        return {};
    };
    switch (slot) {
        case ProjectSlot::Schema: {
            double x = 0;
            auto r = number(x);
            // On a failed read x is still 0; the error in r is returned all the same, and the
            // caller drops the project.
            p.schema_version = clamp_schema_version(x);
            return r;
        }
        case ProjectSlot::Id:
            return text(p.id);
        case ProjectSlot::Name:
            return text(p.name);
        case ProjectSlot::Created:
            return text(p.created_at);
        case ProjectSlot::Updated:
            return text(p.updated_at);
        case ProjectSlot::Script:
            return text(p.script);
        case ProjectSlot::Options: {
            auto opts = options_of<T>(v);
            if (!opts) return tl::make_unexpected(opts.error());
            p.options = std::move(*opts);
            return {};
        }
        case ProjectSlot::Phrases:
            return array(p.phrases);
        case ProjectSlot::Keywords:
            return array(p.keywords);
        case ProjectSlot::Words:
            return array(p.words);
        case ProjectSlot::Candidates:
            return array(p.candidates_by_phrase);
        case ProjectSlot::Seed:
            return number(p.seed);
        case ProjectSlot::Items:
            // With Checked::Items a check tests only that the member is an array and does not walk
            // its entries. The option has no effect on a read that builds a project, since there
            // the items are needed.
            if (T == Take::Check && checked == Checked::Items) {
                if (!v.is_array()) return tl::make_unexpected(json::wrong_type(v, "a sequence"));
            } else {
                auto items = items_of<T>(v);
                if (!items) return tl::make_unexpected(items.error());
                p.items = std::move(*items);
            }
            return {};
        case ProjectSlot::Duration:
            return number(p.duration);
        // Not a member but the number of slots; project_slot never returns it.
        case ProjectSlot::Count:
            break;
    }
    return {};
}

// Like the smaller readers, walks the members once in document order and then looks for missing
// ones in slot order. Requires and kind are optional, and null means the same as absent for them.
template <Take T>
json::Read<Project> project_from(ObjectOf<T>& o, Checked checked = Checked::Nothing) {
    Project p;
    Keeper<T> kept;
    bool seen[PROJECT_SLOTS] = {};
    for (auto& kv : o) {
        std::string_view key = kv.key();
        auto& v = kv.value();
        if (const auto slot = project_slot(key)) {
            if (auto r = read_required<T>(p, *slot, v, checked); !r) return tl::make_unexpected(r.error());
            seen[static_cast<int>(*slot)] = true;
        } else if (key == "requires") {
            if (v.is_null()) {
                p.requires_.reset();
            } else {
                auto list = json::read_strings(v);
                if (!list) return tl::make_unexpected(list.error());
                p.requires_ = std::move(*list);
            }
        } else if (key == "kind") {
            if (v.is_null()) {
                p.kind.reset();
            } else {
                auto k = read_kind(v);
                if (!k) return tl::make_unexpected(k.error());
                p.kind = *k;
            }
        } else {
            kept.add(key, v, o.end() - &kv);
        }
    }
    kept.into(p.extra);
    for (int i = 0; i < PROJECT_SLOTS; ++i) {
        if (!seen[i]) return tl::make_unexpected(json::missing_field(PROJECT_REQUIRED[i]));
    }
    return p;
}

}  // namespace

// Consumes the object, which may be left partly emptied if the read fails.
json::Read<Project> read_project(Object&& o) { return project_from<Take::Move>(o); }

// Leaves the document as it was, at the cost of copying what the project keeps.
json::Read<Project> read_project(const Object& o) { return project_from<Take::Copy>(o); }

// Runs the same code as a real read, so the same errors come up in the same order, apart from what
// `checked` leaves out. The project it fills is thrown away and only the outcome is returned.
json::Read<void> check_project(const Object& o, Checked checked) {
    auto read = project_from<Take::Check>(o, checked);
    if (!read) return tl::make_unexpected(std::move(read.error()));
    return {};
}

json::Read<Project> read_project(Value&& v) {
    if (!v.is_object()) return tl::make_unexpected(json::wrong_type(v, "struct Project"));
    return read_project(std::move(v.get_object()));
}

Object write_project(const Project& p, json::Storage sp) {
    // Sixteen is the fourteen required members plus requires and kind.
    Object o(p.extra.size() + 16, sp);
    o.emplace("schemaVersion", static_cast<std::int64_t>(p.schema_version));
    // An empty list is still written as an empty array; only an absent one is left out.
    if (p.requires_) {
        json::Array a(sp);
        a.reserve(p.requires_->size());
        for (const std::string& s : *p.requires_) a.emplace_back(s);
        o.emplace("requires", std::move(a));
    }
    if (p.kind) o.emplace("kind", kind_text(*p.kind));
    o.emplace("id", p.id);
    o.emplace("name", p.name);
    o.emplace("createdAt", p.created_at);
    o.emplace("updatedAt", p.updated_at);
    o.emplace("script", p.script);
    o.emplace("options", write_options(p.options, sp));
    o.emplace("phrases", p.phrases.get());
    o.emplace("keywords", p.keywords.get());
    o.emplace("words", p.words.get());
    o.emplace("candidatesByPhrase", p.candidates_by_phrase.get());
    o.emplace("seed", json::num(p.seed));
    o.emplace("items", write_items(p.items, sp));
    o.emplace("duration", json::num(p.duration));
    // The kept members go last, in their stored order. The reader takes the typed keys out before
    // it fills extra, so a project that was read has no clash here.
    for (const auto& kv : p.extra) o.emplace(kv.key(), kv.value());
    return o;
}

}  // namespace kavro_core::model

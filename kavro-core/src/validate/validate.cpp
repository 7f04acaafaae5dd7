// The validation driver: refusals in their fixed order, repairs, the rebuild from the known keys, the derived
// keys and the typed read.
#include "validate/steps.h"

#include "detail/whole.h"
#include "kavro_core/clip_bounds.h"
#include "kavro_core/frame_grid.h"
#include "kavro_core/names.h"
#include "kavro_core/requires.h"
#include "kavro_core/text.h"
#include "kavro_core/timelines.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <boost/json/monotonic_resource.hpp>

#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace kavro_core::validate {

namespace {

using json::Array;
using json::Object;
using json::Value;

constexpr std::string_view REFUSAL = "This project file can't be opened: ";

tl::unexpected<CoreError> refuse(std::string_view reason) {
    return tl::make_unexpected(CoreError{fmt::format("{}{}", REFUSAL, reason)});
}

void append_number(std::string& out, double x) {
    if (std::isnan(x)) {
        out += "NaN";
        return;
    }
    if (std::isinf(x)) {
        out += x < 0 ? "-Infinity" : "Infinity";
        return;
    }
    if (x == 0) {
        out += '0';  // negative zero too
        return;
    }
    // 1e308 in fixed form takes 309 digits; the smallest subnormal about 330 characters.
    char buf[400];
    std::to_chars_result r = std::abs(x) < 1e21 && std::trunc(x) == x
                                 ? std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 0)
                                 : std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
    out.append(buf, r.ptr);
}

void append_js(std::string& out, const Value& v) {
    switch (v.kind()) {
        case boost::json::kind::null:
            out += "null";
            break;
        case boost::json::kind::bool_:
            out += v.get_bool() ? "true" : "false";
            break;
        case boost::json::kind::int64:
            out += std::to_string(v.get_int64());
            break;
        case boost::json::kind::uint64:
            out += std::to_string(v.get_uint64());
            break;
        case boost::json::kind::double_:
            append_number(out, v.get_double());
            break;
        case boost::json::kind::string:
            out += std::string_view(v.get_string());
            break;
        case boost::json::kind::array: {
            bool first = true;
            for (const Value& e : v.get_array()) {
                if (!first) out += ',';
                first = false;
                if (!e.is_null()) append_js(out, e);
            }
            break;
        }
        case boost::json::kind::object:
            out += "[object Object]";
            break;
    }
}

bool is_array_of_strings(const Value& v) {
    const Array* a = v.if_array();
    return a != nullptr && std::all_of(a->begin(), a->end(), [](const Value& e) { return e.is_string(); });
}

std::vector<std::string> strings_of(const Value* v) {
    std::vector<std::string> out;
    if (v == nullptr || !v->is_array()) return out;
    out.reserve(v->get_array().size());
    for (const Value& e : v->get_array()) out.emplace_back(e.get_string());
    return out;
}

// What the checks found unreadable and left to be mended rather than refusing the document.
struct Unreadable {
    bool version = false;           ///< "schemaVersion" is not a number
    bool length = false;            ///< "duration" is not a number of 0 or more
    bool track = false;             ///< "items" is not a list
    std::vector<std::size_t> cuts;  ///< entries of "items" that fail their check, from 1
};

// The facts of every main-track entry, read while the entry is at hand; an entry that fails its check is marked
// unreadable and named in `unreadable`, and costs only itself. `features` runs the feature tests of each entry kept
// as it is, but for those that tidying the gaps may change, whose positions go to `deferred`.
void read_items(const Value* list, std::vector<detail::EntryFacts>& items, requires_::ItemWalk& features,
                std::vector<std::size_t>& deferred, Unreadable& unreadable) {
    if (list == nullptr || !list->is_array()) {
        unreadable.track = true;
        return;
    }
    const Array& a = list->get_array();
    items.reserve(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        json::detail::fetch_ahead(a, i);
        auto facts = detail::checked_entry(a[i]);
        if (!facts) {
            detail::EntryFacts left_out;
            left_out.unreadable = true;
            items.push_back(left_out);
            unreadable.cuts.push_back(i + 1);
            continue;
        }
        const detail::EntryFacts* before = items.empty() ? nullptr : &items.back();
        if (detail::tidying_keeps(before, *facts, items.size())) {
            features.step(a[i].get_object(), facts->keys);
        } else {
            deferred.push_back(items.size());
        }
        items.push_back(*facts);
    }
}

// The hard checks, in their fixed order; the reason of the first that fails. A value whose own part can be mended
// (the version, the length, a cut) never refuses the document: it goes to `unreadable`.
std::optional<std::string> refusal_reason(const Value& document, std::vector<detail::EntryFacts>& items,
                                          requires_::ItemWalk& features, std::vector<std::size_t>& deferred,
                                          Unreadable& unreadable) {
    const Object* d = document.if_object();
    if (d == nullptr) return std::string("it is not a project.");

    // A version written as other than a number is worked out again from what the document holds; a number this
    // program doesn't know is a file it can't read.
    const Value* version = d->if_contains("schemaVersion");
    auto v = version != nullptr ? json::as_number(*version) : std::nullopt;
    if (v && !(*v == 1 || *v == 2 || *v == 3 || *v == 4 || *v == 5)) {
        return fmt::format("unsupported version {}.", js_string(version));
    }
    unreadable.version = !v;

    const Value* stored_requires = d->if_contains("requires");
    if (stored_requires != nullptr && !is_array_of_strings(*stored_requires)) {
        return std::string("its list of needed features is damaged.");
    }
    const std::vector<std::string> stored = strings_of(stored_requires);
    if (auto unknown = requires_::unknown_requires(stored); !unknown.empty()) {
        return fmt::format("it was made by a newer Kavro (it needs {}).", fmt::join(unknown, ", "));
    }

    auto id = json::str_of(*d, "id");
    if (!id || !is_project_id(*id)) return std::string("the project id is invalid.");
    for (std::string_view key : {"name", "createdAt", "updatedAt", "script"}) {
        if (!json::str_of(*d, key)) return fmt::format("\"{}\" is missing.", key);
    }

    const Value* options = d->if_contains("options");
    if (options == nullptr || !options->is_object()) return std::string("\"options\" is missing.");
    if (auto reason = detail::options_refusal(options->get_object())) return std::string(*reason);

    if (!json::num_of(*d, "seed")) return std::string("\"seed\" or \"duration\" is invalid.");
    auto duration = json::num_of(*d, "duration");
    unreadable.length = !duration || !(*duration >= 0);

    static constexpr std::pair<std::string_view, EntryRule> LISTS[] = {
        {"phrases", is_phrase}, {"keywords", is_keyword}, {"words", is_word}, {"candidatesByPhrase", is_visual_list}};
    for (const auto& [key, rule] : LISTS) {
        if (auto reason = check_array(d->if_contains(key), key, rule)) return reason;
    }
    read_items(d->if_contains("items"), items, features, deferred, unreadable);
    return std::nullopt;
}

// Each returns how many numbers it made null.
std::size_t null_non_finite(Array& a);
std::size_t null_non_finite(Object& o);

// One member or element; leaves are tested here, in the loop over their container, and only containers recurse.
inline std::size_t null_non_finite_in(Value& v) {
    switch (v.kind()) {
        case boost::json::kind::double_:
            if (std::isfinite(v.get_double())) return 0;
            v = nullptr;
            return 1;
        case boost::json::kind::array:
            return null_non_finite(v.get_array());
        case boost::json::kind::object:
            return null_non_finite(v.get_object());
        default:
            return 0;
    }
}

std::size_t null_non_finite(Array& a) {
    std::size_t made = 0;
    for (Value& e : a) made += null_non_finite_in(e);
    return made;
}

std::size_t null_non_finite(Object& o) {
    std::size_t made = 0;
    for (auto& kv : o) made += null_non_finite_in(kv.value());
    return made;
}

// The rebuilt document being written. A borrowed document's kept keys are copied; a document handed over keeps
// a place for each in the rebuilt one and moves it there at the end, when every check has read the document.
class Rebuild {
  public:
    Rebuild(const Object& from, Object* owned, Object& out) : from_(from), owned_(owned), out_(out) {}

    void copy_key(std::string_view key) { put(key, from_.at(key)); }
    void copy_if(std::string_view key, bool (*rule)(const Value&)) {
        const Value* v = from_.if_contains(key);
        if (v != nullptr && rule(*v)) put(key, *v);
    }
    /// The stored main track when it passed its checks, gaps tidied; empty when `keep` is false. `facts` are
    /// those of its entries.
    void items(bool keep, const std::vector<detail::EntryFacts>& facts) {
        if (keep && owned_ != nullptr) {
            out_.emplace("items", nullptr);
            items_ = &facts;
            return;
        }
        if (!keep) {
            out_.emplace("items", Array(out_.storage()));
            return;
        }
        Array items(out_.storage());
        items = from_.at("items").get_array();
        out_.emplace("items", detail::tidy_gaps(std::move(items), facts));
    }
    /// A main track mended (`detail::mend_track`) in place of the stored one, gaps tidied, with the length it gives.
    /// `duration` is NaN when it couldn't be read; a stored track that is not a list is taken as empty.
    void mended_items(const std::vector<detail::EntryFacts>& facts, double duration, detail::Notes& notes) {
        const Value* list = from_.if_contains("items");
        Array stored(list != nullptr && list->is_array() ? list->get_array() : Array(), out_.storage());
        detail::MendedTrack mended =
            detail::mend_track(std::move(stored), facts, duration, detail::reach_of(from_), notes);
        out_.emplace("items", validate::tidy_gaps(std::move(mended.items)));
        out_.emplace("duration", mended.duration);
        mended_ = true;
    }
    /// Whether the main track was mended rather than kept.
    [[nodiscard]] bool mended() const { return mended_; }
    /// Moves the kept keys of a handed-over document into their places.
    void finish() {
        if (owned_ == nullptr) return;
        for (std::string_view key : moved_) out_.at(key) = std::move(owned_->at(key));
        if (items_ != nullptr) {
            out_.at("items") = detail::tidy_gaps(std::move(owned_->at("items").get_array()), *items_);
        }
    }

  private:
    void put(std::string_view key, const Value& v) {
        if (owned_ == nullptr) {
            out_.emplace(key, v);
            return;
        }
        out_.emplace(key, nullptr);
        moved_.push_back(key);
    }

    const Object& from_;
    Object* owned_;
    Object& out_;
    std::vector<std::string_view> moved_;
    const std::vector<detail::EntryFacts>* items_ = nullptr;  // the stored track's facts, when it is moved
    bool mended_ = false;
};

// The key summaries of the kept track's entries, from what their check read, when the kept track holds the entries
// checked in their order: tidying merges gaps (then the counts differ) and may drop a transition, which leaves a
// summary naming a key its entry no longer holds, as a summary may. None otherwise.
std::vector<std::uint64_t> item_keys(const Object& rebuilt, const std::vector<detail::EntryFacts>& facts) {
    const Value* items = rebuilt.if_contains("items");
    if (items == nullptr || !items->is_array() || items->get_array().size() != facts.size()) return {};
    std::vector<std::uint64_t> keys;
    keys.reserve(facts.size());
    for (const detail::EntryFacts& f : facts) keys.push_back(f.keys);
    return keys;
}

// The "requires" of the rebuilt document. When the kept track holds the entries checked, in their places (no gaps
// merged), the features of its entries were found while they were checked, but for those tidying may have changed,
// which are tested now as they were kept. Otherwise the kept track is walked again.
std::vector<std::string> requires_of_kept(const Value& rebuilt, std::span<const std::string> stored,
                                          const std::vector<detail::EntryFacts>& facts, requires_::ItemWalk& features,
                                          const std::vector<std::size_t>& deferred) {
    const std::vector<std::uint64_t> keys = item_keys(rebuilt.get_object(), facts);
    if (keys.size() != facts.size()) return requires_::requires_of(rebuilt, stored, keys);
    // Tidying only takes keys away or changes values, so the summaries still name every key held.
    const Array& items = rebuilt.get_object().at("items").get_array();
    for (const std::size_t k : deferred) features.step(items[k].get_object(), keys[k]);
    return requires_::requires_of(rebuilt, stored, features);
}

bool is_object(const Value& v) { return v.is_object(); }
bool is_non_empty_array(const Value& v) { return v.is_array() && !v.get_array().empty(); }

// "timeline" and "timelines" rebuilt from the open meta and the readable stored timelines.
void write_timelines(const Object& document, const timelines::StoredList& saved, Object& out) {
    if (saved.list.empty() && !document.contains("timeline")) return;
    const Value* open = document.if_contains("timeline");
    std::optional<timelines::TimelineMeta> meta = open != nullptr ? timelines::meta_of(*open) : std::nullopt;
    std::uint64_t at = 0;
    if (open != nullptr && open->is_object()) {
        at = json::detail::unsigned_of(open->get_object().if_contains("at")).value_or(0);
    }
    Value written = timelines::with_list(Value(Object()), meta ? *meta : timelines::default_meta(), at, saved.list);
    Object& w = written.get_object();
    for (std::string_view key : {"timeline", "timelines"}) {
        if (Value* v = w.if_contains(key)) out.emplace(key, std::move(*v));
    }
}

}  // namespace

bool is_project_id(std::string_view s) {
    if (s.empty() || s.size() > 80 || s.front() == '-') return false;
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
}

std::string js_string(const Value* value) {
    if (value == nullptr) return "undefined";
    std::string out;
    append_js(out, *value);
    return out;
}

namespace {

// The script's part of the rebuilt document: its names and dates, options, phrases, keywords and words.
void rebuild_script(const Object& d, Rebuild& keep, Object& out, detail::Notes& notes) {
    out.emplace("schemaVersion", 1);
    keep.copy_key("id");
    // A name longer than the name field takes is cut to it; the whole one stays in the file set aside.
    const std::string_view name = d.at("name").get_string();
    if (name.size() > names::MAX_PROJECT_NAME_UNITS && text::utf16_length(name) > names::MAX_PROJECT_NAME_UNITS) {
        out.emplace("name", text::utf16_prefix(name, names::MAX_PROJECT_NAME_UNITS));
        notes.add(Repair::NameLength);
    } else {
        keep.copy_key("name");
    }
    for (std::string_view key : {"createdAt", "updatedAt", "script"}) keep.copy_key(key);
    out.emplace("options", detail::rebuild_options(d.at("options").get_object(), notes));
}

void rebuild_words(const Object& d, Rebuild& keep, Object& out) {
    keep.copy_key("phrases");
    const Array& keywords = d.at("keywords").get_array();
    Array cleaned_keywords(out.storage());
    cleaned_keywords.reserve(keywords.size());
    for (const Value& k : keywords) cleaned_keywords.emplace_back(clean_keyword(k));
    out.emplace("keywords", std::move(cleaned_keywords));
    for (std::string_view key : {"words", "candidatesByPhrase", "seed"}) keep.copy_key(key);
}

// The timeline's part: the main track and its length, the sources, lines and the rest of the lists.
void rebuild_timeline(const Object& d, Rebuild& keep, Object& out, detail::Notes& notes,
                      const std::vector<detail::EntryFacts>& item_facts, const timelines::StoredList& saved) {
    const auto stored = json::num_of(d, "duration");
    const double duration = stored && *stored >= 0 ? *stored : std::numeric_limits<double>::quiet_NaN();
    const Value* stored_items = d.if_contains("items");
    const bool listed = stored_items != nullptr && stored_items->is_array();
    if (listed && detail::timeline_invariants_hold(item_facts, duration) && duration <= MAX_TRACK_TIME) {
        keep.items(true, item_facts);
        keep.copy_key("duration");
    } else {
        keep.mended_items(item_facts, duration, notes);
    }

    if (const Value* sources = d.if_contains("sources")) {
        if (sources->is_object()) {
            keep.copy_key("sources");
        } else {
            notes.add(Repair::Sources);
        }
    }
    keep.copy_if("candidateOrder", detail::is_candidate_order);
    const ScriptBounds bounds = detail::bounds_of(d);
    detail::write_line_items(d, bounds, out, notes);
    detail::write_line_parts(d, bounds, out, notes);
    keep.copy_if("searchedQueries", detail::is_searched_queries);
    keep.copy_if("topic", is_object);
    keep.copy_if("topicCandidates", detail::is_topic_candidates);
    keep.copy_if("topicSheet", detail::is_topic_sheet);
    keep.copy_if("partsVersion", detail::is_parts_version);
    for (std::string_view key : {"overlays", "markers"}) keep.copy_if(key, is_non_empty_array);
    keep.copy_if("made95", is_object);
    for (std::string_view key : {"effects", "bin", "binFolders", "binAudio", "fonts"}) {
        keep.copy_if(key, is_non_empty_array);
    }
    write_timelines(d, saved, out);
    keep.copy_if("sound", is_object);
    keep.copy_if("music", is_non_empty_array);
}

// The times of a caption track's word list ({"s", "e"} entries) taken within [0, `latest`]; whether any moved. A word
// is shown over the video it lies on, so one timed past the video's end is one no tool makes, and left as stored it
// would make the video that long at the next edit.
bool bound_words(Value* list, double latest) {
    if (list == nullptr || !list->is_array()) return false;
    bool moved = false;
    for (Value& entry : list->get_array()) {
        Object* w = entry.if_object();
        if (w == nullptr) continue;
        for (std::string_view key : {"s", "e"}) {
            Value* t = w->if_contains(key);
            const auto x = t != nullptr ? json::as_number(*t) : std::nullopt;
            // A word the editor ended with the video may end past it by a rounding: that is the same time.
            if (!x || (*x >= 0 && *x <= latest + frame_grid::TIME_TOLERANCE)) continue;
            *t = json::num(*x < 0 ? 0.0 : latest);
            moved = true;
        }
    }
    return moved;
}

// The heard and the edited words of one caption track's settings, within the video.
bool bound_track_words(Value* settings, double latest) {
    if (settings == nullptr || !settings->is_object()) return false;
    Object& o = settings->get_object();
    bool moved = false;
    if (Value* heard = o.if_contains("heard"); heard != nullptr && heard->is_object()) {
        moved = bound_words(heard->get_object().if_contains("words"), latest) || moved;
    }
    if (Value* edits = o.if_contains("edits"); edits != nullptr && edits->is_object()) {
        moved = bound_words(edits->get_object().if_contains("words"), latest) || moved;
    }
    return moved;
}

// The caption words of the rebuilt options (the main track's and each language's) within the rebuilt video.
void bound_caption_words(const Object& d, Object& out, detail::Notes& notes) {
    Value* options = out.if_contains("options");
    // A kept length is still the stored one here: a handed-over document's is moved in at the end.
    auto duration = json::num_of(out, "duration");
    if (!duration) duration = json::num_of(d, "duration");
    if (options == nullptr || !options->is_object() || !duration || !(*duration >= 0)) return;
    const double latest = json::round_us(std::min(*duration, MAX_TRACK_TIME));
    Object& o = options->get_object();
    bool moved = bound_track_words(o.if_contains("captions"), latest);
    if (Value* languages = o.if_contains("captionLanguages"); languages != nullptr && languages->is_array()) {
        for (Value& language : languages->get_array()) {
            if (language.is_object())
                moved = bound_track_words(language.get_object().if_contains("captions"), latest) || moved;
        }
    }
    if (moved) notes.add(Repair::CaptionWords);
}

// What bounding the cuts changed: the places of the cuts (from 1) and the parts, each once, in their order.
struct BoundCuts {
    std::vector<std::size_t> places;
    clip_bounds::Parts parts;
};

// Every cut's speed, curve, keys and visual within what the editor allows.
BoundCuts bound_cut_values(Object& out) {
    BoundCuts bound;
    Value* items = out.if_contains("items");
    if (items == nullptr || !items->is_array()) return bound;
    clip_bounds::Parts parts;
    Array& cuts = items->get_array();
    for (std::size_t k = 0; k < cuts.size(); ++k) {
        Object* cut = cuts[k].if_object();
        if (cut == nullptr) continue;
        clip_bounds::bound_clip(*cut, parts);
        if (Value* visual = cut->if_contains("visual"); visual != nullptr && visual->is_object()) {
            clip_bounds::bound_visual(visual->get_object(), parts);
        }
        if (parts.empty()) continue;
        bound.places.push_back(k + 1);
        for (std::string_view part : parts) {
            if (std::find(bound.parts.begin(), bound.parts.end(), part) == bound.parts.end())
                bound.parts.push_back(part);
        }
        parts.clear();
    }
    return bound;
}

// The project's kind: own footage, or a lyric video whose settings are kept when they read.
void rebuild_kind(const Object& d, Rebuild& keep, Object& out, detail::Notes& notes) {
    const Value* kind = d.if_contains("kind");
    const Value* lyric = d.if_contains("lyric");
    const bool lyric_kept = lyric != nullptr && detail::is_lyric(*lyric);
    if (lyric != nullptr && !lyric_kept) notes.add(Repair::Lyric);
    if (kind != nullptr && kind->is_string() && kind->get_string() == "own") {
        out.emplace("kind", "own");
    } else if (kind != nullptr && kind->is_string() && kind->get_string() == "lyric" && lyric_kept) {
        out.emplace("kind", "lyric");
        keep.copy_key("lyric");
    }
}

// The rebuilt document with its schema version and the features it requires, worked out from what it holds.
// A mended main track holds other entries than those checked, so it is walked again.
Object with_requires(Object out, const std::vector<std::string>& stored_requires,
                     const std::vector<detail::EntryFacts>& item_facts, requires_::ItemWalk& item_features,
                     const std::vector<std::size_t>& deferred, bool mended) {
    Value rebuilt(std::move(out));
    std::vector<std::string> required =
        mended ? requires_::requires_of(rebuilt, stored_requires)
               : requires_of_kept(rebuilt, stored_requires, item_facts, item_features, deferred);
    const std::uint8_t version = requires_::schema_version_of(rebuilt, required);
    Object data = std::move(rebuilt.get_object());
    json::set(data, "schemaVersion", static_cast<std::int64_t>(version));
    if (!required.empty()) {
        Array list(data.storage());
        list.reserve(required.size());
        for (const std::string& r : required) list.emplace_back(r);
        data.emplace("requires", std::move(list));
    }
    return data;
}

// Validation of a borrowed document (`owned` null) or of one handed over (`owned` is its object).
tl::expected<Validated, CoreError> run(const Value& document, Object* owned, Origin origin) {
    std::vector<detail::EntryFacts> item_facts;
    requires_::ItemWalk item_features;
    std::vector<std::size_t> deferred;
    Unreadable unreadable;
    if (auto reason = refusal_reason(document, item_facts, item_features, deferred, unreadable)) {
        return refuse(*reason);
    }
    const Object& d = document.get_object();
    detail::Notes notes;
    if (unreadable.version) notes.add(Repair::VersionUnreadable);
    if (unreadable.length) notes.add(Repair::LengthUnreadable);
    if (unreadable.track || !unreadable.cuts.empty()) notes.add(Repair::CutsUnreadable);

    // A borrowed document is rebuilt in one monotonic resource: it is built once, read once into the typed
    // project and handed to the caller whole, and allocating its many small objects one by one dominated
    // validation of a large project. A handed-over one is rebuilt in its own storage, so that its parts move.
    Object out(d.size() + 4,
               owned != nullptr ? d.storage() : boost::json::make_shared_resource<boost::json::monotonic_resource>());
    Rebuild keep(d, owned, out);
    rebuild_script(d, keep, out, notes);
    const timelines::StoredList saved = timelines::stored(document);
    if (saved.dropped > 0) notes.add(Repair::SavedTimeline);
    rebuild_words(d, keep, out);
    rebuild_timeline(d, keep, out, notes, item_facts, saved);
    if (origin == Origin::Text) bound_caption_words(d, out, notes);
    rebuild_kind(d, keep, out, notes);

    const std::vector<std::string> stored_requires = strings_of(d.if_contains("requires"));
    // Nothing reads the stored document after this point.
    keep.finish();
    // A file may hold what no tool makes; a document built in memory holds only what the tools made, and one a save
    // checks must not be refused for a value the program itself keeps. So a file's caption words (above) and its
    // cuts' values are bounded, and a document in memory's are not.
    BoundCuts bound = origin == Origin::Text ? bound_cut_values(out) : BoundCuts{};
    if (!bound.places.empty()) notes.add(Repair::CutValues);
    Object data = with_requires(std::move(out), stored_requires, item_facts, item_features, deferred, keep.mended());

    // NaN and the infinities have no JSON form and are written as null. Every value the checks and the typed
    // read look at refuses them already; one left in a part kept as it is (extra keys) becomes null here, so
    // the document accepted is exactly the one a save writes and the next open reads. Text holds none, and the
    // search visits every value of the document: a third of the time of validating one read from a file.
    const std::size_t nulled = origin == Origin::Memory ? null_non_finite(data) : 0;
    // The typed project is read when the caller asks for it; here the document is only checked to read as one,
    // which copies nothing. Every entry of the main track passed its check, which asks more of it than reading
    // does; only a number made null above could make one unreadable. Text holds no such number, and a document
    // built in memory mostly holds none either: its entries are read again only when one was made null.
    const model::Checked checked = nulled == 0 ? model::Checked::Items : model::Checked::Nothing;
    if (auto read = model::check_project(data, checked); !read) {
        return refuse(fmt::format("it is not a project ({}).", read.error().message));
    }
    Validated validated(std::move(data), notes.list());
    validated.unreadable_cuts = std::move(unreadable.cuts);
    validated.bounded_cuts = std::move(bound.places);
    validated.bounded_parts = std::move(bound.parts);
    return validated;
}

}  // namespace

namespace {

// The cuts left out by their places, "cut 3", "cuts 2 and 5", "cuts 2, 5, 7, 9, 11 and 40 more".
std::string cuts_named(std::span<const std::size_t> places) {
    constexpr std::size_t NAMED = 5;
    if (places.size() == 1) return fmt::format("Saved cut {} couldn't be read, so it was left out.", places[0]);
    const std::size_t named = places.size() > NAMED + 1 ? NAMED : places.size() - 1;
    std::string out = fmt::format("Saved cuts {}", fmt::join(places.first(named), ", "));
    if (named < places.size() - 1) {
        out += fmt::format(" and {} more", places.size() - named);
    } else {
        out += fmt::format(" and {}", places.back());
    }
    return out + " couldn't be read, so they were left out.";
}

// "Saved cut 2 held its speed past what the editor allows, so it was brought within it." For more cuts, their
// places as `cuts_named` gives them and "their" parts.
std::string bounds_named(std::span<const std::size_t> places, const clip_bounds::Parts& parts) {
    if (places.size() == 1) {
        return fmt::format("Saved cut {} held {} past what the editor allows, so it was brought within it.", places[0],
                           clip_bounds::joined(parts));
    }
    constexpr std::size_t NAMED = 5;
    const std::size_t named = places.size() > NAMED + 1 ? NAMED : places.size() - 1;
    std::string list = fmt::format("{}", fmt::join(places.first(named), ", "));
    list += named < places.size() - 1 ? fmt::format(" and {} more", places.size() - named)
                                      : fmt::format(" and {}", places.back());
    std::string what = clip_bounds::joined(parts);
    // "its speed" of one cut is "their speed" of several.
    for (std::size_t at = what.find("its "); at != std::string::npos; at = what.find("its ", at + 6)) {
        what.replace(at, 3, "their");
    }
    return fmt::format("Saved cuts {} held {} past what the editor allows, so each was brought within it.", list, what);
}

}  // namespace

std::string told(const Validated& v) {
    std::string out;
    for (const Repair r : v.repairs) {
        if (!out.empty()) out += ' ';
        if (r == Repair::CutsUnreadable && !v.unreadable_cuts.empty()) {
            out += cuts_named(v.unreadable_cuts);
        } else if (r == Repair::CutValues && !v.bounded_cuts.empty()) {
            out += bounds_named(v.bounded_cuts, v.bounded_parts);
        } else {
            out += note(r);
        }
    }
    return out;
}

const model::Project& Validated::project() const {
    if (!project_) {
        // The document was checked to read as a project; it reads as none only once taken apart.
        auto read = model::read_project(data_);
        project_ = read ? std::move(*read) : model::Project();
    }
    return *project_;
}

model::Project Validated::take_project() {
    if (project_) {
        model::Project out = std::move(*project_);
        project_.reset();
        return out;
    }
    auto read = model::read_project(std::move(data_));
    data_ = json::Object();
    return read ? std::move(*read) : model::Project();
}

tl::expected<Validated, CoreError> validate(const Value& document) { return run(document, nullptr, Origin::Memory); }

tl::expected<Validated, CoreError> validate(Value&& document, Origin origin) {
    Object* owned = document.if_object();
    return run(document, owned, origin);
}

}  // namespace kavro_core::validate

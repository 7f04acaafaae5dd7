/*
 * Holds the state of a card that asks the user about parts of a video, turns the choices made on
 * it into answers, and logs those answers as JSON lines. The asks, choices and typed words are
 * parallel lists, so one index means the same part in each. Drawing code changes the choices,
 * answers() reads them into one result per ask, and send() passes that result to the waiting side
 * and closes the reply. Records pair asks with answers by position, so both lists must keep their
 * order.
 */
#include "kavro_editor/chat/pick_card.h"

#include <fmt/format.h>
#include <boost/json.hpp>

#include <cmath>
#include <system_error>

#include "kavro_core/json.h"
#include "kavro_core/text.h"
#include "kavro_os/fs.h"

namespace kavro_editor::chat::pick_card {

namespace bj = boost::json;

// Sizes both lists from the member asks, because the parameter a has already been moved from by
// the time the body runs.
PickCard::PickCard(std::vector<PickAsk> a, std::shared_ptr<Reply> sender, fs::path folder)
    : asks(std::move(a)), project_folder(std::move(folder)), sender_(std::move(sender)) {
    choices.assign(asks.size(), Choice{});
    words.assign(asks.size(), std::string());
}

// Closes this card's own reply before taking the other's, so whoever waits on the old one is not
// left hanging. The moved-from card ends with a null sender_, which makes its later destruction do
// nothing.
PickCard& PickCard::operator=(PickCard&& other) noexcept {
    if (this != &other) {
        close();
        focus = other.focus;
        asks = std::move(other.asks);
        choices = std::move(other.choices);
        words = std::move(other.words);
        project_folder = std::move(other.project_folder);
        height = other.height;
        sender_ = std::move(other.sender_);
    }
    return *this;
}

PickCard::~PickCard() { close(); }

// Can be called repeatedly: the reset drops the sender, so the destructor finds nothing to close
// after send() or a move.
void PickCard::close() {
    if (sender_) sender_->close();
    sender_.reset();
}

// Gives exactly one answer per ask. A tile index beyond the ask's pictures, blank search words, or
// a search where can_search is false all leave the default answer in place instead of failing.
Answers PickCard::answers() const {
    Answers out;
    out.reserve(asks.size());
    for (std::size_t i = 0; i < asks.size(); ++i) {
        const auto& ask = asks[i];
        const auto& choice = i < choices.size() ? choices[i] : Choice{};
        PickAnswer answer;
        if (const auto* tile = std::get_if<Choice::Tile>(&choice.what)) {
            if (tile->index < ask.choices.size()) answer.answer = PickAnswer::Picked{ask.choices[tile->index].id};
        } else if (std::holds_alternative<Choice::Search>(choice.what)) {
            const std::string_view trimmed = i < words.size() ? kavro_core::text::trim(words[i]) : std::string_view();
            if (ask.can_search && !trimmed.empty()) answer.answer = PickAnswer::Search{std::string(trimmed)};
        } else if (const auto* own = std::get_if<Choice::Own>(&choice.what)) {
            answer.answer = PickAnswer::Own{own->visual};
        }
        out.push_back(std::move(answer));
    }
    return out;
}

// Callable on an rvalue only, since it uses the card up: the sender is gone afterwards and a
// second send would do nothing. An empty optional means no answers at all, which differs from a
// list of default answers.
void PickCard::send(std::optional<Answers> answers) && {
    if (sender_) (void)sender_->send(std::move(answers));
    close();
}

// ---- Texts ----

std::string subtitle(std::size_t parts) {
    if (parts == 1) return "1 part needs your eye: pick a picture, search with your own words, or leave it.";
    return fmt::format("{} parts need your eye: pick a picture for each, search with your own words, or leave it.",
                       parts);
}

std::string part_label(std::size_t index, std::size_t parts, std::size_t line) {
    return fmt::format("Part {} of {} \u00b7 line {}", index + 1, parts, line + 1);
}

namespace {

// may_hold is just a first filter, so the lookup and the object check still follow it. The pointer
// is borrowed from the visual and must not outlive it.
const bj::object* vision_of(const Visual& v) {
    if (!v.extra.may_hold("vision")) return nullptr;
    const auto* vision = v.extra.get().if_contains("vision");
    return vision != nullptr ? vision->if_object() : nullptr;
}

const bj::object* local_of(const Visual& v) {
    const auto* vision = vision_of(v);
    const auto* local = vision != nullptr ? vision->if_contains("local") : nullptr;
    return local != nullptr ? local->if_object() : nullptr;
}

// A missing key becomes JSON null, which keeps the set of keys the same in every candidate record.
bj::value kept_or_null(const Visual& v, std::string_view key) {
    if (!v.extra.may_hold(key)) return nullptr;
    const auto* found = v.extra.get().if_contains(key);
    return found != nullptr ? *found : bj::value(nullptr);
}

// Empty text counts as missing, which lets tile_url move on to its next key.
std::optional<std::string> text_key(const Visual& v, std::string_view key) {
    const auto s = kavro_core::json::str_of(v.extra, key);
    if (!s || s->empty()) return std::nullopt;
    return std::string(*s);
}

}  // namespace

// A "name" ask gets its fixed question whatever its candidates hold. For other kinds, a single
// candidate flagged "keep" is enough for the milder wording.
std::string_view reason_of(const PickAsk& ask) {
    if (ask.kind == "name") return "Is this the right person? No Wikipedia picture was found.";
    const bool kept = std::ranges::any_of(ask.choices, [](const Visual& c) {
        const auto* vision = vision_of(c);
        return vision != nullptr && kavro_core::json::flag_of(*vision, "keep");
    });
    return kept ? "Nothing found fits well." : "Nothing found fits.";
}

// ---- Pictures ----

std::optional<std::string> tile_url(const Visual& v) {
    std::optional<std::string> first_frame;
    if (v.extra.may_hold("previewFrames")) {
        const auto* frames = v.extra.get().if_contains("previewFrames");
        const auto* list = frames != nullptr ? frames->if_array() : nullptr;
        if (list != nullptr && !list->empty() && list->front().is_string())
            first_frame = std::string(list->front().get_string());
    }
    // A video uses its first preview frame, then its thumbnail, and does not fall through to the
    // image keys below.
    if (v.kind == "video") {
        if (first_frame) return first_frame;
        return text_key(v, "thumbnailUrl");
    }
    for (const std::string_view key : {"thumbnailUrl", "checkImageUrl", "imageUrl"}) {
        if (auto url = text_key(v, key)) return url;
    }
    return std::nullopt;
}

// ---- Records ----

namespace {

bj::value local_key(const Visual& v, std::string_view key) {
    const auto* local = local_of(v);
    const auto* found = local != nullptr ? local->if_contains(key) : nullptr;
    return found != nullptr ? *found : bj::value(nullptr);
}

bj::object candidate_record(const Visual& v) {
    bj::object o;
    o["id"] = v.id;
    o["kind"] = v.kind;
    o["source"] = kept_or_null(v, "source");
    o["query"] = kept_or_null(v, "query");
    const auto url = tile_url(v);
    o["url"] = url ? bj::value(*url) : bj::value(nullptr);
    const auto sim = kavro_run::pick::sim_of(v);
    // JSON has no NaN or infinity, so a score that is not finite is stored as null, just like a
    // missing one.
    o["sim"] = sim && std::isfinite(*sim) ? bj::value(*sim) : bj::value(nullptr);
    o["junk"] = local_key(v, "junk");
    o["junkKind"] = local_key(v, "junkKind");
    return o;
}

// Takes the model from the first candidate that names one, so a record carries one model even if
// its candidates differ.
bj::value model_of(const std::vector<Visual>& candidates) {
    for (const auto& c : candidates) {
        const auto* vision = vision_of(c);
        if (vision == nullptr) continue;
        if (const auto* model = vision->if_contains("model")) return *model;
    }
    return nullptr;
}

}  // namespace

std::vector<bj::object> records(const std::vector<PickAsk>& asks, const Answers& answers, std::string_view at) {
    std::vector<bj::object> out;
    out.reserve(asks.size());
    for (std::size_t i = 0; i < asks.size(); ++i) {
        const auto& ask = asks[i];
        // A short answers list is tolerated: parts past its end get a default answer.
        const PickAnswer answer = i < answers.size() ? answers[i] : PickAnswer{};
        bj::object r;
        r["at"] = at;
        r["text"] = ask.text;
        r["show"] = ask.show;
        r["kind"] = ask.kind;
        r["mine"] = ask.words ? bj::value(*ask.words) : bj::value(nullptr);
        r["model"] = model_of(ask.choices);
        bj::array shown;
        for (const auto& c : ask.choices) shown.emplace_back(candidate_record(c));
        r["shown"] = std::move(shown);
        bj::value picked = nullptr, search = nullptr;
        std::string_view kind = "skipped";
        if (const auto* p = std::get_if<PickAnswer::Picked>(&answer.answer)) {
            kind = "picked";
            picked = p->id;
        } else if (const auto* s = std::get_if<PickAnswer::Search>(&answer.answer)) {
            kind = "searched";
            search = s->words;
        } else if (const auto* own = std::get_if<PickAnswer::Own>(&answer.answer)) {
            kind = "own";
            // An own file shares the "picked" field with a chosen tile, so readers need "answer"
            // to tell the two apart.
            picked = own->picture.id;
        }
        r["answer"] = kind;
        r["picked"] = std::move(picked);
        r["search"] = std::move(search);
        out.push_back(std::move(r));
    }
    return out;
}

// Logging is best effort: if the folder can't be made, the call returns quietly and nothing is
// written.
void keep_records(const fs::path& data_folder, const std::vector<PickAsk>& asks, const Answers& answers,
                  std::string_view at) {
    const fs::path folder = data_folder / "learning";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder, ec)) return;
    // All lines are gathered first and handed over in one append, each ended by its own newline.
    std::string buffer;
    for (const auto& r : records(asks, answers, at)) {
        buffer += kavro_core::json::to_text(r);
        buffer += '\n';
    }
    // Appended only: earlier lines are never rewritten, and a link in the data folder is not followed.
    (void)kavro_os::append_to(folder / "picks.jsonl", buffer);
}

}  // namespace kavro_editor::chat::pick_card

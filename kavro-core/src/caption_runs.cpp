#include "kavro_core/caption_runs.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kavro_core/caption_words.h"
#include "kavro_core/text.h"

namespace kavro_core::caption_runs {
namespace {

constexpr double NONE = -std::numeric_limits<double>::infinity();

// The "words" list of settings member `key` ("heard" or "edits") when it is an object holding one.
json::Value* list_at(json::Value& settings, std::string_view key) {
    json::Object* o = settings.if_object();
    json::Value* part = o != nullptr ? o->if_contains(key) : nullptr;
    json::Object* lists = part != nullptr ? part->if_object() : nullptr;
    json::Value* words = lists != nullptr ? lists->if_contains("words") : nullptr;
    return words != nullptr && words->is_array() ? words : nullptr;
}

// Moves the list of member `key` out into runs, leaving it empty; null when the settings hold no such list.
WordsPtr take_list(json::Value& settings, std::string_view key) {
    json::Value* words = list_at(settings, key);
    if (words == nullptr) {
        return nullptr;
    }
    auto out = std::make_shared<const Words>(std::move(words->get_array()));
    *words = json::Array(words->storage());
    return out;
}

// Entry `i` of a list of runs, walked in order.
struct Cursor {
    const std::vector<RunPtr>* runs;
    std::size_t run = 0;
    std::size_t at = 0;

    [[nodiscard]] bool done() const { return run == runs->size(); }
    [[nodiscard]] const Run& current() const { return *(*runs)[run]; }
    void next_run() {
        ++run;
        at = 0;
    }
    void step() {
        if (++at == current().entries.size()) next_run();
    }
    // Runs of no entries are passed over, so that `at` always names an entry.
    void settle() {
        while (!done() && current().entries.empty()) next_run();
    }
};

}  // namespace

EntryFacts facts_of(const caption_words::StoredWord& w) {
    return {std::isfinite(w.start) && std::isfinite(w.end) && !text::trim(w.text).empty(), std::max(w.start, w.end)};
}

Run::Run(json::Array list) : entries(std::move(list)), edit_latest(NONE), heard_latest(NONE) {
    for (const json::Value& v : entries) {
        const auto w = caption_words::stored_word_of(v);
        if (!w) {
            continue;
        }
        const EntryFacts f = facts_of(*w);
        ++edit_usable;
        edit_latest = std::max(edit_latest, f.latest);
        if (f.heard_usable) {
            ++heard_usable;
            heard_latest = std::max(heard_latest, f.latest);
        }
    }
}

Run::Run(json::Array list, std::span<const EntryFacts> facts)
    : entries(std::move(list)), edit_usable(facts.size()), edit_latest(NONE), heard_latest(NONE) {
    for (const EntryFacts& f : facts) {
        edit_latest = std::max(edit_latest, f.latest);
        if (f.heard_usable) {
            ++heard_usable;
            heard_latest = std::max(heard_latest, f.latest);
        }
    }
}

namespace {

// Cuts entries into runs of `RUN_LENGTH`, each made by `make(part, first entry's index)`.
template <class Make>
void cut_runs(std::vector<RunPtr>& runs, json::Array entries, Make&& make) {
    if (entries.size() <= RUN_LENGTH) {
        if (!entries.empty()) runs.push_back(make(std::move(entries), 0));
        return;
    }
    for (std::size_t at = 0; at < entries.size(); at += RUN_LENGTH) {
        const std::size_t end = std::min(entries.size(), at + RUN_LENGTH);
        json::Array part(entries.storage());
        part.reserve(end - at);
        for (std::size_t k = at; k < end; ++k) part.push_back(std::move(entries[k]));
        runs.push_back(make(std::move(part), at));
    }
}

}  // namespace

void add_runs(std::vector<RunPtr>& runs, json::Array entries) {
    cut_runs(runs, std::move(entries),
             [](json::Array part, std::size_t) { return std::make_shared<const Run>(std::move(part)); });
}

void add_runs(std::vector<RunPtr>& runs, json::Array entries, std::span<const EntryFacts> facts) {
    cut_runs(runs, std::move(entries), [facts](json::Array part, std::size_t at) {
        const std::size_t n = part.size();
        return std::make_shared<const Run>(std::move(part), facts.subspan(at, n));
    });
}

Words::Words(json::Array list) {
    size_ = list.size();
    runs_.reserve(list.size() / RUN_LENGTH + 1);
    add_runs(runs_, std::move(list));
}

Words::Words(json::Array list, std::span<const EntryFacts> facts) {
    size_ = list.size();
    runs_.reserve(list.size() / RUN_LENGTH + 1);
    add_runs(runs_, std::move(list), facts);
}

Words::Words(std::vector<RunPtr> runs) : runs_(std::move(runs)) {
    for (const RunPtr& r : runs_) size_ += r->entries.size();
}

json::Array Words::joined(json::Storage sp) const {
    json::Array out(std::move(sp));
    out.reserve(size_);
    each([&out](const json::Value& v) { out.push_back(v); });
    return out;
}

bool operator==(const Words& a, const Words& b) {
    if (a.size_ != b.size_) return false;
    Cursor x{&a.runs_};
    Cursor y{&b.runs_};
    x.settle();
    y.settle();
    while (!x.done() && !y.done()) {
        if (x.at == 0 && y.at == 0 && (*x.runs)[x.run] == (*y.runs)[y.run]) {
            x.next_run();
            y.next_run();
        } else {
            if (!json::equal(x.current().entries[x.at], y.current().entries[y.at])) return false;
            x.step();
            y.step();
        }
        x.settle();
        y.settle();
    }
    return x.done() && y.done();
}

struct Captions::Node {
    json::Value shell;
    WordsPtr heard;
    WordsPtr edits;
    Readings readings;
};

namespace {

// The whole settings, kept with them.
struct Whole {
    json::Value value;
};

}  // namespace

Captions::Captions(json::Value settings) {
    auto node = std::make_shared<Node>();
    node->heard = take_list(settings, "heard");
    node->edits = take_list(settings, "edits");
    node->shell = std::move(settings);
    node_ = std::move(node);
}

Captions::Captions(json::Value shell, WordsPtr heard, WordsPtr edits) {
    auto node = std::make_shared<Node>();
    node->shell = std::move(shell);
    node->heard = std::move(heard);
    node->edits = std::move(edits);
    node_ = std::move(node);
}

json::Value Captions::whole(json::Storage sp) const {
    json::Value out(node_->shell, sp);
    if (node_->heard) {
        if (json::Value* words = list_at(out, "heard")) *words = node_->heard->joined(sp);
    }
    if (node_->edits) {
        if (json::Value* words = list_at(out, "edits")) *words = node_->edits->joined(sp);
    }
    return out;
}

const json::Value& Captions::get() const {
    if (!node_->heard && !node_->edits) {
        return node_->shell;
    }
    return node_->readings.view<Whole>([this] { return Whole{whole()}; }).value;
}

const json::Value& Captions::shell() const { return node_->shell; }
const Words* Captions::heard() const { return node_->heard.get(); }
const Words* Captions::edits() const { return node_->edits.get(); }
const WordsPtr& Captions::heard_runs() const { return node_->heard; }
const Readings& Captions::readings() const { return node_->readings; }

bool operator==(const Captions& a, const Captions& b) {
    if (a.node_ == b.node_) return true;
    // Equal shells hold their lists' places alike: where one side holds a list as runs and the other does not, the
    // other's list is the empty one in the shell.
    const auto same = [](const WordsPtr& x, const WordsPtr& y) {
        if (x == y) return true;
        if (!x || !y) return (x ? x : y)->size() == 0;
        return *x == *y;
    };
    return json::equal(a.node_->shell, b.node_->shell) && same(a.node_->heard, b.node_->heard) &&
           same(a.node_->edits, b.node_->edits);
}

}  // namespace kavro_core::caption_runs

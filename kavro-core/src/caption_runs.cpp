#include "kavro_core/caption_runs.h"

#include <boost/container/pmr/memory_resource.hpp>
#include <boost/json/storage_ptr.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>

#include "kavro_core/caption_runs_maker.h"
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

// Memory for one run's entries: handed out in order from blocks while the run is made (by the one thread making
// it) and given back only with the run. Once the run is made the blocks stand still, and whatever asks for memory
// from it after (a copy of an entry, which takes the entry's storage) gets the heap's, from any thread.
class RunsMaker::Arena final : public boost::container::pmr::memory_resource {
  public:
    /// `self` is told where the arena stands (the shared storage holds it inside an object of its own).
    Arena(std::size_t first, Arena** self) : next_(std::max<std::size_t>(first, 256)) { *self = this; }
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    ~Arena() override {
        for (const Block& b : blocks_) ::operator delete(b.data);
    }

    void seal() { sealed_.store(true, std::memory_order_release); }

  private:
    struct Block {
        char* data;
        std::size_t size;
    };

    void* do_allocate(std::size_t n, std::size_t align) override {
        if (sealed_.load(std::memory_order_acquire)) {
            return ::operator new(n, std::align_val_t(align));
        }
        if (void* p = from_last(n, align)) {
            return p;
        }
        const std::size_t size = std::max(next_, n + align);
        blocks_.push_back(Block{static_cast<char*>(::operator new(size)), size});
        next_ = size * 2;
        used_ = 0;
        return from_last(n, align);
    }

    void do_deallocate(void* p, std::size_t, std::size_t align) override {
        if (!owns(p)) {
            ::operator delete(p, std::align_val_t(align));
        }
    }

    [[nodiscard]] bool do_is_equal(const memory_resource& other) const noexcept override { return this == &other; }

    void* from_last(std::size_t n, std::size_t align) {
        if (blocks_.empty()) {
            return nullptr;
        }
        const Block& b = blocks_.back();
        const auto base = reinterpret_cast<std::uintptr_t>(b.data);
        const std::uintptr_t at = (base + used_ + align - 1) & ~(std::uintptr_t{align} - 1);
        if (at + n > base + b.size) {
            return nullptr;
        }
        used_ = at + n - base;
        return reinterpret_cast<void*>(at);
    }

    [[nodiscard]] bool owns(const void* p) const {
        const auto* c = static_cast<const char*>(p);
        return std::any_of(blocks_.begin(), blocks_.end(),
                           [c](const Block& b) { return c >= b.data && c < b.data + b.size; });
    }

    std::vector<Block> blocks_;
    std::size_t next_;
    std::size_t used_ = 0;
    std::atomic<bool> sealed_{false};
};

RunsMaker::RunsMaker(std::size_t count) : left_(count) { runs_.reserve(count / RUN_LENGTH + 1); }

RunsMaker::~RunsMaker() = default;

const json::Storage& RunsMaker::storage() {
    if (arena_ == nullptr) {
        // About what an entry of a few short keys and a word takes, so that a run mostly fits one block.
        constexpr std::size_t ENTRY_BYTES = 256;
        const std::size_t entries = std::clamp<std::size_t>(left_, 1, RUN_LENGTH);
        json::Storage sp = boost::json::make_shared_resource<Arena>(entries * ENTRY_BYTES, &arena_);
        part_.emplace(std::move(sp));
        part_->reserve(entries);
        facts_.reserve(entries);
    }
    return part_->storage();
}

void RunsMaker::add(json::Value entry, EntryFacts facts) {
    (void)storage();
    part_->push_back(std::move(entry));
    facts_.push_back(facts);
    left_ = left_ > 0 ? left_ - 1 : 0;
    if (part_->size() == RUN_LENGTH) {
        finish_run();
    }
}

void RunsMaker::finish_run() {
    if (arena_ == nullptr) {
        return;
    }
    runs_.push_back(std::make_shared<const Run>(std::move(*part_), facts_));
    arena_->seal();
    arena_ = nullptr;
    part_.reset();
    facts_.clear();
}

std::vector<RunPtr> RunsMaker::take() {
    finish_run();
    return std::move(runs_);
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

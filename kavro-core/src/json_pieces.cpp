// Parsing a large document's long lists in pieces on several threads. The calling thread finds where each
// top-level member and each element of a long list begins and ends, following only strings and brackets; every
// piece is then read by the same parser as a whole text is, so a value is accepted exactly when `parse_whole`
// accepts it. The threads' trees are built in their own allocator arenas, which is what makes this faster: most of
// the time of parsing a large project went to allocating its tree's millions of small blocks and to first touching
// the memory under them, and both now happen side by side.
#include "detail/pieces.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>
#include <vector>

namespace kavro_core::json {

namespace {

constexpr std::size_t NONE = std::string_view::npos;

// At most this many threads parse one text: the lists of a large project are read in about a quarter of the time
// with four, and more gain little while taking cores from the rest of the program.
constexpr unsigned MAX_THREADS = 4;

// Elements parsed by a thread at a time: a block of cuts takes some tens of microseconds, so the threads share out
// the blocks evenly at little cost in taking them.
constexpr std::size_t BLOCK = 256;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t skip_space(std::string_view s, std::size_t i) {
    while (i < s.size() && is_space(s[i])) ++i;
    return i;
}

// Bytes that matter to `value_end`: inside a container, quotes and brackets; inside a string, quotes and
// backslashes. Found by table, which keeps the walk over a large document's text to a few tens of milliseconds.
struct Marks {
    bool container[256] = {};
    bool string[256] = {};
    constexpr Marks() {
        for (unsigned char c : {'"', '{', '}', '[', ']'}) container[c] = true;
        for (unsigned char c : {'"', '\\'}) string[c] = true;
    }
};
constexpr Marks MARKS;

// Just past the closing quote of the string whose opening quote is at `i`; NONE when the text ends first.
std::size_t string_end(std::string_view s, std::size_t i) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    ++i;
    while (true) {
        while (i < s.size() && !MARKS.string[p[i]]) ++i;
        if (i >= s.size()) return NONE;
        if (p[i] == '"') return i + 1;
        i += 2;  // a backslash and the character it escapes
    }
}

// The end of the value that begins at `i`: just past its closing quote or bracket, or at the delimiter after a
// number or literal; NONE when the text ends inside it. The value is not checked here.
std::size_t value_end(std::string_view s, std::size_t i) {
    if (i >= s.size()) return NONE;
    if (s[i] == '"') return string_end(s, i);
    if (s[i] != '{' && s[i] != '[') {
        while (i < s.size() && !is_space(s[i]) && s[i] != ',' && s[i] != '}' && s[i] != ']') ++i;
        return i;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    std::size_t depth = 1;
    for (++i; i < s.size();) {
        while (i < s.size() && !MARKS.container[p[i]]) ++i;
        if (i >= s.size()) return NONE;
        const unsigned char c = p[i];
        if (c == '"') {
            i = string_end(s, i);
            if (i == NONE) return NONE;
            continue;
        }
        if (c == '{' || c == '[') {
            ++depth;
        } else if (--depth == 0) {
            return i + 1;
        }
        ++i;
    }
    return NONE;
}

// Where the element after the one ending at `end` of a list laid out as one begins.
std::size_t next_element(std::string_view list, std::size_t end) {
    const std::size_t i = skip_space(list, end);
    return i < list.size() && list[i] == ',' ? skip_space(list, i + 1) : i;
}

// Counts the elements of the list `list` ("[" … "]") into `count` and notes where every `BLOCK`th begins in
// `starts` (an index of every element would take up to eight times a list of small numbers); false when it is
// empty or not laid out as a list.
bool elements_of(std::string_view list, std::vector<std::size_t>& starts, std::size_t& count) {
    std::size_t i = skip_space(list, 1);
    while (true) {
        const std::size_t end = value_end(list, i);
        if (end == NONE || end == i) return false;
        if (count++ % BLOCK == 0) starts.push_back(i);
        i = skip_space(list, end);
        if (i >= list.size()) return false;
        if (list[i] == ']') return i + 1 == list.size();
        if (list[i] != ',') return false;
        i = skip_space(list, i + 1);
    }
}

struct Member {
    std::string_view key;             // with its quotes
    std::string_view value;           // the whole value's text
    std::size_t count = 0;            // the elements of a list parsed in pieces; 0 otherwise
    std::vector<std::size_t> starts;  // of such a list, where every `BLOCK`th element begins in `value`
};

// The members of the object that `text` holds, the elements of its lists of `list_bytes` or more found; none when
// the text is not laid out as a non-empty object.
std::optional<std::vector<Member>> members_of(std::string_view s, std::size_t list_bytes) {
    std::size_t i = skip_space(s, 0);
    if (i >= s.size() || s[i] != '{') return std::nullopt;
    i = skip_space(s, i + 1);
    std::vector<Member> out;
    while (true) {
        if (i >= s.size() || s[i] != '"') return std::nullopt;
        std::size_t end = value_end(s, i);
        if (end == NONE) return std::nullopt;
        Member m{s.substr(i, end - i), {}, 0, {}};
        i = skip_space(s, end);
        if (i >= s.size() || s[i] != ':') return std::nullopt;
        i = skip_space(s, i + 1);
        end = value_end(s, i);
        if (end == NONE || end == i) return std::nullopt;
        m.value = s.substr(i, end - i);
        if (m.value.size() >= list_bytes && m.value.front() == '[' && !elements_of(m.value, m.starts, m.count)) {
            return std::nullopt;
        }
        out.push_back(std::move(m));
        i = skip_space(s, end);
        if (i >= s.size()) return std::nullopt;
        if (s[i] == '}') break;
        if (s[i] != ',') return std::nullopt;
        i = skip_space(s, i + 1);
    }
    if (skip_space(s, i + 1) != s.size()) return std::nullopt;
    return out;
}

// A run of elements of one list, parsed by one thread: the first's index and where it begins, and the index past
// the last.
struct Block {
    std::size_t member = 0;
    std::size_t first = 0;
    std::size_t start = 0;
    std::size_t end = 0;
};

// Parses the elements of every list in `members` into `lists` (one array of nulls per member, sized for its
// elements) on up to MAX_THREADS threads, the calling one among them; false when an element did not parse.
bool parse_elements(const std::vector<Member>& members, std::vector<Array>& lists, detail::Budget* budget) {
    std::vector<Block> blocks;
    for (std::size_t m = 0; m < members.size(); ++m) {
        const std::size_t n = members[m].count;
        for (std::size_t first = 0; first < n; first += BLOCK)
            blocks.push_back({m, first, members[m].starts[first / BLOCK], std::min(n, first + BLOCK)});
    }
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    // The root object and the list hold each element: it may nest two levels less.
    auto work = [&] {
        try {
            for (std::size_t b = next++; b < blocks.size() && !failed.load(std::memory_order_relaxed); b = next++) {
                const Block& block = blocks[b];
                Array& list = lists[block.member];
                const std::string_view text = members[block.member].value;
                std::size_t at = block.start;
                for (std::size_t e = block.first; e < block.end; ++e) {
                    const std::size_t end = value_end(text, at);
                    auto v = detail::parse_whole(text.substr(at, end - at), MAX_DEPTH - 2, budget);
                    if (!v) {
                        failed = true;
                        return;
                    }
                    list[e] = std::move(*v);
                    at = next_element(text, end);
                }
            }
        } catch (...) {
            failed = true;  // out of memory: the whole parse on the calling thread says so as it always did
        }
    };
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1U, MAX_THREADS);
    {
        std::vector<std::jthread> helpers;
        for (unsigned t = 1; t < threads && t < blocks.size(); ++t) helpers.emplace_back(work);
        work();
    }
    return !failed;
}

// The document of `text` built from its parsed pieces; none when a piece did not parse or a key repeats. With a
// budget, the lists and the root object are charged to it before their elements are parsed.
std::optional<Value> assembled(const std::vector<Member>& members, detail::Budget* budget) {
    if (budget != nullptr) {
        std::size_t blocks = 32 + 36 * members.size();
        for (const Member& m : members) blocks += 32 + 16 * m.count;
        if (budget->spent.fetch_add(blocks) + blocks > budget->limit) {
            budget->over = true;
            return std::nullopt;
        }
    }
    std::vector<Array> lists;
    lists.reserve(members.size());
    for (const Member& m : members) lists.emplace_back(m.count, Value());
    if (!parse_elements(members, lists, budget)) return std::nullopt;
    Object out;
    out.reserve(members.size());
    for (std::size_t m = 0; m < members.size(); ++m) {
        auto key = detail::parse_whole(members[m].key, MAX_DEPTH, budget);
        if (!key || !key->is_string() || out.contains(key->get_string())) return std::nullopt;
        Value value;
        if (members[m].count > 0) {
            value = std::move(lists[m]);
        } else if (auto v = detail::parse_whole(members[m].value, MAX_DEPTH - 1, budget)) {
            value = std::move(*v);
        } else {
            return std::nullopt;
        }
        out.emplace(key->get_string(), std::move(value));
    }
    return Value(std::move(out));
}

// The value of `text` parsed in pieces where it is laid out for them, else whole; with a budget, within it.
Read<Value> split_or_whole(std::string_view text, std::size_t list_bytes, std::size_t memory) {
    std::optional<detail::Budget> budget;
    if (memory != 0) budget.emplace(memory);
    detail::Budget* within = budget ? &*budget : nullptr;
    auto members = members_of(text, list_bytes);
    const bool split =
        members && std::any_of(members->begin(), members->end(), [](const Member& m) { return m.count > 0; });
    if (split) {
        if (auto whole = assembled(*members, within)) return std::move(*whole);
        // A tree over the bound is over it whichever way the text is read.
        if (budget && budget->over) return tl::make_unexpected(detail::over_memory(memory));
    }
    // Not laid out for pieces, or a piece did not parse: the whole text gives the value or the parser's message.
    if (!budget) return detail::parse_whole(text, MAX_DEPTH);
    detail::Budget fresh(memory);
    return detail::parse_whole(text, MAX_DEPTH, &fresh);
}

}  // namespace

Read<Value> parse(std::string_view text) {
    return text.size() >= SPLIT_BYTES ? parse_split(text, SPLIT_BYTES / 8) : detail::parse_whole(text, MAX_DEPTH);
}

Read<Value> parse_split(std::string_view text, std::size_t list_bytes) { return split_or_whole(text, list_bytes, 0); }

Read<Value> parse(std::string_view text, const Bounds& bounds) {
    if (auto e = detail::too_long(text, bounds)) return tl::make_unexpected(std::move(*e));
    if (text.size() >= SPLIT_BYTES) return split_or_whole(text, SPLIT_BYTES / 8, detail::memory_of(bounds));
    detail::Budget budget(detail::memory_of(bounds));
    return detail::parse_whole(text, MAX_DEPTH, &budget);
}

Read<Value> parse_split(std::string_view text, std::size_t list_bytes, const Bounds& bounds) {
    if (auto e = detail::too_long(text, bounds)) return tl::make_unexpected(std::move(*e));
    return split_or_whole(text, list_bytes, detail::memory_of(bounds));
}

}  // namespace kavro_core::json

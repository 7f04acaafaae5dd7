// A tree's JSON text read in pieces, and the length of its compact text.
#include "kavro_core/json.h"

#include "detail/json_text.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace kavro_core::json {

using detail::append_value;

// A leaf is written whole into `pending_`, while a container gives only its opening bracket and a
// frame that starts at child 0. The frame keeps a pointer to the value, so the tree must stay
// alive and unchanged until reading ends.
void TextPieces::open(const Value& v) {
    if (v.is_array()) {
        pending_.push_back('[');
        stack_.push_back({&v, 0});
    } else if (v.is_object()) {
        pending_.push_back('{');
        stack_.push_back({&v, 0});
    } else {
        append_value(pending_, v, 0, 0);
    }
}

// Takes one step of the walk, with `stack_` in place of recursion, and returns false once the root
// is closed. For `[1,2]` the steps add `[`, `1`, `,2` and `]`.
bool TextPieces::more() {
    if (!started_) {
        started_ = true;
        open(*root_);
        return true;
    }
    if (stack_.empty()) return false;
    Frame& top = stack_.back();
    const Value& c = *top.container;
    if (c.is_array()) {
        const Array& a = c.get_array();
        if (top.next == a.size()) {
            pending_.push_back(']');
            stack_.pop_back();
            return true;
        }
        if (top.next > 0) pending_.push_back(',');
        // The index moves on before `open`, which may push a new frame; `top` is not used after
        // that call.
        const Value& e = a[top.next++];
        open(e);
        return true;
    }
    const Object& o = c.get_object();
    if (top.next == o.size()) {
        pending_.push_back('}');
        stack_.pop_back();
        return true;
    }
    if (top.next > 0) pending_.push_back(',');
    const auto& kv = *(o.begin() + static_cast<std::ptrdiff_t>(top.next++));
    append_quoted(pending_, kv.key());
    pending_.push_back(':');
    open(kv.value());
    return true;
}

std::size_t TextPieces::read(char* out, std::size_t n) {
    std::size_t put = 0;
    while (put < n) {
        // The buffer is refilled only when all of it has been given out, so a long string is
        // carried over several reads. A result below `n` therefore means the text has ended.
        if (given_ == pending_.size()) {
            pending_.clear();
            given_ = 0;
            if (!more()) break;
            continue;
        }
        const std::size_t take = std::min(n - put, pending_.size() - given_);
        std::memcpy(out + put, pending_.data() + given_, take);
        given_ += take;
        put += take;
    }
    return put;
}

// Visiting order does not matter for a sum, so a plain stack will do. `{"a":[1,2]}` counts 2 for
// the braces, 4 for the key and colon, 3 for the brackets and comma, and 2 for the digits: 11.
std::size_t text_length(const Value& v) {
    // Containers are counted by their shape; each leaf by writing it into a small scratch text.
    std::string scratch;
    std::vector<const Value*> todo{&v};
    std::size_t n = 0;
    while (!todo.empty()) {
        const Value* at = todo.back();
        todo.pop_back();
        if (const Array* a = at->if_array()) {
            // Two brackets and a comma between neighbours; the empty case is set apart because
            // `size() - 1` would wrap around.
            n += 2 + (a->empty() ? 0 : a->size() - 1);
            for (const Value& e : *a) todo.push_back(&e);
        } else if (const Object* o = at->if_object()) {
            n += 2 + (o->empty() ? 0 : o->size() - 1);
            for (const auto& kv : *o) {
                scratch.clear();
                append_quoted(scratch, kv.key());
                n += scratch.size() + 1;
                todo.push_back(&kv.value());
            }
        } else {
            scratch.clear();
            append_value(scratch, *at, 0, 0);
            n += scratch.size();
        }
    }
    return n;
}

}  // namespace kavro_core::json

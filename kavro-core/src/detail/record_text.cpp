/*
 * Turns JSON text into a value tree with a streaming parser whose callbacks push onto a value
 * stack while watching a cap on values, repeated declared keys and the numbers read. A stack of
 * frames mirrors the containers still open, so a repeated key can be judged by where its object
 * sits. A callback that refuses sets an error code only to stop the parser; the real reason stays
 * in the handler, and `parse_record_text` looks there before it looks at the code.
 */
#include "detail/record_text.h"

#include "detail/exact_number.h"

#include <fmt/format.h>
#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/value_stack.hpp>

#include <unordered_set>
#include <vector>

namespace kavro_core::json::detail {

namespace {

using boost::json::error_code;
using boost::json::string_view;

class Handler {
  public:
    // The parser takes these four limits from its handler and fails on a container, key or string
    // that grows past one.
    static constexpr std::size_t max_object_size = Object::max_size();
    static constexpr std::size_t max_array_size = Array::max_size();
    static constexpr std::size_t max_key_size = boost::json::string::max_size();
    static constexpr std::size_t max_string_size = boost::json::string::max_size();

    Handler(DeclaredKey declared, std::size_t max_values) : declared_(declared), left_(max_values) {}

    // Must be reset before the parse begins and released only after it ends without an error.
    boost::json::value_stack st;
    std::string duplicate;  // the declared key met twice, when the parse stopped on one
    ExactNumber number;
    bool over = false;  // the parse stopped at its cap of values

    bool on_document_begin(error_code&) { return true; }
    bool on_document_end(error_code&) { return true; }
    // A container is counted when it opens, before anything inside it. `{"a":[1,2]}` counts five:
    // the object, the key, the array and two numbers; with a cap of 4 the parse stops at the 2.
    bool on_object_begin(error_code& ec) {
        if (!count(ec)) return false;
        frames_.push_back(Frame{true, {}, {}, 0});
        return true;
    }
    bool on_object_end(std::size_t n, error_code&) {
        // The frame goes first, so that `value_done` moves on the container around this object and
        // not the object itself.
        frames_.pop_back();
        st.push_object(n);
        value_done();
        return true;
    }
    bool on_array_begin(error_code& ec) {
        if (!count(ec)) return false;
        frames_.push_back(Frame{false, {}, {}, 0});
        return true;
    }
    bool on_array_end(std::size_t n, error_code&) {
        frames_.pop_back();
        st.push_array(n);
        value_done();
        return true;
    }
    // A key may arrive in pieces. They are gathered in `key_` for the duplicate check and on the
    // stack for the tree, and the count waits for `on_key`, so a key costs one however it is
    // split.
    bool on_key_part(string_view s, std::size_t, error_code&) {
        key_.append(s.data(), s.size());
        st.push_chars(s);
        return true;
    }
    bool on_key(string_view s, std::size_t, error_code& ec) {
        if (!count(ec)) return false;
        key_.append(s.data(), s.size());
        st.push_key(s);
        Frame& top = frames_.back();
        top.key = std::move(key_);
        key_.clear();
        // Only a key already in `seen` leads to `is_declared`, so the path is built just for
        // repeats. An undeclared repeat carries on, and the stack keeps its last value when the
        // object closes.
        if (!top.seen.insert(top.key).second && is_declared(top.key)) {
            duplicate = top.key;
            ec = boost::json::error::syntax;
            return false;
        }
        return true;
    }
    bool on_string_part(string_view s, std::size_t, error_code&) {
        st.push_chars(s);
        return true;
    }
    bool on_string(string_view s, std::size_t, error_code& ec) {
        if (!count(ec)) return false;
        st.push_string(s);
        value_done();
        return true;
    }
    bool on_number_part(string_view s, error_code&) {
        number.part({s.data(), s.size()});
        return true;
    }
    bool on_int64(std::int64_t i, string_view, error_code& ec) {
        if (!count(ec)) return false;
        number.integer();
        st.push_int64(i);
        value_done();
        return true;
    }
    bool on_uint64(std::uint64_t u, string_view, error_code& ec) {
        if (!count(ec)) return false;
        number.integer();
        st.push_uint64(u);
        value_done();
        return true;
    }
    bool on_double(double rough, string_view s, error_code& ec) {
        if (!count(ec)) return false;
        // The tree gets the number that `finish` makes from the rough value and the last piece of
        // text, not the rough value itself. No result stops the parse.
        const auto x = number.finish(rough, {s.data(), s.size()});
        if (!x) {
            ec = boost::json::error::exponent_overflow;
            return false;
        }
        st.push_double(*x);
        value_done();
        return true;
    }
    bool on_bool(bool b, error_code& ec) {
        if (!count(ec)) return false;
        st.push_bool(b);
        value_done();
        return true;
    }
    bool on_null(error_code& ec) {
        if (!count(ec)) return false;
        st.push_null();
        value_done();
        return true;
    }
    bool on_comment_part(string_view, error_code&) { return true; }
    bool on_comment(string_view, error_code&) { return true; }

  private:
    // One open container. The frames run from the outermost to the innermost, and `seen` belongs
    // to a single object, so the same key in two sibling objects is no repeat.
    struct Frame {
        bool object;
        std::string key;                       // the member being read, in an object
        std::unordered_set<std::string> seen;  // keys met so far, in an object
        std::size_t index;                     // the element being read, in an array
    };

    // One more value read; false, with the parse stopped, once the cap is passed.
    bool count(error_code& ec) {
        // Tested before the decrement, so a text of exactly the cap passes and the next value
        // fails, and `left_` cannot wrap below zero.
        if (left_ == 0) {
            over = true;
            ec = boost::json::error::syntax;
            return false;
        }
        --left_;
        return true;
    }

    // Called once a value is complete. Only an array directly around it moves on; a member of an
    // object or the outer value changes nothing.
    void value_done() {
        if (!frames_.empty() && !frames_.back().object) ++frames_.back().index;
    }

    // The path stops short of the innermost frame, which is the object holding `key`. For the
    // second `x` in `{"a":[{"x":1,"x":2}]}` it is the key `a`, then index 0. The steps view
    // strings in `frames_`, so they are good only during the call.
    bool is_declared(std::string_view key) const {
        std::vector<PathStep> path;
        path.reserve(frames_.size());
        for (std::size_t i = 0; i + 1 < frames_.size(); ++i) {
            const Frame& f = frames_[i];
            path.push_back(f.object ? PathStep{f.key, 0, false} : PathStep{{}, f.index, true});
        }
        return declared_(path, key);
    }

    DeclaredKey declared_;
    std::size_t left_;
    std::vector<Frame> frames_;
    std::string key_;
};

}  // namespace

ReadError too_many_values(std::size_t cap) { return ReadError{fmt::format("more than {} values", cap)}; }

Read<Value> parse_record_text(std::string_view text, DeclaredKey declared, std::size_t max_values) {
    boost::json::parse_options opts;
    opts.max_depth = MAX_DEPTH;
    boost::json::basic_parser<Handler> parser(opts, declared, max_values);
    parser.handler().st.reset();
    error_code ec;
    // The false says no more text follows, so an unfinished value is an error here. The result is
    // how many characters were consumed.
    const std::size_t n = parser.write_some(false, text.data(), text.size(), ec);
    // These checks come before `ec` because a stop by the cap or a duplicate also sets a plain
    // syntax error, whose message would hide the cause.
    if (parser.handler().over) return tl::make_unexpected(too_many_values(max_values));
    if (!parser.handler().duplicate.empty()) return tl::make_unexpected(duplicate_field(parser.handler().duplicate));
    if (auto e = parser.handler().number.error()) return tl::make_unexpected(std::move(*e));
    // Text left over after a complete value, as in `{} x`, raises no error by itself and shows
    // only as a short count.
    if (!ec && n < text.size()) ec = boost::json::error::extra_data;
    if (ec) return tl::make_unexpected(ReadError{ec.message()});
    return parser.handler().st.release();
}

}  // namespace kavro_core::json::detail

/*
 * Decides whether a model or tokenizer file is acceptable, giving no value when it passes and the
 * reason when it doesn't. For ONNX it walks the protobuf bytes in place, from model to graph to
 * node to attribute, and from there to tensors or nested graphs, stopping at the first complaint.
 * Names gathered on the way are views into those bytes, which must stay mapped until the check
 * returns. A reader's walk ends the same way at the end and at damage, so bad() has to be asked
 * after the loop.
 */
#include "kavro_speech/model_check.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "kavro_os/fs.h"
#include "kavro_speech/tokenizer.h"

namespace kavro_speech::model_check {
namespace {

using Bytes = std::span<const std::uint8_t>;

// Subgraphs (of control-flow nodes) nest; deeper than this is not a model anyone exports.
constexpr int MAX_DEPTH = 16;

enum Wire : std::uint8_t { VARINT = 0, FIXED64 = 1, LEN = 2, FIXED32 = 5 };

// One field of a message: its number and wire type, a varint's value or a length-delimited body.
struct Field {
    std::uint32_t number = 0;
    std::uint8_t wire = 0;
    std::uint64_t value = 0;
    Bytes body;
};

// Reads the fields of one message in order; `bad` is set at the first that does not read, and ends the walk.
class Reader {
  public:
    explicit Reader(Bytes b) : b_(b) {}
    std::optional<Field> next() {
        if (bad_ || at_ == b_.size()) return std::nullopt;
        const auto key = varint();
        // The key holds the field number above three bits of wire type: 58 is field 7, type 2.
        // Number 0 and numbers above 2^29 - 1 aren't valid in protobuf.
        if (!key || *key >> 3 == 0 || *key >> 3 > 0x1fffffff) return fail();
        Field f;
        f.number = static_cast<std::uint32_t>(*key >> 3);
        f.wire = static_cast<std::uint8_t>(*key & 7);
        switch (f.wire) {
            case VARINT: {
                const auto v = varint();
                if (!v) return fail();
                f.value = *v;
                break;
            }
            case FIXED64:
            case FIXED32: {
                const std::size_t n = f.wire == FIXED64 ? 8 : 4;
                if (b_.size() - at_ < n) return fail();
                at_ += n;
                break;
            }
            case LEN: {
                const auto n = varint();
                // Compared with what is left rather than added to at_, which a huge length could
                // overflow; at_ never passes the end, so the subtraction can't wrap.
                if (!n || *n > b_.size() - at_) return fail();
                f.body = b_.subspan(at_, static_cast<std::size_t>(*n));
                at_ += static_cast<std::size_t>(*n);
                break;
            }
            default:
                return fail();
        }
        return f;
    }
    [[nodiscard]] bool bad() const { return bad_; }

  private:
    // Seven bits a byte, lowest first, the top bit meaning more follow: 0x88 0x01 is 8 + 128 =
    // 136. Gives nothing when the bytes run out or a tenth byte still asks for more.
    std::optional<std::uint64_t> varint() {
        std::uint64_t v = 0;
        for (int shift = 0; shift < 64 && at_ < b_.size(); shift += 7) {
            const std::uint8_t byte = b_[at_++];
            v |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
            if ((byte & 0x80) == 0) return v;
        }
        return std::nullopt;
    }
    std::optional<Field> fail() {
        bad_ = true;
        return std::nullopt;
    }
    Bytes b_;
    std::size_t at_ = 0;
    bool bad_ = false;
};

using Why = std::optional<std::string>;
const std::string DAMAGED = "it is not a whole ONNX model";

// A tensor: well formed, its data in the file (never in a file it names).
Why tensor_ok(Bytes b) {
    Reader r(b);
    while (auto f = r.next()) {
        if (f->number == 13 && f->wire == LEN) return std::string("its weights are kept in other files");
        // Location 0 is the default, data inside the file; any other value is refused.
        if (f->number == 14 && f->wire == VARINT && f->value != 0)
            return std::string("its weights are kept in other files");
    }
    return r.bad() ? Why(DAMAGED) : std::nullopt;
}

Why graph_ok(Bytes b, int depth, std::vector<std::string_view>* inputs, std::vector<std::string_view>* outputs,
             bool need_nodes);

// A node, and the tensors and subgraphs of its attributes.
Why node_ok(Bytes b, int depth) {
    Reader r(b);
    while (auto f = r.next()) {
        if (f->number != 5 || f->wire != LEN) continue;  // attribute
        Reader a(f->body);
        while (auto af = a.next()) {
            if (af->wire != LEN) continue;
            if (af->number == 5 || af->number == 10) {  // t, tensors
                if (auto why = tensor_ok(af->body)) return why;
            } else if (af->number == 6 || af->number == 11) {  // g, graphs
                // Bounds the recursion, and so the stack. The main graph is depth 0, so graphs
                // down to depth 16 pass.
                if (depth >= MAX_DEPTH) return std::string("its graphs nest too deeply");
                // A nested graph's inputs and outputs aren't the model's, so no lists are passed,
                // and a branch without nodes is accepted.
                if (auto why = graph_ok(af->body, depth + 1, nullptr, nullptr, false)) return why;
            }
        }
        if (a.bad()) return DAMAGED;
    }
    return r.bad() ? Why(DAMAGED) : std::nullopt;
}

// The name of a value description.
std::optional<std::string_view> value_name(Bytes b) {
    Reader r(b);
    std::optional<std::string_view> name;
    while (auto f = r.next())
        if (f->number == 1 && f->wire == LEN)
            name = std::string_view(reinterpret_cast<const char*>(f->body.data()), f->body.size());
    // No value means damage; a missing name comes back empty. When the field repeats, the last one
    // counts, as in protobuf.
    if (r.bad()) return std::nullopt;
    return name.value_or(std::string_view());
}

// Either list may be null, which means its names are checked but not kept. Other fields are
// stepped over with only their framing checked.
Why graph_ok(Bytes b, int depth, std::vector<std::string_view>* inputs, std::vector<std::string_view>* outputs,
             bool need_nodes) {
    Reader r(b);
    std::size_t nodes = 0;
    while (auto f = r.next()) {
        if (f->wire != LEN) continue;
        switch (f->number) {
            case 1:
                ++nodes;
                if (auto why = node_ok(f->body, depth)) return why;
                break;
            case 5:  // initializer
                if (auto why = tensor_ok(f->body)) return why;
                break;
            case 15: {  // sparse initializer: its values and indices
                Reader s(f->body);
                while (auto sf = s.next())
                    if ((sf->number == 1 || sf->number == 2) && sf->wire == LEN)
                        if (auto why = tensor_ok(sf->body)) return why;
                if (s.bad()) return DAMAGED;
                break;
            }
            case 11:
            case 12: {
                const auto name = value_name(f->body);
                if (!name) return DAMAGED;
                auto* into = f->number == 11 ? inputs : outputs;
                if (into != nullptr) into->push_back(*name);
                break;
            }
            default:
                break;
        }
    }
    if (r.bad()) return DAMAGED;
    if (need_nodes && nodes == 0) return std::string("its graph is empty");
    return std::nullopt;
}

}  // namespace

// Fields may come in any order, so what is required is judged after the walk: an IR version from 3
// to 64, a graph, at least one operator set, then the two names.
std::optional<std::string> onnx(std::span<const std::uint8_t> bytes, const OnnxShape& shape) {
    Reader r(bytes);
    std::optional<std::uint64_t> ir_version;
    std::size_t graphs = 0, opsets = 0;
    std::vector<std::string_view> inputs, outputs;
    while (auto f = r.next()) {
        if (f->number == 1 && f->wire == VARINT) {
            ir_version = f->value;
        } else if (f->number == 8 && f->wire == LEN) {
            Reader o(f->body);
            while (o.next()) {
            }
            if (o.bad()) return DAMAGED;
            ++opsets;
        } else if (f->number == 7 && f->wire == LEN) {
            // Protobuf parsers merge repeats of a single message field, so two graphs checked
            // apart would load as one.
            if (++graphs > 1) return std::string("it holds more than one graph");
            if (auto why = graph_ok(f->body, 0, &inputs, &outputs, true)) return why;
        } else if (f->number == 25 && f->wire == LEN) {  // a local function's nodes
            Reader fn(f->body);
            // Starts at depth 1, so graphs inside a function get one level less than those in the
            // main graph.
            while (auto ff = fn.next())
                if (ff->number == 7 && ff->wire == LEN)
                    if (auto why = node_ok(ff->body, 1)) return why;
            if (fn.bad()) return DAMAGED;
        }
    }
    if (r.bad()) return DAMAGED;
    if (!ir_version || *ir_version < 3 || *ir_version > 64 || graphs == 0 || opsets == 0) return DAMAGED;
    if (std::ranges::find(inputs, shape.input) == inputs.end())
        return "it has no input \u201c" + std::string(shape.input) + "\u201d";
    if (std::ranges::find(outputs, shape.output) == outputs.end())
        return "it has no output \u201c" + std::string(shape.output) + "\u201d";
    return std::nullopt;
}

std::optional<std::string> onnx_file(const std::filesystem::path& file, const OnnxShape& shape) {
    // O_NOFOLLOW refuses a symbolic link as the last part of the path, and O_NONBLOCK keeps a pipe
    // from holding up the open. The checks after it use the descriptor, so they concern the file
    // that was opened.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return std::string("it can't be read");
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        ::close(fd);
        return std::string("it is not a plain file");
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    // The mapping outlives the descriptor, which can be closed whether or not this succeeds.
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (mapped == MAP_FAILED) return std::string("it can't be read");
    // The reason is a string of its own, so it stays valid after the unmapping.
    auto why = onnx(Bytes(static_cast<const std::uint8_t*>(mapped), size), shape);
    ::munmap(mapped, size);
    return why;
}

std::optional<std::string> tokenizer_file(const std::filesystem::path& file, std::uint64_t max_bytes) {
    const auto text = kavro_os::read_all(file, max_bytes);
    if (!text) return std::string("it can't be read");
    // Parsing is the whole check; the tokenizer is dropped and only the parser's message is kept.
    auto read = tokenizer::Tokenizer::from_json(*text);
    if (!read) return read.error().message;
    return std::nullopt;
}

}  // namespace kavro_speech::model_check

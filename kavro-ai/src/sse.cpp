#include "kavro_ai/sse.h"

#include "kavro_core/json.h"
#include "kavro_core/text.h"

#include <algorithm>

namespace kavro_ai::sse {

namespace json = boost::json;

void SseReader::line(std::string_view text, std::vector<json::value>& out) {
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (!text.starts_with("data:")) return;
    const std::string_view rest = kavro_core::text::trim_ascii(text.substr(5));
    if (rest.empty()) return;
    // Only objects, arrays and the other JSON values the services send; "[DONE]" and cut-off lines do not parse. A
    // line is read within the line's bound, its tree within a small multiple of it.
    auto v = kavro_core::json::parse(rest, kavro_core::json::Bounds{max_line_, 0});
    if (!v) return;
    out.push_back(std::move(*v));
}

bool SseReader::feed(std::string_view piece, std::vector<json::value>& out) {
    if (overflowed_) return false;
    while (!piece.empty()) {
        const auto end = piece.find('\n');
        if (end == std::string_view::npos) {
            if (partial_.size() + piece.size() > max_line_) {
                overflowed_ = true;
                partial_.clear();
                partial_.shrink_to_fit();
                return false;
            }
            partial_.append(piece);
            return true;
        }
        if (partial_.empty()) {
            line(piece.substr(0, end), out);
        } else {
            if (partial_.size() + end > max_line_) {
                overflowed_ = true;
                partial_.clear();
                partial_.shrink_to_fit();
                return false;
            }
            partial_.append(piece.substr(0, end));
            line(partial_, out);
            partial_.clear();
        }
        piece.remove_prefix(end + 1);
    }
    return true;
}

bool SseReader::finish(std::vector<json::value>& out) {
    if (overflowed_) return false;
    if (!partial_.empty()) line(partial_, out);
    partial_.clear();
    return true;
}

std::vector<json::value> read_all(std::string_view body) {
    // The bound a stream's lines are read within, or the whole body's length where that is longer: a line's tree
    // may take the same memory whether its answer came whole or in pieces (a bound of the body's length alone
    // refused a long list of small numbers that the pieces took).
    SseReader reader(std::max(MAX_LINE_BYTES, body.size() + 1));
    std::vector<json::value> out;
    reader.feed(body, out);
    reader.finish(out);
    return out;
}

}  // namespace kavro_ai::sse

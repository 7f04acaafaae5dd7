// ONNX model messages written field by field, for the structure check's tests and fuzz seeds.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace onnx_bytes {

using Bytes = std::vector<std::uint8_t>;

inline void varint(Bytes& out, std::uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(v));
}
inline void len_field(Bytes& out, std::uint32_t number, const Bytes& body) {
    varint(out, (number << 3) | 2);
    varint(out, body.size());
    out.insert(out.end(), body.begin(), body.end());
}
inline void text_field(Bytes& out, std::uint32_t number, std::string_view text) {
    len_field(out, number, Bytes(text.begin(), text.end()));
}
inline void int_field(Bytes& out, std::uint32_t number, std::uint64_t v) {
    varint(out, number << 3);
    varint(out, v);
}

// A model of one node from `in` to `out`, with one initializer (`external`: its data named as another file).
inline Bytes model(std::string_view in, std::string_view out, bool external = false) {
    Bytes node, value_in, value_out, tensor, graph, opset, m;
    text_field(node, 1, in);
    text_field(node, 2, out);
    text_field(node, 4, "Identity");
    text_field(value_in, 1, in);
    text_field(value_out, 1, out);
    text_field(tensor, 8, "w");
    int_field(tensor, 2, 1);
    if (external) {
        Bytes entry;
        text_field(entry, 1, "location");
        text_field(entry, 2, "/etc/passwd");
        len_field(tensor, 13, entry);
        int_field(tensor, 14, 1);
    }
    len_field(graph, 1, node);
    len_field(graph, 5, tensor);
    len_field(graph, 11, value_in);
    len_field(graph, 12, value_out);
    text_field(opset, 1, "");
    int_field(opset, 2, 17);
    int_field(m, 1, 8);
    len_field(m, 8, opset);
    len_field(m, 7, graph);
    return m;
}

}  // namespace onnx_bytes

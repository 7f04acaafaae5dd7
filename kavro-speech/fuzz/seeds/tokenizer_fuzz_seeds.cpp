// Writes the seeds of the tokenizer fuzz target into the folder given: a small tokenizer file of the layout the
// picture check reads (normaliser, pre-tokeniser, merges with byte fallback, special-token template), each with a
// text after its first line.
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const fs::path folder = argv[1];
    fs::create_directories(folder);
    const std::string file =
        R"({"normalizer":{"type":"Sequence","normalizers":[{"type":"Prepend","prepend":"\u2581"},)"
        R"({"type":"Replace","pattern":{"String":" "},"content":"\u2581"},{"type":"Lowercase"}]},)"
        R"("pre_tokenizer":{"type":"Metaspace","replacement":"\u2581","prepend_scheme":"first","split":true},)"
        R"("post_processor":{"type":"TemplateProcessing","single":[{"SpecialToken":{"id":"<bos>"}},)"
        R"({"Sequence":{"id":"A"}}],"special_tokens":{"<bos>":{"id":"<bos>","ids":[2]}}},)"
        R"("model":{"type":"BPE","byte_fallback":true,"unk_token":"<unk>","vocab":{"<bos>":2,"<unk>":3,)"
        R"("\u2581":4,"a":5,"b":6,"\u2581a":7,"<0xC3>":8,"<0xA9>":9},"merges":["\u2581 a",["a","b"]]}})";
    std::ofstream(folder / "header.bin", std::ios::binary) << file << "\nab ba \xc3\xa9 x\xff";
    std::ofstream(folder / "split.bin", std::ios::binary)
        << R"({"pre_tokenizer":{"type":"Split","pattern":{"String":" "},"behavior":"Isolated"},)"
        << R"("model":{"type":"BPE","vocab":{"a":0," ":1}}})"
        << "\na a  a";
    return 0;
}

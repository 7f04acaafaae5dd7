// Whatever an AI answers to a picture-plan request: read as the batch's keywords and parts, then resolved into line
// parts and guarded, over a small script with marks and list items.
#include <kavro_core/json.h>
#include <kavro_run/keywords.h>
#include <kavro_run/marks.h>
#include <kavro_run/parts.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

// Parses arbitrary bytes as JSON and sends them from the keyword answer through to guarded line
// parts, each stage taking the result of the one before. The script's marks, lines and words are
// built on the first call and shared by later ones. A wrong count traps.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto marks = kavro_run::marks::parse_script_marks(
        "Garlic may [lower cholesterol], blood pressure and inflammation. It lasts 3 days and costs 50 per cent "
        "less. Then Marie Curie won \u2014 and [the \U0001F600 prize] came. Subscribe!");
    // Lines and words must both come from marks.text, because the mark ranges count words of that
    // text.
    static const auto lines = kavro_run::phrases::split_script_into_phrases(marks.text);
    static const auto words = kavro_run::phrases::word_texts(marks.text);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto answer = kavro_core::json::parse(text);
    if (!answer) return 0;
    const auto r = kavro_run::keywords::validate_phrase_keywords_response(*answer, lines);
    // There must be one keyword entry per line, even when the answer skips lines or names too
    // many.
    if (r.keywords.size() != lines.size()) __builtin_trap();
    const auto resolved = kavro_run::parts::resolve_line_parts(lines, words, marks.ranges, marks.broken, r.ai_parts,
                                                               r.parted_lines, r.keywords);
    const auto topic = kavro_run::topic::resolve_topic(std::nullopt, r.ai_topic);
    const auto guarded = kavro_run::parts::guard_line_parts(resolved.parts, topic);
    // Guarding may change a part but not add or drop one.
    if (guarded.parts.size() != resolved.parts.size()) __builtin_trap();
    for (const auto& k : r.keywords) (void)kavro_run::keywords::keyword_json(k);
    for (const auto& p : guarded.parts) (void)kavro_run::parts::part_json(p);
    return 0;
}

// The outside tools over the caption languages of the open project: list them, read one, add one, write one's
// words (each change one undo step of the captions' own edits).
#include <fmt/format.h>

#include <boost/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>
#include <vector>

#include "kavro_core/utf8.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/captions/actions.h"
#include "kavro_editor/editor/captions/languages.h"
#include "kavro_editor/editor/state.h"
#include "mcp_kit.h"

namespace kavro_editor::app::mcp_tools::kit {

namespace bj = boost::json;
namespace languages = editor::captions::languages;
using kavro_os::window::Context;
using mcp::Call;
using mcp::Reply;

namespace caption_langs {
namespace {

// Answers outside calls about the captions of the open project. Reading and writing captions first
// resolve the call's language to a track index, then work on that track through the editor's
// caption functions. Reads and refusals are answered through `now`, while a change that went
// through hands its reply to `after_frames`. The row index given when captions are read is the one
// taken when they are written, so a caller reads first. Times that are NaN or infinite go out as
// null, since JSON has no number for them.
bj::value finite_or_null(double x) { return std::isfinite(x) ? bj::value(x) : bj::value(nullptr); }

// The language a call names, as the list gives it; empty and "main" name the main captions.
std::string lang_of(const Call& call) { return word_arg(call, "lang").value_or(""); }

std::optional<Wait> list_caption_languages(KavroApp& app, Context&, Call call) {
    auto* ed = app.editor();
    if (ed == nullptr) {
        return now(call, fail(NO_PROJECT));
    }
    bj::array out;
    for (const auto& chip : languages::chips(*ed)) {
        const auto view = editor::captions::shown_view(*ed, chip.index);
        // Index 0 is the main track: its "lang" is the word "main", which the other tools take
        // back, while "language" still carries the chip's own code.
        out.emplace_back(bj::object{{"lang", chip.index == 0 ? std::string("main") : chip.lang},
                                    {"language", chip.lang},
                                    {"name", chip.name},
                                    {"shown", chip.on},
                                    {"captions", view->rows.size()}});
    }
    return now(call, Reply::json(out));
}

std::optional<Wait> get_captions(KavroApp& app, Context&, Call call) {
    auto* ed = app.editor();
    if (ed == nullptr) {
        return now(call, fail(NO_PROJECT));
    }
    const std::string lang = lang_of(call);
    const auto track = languages::track_of(*ed, lang);
    if (!track) {
        return now(call, fail(fmt::format("No captions in \"{}\" (list_caption_languages).",
                                          kavro_core::utf8::quotable(lang))));
    }
    bj::array out;
    const auto view = editor::captions::shown_view(*ed, *track);
    // An index is the row's place in this view, not a lasting id, so indexes read earlier may name
    // other rows once rows are added or removed.
    for (std::size_t i = 0; i < view->rows.size(); ++i) {
        const auto& row = view->rows[i];
        out.emplace_back(bj::object{
            {"index", i}, {"start", finite_or_null(row.start)}, {"end", finite_or_null(row.end)}, {"text", row.text}});
    }
    return now(call, Reply::json(out));
}

// Checks only the form: "ur" passes, while "UR", "urd", "main" and an empty text do not. Whether a
// well-formed code can be added is left to `add_language`.
bool two_letters(std::string_view lang) {
    return lang.size() == 2 && std::all_of(lang.begin(), lang.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

std::optional<Wait> add_caption_language(KavroApp& app, Context&, Call call) {
    auto* ed = app.editor();
    if (ed == nullptr) {
        return now(call, fail(NO_PROJECT));
    }
    // Only the exact word "empty" starts without text; a missing or different "start" copies the
    // main captions.
    const auto start = text_arg(call, "start") == std::optional<std::string>("empty") ? languages::Start::Empty
                                                                                      : languages::Start::CopyMain;
    const std::string lang = lang_of(call);
    if (!two_letters(lang)) {
        return now(call, fail("lang is a two-letter code (\"ur\", \"es\" \u2026)."));
    }
    // Counted before the attempt so that a message added by it can be told from older ones: with 3
    // before and 4 after, `messages[3]` is the new one.
    const std::size_t said_before = ed->messages.size();
    const auto added = languages::add_language(*ed, lang, start);
    if (!added) {
        // The editor's first new message comes before the error's own sentence, and the fixed text
        // serves when both are missing.
        const std::string why = ed->messages.size() > said_before ? ed->messages[said_before]
                                : !added.error().sentence.empty() ? added.error().sentence
                                                                  : "The language couldn't be added.";
        return now(call, fail(why));
    }
    return after_frames(std::move(call),
                        Reply::text(fmt::format("Added {} captions.", languages::language_name(lang))));
}

std::optional<Wait> set_caption_texts(KavroApp& app, Context&, Call call) {
    auto* ed = app.editor();
    if (ed == nullptr) {
        return now(call, fail(NO_PROJECT));
    }
    const std::string lang = lang_of(call);
    const auto track = languages::track_of(*ed, lang);
    if (!track) {
        return now(call, fail(fmt::format("No captions in \"{}\" \u2014 add_caption_language first.",
                                          kavro_core::utf8::quotable(lang))));
    }
    // A missing or non-array "texts" leaves this empty and meets the same refusal as a list with
    // no usable entry.
    std::vector<std::pair<std::size_t, std::string>> pairs;
    if (const auto* texts = arg(call, "texts"); texts != nullptr && texts->is_array()) {
        for (const auto& t : texts->get_array()) {
            const auto* o = t.if_object();
            const auto* index = o != nullptr ? o->if_contains("index") : nullptr;
            const auto* text = o != nullptr ? o->if_contains("text") : nullptr;
            // An unusable entry is passed over without ending the call; the others are still
            // written.
            if (index == nullptr || text == nullptr || !text->is_string()) {
                continue;
            }
            // Boost.JSON parses a whole number that fits as int64 and uses uint64 only above that
            // range, so an index of 3 normally takes the second branch. Negative numbers and
            // doubles such as 2.0 match neither.
            if (index->is_uint64()) {
                pairs.emplace_back(index->get_uint64(), std::string(text->get_string()));
            } else if (index->is_int64() && index->get_int64() >= 0) {
                pairs.emplace_back(static_cast<std::size_t>(index->get_int64()), std::string(text->get_string()));
            }
        }
    }
    if (pairs.empty()) {
        return now(call, fail("texts: a list of { index, text } (get_captions gives the indexes)."));
    }
    const std::string name = lang.empty() || lang == "main" ? std::string("main") : languages::language_name(lang);
    // The pairs go in together, which keeps them one undo step. The reply's count is what this
    // returns, not the number of pairs sent.
    const auto written = editor::captions::edit_row_texts(*ed, *track, pairs, fmt::format("Captions (AI): {}", name));
    if (!written) {
        return now(call, fail(written.error().sentence));
    }
    return after_frames(std::move(call),
                        Reply::text(fmt::format("{} {} captions written (one undo step).", *written, name)));
}

constexpr Tool TOOLS[] = {
    {"list_caption_languages", list_caption_languages},
    {"get_captions", get_captions},
    {"add_caption_language", add_caption_language},
    {"set_caption_texts", set_caption_texts},
};

}  // namespace
}  // namespace caption_langs

// The span only points at the table, which stays valid because `TOOLS` has static storage.
std::span<const Tool> caption_tools() { return caption_langs::TOOLS; }

}  // namespace kavro_editor::app::mcp_tools::kit

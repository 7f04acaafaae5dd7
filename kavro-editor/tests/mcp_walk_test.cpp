// A seeded walk of editing steps over MCP, many of them sent in one write with the call after them (an undo, a read
// of the project, an undo from a second connection), freezes among them, whose still is read on a job over frames:
// every call takes effect in the order sent. A step's answer names the step that landed, an undo sent after it takes
// that step and gives back exactly the document before it, a read sent after it shows it, and undo and redo alone
// give back exactly the documents before and after. Each caption over the clips keeps its words in order by every
// step, or the step says what it did to it.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_core/json.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/edit/took.h"
#include "kavro_editor/editor/state.h"
#include "kavro_text/captions/cues.h"
#include "support/editor_gui.h"
#include "support/handed_call.h"

namespace mcp_walk_test {
namespace {

using kavro_editor::editor::Snapshot;

// The freeze twice: it is the step whose still is read over frames.
constexpr std::string_view ACTIONS[] = {"split",      "freeze",      "freeze", "delete",
                                        "deleteLeft", "deleteRight", "undo",   "redo"};

// What is sent after the step, in the same write.
enum class With : std::uint8_t { Nothing, Undo, Read, UndoElsewhere };
constexpr std::string_view WITH_NAMES[] = {"alone", "with an undo", "with a read", "with an undo from elsewhere"};

class McpWalk : public support::EditorGui {
  protected:
    McpWalk() : EditorGui("kavro-mcp-walk") {}

    std::string said(std::string_view tool, std::string_view args = "{}") {
        const auto r = mcp_call(tool, args);
        return fmt::format("{}{}", r.error ? "error: " : "", reply_text(r));
    }
    [[nodiscard]] std::optional<std::string> newest() const {
        const auto& undo = state->editing.history.undo_steps();
        return undo.empty() ? std::nullopt : std::optional(undo.back().label);
    }
};

// The label a "Done: {label}." answer names; none for any other answer.
std::optional<std::string> done_label(const std::string& answer) {
    constexpr std::string_view DONE = "Done: ";
    if (!answer.starts_with(DONE) || !answer.ends_with(".")) return std::nullopt;
    return answer.substr(DONE.size(), answer.size() - DONE.size() - 1);
}

using kavro_text::captions::files::Cue;

std::vector<Cue> captions_of(const kavro_editor::editor::EditorState& s) {
    return kavro_text::captions::caption_cues_of(s.doc.project, 0);
}

// Whether the words of `part` are a run of whole words of `whole`, or all of them.
bool words_of(std::string_view part, std::string_view whole) {
    for (std::size_t at = whole.find(part); !part.empty() && at != std::string_view::npos;
         at = whole.find(part, at + 1)) {
        const std::size_t end = at + part.size();
        if ((at == 0 || whole[at - 1] == ' ') && (end == whole.size() || whole[end] == ' ')) return true;
    }
    return false;
}

// After a step each caption before it is there with the same words in order, or the step names it; and every caption
// after it holds words of only one caption before it, in their order.
void expect_captions_kept(const std::vector<Cue>& before, const std::vector<Cue>& after,
                          const kavro_editor::editor::edit::Took& took) {
    const auto named = [&](const std::string& text) {
        const std::string name = fmt::format("the caption \u201c{}\u201d", text);
        for (const auto* names :
             {&took.removed, &took.shortened, &took.squeezed, &took.stretched, &took.cut_in_two, &took.past_end}) {
            if (std::find(names->begin(), names->end(), name) != names->end()) return true;
        }
        return false;
    };
    std::map<std::string, int> left;
    for (const Cue& c : after) ++left[c.text];
    for (const Cue& c : before) {
        if (left[c.text] > 0) {
            --left[c.text];
            continue;
        }
        EXPECT_TRUE(named(c.text)) << "the caption \"" << c.text << "\" lost its words and the step did not say so";
    }
    for (const Cue& c : after) {
        const bool within_one =
            std::any_of(before.begin(), before.end(), [&](const Cue& b) { return words_of(c.text, b.text); });
        EXPECT_TRUE(within_one) << "the caption \"" << c.text << "\" holds words of more than one caption";
    }
}

TEST_F(McpWalk, StepsSentBackToBackTakeEffectInTheOrderSent) {
    // Heard captions over every clip, some across the cuts between them: a sentence each, as the template pages them.
    std::string project = support::clip_project({"", "", ""});
    constexpr std::string_view WORDS[] = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel"};
    std::string heard;
    for (int k = 0; k < 8; ++k) {
        const double at = 0.1 + 0.72 * k;
        const std::string texts[] = {fmt::format("c{}", k), std::string(WORDS[k]), fmt::format("{}.", WORDS[7 - k])};
        for (int w = 0; w < 3; ++w) {
            heard += fmt::format(R"({}{{"t":"{}","s":{},"e":{}}})", heard.empty() ? "" : ",", texts[w], at + 0.2 * w,
                                 at + 0.2 * (w + 1));
        }
    }
    project.insert(
        project.find(R"("orientation")"),
        fmt::format(R"("captions":{{"on":true,"template":"bold-pop","heard":{{"lang":"en","words":[{}]}}}},)", heard));
    ASSERT_NO_FATAL_FAILURE(open_with_clip(project));
    ASSERT_EQ(captions_of(*state).size(), 8U);
    std::mt19937 random(178);
    // The documents before and after each step the history holds, and those undone (the after unknown when the
    // step was undone in the same write as it was made).
    std::vector<std::pair<Snapshot, Snapshot>> done;
    std::vector<std::pair<Snapshot, std::optional<Snapshot>>> undone;
    int changed = 0;
    int freezes_with_a_call = 0;  ///< freezes that landed with a call sent after them
    int captions_changed = 0;     ///< steps that moved, squeezed, cut or removed captions
    for (int n = 0; n < 160; ++n) {
        const auto action = ACTIONS[std::uniform_int_distribution<std::size_t>(0, std::size(ACTIONS) - 1)(random)];
        const bool history = action == "undo" || action == "redo";
        const auto with = history ? With::Nothing : static_cast<With>(std::uniform_int_distribution<int>(0, 3)(random));
        SCOPED_TRACE(fmt::format("step {}: {} {}", n, action, WITH_NAMES[static_cast<int>(with)]));
        if (!history) {
            // The playhead on a frame inside the video, and the cut under it picked.
            const double length = state->length();
            if (length < 0.2) break;
            const double t = std::floor(std::uniform_real_distribution<double>(0.05, length - 0.05)(random) * 30) / 30;
            ASSERT_EQ(said("set_playhead", fmt::format(R"({{"seconds":{}}})", t)).rfind("Playhead at", 0), 0U);
            const auto& items = state->doc.project.items;
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (items[i].start <= t && t < items[i].end) {
                    ASSERT_EQ(said("select", fmt::format(R"({{"kind":"cut","index":{}}})", i)), "Selected.");
                }
            }
        }
        const Snapshot before = state->snapshot();
        const std::vector<Cue> captions_before = captions_of(*state);
        const auto step = support::hand_call(*app, 1, history ? action : "run_action",
                                             history ? "{}" : fmt::format(R"({{"id":"{}"}})", action));
        std::shared_ptr<support::Answered> next;
        if (with == With::Undo || with == With::UndoElsewhere) {
            next = support::hand_call(*app, with == With::Undo ? 1 : 2, "undo");
        } else if (with == With::Read) {
            next = support::hand_call(*app, 1, "get_project_json");
        }
        ASSERT_TRUE(frames_until([&] {
            return support::all_answered(next ? std::vector{step, next} : std::vector{step});
        }));
        const std::string answer = step->said();
        const Snapshot now = state->snapshot();

        if (action == "undo" || action == "redo") {
            if (action == "undo") {
                if (done.empty()) continue;
                EXPECT_EQ(answer.rfind("Undid ", 0), 0U) << answer;
                EXPECT_TRUE(now == done.back().first) << "an undo gives back the document before the step";
                undone.emplace_back(done.back().first, done.back().second);
                done.pop_back();
            } else {
                if (undone.empty()) continue;
                EXPECT_EQ(answer.rfind("Redid ", 0), 0U) << answer;
                if (undone.back().second) {
                    EXPECT_TRUE(now == *undone.back().second) << "a redo gives back the document after the step";
                }
                done.emplace_back(undone.back().first, now);
                undone.pop_back();
            }
            continue;
        }

        const auto label = done_label(answer);
        if (label && next && action == "freeze") ++freezes_with_a_call;
        if (with == With::Undo || with == With::UndoElsewhere) {
            const std::string undid = next->said();
            if (label) {
                // The undo sent after the step takes that step, whichever connection sent it.
                EXPECT_EQ(undid, fmt::format("Undid {}.", *label));
                EXPECT_TRUE(now == before) << "the step and its undo leave the document as it was";
                undone.clear();
                undone.emplace_back(before, std::nullopt);
                ++changed;
            } else {
                EXPECT_TRUE(answer.starts_with("error: ")) << answer;
                if (done.empty()) {
                    EXPECT_TRUE(now == before);
                    continue;
                }
                EXPECT_TRUE(now == done.back().first) << "a refused step leaves the undo the step before";
                undone.emplace_back(done.back().first, done.back().second);
                done.pop_back();
            }
            continue;
        }
        if (with == With::Read) {
            auto read = kavro_core::json::parse(next->said());
            ASSERT_TRUE(read && read->is_object());
            // An autosave between the read and now stamps the save time, and that is no step.
            auto held = state->doc.data();
            read->as_object().erase("updatedAt");
            held.as_object().erase("updatedAt");
            EXPECT_TRUE(*read == held) << "the read sent after the step shows it";
        }
        if (!label) {
            EXPECT_TRUE(answer.starts_with("error: ")) << answer;
            EXPECT_TRUE(now == before) << "a step answered as not done changed nothing";
            continue;
        }
        EXPECT_EQ(newest(), label) << "the answer names the step that landed";
        EXPECT_FALSE(now == before) << answer;
        const std::vector<Cue> captions_after = captions_of(*state);
        expect_captions_kept(captions_before, captions_after, state->newest_took());
        if (!(captions_after == captions_before)) ++captions_changed;
        done.emplace_back(before, now);
        undone.clear();
        ++changed;
    }
    EXPECT_GT(changed, 20) << "the walk edits enough to mean something";
    EXPECT_GT(freezes_with_a_call, 8) << "freezes that landed were sent with a call after them";
    EXPECT_GT(captions_changed, 8) << "the steps moved the captions enough to mean something";
}

}  // namespace
}  // namespace mcp_walk_test

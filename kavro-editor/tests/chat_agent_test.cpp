// The assistant's chat agent without a window: messages sent, scripted turns pumped frame by frame, tool calls
// editing the project, replies undone, providers falling back, and the chat file kept whole.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <regex>

#include "chat_fixture.h"
#include "kavro_core/chats.h"
#include "kavro_core/edits/transitions.h"
#include "kavro_core/edits/visuals.h"
#include "kavro_core/own_track.h"
#include "kavro_editor/chat/items.h"

namespace {

using namespace chat_fixture;
namespace bj = boost::json;
namespace jv = kavro_core::json;
using ac::Step;

// Naming the vector type here lets a braced list of steps be assigned to a script in place. An
// empty list gives a turn that runs with no steps.
std::vector<Step> steps_of(std::vector<Step> s) { return s; }

Step text(std::string t) { return Step{Step::Text{std::move(t)}}; }
// The arguments are real JSON text. Boost's parse throws on malformed text, so a mistyped script
// stops the test where the script is built and not somewhere inside the turn.
Step tool(std::string name, std::string_view args) { return Step{Step::Tool{std::move(name), bj::parse(args)}}; }

TEST(ChatAgent, AScriptedReplyEditsTheOpenProjectAndIsUndoneInOneStep) {
    Host host;
    host.open_editor();
    host.hold_project_chat();
    // Taken before the message goes out: it is what the project must equal, cut by cut, once the
    // reply is undone at the end.
    const auto before = host.session->snapshot().items;
    // The two pieces of text sit on both sides of the tool calls and are joined with nothing
    // between them, which is why the second brings its own comma. The type is given as "Dissolve"
    // and lands on the cuts as "dissolve".
    host.agent_.script =
        steps_of({text("Smoother now"), tool("set_transitions", R"({"scope":"all","type":"Dissolve"})"),
                  tool("use_candidate", R"({"cut":3,"candidateId":"alt2"})"), text(", and cut 3 changed.")});
    ASSERT_TRUE(ac::send(host, "  make the cuts smoother please \n"));
    // The streamed part of a gtest check is evaluated only when the check fails. Here that means
    // the list is not empty, so front() has an element to show.
    EXPECT_TRUE(host.toasts.empty()) << host.toasts.front();
    EXPECT_EQ(host.cleared, 1);
    ASSERT_TRUE(host.agent_.working);
    // Read while the turn is held. It is the reply's place among the chat's events, so the same
    // number finds the reply in the file and names it to undo_reply.
    const std::size_t agent_index = host.agent_.working->agent_index;
    host.pump();
    EXPECT_GT(host.redraws, 0);
    EXPECT_TRUE(host.toasts.empty()) << host.toasts.front();
    EXPECT_TRUE(host.logs.empty()) << host.logs.front();

    // The chat on disk: the owner's message, then the reply with its text, its tools and its edits.
    const auto back = kavro_core::chats::read_chat_file(host.held_->path);
    ASSERT_TRUE(back) << back.error();
    const auto& events = back->tree.at("events").as_array();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].at("text"), "make the cuts smoother please");
    const auto& reply = events[agent_index].as_object();
    EXPECT_EQ(reply.at("state"), "done");
    EXPECT_EQ(reply.at("provider"), "claude-cli");
    EXPECT_EQ(reply.at("text"), "Smoother now, and cut 3 changed.");
    // A version 4 UUID in lower case: the third group starts with 4. The fourth must start with
    // "a", which is narrower than the standard's choice of 8, 9, a or b.
    EXPECT_TRUE(std::regex_match(std::string(reply.at("turn").as_string()),
                                 std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-a[0-9a-f]{3}-[0-9a-f]{12}")));
    const auto& tools = reply.at("tools").as_array();
    ASSERT_EQ(tools.size(), 2u);
    // A cut point needs a cut before it, so the first cut has none, and the change to every cut
    // point counts two: into the second cut and into the third.
    EXPECT_EQ(tools[0].at("summary"), "Transitions: Dissolve on every cut point (2 cut points)");
    EXPECT_EQ(tools[1].at("summary"), "Cut 3: picture changed (Strong)");
    EXPECT_EQ(tools[1].at("ok"), true);
    // Edits count what changed, not the tool calls: two cut points from the first tool and one
    // picture from the second make 3, though the reply lists 2 tools.
    EXPECT_EQ(reply.at("edits"), 3);
    ASSERT_TRUE(reply.contains("pictures"));
    // Cuts are numbered from 1 in tool arguments, summaries and the chat file, while the project's
    // items count from 0. Cut 3 here is after[2] below.
    EXPECT_EQ(reply.at("pictures").as_array()[0].at("cut"), 3);

    // The project changed as the tools said, as two undo steps of the editor.
    const auto after = host.session->snapshot().items;
    EXPECT_FALSE(transition_into(after[0]));
    EXPECT_EQ(transition_into(after[1]), "dissolve");
    EXPECT_EQ(transition_into(after[2]), "dissolve");
    EXPECT_EQ(after[2].shot().visual->id, "alt2");

    // "Undo this reply": one step back to the project before the reply.
    ASSERT_TRUE(ac::undo_reply(host, agent_index));
    const auto undone = host.session->snapshot().items;
    // Only what the two tools could touch is compared, the transition into the cut and the id of
    // its picture.
    for (std::size_t k = 0; k < undone.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(transition_into(undone[k]), transition_into(before[k]));
        EXPECT_EQ(undone[k].shot().visual->id, before[k].shot().visual->id);
    }
    // Read from disk again, since the mark must be in the saved chat and not only in the one held
    // in memory.
    const auto saved = kavro_core::chats::read_chat_file(host.held_->path);
    EXPECT_EQ(saved->tree.at("events").as_array()[agent_index].at("undone"), true);
    // The second request is refused and adds nothing to the history: the undo steps taken back
    // next hold one "AI undo" entry, not two.
    EXPECT_EQ(ac::undo_reply(host, agent_index).error(), "That reply is already undone.");
    // Undoing a reply is itself a step on top of the editor's history. The three calls therefore
    // name the steps newest first: the reply's undo, then the picture, then the dissolves.
    EXPECT_EQ(host.session->undo(), "AI undo \u00b7 make the cuts smoother please");
    EXPECT_EQ(host.session->undo(), "AI \u00b7 Cut 3 picture");
    EXPECT_EQ(host.session->undo(), "AI \u00b7 Dissolve on every cut point");
}

// No editor is opened here, so the tools have no session to work through. The results are read
// back through the store for that reason.
TEST(ChatAgent, EditsOfAClosedProjectRewriteTheStoredProject) {
    Host host;
    host.hold_project_chat();
    host.agent_.script =
        steps_of({tool("set_transitions", R"({"scope":"cut","cut":2,"type":"dissolve","duration":7})")});
    ASSERT_TRUE(ac::send(host, "fade into cut 2"));
    host.pump();
    auto opened = host.store->open(Host::PROJECT);
    ASSERT_TRUE(opened);
    const auto& items = opened->project().items;
    // A transition belongs to the cut it leads into, so fading into cut 2 is found on items[1],
    // and items[2] must stay without one.
    const auto t = kavro_core::edits::transitions::CutTransition::of(items[1]);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->type, "dissolve");
    EXPECT_EQ(t->length, 5) << "7 s is held to 5 s";
    EXPECT_FALSE(transition_into(items[2]));
    // Event 0 is the owner's message and event 1 its reply. The second exchange below adds events
    // 2 and 3, so its reply is reply(3).
    EXPECT_EQ(host.reply(1).at("edits"), 1);

    // Asked again, the stored project already has it: nothing is written.
    const auto stored = kavro_test::slurp(host.dir / "projects" / std::string(Host::PROJECT) / "project.json");
    // The same request once more, with 7 s again. It has to be held to 5 s before it is compared
    // with the stored 5 s, or it would count as a change.
    host.agent_.script =
        steps_of({tool("set_transitions", R"({"scope":"cut","cut":2,"type":"dissolve","duration":7})")});
    ASSERT_TRUE(ac::send(host, "fade into cut 2 again"));
    host.pump();
    EXPECT_EQ(host.reply(3).at("tools").as_array()[0].at("summary"), "Transitions: nothing to change");
    // The raw text of the file is compared, so a rewrite that changed nothing but a time stamp or
    // the order of keys would show as well.
    EXPECT_EQ(kavro_test::slurp(host.dir / "projects" / std::string(Host::PROJECT) / "project.json"), stored);
}

// An own project of three 4 s cuts of a 20 s clip (0–4, 4–8, 8–12), with a title and a sticker placed 1 s into
// the third cut.
constexpr std::string_view OWN = "own-1";

// Doubled braces in these raw strings are fmt's way to write one literal brace, and a plain pair
// is a slot for a value. Any JSON brace added here must be doubled.
std::string own_project() {
    // Cut k runs from 4k to 4k + 4 and starts 4k seconds into the clip, so cut 2 is 8 to 12 from
    // second 8. Together the cuts play the clip's first 12 s straight through.
    const auto cut = [](int k) {
        return fmt::format(R"({{"index":{},"start":{},"end":{},"videoOffset":{},"phraseIndex":0,"keyword":"sea",)"
                           R"("motion":{{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0}},"visual":{{"id":"clip",)"
                           R"("kind":"video","source":"local","localPath":"media/clip.mp4","durationSeconds":20,)"
                           R"("pexelsId":0,"sourceUrl":"","thumbnailUrl":""}}}})",
                           k, 4 * k, 4 * k + 4, 4 * k);
    };
    // Both graphics span 9 to 11, inside the third cut's 8 to 12. As they overlap in time, they
    // are put on lanes of their own.
    const auto graphic = [](std::string_view id, int lane, std::string_view kind) {
        return fmt::format(R"({{"id":"{}","lane":{},"start":9,"end":11,"videoOffset":0,"visual":{{"id":"{}-v",)"
                           R"("kind":"image","pexelsId":0,"sourceUrl":"","thumbnailUrl":"","localPath":"",)"
                           R"("width":512,"height":512,"graphic":{{"kind":"{}"}}}}}})",
                           id, lane, id, kind);
    };
    return fmt::format(
        R"({{"schemaVersion":5,"kind":"own","id":"{}","name":"Beach","createdAt":"2026-01-01T10:00:00.000Z",)"
        R"("updatedAt":"2026-01-01T10:00:00.000Z","script":"","seed":1,"phrases":[],"keywords":[],"words":[],)"
        R"("candidatesByPhrase":[],"options":{{"orientation":"landscape","quality":"1080p","mix":"videos",)"
        R"("voice":null,"cutLengthMode":"free","frameRate":30}},"items":[{},{},{}],"overlays":[{},{}],)"
        R"("effects":[],"music":[],"duration":12}})",
        OWN, cut(0), cut(1), cut(2), graphic("title", 0, "text"), graphic("sticker", 1, "sticker"));
}

// ASSERT macros need a function that returns void, so a missing layer is reported with
// ADD_FAILURE. The function then answers -1, which matches no start expected in these tests.
double layer_start(const kavro_core::editor_doc::EditorDoc& doc, std::string_view id) {
    for (const auto& o : doc.overlays) {
        if (o.id == id) return o.start;
    }
    ADD_FAILURE() << "no layer " << id;
    return -1;
}

double layer_start(const kavro_editor::editor::Session& s, std::string_view id) { return layer_start(s.doc, id); }

// The world's edits are steps of an editor: of the one open on the project, else of a session of their own over the
// stored project. Either way, with the linkage on, what is linked to a cut follows whatever the change does to the
// cut, and the change gives the same project.
TEST(ChatAgent, TheWorldsEditsTakeTheLayersLinkedToTheCutsTheyMoveAlong) {
    namespace at = kavro_editor::chat::agent_tools;
    namespace own_track = kavro_core::own_track;
    // value() throws if the text is not accepted as a picture, so the cases below never run with a
    // half-read one.
    const auto still =
        kavro_core::model::read_visual_text(
            R"({"id":"still","kind":"image","source":"local","localPath":"media/still.png","pexelsId":0,)"
            R"("sourceUrl":"","thumbnailUrl":""})")
            .value();
    // Trimming the first cut from 4 s to 3 s pulls the third from 8 to 7 and the length from 12 to
    // 11. Taking the first cut out makes the third cut items[1], at 4, in a project of 8 s.
    // Swapping the first two cuts, or changing the third's picture, leaves the third at 8.
    const struct {
        const char* what;
        at::TrackChange change;
        std::size_t third;   ///< where the third cut is after the change
        double third_start;  ///< and where it starts
        double duration;     ///< the project's length after it
    } cases[] = {
        {"the first cut made 3 s long", [](const at::Items& now) { return own_track::trim_own_end(now, 0, 3); }, 2, 7,
         11},
        {"the first cut taken out", [](const at::Items& now) { return own_track::ripple_delete(now, {0}); }, 1, 4, 8},
        {"the first cut put after the second", [](const at::Items& now) { return own_track::move_own_cut(now, 0, 1); },
         2, 8, 12},
        {"another picture on the third cut",
         [&](const at::Items& now) { return kavro_core::edits::visuals::replace_visual(now, 2, still, 1); }, 2, 8, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The project as the change left it, with the editor open on it or not.
        const auto edited = [&](bool open) -> std::optional<kavro_core::editor_doc::EditorDoc> {
            SCOPED_TRACE(open ? "open in the editor" : "not open");
            Host host;
            const fs::path folder = host.dir / "projects" / std::string(OWN);
            // The project file has to be in place before the editor opens the project or the world
            // looks for it in the store.
            kavro_test::put(folder / "project.json", own_project());
            if (open) {
                host.open_editor(OWN);
                // The expected layer starts hold only while linkage is on, so the session's
                // setting is checked before the edit rather than assumed.
                EXPECT_TRUE(host.session->editing.linkage);
            }
            kavro_core::chats::ChatRecord chat;
            chat.id = "chat-0123456789ab";
            // With no session to edit, the chat's project id is what tells the world which project
            // in the store the change is for.
            chat.project_id = std::string(OWN);
            ac::Marks marks;
            // The session pointer chooses the route: set when the editor was opened above, null
            // otherwise, which sends the edit to the stored project.
            ac::AppWorld world(std::move(chat), marks, host.session.get(), *host.store);
            const auto track = world.edit("AI \u00b7 Beach", c.change, at::CaptionsEdit{at::CaptionsEdit::Keep{}});
            // The lambda returns a value, so it can't use ASSERT. It records the failure and
            // returns nothing, and the ASSERT on the result in the loop below ends the test.
            if (!track) {
                ADD_FAILURE() << "the change was refused";
                return std::nullopt;
            }
            if (open) {
                EXPECT_EQ(*track, host.session->snapshot().items) << "the world answers the track the editor holds";
                // Copied before the undo below takes the session back and before the host goes
                // away with this scope. The copy carries the edited project out to the checks
                // shared by both routes.
                kavro_core::editor_doc::EditorDoc doc = host.session->doc;
                doc.project.items = *track;
                // One step of the editor takes the cuts and the layers back together.
                EXPECT_EQ(host.session->undo(), "AI \u00b7 Beach");
                // These are the starts from own_project: the title at 9 and the third cut at 8.
                // One undo must bring back both, or the layers would be left out of step with
                // their cuts.
                EXPECT_NEAR(layer_start(*host.session, "title"), 9, 1e-9);
                EXPECT_NEAR(host.session->snapshot().items[2].start, 8, 1e-9);
                return doc;
            }
            // The stored project, saved as the editor saves: the step named in its history after the project as
            // it was.
            auto stored = host.store->open(OWN);
            if (!stored) {
                ADD_FAILURE() << stored.error().message;
                return std::nullopt;
            }
            // The stored project is turned into the same kind of document the session holds, so
            // the loop below can check both routes with the same code.
            auto doc = kavro_core::editor_doc::EditorDoc::make(stored->take_project(), folder);
            EXPECT_EQ(*track, doc.project.items) << "the world answers the track it saved";
            const auto versions = host.store->versions(folder);
            // The count is only expected here and tested again below, so a wrong number of
            // versions is reported without reading past the end of the list. Versions come newest
            // first: the AI's step, then the project as opened.
            EXPECT_EQ(versions.size(), 2u);
            if (versions.size() == 2) {
                EXPECT_EQ(versions[0].labels, std::vector<std::string>{"AI \u00b7 Beach"});
                EXPECT_EQ(versions[1].labels, std::vector<std::string>{"Opened"});
            }
            return doc;
        };
        // Both routes get a fresh host and are held to the same numbers. A difference between
        // editing live and editing the stored project shows up as a failure of one trace.
        for (const bool open : {true, false}) {
            SCOPED_TRACE(open ? "open in the editor" : "not open");
            const auto doc = edited(open);
            ASSERT_TRUE(doc);
            const auto& items = doc->project.items;
            // Some changes alter the number of cuts, so the index is checked before the third cut
            // is read.
            ASSERT_GT(items.size(), c.third);
            EXPECT_NEAR(items[c.third].start, c.third_start, 1e-6);
            // Both layers began 1 s into the third cut and must still do so. With the first cut
            // trimmed, the cut starts at 7 and the layers at 8.
            EXPECT_NEAR(layer_start(*doc, "title"), c.third_start + 1, 1e-6);
            EXPECT_NEAR(layer_start(*doc, "sticker"), c.third_start + 1, 1e-6);
            EXPECT_NEAR(doc->project.duration, c.duration, 1e-6);
        }
    }
}

// A project the editor doesn't hold is edited with the owner's editing switches: with the linkage off in the
// preferences, the layers stay where they are when a cut is taken out before them.
TEST(ChatAgent, AStoredProjectIsEditedWithTheOwnersSwitches) {
    namespace at = kavro_editor::chat::agent_tools;
    for (const bool linkage : {true, false}) {
        SCOPED_TRACE(linkage ? "linkage on" : "linkage off");
        Host host;
        const fs::path folder = host.dir / "projects" / std::string(OWN);
        kavro_test::put(folder / "project.json", own_project());
        kavro_core::chats::ChatRecord chat;
        chat.id = "chat-0123456789ab";
        chat.project_id = std::string(OWN);
        kavro_core::preferences::EditorGroup prefs;
        prefs.linkage = linkage;
        ac::Marks marks;
        // The null session selects the stored project, and the preferences come in as the last
        // argument. The test before this one leaves them out and still sees the layers follow, so
        // linkage is on by default.
        ac::AppWorld world(std::move(chat), marks, nullptr, *host.store, prefs);
        ASSERT_TRUE(world.edit(
            "AI \u00b7 Beach", [](const at::Items& now) { return kavro_core::own_track::ripple_delete(now, {0}); },
            at::CaptionsEdit{at::CaptionsEdit::Keep{}}));
        auto stored = host.store->open(OWN);
        ASSERT_TRUE(stored);
        const auto doc = kavro_core::editor_doc::EditorDoc::make(stored->take_project(), folder);
        // Taking out the first cut removes 4 s ahead of the title: linked, it moves from 9 to 5
        // with its cut, and unlinked it stays at 9, while the cuts move either way.
        EXPECT_NEAR(layer_start(doc, "title"), linkage ? 5 : 9, 1e-6);
    }
}

TEST(ChatAgent, SendingRefusesWithOneSentenceAndKeepsTheChat) {
    Host host;
    host.hold_project_chat();
    // The file's text before any message is sent. A refusal must leave it exactly so, without even
    // the owner's message added.
    const auto saved = kavro_test::slurp(host.held_->path);
    // A blank message is refused without a toast. The limit counts the spaces inside a message:
    // "a", 19,999 spaces and "b" make 20,001 characters, one too many. The 10 MiB message must get
    // the same short answer.
    const struct {
        std::string message;
        std::optional<std::string> toast;
    } cases[] = {
        {" \n\t ", std::nullopt},
        {std::string(20'001, 'a'), "That message is too long (20,000 characters at most)."},
        {"a" + std::string(19'999, ' ') + "b", "That message is too long (20,000 characters at most)."},
        {std::string(10 << 20, 'x'), "That message is too long (20,000 characters at most)."},
    };
    for (const auto& c : cases) {
        // Only the start of the message goes into the trace, since one case is 10 MiB long and
        // would flood the output of a failure.
        SCOPED_TRACE(c.message.substr(0, 20));
        host.toasts.clear();
        EXPECT_FALSE(ac::send(host, c.message));
        // The whole list is compared, so a second toast for the same refusal fails the test too.
        EXPECT_EQ(host.toasts, c.toast ? std::vector<std::string>{*c.toast} : std::vector<std::string>{});
        EXPECT_EQ(kavro_test::slurp(host.held_->path), saved);
        EXPECT_FALSE(host.agent_.working);
    }
    // A script goes to the video run; refused there, nothing is written.
    std::string script;
    // 45 words, 225 characters with their spaces: far below the length limit, yet taken as a
    // script for a video and handed to the host instead of the chat agent.
    for (int i = 0; i < 45; ++i) script += "word ";
    EXPECT_FALSE(ac::send(host, script));
    EXPECT_EQ(host.scripts.size(), 1u);
    EXPECT_EQ(kavro_test::slurp(host.held_->path), saved);

    // Exactly 20,000 characters go out; while that turn runs, nothing else does.
    host.agent_.script = steps_of({});
    // The limit is inclusive: 20,000 characters pass where 20,001 were refused above.
    EXPECT_TRUE(ac::send(host, std::string(20'000, 'a')));
    host.toasts.clear();
    // The turn moves on only when pumped, and it has not been pumped yet, so it is still working.
    // A new message and an undo of reply 1 are both turned away.
    EXPECT_FALSE(ac::send(host, "again"));
    EXPECT_EQ(host.toasts, std::vector<std::string>{"The AI is already working \u2014 wait for it, or Stop."});
    EXPECT_EQ(ac::undo_reply(host, 1).error(), "Wait for the AI to finish.");
    // Lets the accepted turn run to its end before the host is destroyed.
    host.pump();
}

TEST(ChatAgent, ANewChatAndContinuingIt) {
    Host host;
    std::string prompt;
    host.keys = {{ar::Provider::GeminiKey, "gm-key"}};
    host.provider = ar::Provider::GeminiKey;
    host.model = "gemini-flash-lite-latest";
    // Takes the place of the call to the provider: it keeps the prompt for the checks below and
    // answers at once. The prompt is captured by reference, so it holds the text of the latest
    // turn.
    host.providers_.attempt = [&](ar::Provider, const std::string&, const ar::TurnRequest& r,
                                  kavro_ai::tools::ToolBridge&, const kavro_ai::CancelFlag&, ar::Out& out) {
        prompt = r.prompt;
        out.text("Hello!");
        return ar::TurnEnd{ar::TurnEnd::Done{}};
    };
    // No chat is held yet, so sending has to make one. The title comes from the first line with
    // text in it, and the history further down shows the line break inside the message turned into
    // one space.
    ASSERT_TRUE(ac::send(host, "\n  \r\nWhat can you do?\r\nmore")) << host.toasts.front();
    host.pump();
    ASSERT_TRUE(host.held_);
    // Kept as a copy, because the held chat is replaced below and must come back with the same id.
    const std::string id = host.held_->id();
    EXPECT_TRUE(std::regex_match(id, std::regex("chat-[0-9a-f]{12}")));
    EXPECT_EQ(host.held_->path, host.dir / "data" / "chats" / (id + ".json"));
    EXPECT_EQ(host.held_->doc.at("title"), "What can you do?");
    EXPECT_EQ(host.reply(1).at("provider"), "gemini-api");
    EXPECT_EQ(host.reply(1).at("text"), "Hello!");
    // The message being sent is not part of its own history, so the first prompt carries an empty
    // list.
    EXPECT_NE(prompt.find("<history>[]</history>"), std::string::npos);

    // Reopened from its file, the chat takes the next message with the first one in its history.
    auto loaded = kavro_core::chats::read_chat_file(host.held_->path);
    ASSERT_TRUE(loaded);
    // The held chat is rebuilt from what was read off the disk, so the next prompt can draw only
    // on what was really saved.
    host.held_ = ac::ChatFile{host.held_->path, loaded->tree, true};
    ASSERT_TRUE(ac::send(host, "and then?"));
    host.pump();
    EXPECT_EQ(host.held_->id(), id);
    EXPECT_EQ(host.held_->events_mut().size(), 4u);
    // The history numbers the owner's message with n and leaves the reply without one. The new
    // message stands apart in its own tag, as the next check shows.
    EXPECT_NE(prompt.find(R"({"role":"owner","n":1,"text":"What can you do? more"},{"role":"kavro","text":"Hello!"})"),
              std::string::npos)
        << prompt;
    EXPECT_NE(prompt.find("<owner_message>and then?</owner_message>"), std::string::npos);
}

TEST(ChatAgent, ToolCallsForAChatNoLongerOnScreenChangeNothing) {
    Host host;
    host.open_editor();
    host.hold_project_chat();
    host.agent_.script = steps_of({tool("set_transitions", R"({"scope":"all","type":"dissolve"})"), text("late")});
    ASSERT_TRUE(ac::send(host, "smoother"));
    // Copied out first, because the held chat that owns the path is dropped on the next line.
    const std::string path = host.held_->path.string();
    host.held_.reset();  // the owner opened another chat
    host.open.reset();
    host.pump();
    const auto items = host.session->snapshot().items;
    EXPECT_FALSE(transition_into(items[1]));
    const auto back = kavro_core::chats::read_chat_file(path);
    // The reply keeps the state it was saved with when the message went out: a turn whose chat is
    // gone doesn't write to that chat's file.
    EXPECT_EQ(back->tree.at("events").as_array()[1].at("state"), "working");
    // The abandoned turn must not block the agent, so a new message is accepted and starts its own
    // turn.
    EXPECT_TRUE(ac::send(host, "next message starts a new chat"));
    host.pump();
}

TEST(ChatAgent, RepliesRecordHowTheTurnEnded) {
    // A reason set by the owner wins over the one the turn ends with: in the last case the turn
    // reports "limit" and the reply records "owner". A failure that names another provider gets a
    // sentence about that one added to its message.
    const struct {
        std::string name;
        ar::TurnEnd end;
        std::optional<std::string_view> owner_stop;
        std::string state, extra_key, extra;
    } cases[] = {
        {"failed",
         {ar::TurnEnd::Failed{"Claude's limit is reached.", ar::ErrorCode::Limit, ar::Provider::CodexCli}},
         std::nullopt,
         "error",
         "error",
         "Claude's limit is reached. ChatGPT couldn't answer either."},
        {"limit", {ar::TurnEnd::Stopped{"limit"}}, std::nullopt, "stopped", "stopReason", "limit"},
        {"owner", {ar::TurnEnd::Stopped{"limit"}}, "owner", "stopped", "stopReason", "owner"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        host.hold_project_chat();
        // The text after the end step must never be played. The empty reply text checked below
        // shows that the turn stopped at the end step.
        host.agent_.script = steps_of({Step{Step::End{c.end}}, text("never")});
        ASSERT_TRUE(ac::send(host, "hi"));
        // Set between sending and pumping, the span in which the working turn exists and has not
        // yet ended.
        host.agent_.working->stop_reason = c.owner_stop;
        host.pump();
        EXPECT_EQ(host.reply(1).at("state"), bj::value(c.state));
        EXPECT_EQ(host.reply(1).at(c.extra_key), bj::value(c.extra));
        EXPECT_EQ(host.reply(1).at("text"), "");
        // A reply that changed nothing has no edits key at all, rather than a count of 0.
        EXPECT_FALSE(host.reply(1).contains("edits"));
        if (c.name == "failed") {
            EXPECT_EQ(host.reply(1).at("errorCode"), "limit");
        }
    }
}

// Claude is chosen but not set up and no Claude key is saved; Gemini answers first and fails before any text; the
// OpenAI key comes next.
TEST(ChatAgent, FallbacksLeaveOneNoteApartFromTheReplyAndAFailureOfEveryAISaysSo) {
    namespace rc = kavro_editor::chat::real_chat;
    const struct {
        std::string name;
        std::string second_text;
        ar::TurnEnd second_end;
        std::string text, state;
    } cases[] = {
        {"the fallback answers",
         "Let me help.",
         {ar::TurnEnd::Done{}},
         "Claude isn't set up; Gemini couldn't answer \u2014 OpenAI (API key) answered.\n\nLet me help.",
         "done"},
        {"every AI fails",
         "",
         {ar::TurnEnd::Failed{"OpenAI answered 500.", ar::ErrorCode::Failed, std::nullopt}},
         "",
         "error"},
        // Stopped before the fallback said a word: the note keeps its reasons and no longer says it answered.
        {"stopped before an answer",
         "",
         {ar::TurnEnd::Stopped{"owner"}},
         "Claude isn't set up; Gemini couldn't answer.",
         "stopped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        host.hold_project_chat();
        // Just the two key providers count as set up, so the chosen Claude is skipped without
        // being asked, and the order Gemini, then OpenAI is put to the test.
        host.providers_.ready = [](ar::Provider p, const auto&) {
            return p == ar::Provider::GeminiKey || p == ar::Provider::OpenaiKey;
        };
        host.providers_.attempt = [&](ar::Provider p, const std::string&, const ar::TurnRequest&,
                                      kavro_ai::tools::ToolBridge&, const kavro_ai::CancelFlag&, ar::Out& out) {
            if (p == ar::Provider::GeminiKey) {
                return ar::TurnEnd{ar::TurnEnd::Failed{"Gemini answered 500.", ar::ErrorCode::Failed, std::nullopt}};
            }
            // Nothing is sent for an empty text, so the failed and the stopped case are turns in
            // which the fallback never spoke.
            if (!c.second_text.empty()) out.text(c.second_text);
            return c.second_end;
        };
        ASSERT_TRUE(ac::send(host, "hi"));
        host.pump();
        const auto& reply = host.reply(1);
        EXPECT_EQ(reply.at("state"), bj::value(c.state));
        // When the fallback answers, the note comes first and a blank line parts it from the
        // answer. When every AI fails the text stays empty, and the thread builds its explanation
        // from the recorded error.
        EXPECT_EQ(reply.at("text"), bj::value(c.text)) << "no note that says an AI answered when none did";

        const auto record = kavro_core::chats::validate_chat(host.held_->doc);
        ASSERT_TRUE(record);
        rc::Pics pics;
        const auto thread = rc::events_live(*record, std::nullopt, pics, false);
        // The thread holds items of several kinds, the owner's message among them, so the reply is
        // looked up by its type and not by position.
        const auto it = std::find_if(thread.items.begin(), thread.items.end(),
                                     [](const auto& e) { return std::holds_alternative<rc::item::AiReply>(e); });
        ASSERT_NE(it, thread.items.end());
        const auto& shown = std::get<rc::item::AiReply>(*it);
        if (c.state == "error") {
            EXPECT_TRUE(shown.failed);
            // The body quotes Gemini's own error and only names OpenAI as having failed too, so
            // the owner reads one cause and not a list of them.
            EXPECT_EQ(shown.body,
                      "Claude isn't set up. Gemini answered 500. OpenAI (API key) couldn't answer either. "
                      "Send the message again, or choose another AI in the menu under the box.");
            EXPECT_NE(shown.foot.find("no answer"), std::string::npos) << shown.foot;
        } else {
            EXPECT_FALSE(shown.failed);
            // A stopped reply says under the note why it stopped and how to go on.
            EXPECT_EQ(shown.body,
                      c.state == "stopped" ? c.text + "\n\nYou stopped the AI here. Send a message to go on." : c.text);
        }
    }
}

// A message goes to the AI the pill names, not to the composer's pick behind it, and its reply is signed by the AI
// that answered: by none when no AI was there to ask, in the file and in the thread.
TEST(ChatAgent, ATurnGoesToTheAiThePillNamesAndIsSignedByTheOneThatAnswered) {
    namespace rc = kavro_editor::chat::real_chat;
    using P = ar::Provider;
    const ar::Answerer gemini{P::GeminiKey, "gemini-flash-lite-latest", true};
    // sent_to is the signature while the turn works, provider the one after it ends. With the
    // pill's AI gone, gemini-api becomes none; with Claude signed in meanwhile, none becomes
    // claude-cli.
    const struct {
        std::string name;
        std::optional<ar::Answerer> pill;
        std::optional<P> ready;  ///< the one AI the turn finds set up
        std::string sent_to, provider, model, head, text, state;
    } cases[] = {
        {"nothing set up", std::nullopt, std::nullopt, "none", "none", "", "No AI answered", "", "error"},
        {"only Gemini, standing in for Claude", gemini, P::GeminiKey, "gemini-api", "gemini-api",
         "gemini-flash-lite-latest", "Gemini \u00b7 gemini-flash-lite-latest", "Hello!", "done"},
        {"the pill's AI gone before the turn looked", gemini, std::nullopt, "gemini-api", "none", "", "No AI answered",
         "", "error"},
        // The pick is asked when the pill names none: a login made since the pill looked answers.
        {"Claude signed in since the pill looked", std::nullopt, P::ClaudeCli, "none", "claude-cli", "sonnet",
         "Claude \u00b7 sonnet", "Hello!", "done"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        host.hold_project_chat();
        host.pill = c.pill;
        // An optional compares equal to a value only when it holds that value, so the cases
        // without a ready AI answer no for every provider.
        host.providers_.ready = [&](P p, const auto&) { return c.ready == p; };
        std::vector<std::pair<P, std::string>> asked;
        host.providers_.attempt = [&](P p, const std::string& model, const ar::TurnRequest&,
                                      kavro_ai::tools::ToolBridge&, const kavro_ai::CancelFlag&, ar::Out& out) {
            asked.emplace_back(p, model);
            out.text("Hello!");
            return ar::TurnEnd{ar::TurnEnd::Done{}};
        };
        ASSERT_TRUE(ac::send(host, "Hello"));
        EXPECT_EQ(host.reply(1).at("provider"), bj::value(c.sent_to)) << "while it works";
        host.pump();
        // An AI that isn't ready is never asked, so the attempts number one or none.
        EXPECT_EQ(asked.size(), c.ready ? 1u : 0u);
        if (!asked.empty()) {
            EXPECT_EQ(asked.front(), std::make_pair(*c.ready, c.model));
        }

        // On disk, read back as every chat is.
        const auto back = kavro_core::chats::read_chat_file(host.held_->path);
        // The file is read into two forms: the tree gives the raw keys checked next, and the
        // record is what the thread is built from.
        ASSERT_TRUE(back) << back.error();
        const auto& reply = back->tree.at("events").as_array()[1].as_object();
        EXPECT_EQ(reply.at("provider"), bj::value(c.provider));
        EXPECT_EQ(reply.at("model"), bj::value(c.model));
        EXPECT_EQ(reply.at("state"), bj::value(c.state));
        EXPECT_EQ(reply.at("text"), bj::value(c.text)) << "no note of an AI standing in for another";

        rc::Pics pics;
        const auto thread = rc::events_live(back->record, std::nullopt, pics, false);
        const auto it = std::find_if(thread.items.begin(), thread.items.end(),
                                     [](const auto& e) { return std::holds_alternative<rc::item::AiReply>(e); });
        ASSERT_NE(it, thread.items.end());
        const auto& shown = std::get<rc::item::AiReply>(*it);
        // The separator is part of the prefix, so the signature must end where expected. What
        // follows it in the head is left open.
        EXPECT_TRUE(shown.head.starts_with(c.head + " \u00b7 ")) << shown.head;
        if (c.state == "error") {
            EXPECT_EQ(shown.body,
                      "Set up an AI in Settings \u2192 AI & keys (a login or an API key). Then send the "
                      "message again.");
            EXPECT_EQ(shown.foot, "0 actions \u00b7 0 edits \u00b7 no answer");
        }
    }
}

// A turn still answering is shown as answering, not as one the app's closing stopped.
TEST(ChatAgent, AReplyBeingWrittenIsShownAsLive) {
    namespace rc = kavro_editor::chat::real_chat;
    Host host;
    host.hold_project_chat();
    ASSERT_TRUE(ac::send(host, "hi"));
    // The chat is taken from memory in the middle of the turn, while its reply is still marked as
    // working.
    const auto record = kavro_core::chats::validate_chat(host.held_->doc);
    ASSERT_TRUE(record);
    // Builds the thread from one and the same record with and without a live turn, so any
    // difference in the foot comes from that argument alone. The number is the reply's place among
    // the events.
    const auto foot = [&](std::optional<std::size_t> live_turn) {
        rc::Pics pics;
        const auto thread = rc::events_live(*record, std::nullopt, pics, false, live_turn);
        for (const auto& e : thread.items) {
            if (const auto* r = std::get_if<rc::item::AiReply>(&e)) return r->foot;
        }
        return std::string("(none)");
    };
    EXPECT_EQ(foot(1), "0 actions \u00b7 0 edits \u00b7 answering\u2026");
    EXPECT_EQ(foot(std::nullopt), "0 actions \u00b7 0 edits \u00b7 stopped when the app closed");
    // Asks the turn to stop, and the pump then lets it end, so nothing is still running when the
    // host goes away.
    host.agent_.working->handle.stop->raise();
    host.pump();
}

TEST(ChatAgent, AfterReplyActions) {
    Host host;
    host.open_editor();
    host.hold_project_chat();
    host.agent_.script = steps_of({tool("open_export", "{}")});
    ASSERT_TRUE(ac::send(host, "export it"));
    host.pump();
    // The tool call only leaves an action for after the reply. The tick carries it out: it opens
    // the chat's project first and then the export window.
    ac::tick(host);
    EXPECT_EQ(host.opened, std::vector<std::string>{std::string(Host::PROJECT)});
    EXPECT_EQ(host.exports, 1) << "the editor shows the project, so the export window opens";

    Host bare;
    // Queued by hand, with no turn and no chat behind it, to reach the case where there is no
    // project to open.
    bare.agent_.pending.push_back({kavro_ai::turn::Pending::Editor{2}});
    ac::tick(bare);
    EXPECT_EQ(bare.toasts, std::vector<std::string>{"This chat has no project to open yet."});
}

TEST(ChatFile, TitlesSavesAndEvents) {
    // A title is cut to 60 characters, not bytes: three accented letters and 57 plain ones are
    // kept, which is 63 bytes in UTF-8. A message with nothing but white space gets the default
    // title.
    const struct {
        std::string message, title;
    } titles[] = {
        {"\n  \r\nHello world\r\n", "Hello world"},
        {std::string(100, 'a'), std::string(60, 'a')},
        {"\u00e9\u00e9\u00e9" + std::string(70, 'b'), "\u00e9\u00e9\u00e9" + std::string(57, 'b')},
        {" \t\n ", "New chat"},
    };
    for (const auto& t : titles) {
        SCOPED_TRACE(t.message);
        EXPECT_EQ(ac::chat_title(t.message), t.title);
    }
    EXPECT_TRUE(std::regex_match(ac::now_iso(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")));

    kavro_test::TempDir dir;
    auto file = ac::ChatFile::make(dir / "chats", "hi", "2026-01-01T00:00:00.000Z");
    EXPECT_EQ(file.path.filename().string(), file.id() + ".json");
    ASSERT_TRUE(file.save()) << "the first save makes the folder";
    EXPECT_TRUE(fs::exists(file.path));

    // A copy, as are full, nulled and big below, so the damage done to one doesn't reach the
    // others.
    auto theirs = file;
    theirs.writable = false;
    jv::set(theirs.doc.as_object(), "id", bj::value(3));
    // The document is damaged as well, but the read-only answer comes first. An id that isn't text
    // reads as an empty string instead of throwing.
    EXPECT_EQ(theirs.save().error(), "Kavro's chats are read only here.");
    EXPECT_EQ(theirs.id(), "");

    auto full = file;
    // 501 events are more than a saved chat may hold, so the check before writing refuses the
    // document.
    for (int i = 0; i < 501; ++i) full.events_mut().push_back(bj::object{{"type", "user"}, {"text", "x"}});
    const auto refused = full.save();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, "not-a-chat");
    EXPECT_EQ(refused.error().message.rfind("The chat can't be saved: ", 0), 0u) << refused.error();

    auto nulled = file;
    jv::set(nulled.doc.as_object(), "events", nullptr);
    // Asking for the events of a chat where they are null puts an empty list there, so callers can
    // add to it without checking first.
    EXPECT_TRUE(nulled.events_mut().empty());
    EXPECT_EQ(std::prev(nulled.doc.as_object().end())->key(), "events");

    // Exactly 16 MiB of text is written (a key the chat does not know fills it); a byte more is refused.
    auto big = file;
    // The key goes in with an empty text first, so the measured size already holds its name,
    // quotes and comma. After that each "a" adds exactly one byte, and MAX_CHAT_TEXT less that
    // size lands on the limit.
    jv::set(big.doc.as_object(), "pad", bj::value(""));
    const std::size_t bare = jv::to_text(big.doc).size();
    big.doc.as_object()["pad"] = std::string(ac::MAX_CHAT_TEXT - bare, 'a');
    ASSERT_EQ(jv::to_text(big.doc).size(), ac::MAX_CHAT_TEXT);
    EXPECT_TRUE(big.save());
    big.doc.as_object()["pad"] = std::string(ac::MAX_CHAT_TEXT - bare + 1, 'a');
    EXPECT_EQ(big.save().error(), "The chat is too large to save.");
}

// A move takes the file to its new place with its new project, and a copy read before the move and saved before its
// answer was taken is written there too instead of bringing the old file back; a removal takes only that file.
TEST(ChatFile, AMoveTakesTheFileAlongAndAStaleSaveFollowsIt) {
    kavro_test::TempDir dir;
    auto file = ac::ChatFile::make(dir / "p" / "chats", "In a project", "2026-01-01T00:00:00.000Z");
    jv::set(file.doc.as_object(), "projectId", bj::value("spice"));
    ASSERT_TRUE(file.save());
    const fs::path from = file.path, to = dir / "d" / "chats" / from.filename();
    // The fallback text equals neither null nor a project's id, so a file that can't be read fails
    // the comparison instead of passing for a chat without a project.
    const auto project_of = [](const fs::path& at) {
        const auto read = kavro_core::chats::read_chat_file(at);
        EXPECT_TRUE(read) << (read ? "" : read.error().message);
        return read ? bj::value(read->tree.as_object().at("projectId")) : bj::value("(unread)");
    };

    // The null is the new project, meaning none: the move changes the file's place and its project
    // in one go. The folder it goes to doesn't exist beforehand.
    ASSERT_TRUE(ac::move_saved(from, to, nullptr));
    EXPECT_FALSE(fs::exists(from));
    EXPECT_TRUE(project_of(to).is_null());

    // This copy still carries the old path and the old project. Its save must go to the new place
    // and add its one event there, without undoing the move's change of project.
    auto stale = file;
    stale.events_mut().push_back(bj::object{{"type", "user"}, {"text", "still here"}});
    ASSERT_TRUE(stale.save());
    EXPECT_FALSE(fs::exists(from)) << "the old file is not brought back";
    EXPECT_TRUE(project_of(to).is_null()) << "the stale copy's project is not written back";
    EXPECT_EQ(kavro_core::chats::read_chat_file(to)->tree.as_object().at("events").as_array().size(), 1u);
    // Marks the answer to the move as taken, once the late save has been tried. The second move
    // gets its own call in the same way.
    ac::move_taken(from);

    // Into a project in place: only the project changes.
    ASSERT_TRUE(ac::move_saved(to, to, bj::value("spice")));
    ac::move_taken(to);
    EXPECT_EQ(project_of(to), bj::value("spice"));

    // A file that is not there is not moved, and nothing is made where it would go.
    const auto missing = ac::move_saved(dir / "p" / "chats" / "gone.json", dir / "d" / "chats" / "gone.json", nullptr);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, "not-read");
    EXPECT_FALSE(missing.error().message.empty());
    EXPECT_FALSE(fs::exists(dir / "d" / "chats" / "gone.json"));

    // A removal takes the file; one gone already counts as removed; what cannot go says why.
    ASSERT_TRUE(ac::remove_saved(to));
    EXPECT_FALSE(fs::exists(to));
    // Removing twice succeeds both times, so a caller need not check whether the file is still
    // there.
    EXPECT_TRUE(ac::remove_saved(to));
    // A folder with something in it stands where the file would be, which a plain remove can't
    // delete. The last check shows that the removal didn't go on to clear out its contents.
    fs::create_directories(dir / "busy.json" / "inside");
    const auto busy = ac::remove_saved(dir / "busy.json");
    ASSERT_FALSE(busy);
    EXPECT_EQ(busy.error().code, "not-removed");
    EXPECT_FALSE(busy.error().message.empty());
    EXPECT_TRUE(fs::exists(dir / "busy.json" / "inside"));
}
}  // namespace

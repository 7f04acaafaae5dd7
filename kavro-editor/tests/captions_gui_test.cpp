// The Captions tab as a person uses it, over the program's real project store: caption files of three formats
// imported into the shown track, the rows they give, row edits and find and replace, and the track exported and
// read back.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <boost/json/parse.hpp>

#include <boost/json.hpp>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "editor_fixture.h"
#include "kavro_core/caption_anim.h"
#include "kavro_core/edit_rules.h"
#include "kavro_core/library.h"
#include "kavro_core/presets_folder.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/captions/actions.h"
#include "kavro_editor/editor/captions/details.h"
#include "kavro_editor/editor/captions/languages.h"
#include "kavro_editor/editor/captions/presets.h"
#include "kavro_editor/editor/captions/tab.h"
#include "kavro_editor/editor/captions/tiles.h"
#include "kavro_editor/editor/captions/transcript.h"
#include "kavro_editor/editor/library_prefs.h"
#include "kavro_editor/editor/menus.h"
#include "kavro_editor/editor/state.h"
#include "kavro_os/folders.h"
#include "kavro_text/captions/cues.h"
#include "kavro_text/captions/files.h"
#include "kavro_text/captions/settings.h"
#include "kavro_text/captions/style.h"
#include "kavro_text/captions/templates.h"
#include "kavro_text/captions/track_words.h"
#include "kavro_text/live.h"
#include "kavro_text/registry.h"
#include "support/dejavu_book.h"
#include "support/drive.h"
#include "support/frames_until.h"
#include "support/text_world.h"

namespace captions_gui_test {
namespace {

namespace fs = std::filesystem;
namespace cap = kavro_editor::editor::captions;
namespace files = kavro_text::captions::files;
using namespace kavro_editor;

const std::vector<files::Cue> CUES = {
    {1.0, 2.5, "Hello there"},
    {3.0, 4.0, "How are you"},
    {5.0, 6.5, "Fine thanks"},
};

class CaptionsTab : public support::AppFrames {
  protected:
    void SetUp() override {
        data = kavro_os::folders::fresh_temp_dir("kavro-captions");
        in = data / "in";
        out = data / "out";
        fs::create_directories(in);
        fs::create_directories(out);
        for (const char* ext : {"srt", "vtt", "scc"}) {
            std::ofstream(in / (std::string("talk.") + ext), std::ios::binary)
                << *files::write_caption_file(CUES, ext, 30);
        }
        std::ofstream(in / "broken.vtt", std::ios::binary) << "WEBVTT\n\nno timing here\n";
    }
    void TearDown() override {
        app.reset();
        fs::remove_all(data);
    }

    // `project`: the project's JSON, by default ten seconds of the user's own footage.
    void open(std::deque<fs::path> files, std::string project = {}) {
        // Ten seconds of footage (its files missing), so that the captions lie within the timeline.
        editor_fixture::write_project(data / "projects", "trip-1",
                                      project.empty() ? editor_fixture::small_project("trip-1", "Trip") : project);
        start_on_store(data, app::Dialogs::canned(std::move(files), out));
        click("Trip", Role::Button);
        for (int k = 0; k < 20000 && app->editor() == nullptr; ++k) {
            step();
        }
        ASSERT_NE(app->editor(), nullptr);
        state = app->editor();
        step();
        click("Captions");
        step();
    }
    // Frames until the caption file read on its job has been taken.
    bool read_done() {
        for (int k = 0; k < 20000 && state->captions_ui.reading; ++k) {
            step();
        }
        step();
        return !state->captions_ui.reading;
    }
    std::vector<std::string> rows() const {
        std::vector<std::string> texts;
        for (const auto& r : cap::track_view(*state, 0).rows) {
            texts.push_back(r.text);
        }
        return texts;
    }
    void import_next() {
        click("Import file\u2026");
        ASSERT_TRUE(read_done());
    }

    // The SRT imported and its second caption picked, the details panel on its Text page's Basic part.
    void basic_page_of_an_imported_caption() {
        open({in / "talk.srt"});
        import_next();
        click("How are you", Role::Button);
        step();
        state->captions_ui.details.page = 0;
        step();
        click("Basic", Role::Button);
        step();
    }

    // The SRT imported and its second caption picked, the details panel on its All captions page.
    void all_captions_of_an_imported_caption() {
        open({in / "talk.srt"});
        import_next();
        click("How are you", Role::Button);
        step();
        click("All captions", Role::Button);
        step();
    }

    // The details panel scrolled a notch at a time until the row labelled `label` stands in its upper part.
    void scroll_panel_to(std::string_view label) {
        // The wheel turns over the panel, just above its foot.
        const auto* over = node("Save as preset", Role::Button);
        ASSERT_NE(over, nullptr);
        window.move_pointer(over->bounds.center_x(), over->bounds.min_y - 30);
        for (int i = 0; i < 30; ++i) {
            const auto* n = node(label);
            const float y = n != nullptr ? n->bounds.center_y() : 1000;
            if (y > 130 && y < 330) break;
            window.scroll_wheel(0, y <= 130 ? 1 : -1);
            step();
        }
        for (int i = 0; i < 30; ++i) step();
    }

    // The node labelled `label` furthest right: the details panel's, where the Captions tab has one of the same name.
    const ui::a11y::Node* panel_node(std::string_view label, Role role) {
        const ui::a11y::Node* found = nullptr;
        for (const auto& n : app->a11y().nodes()) {
            if (n.label == label && n.role == role && (found == nullptr || n.bounds.min_x > found->bounds.min_x)) {
                found = &n;
            }
        }
        return found;
    }
    void click_panel(std::string_view label, Role role) {
        const auto* n = panel_node(label, role);
        ASSERT_NE(n, nullptr) << "no node " << label;
        window.click(*this, n->bounds.center_x(), n->bounds.center_y());
        step();
    }

    fs::path data, in, out;
    editor::EditorState* state = nullptr;
};

const std::vector<std::string> THREE = {"Hello there", "How are you", "Fine thanks"};

TEST_F(CaptionsTab, ImportsSrtVttAndSccIntoRowsAndRefusesABrokenFile) {
    open({in / "talk.srt", in / "broken.vtt", in / "talk.vtt", in / "talk.scc"});
    for (const char* file : {"talk.srt", "broken.vtt", "talk.vtt", "talk.scc"}) {
        SCOPED_TRACE(file);
        const auto steps = state->editing.history.undo_steps().size();
        // Each import replaces the words; the same cues again change nothing, so clear them between imports.
        if (steps > 0) {
            ASSERT_TRUE(state->undo());
            step();
        }
        import_next();
        if (std::string_view(file) == "broken.vtt") {
            EXPECT_TRUE(toasted(cap::NO_CAPTIONS_READ));
            EXPECT_TRUE(rows().empty());
            continue;
        }
        EXPECT_TRUE(toasted("Read 3 captions."));
        EXPECT_EQ(rows(), THREE);
        for (const auto& text : THREE) {
            EXPECT_NE(node(text, Role::Button), nullptr) << "row " << text << " is drawn";
        }
        const auto view = cap::track_view(*state, 0);
        EXPECT_NEAR(view.words.words[view.rows[1].first].start, 3.0, 0.07);
        EXPECT_NEAR(view.words.words[view.rows[1].last - 1].end, 4.0, 0.07);
        EXPECT_EQ(state->editing.history.undo_steps().back().label, "Captions from a file");
    }
}

// A file whose every cue has a time that can't be read is not called unreadable: the toast says how many cues were
// left out and why, and the track stays empty.
TEST_F(CaptionsTab, AFileOfBadTimesSaysHowManyCuesWereLeftOutAndWhy) {
    std::ofstream(in / "bad.srt", std::ios::binary) << "1\n-00:00:05,000 --> 00:00:06,000\nnegative\n\n"
                                                       "2\n10000000001:00:00,000 --> 1:00:02,000\nfar\n";
    open({in / "bad.srt"});
    click("Local captions");
    const auto steps = state->editing.history.undo_steps().size();
    import_next();
    EXPECT_TRUE(
        toasted("No captions were read; 2 had times that can\u2019t be read (the first "
                "\u201c-00:00:05,000 --> 00:00:06,000\u201d) and were left out."));
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(state->editing.history.undo_steps().size(), steps);
}

// A caption file's cues are on screen from their start to their end (the template's hold after the last word is for
// captions made from speech): the list gives each row the times the file gives, and so does the file exported.
TEST_F(CaptionsTab, TheListAndTheExportGiveACaptionFilesCuesTheirOwnTimes) {
    std::ofstream(in / "trip.srt", std::ios::binary) << "1\n00:00:00,500 --> 00:00:02,500\nSo this is the first cut\n\n"
                                                        "2\n00:00:03,000 --> 00:00:05,000\nthe sea was calm\n\n"
                                                        "3\n00:00:05,500 --> 00:00:07,000\nand the light warm\n\n"
                                                        "4\n00:00:07,500 --> 00:00:09,000\nthen we drove on\n";
    open({in / "trip.srt"});
    click("Local captions");
    import_next();
    const auto view = cap::track_view(*state, 0);
    ASSERT_EQ(view.rows.size(), 4u);
    const struct {
        double start, end;
        const char* label;
        const char* in_file;
    } cases[] = {
        {0.5, 2.5, "0:00.5 \u2013 0:02.5", "00:00:00,500 --> 00:00:02,500"},
        {3.0, 5.0, "0:03.0 \u2013 0:05.0", "00:00:03,000 --> 00:00:05,000"},
        {5.5, 7.0, "0:05.5 \u2013 0:07.0", "00:00:05,500 --> 00:00:07,000"},
        {7.5, 9.0, "0:07.5 \u2013 0:09.0", "00:00:07,500 --> 00:00:09,000"},
    };
    click("Export SRT", Role::Button);
    const fs::path file = out / (state->doc.project.name + ".srt");
    ASSERT_TRUE(fs::exists(file)) << file;
    std::ifstream f(file, std::ios::binary);
    const std::string exported((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    for (std::size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(cases[k].label);
        EXPECT_NEAR(view.rows[k].start, cases[k].start, 1e-9);
        EXPECT_NEAR(view.rows[k].end, cases[k].end, 1e-9);
        EXPECT_NE(node(cases[k].label, Role::Label), nullptr) << "the list shows the file's times";
        EXPECT_NE(exported.find(cases[k].in_file), std::string::npos) << exported;
    }
    // A cue whose words are edited keeps its times: the rows paged again around the edit are paged as the whole
    // track is.
    ASSERT_TRUE(cap::edit_row_text(*state, 0, 1, "the sea was very calm"));
    const auto edited = cap::shown_view(*state, 0);
    ASSERT_EQ(edited->rows.size(), 4u);
    EXPECT_NEAR(edited->rows[1].end, 5.0, 1e-9);
    EXPECT_NEAR(edited->rows[2].end, 7.0, 1e-9);
    EXPECT_EQ(edited->rows, cap::track_view(*state, 0).rows);
}

TEST_F(CaptionsTab, AFileTooLargeToReadIsRefusedInOneSentenceAndTheTrackKeepsItsWords) {
    // Past 64 MB: a sparse file, so that nothing is written to the disk.
    { std::ofstream(in / "huge.srt", std::ios::binary) << "1\n00:00:01,000 --> 00:00:02,000\nHello\n"; }
    fs::resize_file(in / "huge.srt", cap::MAX_CAPTION_FILE_BYTES + 1);
    open({in / "talk.srt", in / "huge.srt", in / "missing.srt"});
    import_next();
    ASSERT_EQ(rows(), THREE);
    const auto steps = state->editing.history.undo_steps().size();
    import_next();
    EXPECT_TRUE(toasted("That caption file is too large (64 MB at most)."));
    import_next();
    EXPECT_TRUE(toasted("That caption file can't be opened."));
    EXPECT_EQ(rows(), THREE) << "nothing half-imported";
    EXPECT_EQ(state->editing.history.undo_steps().size(), steps);
}

// Enter manually: each typed line becomes a caption from the playhead on, one step; a blank box adds nothing.
TEST_F(CaptionsTab, TypedLinesBecomeCaptionsFromThePlayheadInOneStep) {
    open({});
    click("Enter manually");
    step();
    const auto* add = node("Add captions", Role::Button);
    ASSERT_NE(add, nullptr);
    const auto steps = state->editing.history.undo_steps().size();
    click("Add captions", Role::Button);
    EXPECT_EQ(state->editing.history.undo_steps().size(), steps) << "nothing typed, nothing added";

    // A playhead between two frames (a ruler click lands anywhere): the first caption starts on the frame the
    // player shows there, so it is on screen where it was typed.
    state->seek(2.031);
    const double shown = state->playhead_frame_start();
    ASSERT_LT(shown, 2.031);
    click("Enter captions", Role::TextField);
    window.type_text(*this, "First line");
    window.press_combo(*this, "Enter");
    window.type_text(*this, "Second line");
    step();
    click("Add captions", Role::Button);
    EXPECT_EQ(state->editing.history.undo_steps().size(), steps + 1);
    EXPECT_EQ(state->editing.history.undo_steps().back().label, "Typed captions");
    EXPECT_EQ(rows(), (std::vector<std::string>{"First line", "Second line"}));
    EXPECT_DOUBLE_EQ(cap::track_view(*state, 0).rows.front().start, shown) << "from the frame shown at the playhead";
    EXPECT_TRUE(state->captions_ui.typed.empty()) << "the box empties once they are added";
}

TEST_F(CaptionsTab, RowEditsEachOneUndoStep) {
    open({in / "talk.srt"});
    import_next();
    ASSERT_EQ(rows(), THREE);
    const auto undo_to_three = [&] {
        ASSERT_TRUE(state->undo());
        step();
        EXPECT_EQ(rows(), THREE);
    };

    click("How are you", Role::Button);
    EXPECT_EQ(state->editing.pick.caption_row, 1u);
    EXPECT_DOUBLE_EQ(state->playhead, 3.0) << "picking a row moves the playhead to it";
    click("Split caption", Role::Button);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Hello there", "How", "are you", "Fine thanks"}));
    undo_to_three();

    click("How are you", Role::Button);
    click("Merge with next", Role::Button);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Hello there", "How are you Fine thanks"}));
    undo_to_three();

    click("How are you", Role::Button);
    click("Delete caption", Role::Button);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Hello there", "Fine thanks"}));
    undo_to_three();

    // Typing new words into a row.
    click("How are you", Role::Button);
    click("Edit words", Role::Button);
    step();
    window.press_combo(*this, "Mod+KeyA");
    window.type_text(*this, "Where are we");
    window.press_combo(*this, "Enter");
    step();
    EXPECT_EQ(rows(), (std::vector<std::string>{"Hello there", "Where are we", "Fine thanks"}));
    EXPECT_EQ(state->editing.history.undo_steps().back().label, "Edited caption 2");
    undo_to_three();
}

TEST_F(CaptionsTab, FindAndReplaceAcrossCaptions) {
    open({in / "talk.srt"});
    import_next();
    click("Find and replace");
    click("Find", Role::TextField);
    window.type_text(*this, "e");
    step();
    EXPECT_NE(node("3 captions"), nullptr);
    click("Replace with", Role::TextField);
    window.type_text(*this, "E");
    step();
    const auto steps = state->editing.history.undo_steps().size();
    click("Replace all", Role::Button);
    EXPECT_EQ(rows(), (std::vector<std::string>{"HEllo thErE", "How arE you", "FinE thanks"}));
    EXPECT_EQ(state->editing.history.undo_steps().size(), steps + 1);
    EXPECT_EQ(state->editing.history.undo_steps().back().label, "Replaced 3");
}

// In a window 800 points tall the Local captions page keeps every control — its section scrolls — and the rows
// under it stay in view. Export waits for captions that are on.
TEST_F(CaptionsTab, TheLocalPageKeepsItsControlsAndTheRowsInAShortWindow) {
    open({in / "talk.srt"});
    click("Local captions");
    for (const char* label : {"Export SRT", "Export WebVTT"}) {
        ASSERT_NE(node(label, Role::Button), nullptr) << label;
    }
    const auto steps = state->editing.history.undo_steps().size();
    click("Export SRT", Role::Button);
    EXPECT_TRUE(fs::is_empty(out)) << "nothing is exported while the captions are off";
    EXPECT_EQ(state->editing.history.undo_steps().size(), steps);
    import_next();
    // The timeline as tall as in an 800-point window leaves the panel the height it has there.
    state->timeline_height = 940.0F - 800 + std::round(800 * 0.435F);
    step();
    step();
    const auto panel = *app->left_panel_rect;
    ASSERT_LE(panel.height(), 400);
    const auto* first = node("Hello there", Role::Button);
    ASSERT_NE(first, nullptr);
    const float rows_top = first->bounds.min_y;
    for (const auto& cue : CUES) {
        const auto* row = node(cue.text, Role::Button);
        ASSERT_NE(row, nullptr) << cue.text;
        EXPECT_LE(row->bounds.max_y, panel.max_y) << cue.text << " is in view";
    }
    // The controls scroll within their section, over the rows' top.
    ASSERT_NE(node("Export SRT", Role::Button), nullptr);
    const auto srt = node("Export SRT", Role::Button)->bounds;
    window.move_pointer(srt.center_x(), srt.center_y());
    step();
    for (int k = 0; k < 10; ++k) {
        window.scroll_wheel(0, -3);
        step();
    }
    for (const char* label : {"Export SRT", "Export WebVTT", "Export TTML (IMSC1)", "Export SCC (CEA-608)",
                              "Export EBU STL", "Export DFXP", "Export TXT", "Import file\u2026"}) {
        ASSERT_NE(node(label, Role::Button), nullptr) << label;
    }
    const auto import = node("Import file\u2026", Role::Button)->bounds;
    EXPECT_LE(import.max_y, rows_top) << "scrolled into view above the rows";
    EXPECT_EQ(node("Hello there", Role::Button)->bounds.min_y, rows_top) << "the rows stay where they were";
    click("Export TXT", Role::Button);
    EXPECT_TRUE(fs::exists(out / (state->doc.project.name + ".txt")));
}

TEST_F(CaptionsTab, ExportsSrtAndTtmlThatReadBackEqual) {
    open({in / "talk.srt"});
    import_next();
    const auto shown = kavro_text::captions::caption_cues_of(state->doc.project, 0);
    for (const auto& [label, ext] : {std::pair{"Export SRT", "srt"}, std::pair{"Export TTML (IMSC1)", "ttml"}}) {
        SCOPED_TRACE(ext);
        click(label, Role::Button);
        const fs::path file = out / (state->doc.project.name + "." + ext);
        ASSERT_TRUE(fs::exists(file)) << file;
        std::ifstream f(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        const auto back = cap::read_cues(bytes, file.filename().string());
        ASSERT_TRUE(back);
        ASSERT_EQ(back->cues.size(), shown.size());
        for (std::size_t k = 0; k < shown.size(); ++k) {
            EXPECT_EQ(back->cues[k].text, shown[k].text);
            EXPECT_NEAR(back->cues[k].start, shown[k].start, 0.0005);
            EXPECT_NEAR(back->cues[k].end, shown[k].end, 0.0005);
        }
    }
}

TEST_F(CaptionsTab, ASecondLanguageHidesAndShowsAndATemplatePicksTheLook) {
    open({in / "talk.srt", in / "talk.vtt"});
    import_next();
    // The add form: Spanish picked from the list, started from a caption file.
    click("Add a caption language");
    ASSERT_TRUE(state->captions_ui.languages.adding);
    click("Language: English");
    click("Spanish", Role::Button);
    EXPECT_NE(node("Language: Spanish"), nullptr);
    click("From a caption file");
    click("Add", Role::Button);
    EXPECT_FALSE(state->captions_ui.languages.adding) << "the form closes once the language is added";
    EXPECT_EQ(state->captions_ui.track, 1u) << "the new language is shown";
    EXPECT_EQ(state->captions_ui.page, 3u) << "on Local captions";
    EXPECT_NE(node("Spanish captions", Role::Button), nullptr);
    ASSERT_TRUE(read_done()) << "the file asked for at once";
    EXPECT_EQ(cap::track_view(*state, 1).rows.size(), 3u);
    EXPECT_EQ(state->editing.history.undo_steps().back().label, "Captions from a file");

    // Each chip's eye hides and shows its own track.
    const auto eyes = [&](std::string_view label) {
        std::size_t n = 0;
        for (const auto& e : app->a11y().nodes()) {
            n += e.label == label ? 1 : 0;
        }
        return n;
    };
    EXPECT_EQ(eyes("Hide these captions"), 2u);
    click("Hide these captions");
    EXPECT_FALSE(cap::track_view(*state, 1).on);
    EXPECT_TRUE(cap::track_view(*state, 0).on) << "the main captions stay";
    EXPECT_EQ(state->editing.history.undo_steps().back().label, "Captions hidden");
    click("Show these captions");
    EXPECT_TRUE(cap::track_view(*state, 1).on);

    click("Main captions", Role::Button);
    EXPECT_EQ(state->captions_ui.track, 0u);
    const kavro_text::test::WithTextWorld world{kavro_text::test::dejavu_book()};
    click("Templates");
    const auto plain = kavro_text::captions::templates::plain_template();
    click(plain->name.empty() ? plain->id : plain->name, Role::Button);
    const auto* settings = kavro_text::captions::track_settings(state->doc.project, 0);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->at("template"), kavro_core::json::Value(plain->id));
    EXPECT_EQ(cap::track_view(*state, 0).rows.size(), 3u) << "the words stay with a new look";
}

TEST_F(CaptionsTab, TheTimelinesCaptionRowIsNamedByTheTrackItShows) {
    open({in / "talk.srt"});
    import_next();
    EXPECT_NE(node("Track Captions"), nullptr) << "without languages the row is only Captions";
    namespace lang = cap::languages;
    ASSERT_TRUE(lang::add_language(*state, "fr", lang::Start::CopyMain));
    ASSERT_TRUE(lang::add_language(*state, "de", lang::Start::CopyMain));
    step();
    // The chip clicked in the language row names the row; the timeline shows that track's pages.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"French captions", "Track Captions \u00b7 French"},
        {"German captions", "Track Captions \u00b7 German"},
        {"Main captions", "Track Captions \u00b7 Main"},
    };
    for (const auto& [chip, head] : cases) {
        SCOPED_TRACE(chip);
        click(chip, Role::Button);
        step();
        EXPECT_NE(node(head), nullptr);
        EXPECT_EQ(node("Track Captions"), nullptr);
    }
}

// The small project of the fixtures with `captions` (a JSON object) as its caption settings.
std::string with_captions(const std::string& captions) {
    std::string project = editor_fixture::small_project("trip-1", "Trip");
    const std::string rate = R"("frameRate":30)";
    const auto at = project.find(rate);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) project.replace(at, rate.size(), rate + R"(,"captions":)" + captions);
    return project;
}

// A project whose template comes from the library opens before the library's templates are in: its rows are paged
// as the plain template until then, and the timeline's caption row and the panel's rows are paged anew, by the
// template's own rules, on the first frame after the templates arrive.
TEST_F(CaptionsTab, TheCaptionRowIsPagedAnewWhenTheLibrarysTemplatesArrive) {
    kavro_text::live::set_world(nullptr);
    struct Unset {
        ~Unset() { kavro_text::live::set_world(nullptr); }
    } unset;
    open({}, with_captions(R"({"on":true,"template":"two-words","heard":{"words":[)"
                           R"({"t":"One","s":1.0,"e":1.3},{"t":"two","s":1.4,"e":1.7},{"t":"three","s":1.8,"e":2.1},)"
                           R"({"t":"four","s":2.2,"e":2.5}]}})"));
    // The caption row's page at `t` seconds, as a click on the row picks it.
    const auto picked_at = [&](double t) -> std::optional<std::uint64_t> {
        EXPECT_TRUE(state->timeline_view.last);
        if (!state->timeline_view.last) return std::nullopt;
        const auto& last = *state->timeline_view.last;
        EXPECT_GT(last.layout.captions.height, 0);
        state->editing.pick = {};
        window.click(
            *this, static_cast<float>(last.origin.first + 16 + t * state->zoom),
            static_cast<float>(last.origin.second + last.layout.captions.top + last.layout.captions.height / 2));
        step();
        return state->editing.pick.caption_row;
    };
    // The panel's rows as it keeps them between frames.
    const auto listed = [&] {
        std::vector<std::string> texts;
        for (const auto& r : cap::tab::rows_of(*state, state->captions_ui).rows) {
            texts.push_back(r.text);
        }
        return texts;
    };
    const std::vector<std::string> plain = {"One two three four"};
    EXPECT_EQ(picked_at(2.3), 0u) << "an unknown template pages as the plain one: one page";
    EXPECT_EQ(listed(), plain);

    // The library's templates arrive with a template of two words a page; nothing in the project changes.
    const boost::json::value two = boost::json::parse(
        R"({"template":{"id":"two-words","name":"Two words","text":{"fontFamily":"DejaVu Sans","fontWeight":400,)"
        R"("sizeVmin":6,"lineHeight":1.2,"fill":"#FFFFFF"},"layout":{"splitters":[{"type":"maxWords","limit":2}],)"
        R"("maxLines":1,"minPageMs":300,"maxPageMs":5000,"holdAfterMs":0,"bridgeGapsUnderMs":300,)"
        R"("punctuation":"keep"},"highlight":{"mode":"none"},"position":{"perAspect":{)"
        R"("16:9":{"yPct":80,"maxWidthPct":80},"9:16":{"yPct":80,"maxWidthPct":90}}}}})");
    kavro_text::live::TextWorld world = support::world_with_caption_item("caption", "Two words", two, "two-words");
    const auto edits = state->editing.edit_count;
    kavro_text::live::set_world(std::make_shared<const kavro_text::live::TextWorld>(std::move(world)));
    step();
    step();
    EXPECT_EQ(state->editing.edit_count, edits);
    const std::vector<std::string> paged = {"One two", "three four"};
    EXPECT_EQ(picked_at(1.2), 0u);
    EXPECT_EQ(picked_at(2.3), 1u) << "the row's second page";
    EXPECT_EQ(listed(), paged);

    // Other templates in place of these (the library read again without this one): the plain pages come back.
    kavro_text::live::set_world(std::make_shared<const kavro_text::live::TextWorld>(
        kavro_text::live::TextWorld{kavro_text::test::dejavu_book()}));
    step();
    step();
    EXPECT_EQ(picked_at(2.3), 0u);
    EXPECT_EQ(listed(), plain);
}

// The add form takes most of the tab: the rows then keep above the picked caption's bar, never running out of the
// panel over the timeline.
TEST_F(CaptionsTab, TheRowsKeepInsideThePanelWhileTheAddFormIsOpen) {
    open({in / "talk.srt"});
    import_next();
    click("How are you", Role::Button);
    click("Add a caption language");
    ASSERT_TRUE(state->captions_ui.languages.adding);
    step();
    const auto* bar = node("Edit words", Role::Button);
    ASSERT_NE(bar, nullptr);
    for (const auto& text : THREE) {
        SCOPED_TRACE(text);
        const auto* row = node(text, Role::Button);
        if (row != nullptr) {
            EXPECT_LE(row->bounds.max_y, bar->bounds.min_y);
        }
    }
}

// Asked whether to listen, the auto page's Cancel and Listen stay in sight: a picked caption's bar does not cover
// them.
TEST_F(CaptionsTab, TheQuestionToListenIsNotCoveredByThePickedCaptionsBar) {
    open({in / "talk.srt"});
    import_next();
    click("How are you", Role::Button);
    ASSERT_NE(node("Edit words", Role::Button), nullptr);
    state->captions_ui.page = 0;
    step();
    click("Generate", Role::Button);
    step();
    const auto* cancel = node("Cancel", Role::Button);
    const auto* listen = node("Listen", Role::Button);
    ASSERT_NE(cancel, nullptr);
    ASSERT_NE(listen, nullptr);
    if (const auto* bar = node("Edit words", Role::Button)) {
        EXPECT_GE(bar->bounds.min_y, std::max(cancel->bounds.max_y, listen->bounds.max_y));
    }
}

TEST_F(CaptionsTab, AChipsMenuRenamesAndRemovesALanguageAfterAsking) {
    open({in / "talk.srt"});
    import_next();
    namespace lang = cap::languages;
    ASSERT_TRUE(lang::add_language(*state, "fr", lang::Start::CopyMain));
    ASSERT_TRUE(lang::add_language(*state, "de", lang::Start::Empty));
    step();
    EXPECT_EQ(cap::track_view(*state, 1).rows.size(), 3u) << "French copied the main captions' timing";

    // The main captions' menu only hides or shows them.
    right_click("Main captions");
    EXPECT_NE(node("Hide", Role::Button), nullptr);
    EXPECT_EQ(node("Rename\u2026", Role::Button), nullptr);
    window.press_combo(*this, "Escape");
    step();
    EXPECT_FALSE(state->captions_ui.languages.menu);

    right_click("French captions");
    EXPECT_EQ(state->captions_ui.track, 1u) << "a secondary click shows the track too";
    click("Rename\u2026", Role::Button);
    ASSERT_TRUE(state->captions_ui.languages.renaming);
    step();
    window.press_combo(*this, "Mod+KeyA");
    window.type_text(*this, "Canadian French");
    click("Save", Role::Button);
    EXPECT_FALSE(state->captions_ui.languages.renaming);
    EXPECT_NE(node("Canadian French captions", Role::Button), nullptr);
    EXPECT_EQ(state->editing.history.undo_steps().back().label, "Renamed a caption language");

    // Cancel keeps the name; Enter saves it.
    right_click("Canadian French captions");
    click("Rename\u2026", Role::Button);
    step();
    window.press_combo(*this, "Mod+KeyA");
    window.type_text(*this, "Nothing");
    click("Cancel", Role::Button);
    EXPECT_NE(node("Canadian French captions", Role::Button), nullptr);
    right_click("Canadian French captions");
    click("Rename\u2026", Role::Button);
    step();
    window.press_combo(*this, "Mod+KeyA");
    window.type_text(*this, "Quebec");
    window.press_combo(*this, "Enter");
    step();
    EXPECT_NE(node("Quebec captions", Role::Button), nullptr);

    // Removing asks first; Cancel keeps it, Remove takes it and the main captions are shown.
    const auto steps = state->editing.history.undo_steps().size();
    right_click("Quebec captions");
    click("Remove\u2026", Role::Button);
    EXPECT_NE(node("Remove Quebec?"), nullptr);
    EXPECT_NE(node("The Quebec captions go. Undo brings them back."), nullptr);
    click("Cancel", Role::Button);
    EXPECT_EQ(node("Remove Quebec?"), nullptr);
    EXPECT_EQ(state->editing.history.undo_steps().size(), steps);
    right_click("Quebec captions");
    click("Remove\u2026", Role::Button);
    click("Remove", Role::Button);
    EXPECT_EQ(lang::languages_of(*state), (std::vector<std::string>{"de"}));
    EXPECT_EQ(state->captions_ui.track, 0u);
    EXPECT_EQ(state->editing.history.undo_steps().back().label, "Removed Quebec captions");
    step();
    EXPECT_EQ(node("Quebec captions", Role::Button), nullptr);
    EXPECT_NE(node("German captions", Role::Button), nullptr);

    // A language after the shown one keeps the same captions shown when one before it goes.
    ASSERT_TRUE(lang::add_language(*state, "es", lang::Start::Empty));
    step();
    click("Spanish captions", Role::Button);
    EXPECT_EQ(state->captions_ui.track, 2u);
    // (A secondary click would show German: the question is asked for it straight away.)
    state->captions_ui.languages.remove_ask = 1;
    step();
    EXPECT_NE(node("Remove German?"), nullptr);
    click("Remove", Role::Button);
    EXPECT_EQ(lang::languages_of(*state), (std::vector<std::string>{"es"}));
    EXPECT_EQ(state->captions_ui.track, 1u) << "Spanish is still shown";
}

TEST_F(CaptionsTab, TheAddFormSaysWhyALanguageCannotStartAndGoesAtFourTracks) {
    open({});
    namespace lang = cap::languages;
    click("Add a caption language");
    click("Add", Role::Button);
    EXPECT_TRUE(toasted(
        "The main captions have no words to copy \u2014 switch them on first, or start the language another way."));
    EXPECT_TRUE(lang::languages_of(*state).empty());
    EXPECT_TRUE(state->captions_ui.languages.adding) << "the form stays open";
    click("Empty");
    click("Add", Role::Button);
    EXPECT_EQ(lang::languages_of(*state), (std::vector<std::string>{"en"}));
    EXPECT_EQ(state->captions_ui.page, 1u) << "Enter manually";
    click("Add a caption language");
    click("From the speech in this language");
    click("Add", Role::Button);
    EXPECT_EQ(lang::languages_of(*state), (std::vector<std::string>{"en", "ur"}));
    EXPECT_EQ(state->captions_ui.page, 0u) << "Auto captions";
    EXPECT_EQ(state->captions_ui.heard.language, "ur") << "listening in the new language";
    EXPECT_EQ(state->captions_ui.heard.quality, 1u) << "Better, for Urdu";
    ASSERT_TRUE(lang::add_language(*state, "hi", lang::Start::Empty));
    step();
    EXPECT_EQ(node("Add a caption language"), nullptr) << "four tracks: no more";
}

TEST_F(CaptionsTab, TheTimelineShowsTheRowsAndTheirMenuRowsWork) {
    open({in / "talk.srt"});
    import_next();
    step();
    // The timeline gets a caption row for the shown track's rows; a click on it picks the row under the pointer.
    ASSERT_TRUE(state->timeline_view.last);
    const auto& last = *state->timeline_view.last;
    ASSERT_GT(last.layout.captions.height, 0);
    window.click(*this, static_cast<float>(last.origin.first + 16 + 3.5 * state->zoom),
                 static_cast<float>(last.origin.second + last.layout.captions.top + last.layout.captions.height / 2));
    step();
    EXPECT_EQ(state->editing.pick.caption_row, 1u);

    const auto why = [&](std::size_t row, std::string_view id) -> std::optional<std::string> {
        for (const auto& e : editor::menus::caption_menu(state->menu_parts(), row)) {
            if (e.row && e.row->id == id) {
                return e.row->why;
            }
        }
        ADD_FAILURE() << "no row " << id;
        return std::nullopt;
    };
    state->seek(3.2);
    EXPECT_EQ(why(1, "splitCaption"), std::nullopt) << "the playhead is on caption 2";
    EXPECT_EQ(why(1, "mergeCaption"), std::nullopt);
    EXPECT_EQ(why(2, "mergeCaption"), "This is the last caption");
    EXPECT_EQ(why(1, "deleteCaption"), std::nullopt);

    const editor::menus::MenuTarget target{editor::menus::MenuTarget::Kind::Caption, 1, {}};
    const editor::commands::Args args{0, {}, &target};
    state->seek(3.5);  // on "are"
    ASSERT_TRUE(state->command_table.run(*state, "splitCaption", args));
    EXPECT_EQ(rows(), (std::vector<std::string>{"Hello there", "How", "are you", "Fine thanks"}));
    ASSERT_TRUE(state->undo());
    ASSERT_TRUE(state->command_table.run(*state, "deleteCaption", args));
    EXPECT_EQ(rows(), (std::vector<std::string>{"Hello there", "Fine thanks"}));
    EXPECT_EQ(state->editing.history.undo_steps().back().label, "Deleted caption 2");
    const editor::menus::MenuTarget final_row{editor::menus::MenuTarget::Kind::Caption, 1, {}};
    const auto refused = state->command_table.run(*state, "mergeCaption", {0, {}, &final_row});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "This is the last caption.");
}

// All captions: the picked caption's own colour and its way back, then the track's paging and words back to what
// its style and its voice give, each one step.
TEST_F(CaptionsTab, TheDetailsPanelColoursACaptionAndGivesBackTheStylesPagesAndTheVoicesWords) {
    all_captions_of_an_imported_caption();
    const auto colour_of_second = [&]() -> std::optional<std::string> {
        const auto view = cap::track_view(*state, 0);
        const auto& look = view.words.looks[view.rows[1].first];
        return look ? look->color : std::nullopt;
    };
    const auto label = [&] { return state->editing.history.undo_steps().back().label; };
    EXPECT_EQ(node("Style's colour", Role::Button), nullptr) << "no way back while the caption has the style's colour";
    // The box shows the track's colour; a colour picked in its popup is the caption's own, upper case.
    click("Text colour");
    click("Use #22C55E");
    EXPECT_EQ(colour_of_second(), "#22C55E");
    EXPECT_EQ(label(), "Caption 2 colour");
    click("Text colour");  // a second click on the box closes its popup
    click("Style's colour", Role::Button);
    EXPECT_EQ(colour_of_second(), std::nullopt);
    EXPECT_EQ(label(), "Caption 2 colour");

    // The import started a caption at every cue: the style's own paging takes over, the words stay.
    ASSERT_TRUE(cap::pages_pinned(cap::track_view(*state, 0)));
    click("Captions as the style pages them", Role::Button);
    EXPECT_EQ(label(), "Captions paged by their style");
    const auto view = cap::track_view(*state, 0);
    EXPECT_FALSE(cap::pages_pinned(view));
    std::string words;
    for (const auto& w : view.words.words) words += (words.empty() ? "" : " ") + w.text;
    EXPECT_EQ(words, "Hello there How are you Fine thanks");
    EXPECT_EQ(node("Captions as the style pages them", Role::Button), nullptr);
    // The picked caption is another one now: its box shows its own words, and leaving it writes nothing.
    const auto before = cap::track_view(*state, 0).rows;
    const auto kept = state->editing.history.undo_steps().size();
    click("Caption 2 words", Role::TextField);
    step();
    window.press_combo(*this, "Enter");
    step();
    EXPECT_EQ(cap::track_view(*state, 0).rows, before);
    EXPECT_EQ(state->editing.history.undo_steps().size(), kept);

    click("Every caption back to its own words");
    EXPECT_EQ(label(), "Captions back to the voice\u2019s words");
    EXPECT_FALSE(cap::settings_of(*state, 0).edits);
    const auto steps = state->editing.history.undo_steps().size();
    click("Every caption back to its own words");
    EXPECT_EQ(state->editing.history.undo_steps().size(), steps) << "without edits there is nothing to give back";
}

TEST_F(CaptionsTab, TheDetailsPanelRetypesACaptionAndPicksItsMotion) {
    open({in / "talk.srt"});
    import_next();
    click("How are you", Role::Button);
    ASSERT_EQ(state->editing.pick.caption_row, 1u);
    step();
    click("All captions", Role::Button);
    step();
    EXPECT_NE(node("3 captions"), nullptr);
    EXPECT_NE(node("Caption 3", Role::Button), nullptr);
    EXPECT_NE(node(kavro_core::edit_rules::CAPTIONS_FOLLOW_SPEECH), nullptr) << "where a caption goes as clips move";
    const auto steps = state->editing.history.undo_steps().size();
    click("Caption 2 words", Role::TextField);
    step();
    window.press_combo(*this, "Mod+KeyA");
    window.type_text(*this, "Where are we");
    window.press_combo(*this, "Enter");
    step();
    EXPECT_EQ(rows(), (std::vector<std::string>{"Hello there", "Where are we", "Fine thanks"}));
    EXPECT_EQ(state->editing.history.undo_steps().size(), steps + 1);
    EXPECT_EQ(state->editing.history.undo_steps().back().label, "Edited caption 2");
    ASSERT_TRUE(state->undo());
    step();
    EXPECT_EQ(rows(), THREE);

    // Merge from the panel, and the search keeps the captions' own numbers.
    click("Merge", Role::Button);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Hello there", "How are you Fine thanks"}));
    ASSERT_TRUE(state->undo());
    step();
    click("Search captions", Role::TextField);
    window.type_text(*this, "FINE");
    step();
    EXPECT_EQ(node("Caption 1", Role::Button), nullptr);
    EXPECT_NE(node("Caption 3", Role::Button), nullptr);

    // Motion: "None" in the Out slot switches the slot off, one step named for it. The page chooses from the text
    // world's animations, so it offers nothing without one.
    std::optional<kavro_text::test::WithTextWorld> world(std::in_place, kavro_text::test::dejavu_book());
    click("Motion", Role::Button);
    step();
    click("Out", Role::Button);
    step();
    click("None", Role::Button);
    const auto* settings = kavro_text::captions::track_settings(state->doc.project, 0);
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(settings->is_object());
    const auto anim = kavro_core::caption_anim::anim_of(settings->get_object());
    ASSERT_TRUE(anim);
    EXPECT_EQ(anim->out, std::optional<std::string>("none"));
    EXPECT_EQ(anim->in, std::nullopt);
    EXPECT_EQ(state->editing.history.undo_steps().back().label, "Caption out animation: None");
    world.reset();

    // Basic: a colour and the cutting of the words, each one step into the track's settings, the words kept.
    state->captions_ui.details.page = 0;
    step();
    click("Basic", Role::Button);
    step();
    click("Text colour");
    click("Use #FFD23F");
    EXPECT_EQ(state->editing.history.undo_steps().back().label, "Caption text colour");
    click("Text colour");
    click("Captions by: Sentence", Role::Button);
    EXPECT_EQ(state->editing.history.undo_steps().back().label, "Captions by sentence");
    const auto basic =
        kavro_text::captions::settings::read_settings(kavro_text::captions::track_settings(state->doc.project, 0));
    ASSERT_TRUE(basic);
    EXPECT_EQ(basic->text_color, std::optional<std::string>("#FFD23F"));
    EXPECT_EQ(basic->split, std::optional<std::string>("sentence"));
    EXPECT_EQ(rows().size(), 3u);
}

// The Basic part's style rows: each toggle, the spacing, the quick presets, the turn; one named step each, and a
// lit toggle clicked again gives the template's choice back.
// A text world whose library holds these caption animations ({app id, definition}).
std::shared_ptr<const kavro_text::live::TextWorld> world_with_animations(
    std::initializer_list<std::pair<const char*, const char*>> animations) {
    kavro_core::library::Library library;
    for (const auto& [id, definition] : animations) {
        kavro_core::library::KeptItem item;
        item.kind = "animation";
        item.app_id = id;
        item.data = kavro_core::json::parse(definition).value();
        library.items.push_back(std::make_shared<const kavro_core::library::KeptItem>(item));
    }
    return std::make_shared<const kavro_text::live::TextWorld>(
        kavro_text::live::TextWorld::of(kavro_text::test::dejavu_book(), library));
}

// The library index's caption templates and caption animations not on this computer follow the kept ones on the
// Templates page and the Motion page; a click on one applies nothing and says why.
TEST_F(CaptionsTab, TheIndexsCaptionsAndAnimationsNotOnThisComputerFollowTheKeptOnesAndAClickSaysWhy) {
    open({in / "talk.srt"});
    import_next();
    click("How are you", Role::Button);
    step();
    const fs::path folder = data / "library";
    fs::create_directories(folder);
    std::ofstream(folder / "index.json") << R"({"items":[
        {"id":"w1","kind":"caption","appId":"cap-karaoke","origin":"builtin","name":"Karaoke night"},
        {"id":"w2","kind":"caption","appId":"cap-news","origin":"builtin","name":"Newsroom","group":"editorial"},
        {"id":"w3","kind":"animation","appId":"anim:caption:out-swoop","origin":"builtin","name":"Swoop away"},
        {"id":"w4","kind":"animation","appId":"anim:caption:in-rise","origin":"builtin","name":"Rise up"}]})";
    kavro_core::library::Library library;
    library.folder = folder;
    kavro_core::library::KeptItem fade;
    fade.kind = "animation";
    fade.app_id = "anim:caption:out-fade";
    fade.data = kavro_core::json::parse(R"({"definition":{"id":"out-fade","type":"out","impl":"fade","name":"Fade",)"
                                        R"("status":"implemented","duration":0.5,"params":{}}})")
                    .value();
    library.items.push_back(std::make_shared<const kavro_core::library::KeptItem>(fade));
    kavro_text::live::set_world(std::make_shared<const kavro_text::live::TextWorld>(
        kavro_text::live::TextWorld::of(kavro_text::test::dejavu_book(), library)));
    struct Reset {
        ~Reset() { kavro_text::live::set_world(nullptr); }
    } reset;
    const auto plain = kavro_text::captions::templates::plain_template();
    const std::string plain_name = plain->name.empty() ? plain->id : plain->name;
    const auto settings = [&] {
        const auto* s = kavro_text::captions::track_settings(state->doc.project, 0);
        return s != nullptr ? *s : kavro_core::json::Value();
    };
    struct Case {
        std::string_view page;
        std::function<void()> show;
        std::string kept;
        std::string_view waiting, elsewhere;
    };
    const Case cases[] = {
        {"motion, out",
         [&] {
             click("Motion", Role::Button);
             step();
             click("Out", Role::Button);
             step();
         },
         "Fade", "Swoop away", "Rise up"},
        {"templates",
         [&] {
             click("Templates");
             state->captions_ui.shelf = "kavro";
             step();
         },
         plain_name, "Karaoke night", "Newsroom"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        c.show();
        const auto* kept = node(c.kept, Role::Button);
        const auto* waiting = node(c.waiting, Role::Button);
        ASSERT_NE(kept, nullptr);
        ASSERT_NE(waiting, nullptr) << "the index's item not on this computer has its tile";
        EXPECT_EQ(node(c.elsewhere, Role::Button), nullptr) << "another shelf's or slot's item is not here";
        EXPECT_TRUE(support::reads_after(*kept, *waiting)) << "waiting tiles follow the kept ones";
        EXPECT_NE(node("Not on this computer yet. Sign in to your Kavro account to download it."), nullptr)
            << "the download mark says why";

        const auto before = settings();
        const std::size_t steps = state->editing.history.undo_steps().size();
        window.click(*this, waiting->bounds.center_x(), waiting->bounds.center_y());
        step();
        step();
        EXPECT_EQ(state->editing.history.undo_steps().size(), steps) << "nothing is applied";
        EXPECT_EQ(settings(), before) << "the captions are unchanged";
        ASSERT_FALSE(app->toasts().empty());
        EXPECT_EQ(app->toasts().back().text,
                  fmt::format("\u201c{}\u201d isn\u2019t downloaded on this computer yet.", c.waiting));
    }

    // A waiting animation takes a star like a kept one, in the same favourites, and nothing else changes.
    cases[0].show();
    const auto before = settings();
    const std::size_t steps = state->editing.history.undo_steps().size();
    const auto star = [&](std::string_view label) {
        const auto* tile = node("Swoop away", Role::Button);
        ASSERT_NE(tile, nullptr);
        window.move_pointer(tile->bounds.center_x(), tile->bounds.center_y());
        step();
        const auto* button = node(label, Role::Button);
        ASSERT_NE(button, nullptr) << label;
        window.click(*this, button->bounds.center_x(), button->bounds.center_y());
        step();
        step();
    };
    ASSERT_NO_FATAL_FAILURE(star("Favourite Swoop away"));
    EXPECT_EQ(editor::favourites(state->anim_ui.prefs), std::vector<std::string>{"caption:anim:caption:out-swoop"});
    EXPECT_NE(node("Unfavourite Swoop away", Role::Button), nullptr);
    ASSERT_NO_FATAL_FAILURE(star("Unfavourite Swoop away"));
    EXPECT_TRUE(editor::favourites(state->anim_ui.prefs).empty());
    EXPECT_EQ(state->editing.history.undo_steps().size(), steps) << "a star is no edit";
    EXPECT_EQ(settings(), before);
}

// The Motion page narrows a slot's animations by words and by library chip, keeps stars and recents among the
// animation favourites as "caption:{id}", and a star never applies its animation.
TEST_F(CaptionsTab, TheMotionPageStarsFindsAndNarrowsTheSlotsAnimations) {
    open({in / "talk.srt"});
    import_next();
    click("How are you", Role::Button);
    step();
    click("Motion", Role::Button);
    step();
    EXPECT_EQ(node("None", Role::Button), nullptr) << "without a text world nothing can be chosen";
    EXPECT_NE(node("Favourites", Role::Button), nullptr) << "the chips are drawn still";

    kavro_text::live::set_world(world_with_animations({
        {"anim:caption:out-fade",
         R"({"definition":{"id":"out-fade","type":"out","impl":"fade","name":"Fade","status":"implemented","duration":0.5,"params":{}}})"},
        {"anim:caption:out-drop",
         R"({"definition":{"id":"out-drop","type":"out","impl":"fade","name":"Drop away","status":"implemented","duration":0.5,"params":{}}})"},
        {"anim:caption:in-pop",
         R"({"definition":{"id":"in-pop","type":"in","impl":"pop","name":"Pop","status":"implemented","duration":0.5,"params":{}}})"},
    }));
    struct Reset {
        ~Reset() { kavro_text::live::set_world(nullptr); }
    } reset;
    click("Out", Role::Button);
    step();
    const auto shown = [&](std::string_view name) { return node(name, Role::Button) != nullptr; };
    EXPECT_TRUE(shown("None"));
    EXPECT_TRUE(shown("Fade"));
    EXPECT_TRUE(shown("Drop away"));
    EXPECT_FALSE(shown("Pop")) << "an entrance is not offered for the way out";

    // The star shows over the tile under the pointer; it keeps the animation and applies nothing.
    const auto* fade = node("Fade", Role::Button);
    ASSERT_NE(fade, nullptr);
    window.move_pointer(fade->bounds.center_x(), fade->bounds.center_y());
    step();
    step();
    const auto steps = state->editing.history.undo_steps().size();
    click("Favourite Fade", Role::Button);
    EXPECT_EQ(editor::favourites(state->anim_ui.prefs), (std::vector<std::string>{"caption:out-fade"}));
    EXPECT_EQ(state->editing.history.undo_steps().size(), steps);
    window.move_pointer(5, 5);
    step();
    EXPECT_TRUE(shown("Unfavourite Fade")) << "a favourite keeps its star without the pointer";

    // A tile applies its animation and goes first among the recents; "None" is not noted.
    click("Drop away", Role::Button);
    EXPECT_EQ(state->editing.history.undo_steps().back().label, "Caption out animation: Drop away");
    EXPECT_EQ(editor::recent(state->anim_ui.prefs), (std::vector<std::string>{"caption:out-drop"}));
    click("None", Role::Button);
    EXPECT_EQ(editor::recent(state->anim_ui.prefs), (std::vector<std::string>{"caption:out-drop"}));

    // Each chip lists its own animations, without "None".
    struct Case {
        const char* chip;
        bool none, fade, drop;
    };
    for (const Case& c :
         {Case{"Favourites", false, true, false}, Case{"Recent", false, false, true},
          Case{"Used by me", false, false, true}, Case{"New", false, false, false}, Case{"All", true, true, true}}) {
        click(c.chip, Role::Button);
        step();
        EXPECT_EQ(shown("None"), c.none) << c.chip;
        EXPECT_EQ(shown("Fade"), c.fade) << c.chip;
        EXPECT_EQ(shown("Drop away"), c.drop) << c.chip;
    }

    // Two words find only the names holding both; the "None" tile goes while searching.
    click("Search animations", Role::TextField);
    window.type_text(*this, "away DROP");
    step();
    EXPECT_FALSE(shown("None"));
    EXPECT_FALSE(shown("Fade"));
    EXPECT_TRUE(shown("Drop away"));
}

// A word animation that shows three words at a time pages the track so: the panel's rows and the timeline's caption
// row hold the pages the picture shows, not the template's one page of eight words.
TEST_F(CaptionsTab, TheRowsFollowTheWordGroupsOfTheTracksAnimation) {
    kavro_text::live::set_world(world_with_animations({
        {"anim:caption:word-chunk",
         R"({"definition":{"id":"word-chunk","type":"word","impl":"chunkReveal","name":"Chunks","status":"implemented","duration":0.5,"params":{}}})"},
    }));
    struct Reset {
        ~Reset() { kavro_text::live::set_world(nullptr); }
    } reset;
    std::string heard;
    for (int i = 0; i < 8; ++i) {
        heard += fmt::format(R"({}{{"t":"w{}","s":{},"e":{}}})", i == 0 ? "" : ",", i, 1 + 0.3 * i, 1.25 + 0.3 * i);
    }
    open({}, with_captions(R"({"on":true,"template":"plain","anim":{"word":"word-chunk"},"heard":{"words":[)" + heard +
                           "]}}"));
    step();
    std::vector<std::string> texts;
    for (const auto& r : cap::tab::rows_of(*state, state->captions_ui).rows) {
        texts.push_back(r.text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"w0 w1 w2", "w3 w4 w5", "w6 w7"}));

    // A click on the timeline's caption row picks the page under it.
    ASSERT_TRUE(state->timeline_view.last);
    const auto& last = *state->timeline_view.last;
    ASSERT_GT(last.layout.captions.height, 0);
    for (const auto& [t, page] : {std::pair{1.2, 0u}, std::pair{2.2, 1u}, std::pair{3.2, 2u}}) {
        SCOPED_TRACE(t);
        state->editing.pick = {};
        window.click(
            *this, static_cast<float>(last.origin.first + 16 + t * state->zoom),
            static_cast<float>(last.origin.second + last.layout.captions.top + last.layout.captions.height / 2));
        step();
        EXPECT_EQ(state->editing.pick.caption_row, std::optional<std::uint64_t>(page));
    }
}

// The Templates page lists its shelves under it: a template stands on the shelf its group names, the text looks
// have a shelf of their own, and without the library read the page says so.
TEST_F(CaptionsTab, TheTemplateShelvesHoldTheirGroupsAndTheLooksShelfGivesATextLook) {
    open({in / "talk.srt"});
    import_next();
    click("Templates");
    step();
    EXPECT_NE(node("Reading the library\u2026"), nullptr);
    EXPECT_EQ(node("Plain", Role::Button), nullptr);
    EXPECT_EQ(node("Yours", Role::Button), nullptr) << "no presets, no Yours shelf";

    const boost::json::value loud = boost::json::parse(
        R"({"template":{"id":"loud","name":"Loud","group":"pop","text":{"fontFamily":"DejaVu Sans","fontWeight":400,)"
        R"("sizeVmin":9,"lineHeight":1.2,"fill":"#FFE600"},"layout":{"splitters":[{"type":"maxWords","limit":4}],)"
        R"("maxLines":2,"minPageMs":800,"maxPageMs":5000,"holdAfterMs":150,"bridgeGapsUnderMs":300,)"
        R"("punctuation":"keep"},"highlight":{"mode":"none"},"position":{"perAspect":{)"
        R"("16:9":{"yPct":50,"maxWidthPct":80},"9:16":{"yPct":50,"maxWidthPct":90}}}}})");
    kavro_text::live::TextWorld world = support::world_with_caption_item("caption", "Loud", loud, "loud");
    kavro_text::live::TextCatalogue catalogue;
    kavro_text::registry::LookPreset neon;
    neon.id = "neon";
    neon.name = "Neon";
    neon.kind = "style";
    catalogue.looks.push_back(neon);
    world.catalogue = std::make_shared<const kavro_text::live::TextCatalogue>(std::move(catalogue));
    kavro_text::live::set_world(std::make_shared<const kavro_text::live::TextWorld>(std::move(world)));
    struct Reset {
        ~Reset() { kavro_text::live::set_world(nullptr); }
    } reset;
    step();

    // Each shelf shows its own title and templates.
    struct Case {
        const char* shelf;
        const char* title;
        bool plain, loud, none_kept;
    };
    for (const Case& c :
         {Case{"Pop", "Pop & Expressive", false, true, false},
          Case{"Editorial", "Editorial & Film", false, false, true}, Case{"Kavro", "Kavro", true, false, false}}) {
        click(c.shelf, Role::Button);
        step();
        EXPECT_NE(node(c.title), nullptr) << c.shelf;
        EXPECT_EQ(node("Plain", Role::Button) != nullptr, c.plain) << c.shelf;
        EXPECT_EQ(node("Loud", Role::Button) != nullptr, c.loud) << c.shelf;
        EXPECT_EQ(node("None kept on this computer yet") != nullptr, c.none_kept) << c.shelf;
    }

    // A text look draws the captions; "The style's own look" takes it away, one step each.
    click("Glyphworks", Role::Button);
    step();
    click("Neon", Role::Button);
    EXPECT_EQ(state->editing.history.undo_steps().back().label, "Caption look");
    EXPECT_EQ(cap::settings_of(*state, 0).text_look, std::optional<std::string>("neon"));
    EXPECT_EQ(rows(), THREE) << "the words stay";
    click("The style's own look", Role::Button);
    EXPECT_EQ(cap::settings_of(*state, 0).text_look, std::nullopt);

    // A shelf no longer listed falls back to the shelf of the track's template.
    ASSERT_TRUE(cap::pick_style(*state, 0, "loud", "Loud"));
    state->captions_ui.shelf = "yours";
    step();
    EXPECT_EQ(state->captions_ui.shelf, "pop");
}

TEST_F(CaptionsTab, TheBasicStyleRowsWriteTheTracksStyleOneStepEach) {
    const kavro_text::test::WithTextWorld text_world{kavro_text::test::dejavu_book()};
    basic_page_of_an_imported_caption();
    namespace st = kavro_text::captions::style;
    const auto settings = [&] { return cap::settings_of(*state, 0); };
    const auto style = [&] { return settings().style.value_or(st::CaptionStyle{}); };
    const auto label = [&] { return state->editing.history.undo_steps().back().label; };
    struct Case {
        const char* control;
        const char* step;
        std::function<bool(const st::CaptionStyle&)> holds;
    };
    const std::vector<Case> cases = {
        {"Bold", "Caption bold", [](const auto& s) { return s.bold == true; }},
        {"Underline", "Caption underline", [](const auto& s) { return s.underline == true; }},
        {"Italic", "Caption italic", [](const auto& s) { return s.italic == true; }},
        {"Bold", "Caption bold", [](const auto& s) { return !s.bold; }},
        {"Uppercase", "Caption uppercase", [](const auto& s) { return s.letter_case == "upper"; }},
        {"Title case", "Caption title case", [](const auto& s) { return s.letter_case == "title"; }},
        {"Title case", "Caption title case", [](const auto& s) { return s.letter_case == "none"; }},
        {"Align left", "Caption align left", [](const auto& s) { return s.align == "left"; }},
        {"Centre", "Caption centre", [](const auto& s) { return !s.align; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " " + c.step);
        scroll_panel_to(c.control);
        const auto steps = state->editing.history.undo_steps().size();
        click(c.control);
        EXPECT_EQ(state->editing.history.undo_steps().size(), steps + 1);
        EXPECT_EQ(label(), c.step);
        EXPECT_TRUE(c.holds(style()));
    }
    scroll_panel_to("Preset 3");
    click("Preset 3");
    EXPECT_EQ(label(), "Caption preset style");
    EXPECT_EQ(st::quick_preset_of(settings()), 3u);
    click("No preset");
    EXPECT_EQ(st::quick_preset_of(settings()), 0u);

    // Each section's reset gives back only what it holds, one step; with nothing to give back it does nothing.
    auto moved = settings();
    moved.size = 1.4;
    moved.y = 30;
    auto turned = moved.style.value_or(st::CaptionStyle{});
    turned.rotation = 12;
    turned.opacity = 60;
    turned.bold = true;
    moved.style = turned;
    ASSERT_TRUE(cap::change_settings(*state, 0, moved, "Set up"));
    step();
    scroll_panel_to("Reset Transform");
    click("Reset Transform");
    EXPECT_EQ(label(), "Caption transform reset");
    EXPECT_FALSE(settings().size || settings().x || settings().y || style().rotation);
    EXPECT_EQ(style().opacity, 60);
    EXPECT_EQ(style().bold, true);
    const auto steps = state->editing.history.undo_steps().size();
    click("Reset Transform");
    EXPECT_EQ(state->editing.history.undo_steps().size(), steps);
    scroll_panel_to("Reset Blend");
    click("Reset Blend");
    EXPECT_EQ(label(), "Caption opacity reset");
    EXPECT_FALSE(style().opacity);
    EXPECT_EQ(style().bold, true);
}

TEST_F(CaptionsTab, TheStyleBlocksOverrideTheTemplatesLookOneStepEach) {
    const kavro_text::test::WithTextWorld text_world{kavro_text::test::dejavu_book()};
    basic_page_of_an_imported_caption();
    namespace st = kavro_text::captions::style;
    auto style = [&] {
        const auto s =
            kavro_text::captions::settings::read_settings(kavro_text::captions::track_settings(state->doc.project, 0));
        EXPECT_TRUE(s);
        return s ? s->style : std::nullopt;
    };
    // With no override every block shows the template's look and no reset is offered.
    EXPECT_EQ(style(), std::nullopt);
    scroll_panel_to("Stroke");
    ASSERT_NE(node("Reset Stroke", Role::Button), nullptr);
    const auto steps = state->editing.history.undo_steps().size();
    click("Reset Stroke", Role::Button);
    EXPECT_EQ(state->editing.history.undo_steps().size(), steps);

    // The template's stroke turned off: the whole option is written, off.
    const auto world = kavro_text::live::world();
    ASSERT_TRUE(world);
    const auto& look = world->captions->find(kavro_text::captions::track_words::DEFAULT_TEMPLATE);
    const st::Sections shown = st::template_sections(look->text);
    click("Stroke");
    EXPECT_EQ(state->editing.history.undo_steps().back().label,
              shown.stroke.on ? "Caption stroke off" : "Caption stroke on");
    ASSERT_TRUE(style() && style()->stroke);
    st::StrokeOption turned = shown.stroke;
    turned.on = !shown.stroke.on;
    EXPECT_EQ(*style()->stroke, turned);

    // A background's colour, then its style: each a step, each writing the whole option, switched on.
    if (!shown.background.on) {
        scroll_panel_to("Background");
        click("Background");
    }
    step();
    // The blocks lie below the fold of the panel.
    const auto scroll_to = [&](std::string_view label) { scroll_panel_to(label); };
    scroll_to("Background colour");
    click("Background colour");
    click("Use #3D7BFF");
    EXPECT_EQ(state->editing.history.undo_steps().back().label, "Caption background");
    click("Background colour");
    scroll_to("One box");
    click("One box", Role::Button);
    ASSERT_TRUE(style() && style()->background);
    EXPECT_TRUE(style()->background->on);
    EXPECT_EQ(style()->background->mode, "box");
    EXPECT_EQ(style()->background->color, "#3D7BFF");
    // Under a background the curve is not drawn: its switch shows off, does nothing and says why.
    scroll_to("Curve");
    EXPECT_NE(node("A curve isn't drawn under a background."), nullptr);
    const auto before = state->editing.history.undo_steps().size();
    click("Curve");
    EXPECT_EQ(state->editing.history.undo_steps().size(), before);

    // Resetting one block keeps the other; resetting the last removes the style whole.
    scroll_to("Reset Background");
    click("Reset Background", Role::Button);
    ASSERT_TRUE(style());
    EXPECT_FALSE(style()->background);
    EXPECT_TRUE(style()->stroke);
    EXPECT_EQ(state->editing.history.undo_steps().back().label, "Caption background reset");
    scroll_to("Reset Stroke");
    click("Reset Stroke", Role::Button);
    EXPECT_EQ(style(), std::nullopt);
    EXPECT_EQ(rows(), THREE);
}

TEST_F(CaptionsTab, ALookSavedAsAPresetIsOfferedAndGivenToTheTrack) {
    basic_page_of_an_imported_caption();
    click("Text colour");
    click("Use #FFD23F");
    click("Text colour");
    click("Save as preset", Role::Button);
    EXPECT_TRUE(toasted("Saved as My style 1"));
    ASSERT_EQ(cap::presets::presets_of(state->captions_ui.presets.lists).size(), 1u);
    // The track's colour changes; the preset gives it back, one step named for it.
    click("Text colour");
    click("Use #FFFFFF");
    click("Text colour");
    const kavro_text::test::WithTextWorld world{kavro_text::test::dejavu_book()};
    state->captions_ui.details.text_page = 1;
    step();
    step();
    click("Yours", Role::Button);
    click("My style 1", Role::Button);
    EXPECT_EQ(state->editing.history.undo_steps().back().label, "Caption style: My style 1");
    const auto given =
        kavro_text::captions::settings::read_settings(kavro_text::captions::track_settings(state->doc.project, 0));
    ASSERT_TRUE(given);
    EXPECT_EQ(given->text_color, std::optional<std::string>("#FFD23F"));
    EXPECT_EQ(rows(), THREE);
    // Reset gives the template's own look again, the words kept.
    click("Reset", Role::Button);
    EXPECT_EQ(state->editing.history.undo_steps().back().label, "Caption style reset");
    const auto reset =
        kavro_text::captions::settings::read_settings(kavro_text::captions::track_settings(state->doc.project, 0));
    ASSERT_TRUE(reset);
    EXPECT_EQ(reset->text_color, std::nullopt);
    EXPECT_EQ(rows(), THREE);
    const auto steps = state->editing.history.undo_steps().size();
    click("Remove My style 1", Role::Button);
    step();
    EXPECT_EQ(node("My style 1", Role::Button), nullptr);
    EXPECT_EQ(state->captions_ui.shelf, "kavro") << "with the last preset gone the track's own shelf opens";
    EXPECT_TRUE(cap::presets::presets_of(state->captions_ui.presets.lists).empty());
    EXPECT_EQ(state->editing.history.undo_steps().size(), steps);  // the presets are the user's, not the project's
}

// The caption presets kept in the presets folder are the user's at start, and the folder's copy follows each save.
TEST_F(CaptionsTab, CaptionPresetsOfThePresetsFolderWinAtStartAndTheFolderFollowsEachSave) {
    const fs::path presets = data / "data" / "presets" / "presets.json";
    fs::create_directories(presets.parent_path());
    kavro_text::captions::settings::CaptionSettings yellow;
    yellow.template_id = kavro_text::captions::track_words::DEFAULT_TEMPLATE;
    yellow.text_color = "#FFD23F";
    const auto look = cap::presets::look_of(yellow);
    ASSERT_TRUE(look);
    std::ofstream(presets) << R"({"v":1,"keys":{"kavro.captionPresets.v1":[{"id":"p1","name":"Shared yellow","look":)"
                           << kavro_core::json::to_text(*look) << "}]}}";
    basic_page_of_an_imported_caption();
    const auto names = [](const kavro_core::json::Value& list) {
        std::vector<std::string> out;
        for (const auto& p : cap::presets::presets_of(list)) out.push_back(p.name);
        return out;
    };
    EXPECT_EQ(names(state->captions_ui.presets.lists), std::vector<std::string>{"Shared yellow"})
        << "the folder's presets are the preferences' at start";
    // Given to the track from the Yours shelf.
    const kavro_text::test::WithTextWorld world{kavro_text::test::dejavu_book()};
    state->captions_ui.details.text_page = 1;
    step();
    step();
    click("Yours", Role::Button);
    click("Shared yellow", Role::Button);
    EXPECT_EQ(state->editing.history.undo_steps().back().label, "Caption style: Shared yellow");
    const auto given =
        kavro_text::captions::settings::read_settings(kavro_text::captions::track_settings(state->doc.project, 0));
    ASSERT_TRUE(given);
    EXPECT_EQ(given->text_color, std::optional<std::string>("#FFD23F"));

    // A look saved here reaches the folder, newest first, and the folder keeps its other lists.
    state->captions_ui.details.text_page = 0;
    step();
    click("Save as preset", Role::Button);
    EXPECT_TRUE(toasted("Saved as My style 1"));
    const auto folder = [&] {
        return kavro_core::presets_folder::read(kavro_core::presets_folder::open(data / "data"))
            .value_or(kavro_core::json::Object{});
    };
    const auto folder_names = [&] {
        const kavro_core::json::Object lists = folder();
        const auto* list = lists.if_contains("kavro.captionPresets.v1");
        return list != nullptr ? names(*list) : std::vector<std::string>{};
    };
    EXPECT_TRUE(support::frames_until([&] { step(); }, [&] { return folder_names().size() == 2; }))
        << "the folder follows the save";
    EXPECT_EQ(folder_names(), (std::vector<std::string>{"My style 1", "Shared yellow"}));
    EXPECT_TRUE(folder().contains("kavro.textPresets.v1"));
    EXPECT_TRUE(folder().contains("kavro.adjustPresets.v1"));
}

TEST_F(CaptionsTab, CuttingAWordFromTheTranscriptShortensTheTimelineInOneUndoStep) {
    open({in / "talk.srt"});
    import_next();
    click("Transcript");
    step();
    EXPECT_NE(node("7 words \u00b7 0:06.5"), nullptr);
    const double duration = state->doc.project.duration;
    const auto words = cap::transcript::words(*state, 0);
    ASSERT_EQ(words.size(), 7u);
    click("How", Role::Button);
    step();
    ASSERT_EQ(state->captions_ui.transcript_pick, (std::pair<std::size_t, std::size_t>{2, 2}));
    const auto span = cap::transcript::word_span(words, 2, 2);
    const auto steps = state->editing.history.undo_steps().size();
    click(fmt::format("Delete 1 word \u00b7 {:.1f} s", span.end - span.start), Role::Button);
    step();
    EXPECT_EQ(state->editing.history.undo_steps().size(), steps + 1);
    EXPECT_EQ(state->editing.history.undo_steps().back().label,
              "Deleted \u201cHow\u201d and shortened the caption \u201cHow are you\u201d");
    EXPECT_LT(state->doc.project.duration, duration - 0.2) << "the timeline is shorter";
    EXPECT_EQ(rows(), (std::vector<std::string>{"Hello there", "are you", "Fine thanks"}));
    EXPECT_FALSE(state->captions_ui.transcript_pick);
    ASSERT_TRUE(state->undo());
    step();
    EXPECT_DOUBLE_EQ(state->doc.project.duration, duration);
    EXPECT_EQ(rows(), THREE);

    // The Delete key cuts the picked words as the button does.
    click("thanks", Role::Button);
    step();
    window.press_combo(*this, "Delete");
    step();
    EXPECT_EQ(state->editing.history.undo_steps().back().label,
              "Deleted \u201cthanks\u201d and shortened the caption \u201cFine thanks\u201d");
    EXPECT_EQ(rows(), (std::vector<std::string>{"Hello there", "How are you", "Fine"}));
}

TEST_F(CaptionsTab, TemplateTilesAreDrawnOnAJobAndShowTheirLook) {
    open({});
    const kavro_text::test::WithTextWorld world{kavro_text::test::dejavu_book()};
    click("Templates");
    for (int k = 0; k < 20000 && (!state->captions_ui.tiles || state->captions_ui.tiles->pending() > 0); ++k) {
        step();
    }
    ASSERT_TRUE(state->captions_ui.tiles) << "the shelf asked for its tiles";
    EXPECT_EQ(state->captions_ui.tiles->pending(), 0u) << "every tile was drawn";
    const cap::TileOf plain{std::string("plain"), std::nullopt, 0.45};
    EXPECT_TRUE(state->captions_ui.tiles->tile("style:plain", plain)) << "the plain look's tile has its picture";

    // The picture is the sample sentence in the look: white letters over the tile's dark ground.
    const auto rgba = cap::draw_tile(*kavro_text::live::world(), plain);
    ASSERT_EQ(rgba.size(), std::size_t{cap::CAPTION_TILE} * cap::CAPTION_TILE * 4);
    std::size_t white = 0;
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        white += rgba[i] > 200 && rgba[i + 1] > 200 && rgba[i + 2] > 200 ? 1 : 0;
    }
    EXPECT_GT(white, 100u);
}

}  // namespace
}  // namespace captions_gui_test

namespace captions_gui_test {
namespace {

// The picture's caption box is laid out on a job; an edit made while that job runs is laid out after it, so the
// box ends where the latest settings put the captions.
TEST_F(CaptionsTab, ThePictureBoxFollowsAnEditMadeWhileTheTrackIsLaidOut) {
    const kavro_text::test::WithTextWorld world{kavro_text::test::dejavu_book()};
    open({in / "talk.srt"});
    import_next();
    ASSERT_TRUE(cap::pick_style(*state, 0, kavro_text::captions::templates::plain_template()->id, "Plain"));
    state->seek(1.5);
    step();
    auto high = cap::settings_of(*state, 0);
    high.y = 15;
    ASSERT_TRUE(cap::change_settings(*state, 0, high, "Move captions"));
    constexpr std::string_view LABEL = "Captions: drag to move, pull a corner to resize";
    const auto& shown = state->handles_ui.captions;
    ASSERT_TRUE(support::frames_until(
        [&] { step(); }, [&] { return shown.layout_edit == state->editing.edit_count && node(LABEL) != nullptr; }));
    ASSERT_NE(node("Preview picture"), nullptr);
    const auto picture = node("Preview picture")->bounds;
    EXPECT_LT(node(LABEL)->bounds.center_y(), picture.min_y + picture.height() * 0.3F)
        << "the box is where the last edit put the captions";
}

// The captions at the playhead are an object on the picture: a drag moves them, and once selected a corner
// resizes them, each gesture one undo step of the track's settings.
TEST_F(CaptionsTab, CaptionsAreDraggedAndResizedOnThePicture) {
    open({in / "talk.srt"});
    const kavro_text::test::WithTextWorld world{kavro_text::test::dejavu_book()};
    import_next();
    click("Templates");
    const auto plain = kavro_text::captions::templates::plain_template();
    click(plain->name.empty() ? plain->id : plain->name, Role::Button);
    ASSERT_TRUE(cap::settings_of(*state, 0).on);
    state->seek(1.5);
    constexpr std::string_view LABEL = "Captions: drag to move, pull a corner to resize";
    // The track is laid out on a job: the box comes once it is done.
    (void)support::frames_until([&] { step(); }, [&] { return node(LABEL) != nullptr; });
    const auto* box = node(LABEL);
    ASSERT_NE(box, nullptr) << "the caption at the playhead has its box on the picture";
    const auto steps = state->editing.history.undo_steps().size();

    const auto drag = [&](float x0, float y0, float x1, float y1) {
        window.move_pointer(x0, y0);
        step();
        window.set_button(0, true);
        step();
        for (int i = 1; i <= 4; ++i) {
            window.move_pointer(x0 + (x1 - x0) * i / 4, y0 + (y1 - y0) * i / 4);
            step();
        }
        window.set_button(0, false);
        step();
        step();
    };
    const float cx = box->bounds.center_x(), cy = box->bounds.center_y();
    drag(cx, cy, cx + 40, cy - 60);
    const auto moved = cap::settings_of(*state, 0);
    ASSERT_TRUE(moved.x && moved.y) << "a move places the captions";
    EXPECT_LT(*moved.y, 80) << "dragged up";
    ASSERT_EQ(state->editing.history.undo_steps().size(), steps + 1) << "the drag is one step";
    EXPECT_EQ(state->editing.history.undo_steps().back().label, "Move captions");
    EXPECT_TRUE(state->handles_ui.captions.selected);

    // The box moves once the track is laid out again after the move (on a job): take its corner from then.
    const auto& shown = state->handles_ui.captions;
    ASSERT_TRUE(support::frames_until(
        [&] { step(); }, [&] { return shown.layout_edit == state->editing.edit_count && node(LABEL) != nullptr; }));
    const auto now = node(LABEL)->bounds;  // the record is made again each frame: keep a copy
    const float rx = now.max_x, by = now.max_y;
    drag(rx, by, rx + 60, by + 30);
    const auto sized = cap::settings_of(*state, 0);
    ASSERT_TRUE(sized.size);
    EXPECT_GT(*sized.size, 1.0) << "pulling a corner outwards makes them larger";
    ASSERT_EQ(state->editing.history.undo_steps().size(), steps + 2);
    EXPECT_EQ(state->editing.history.undo_steps().back().label, "Caption size");

    // A press on the picture away from the captions deselects them; undo takes the size back.
    ASSERT_NE(node("Preview picture"), nullptr);
    const auto picture = node("Preview picture")->bounds;
    window.click(*this, picture.min_x + 10, picture.min_y + 10);
    step();
    EXPECT_FALSE(state->handles_ui.captions.selected);
    ASSERT_TRUE(state->undo());
    step();
    EXPECT_EQ(cap::settings_of(*state, 0).size, moved.size);

    // Another track shown in the middle of a drag ends the drag: the new track keeps its own place.
    const auto spanish = kavro_editor::editor::captions::languages::add_language(
        *state, "es", kavro_editor::editor::captions::languages::Start::CopyMain);
    ASSERT_TRUE(spanish.has_value()) << spanish.error().sentence;
    state->captions_ui.track = 0;
    step();
    step();
    const auto own_place = cap::settings_of(*state, *spanish);
    const auto before_drag = state->editing.history.undo_steps().size();
    ASSERT_NE(node(LABEL), nullptr);
    const auto main_box = node(LABEL)->bounds;
    window.move_pointer(main_box.center_x(), main_box.center_y());
    step();
    window.set_button(0, true);
    step();
    window.move_pointer(main_box.center_x() + 10, main_box.center_y() - 20);
    step();
    state->captions_ui.track = *spanish;
    for (int i = 2; i <= 4; ++i) {
        window.move_pointer(main_box.center_x() + 10 * i, main_box.center_y() - 20 * i);
        step();
    }
    window.set_button(0, false);
    step();
    EXPECT_EQ(cap::settings_of(*state, *spanish).x, own_place.x);
    EXPECT_EQ(cap::settings_of(*state, *spanish).y, own_place.y);
    EXPECT_LE(state->editing.history.undo_steps().size(), before_drag + 1) << "at most the main track's move";
}

TEST(CaptionTimes, ATypedTimeIsAFiniteDecimalNumberNotBelowZero) {
    struct Case {
        const char* typed;
        std::optional<double> seconds;
    };
    const Case cases[] = {
        {"5", 5},
        {"5.", 5},
        {".5", 0.5},
        {" 12.25 ", 12.25},
        {"1e2", 100},
        {"+3", 3},
        {"-0", 0},
        {"-1", std::nullopt},
        {"abc", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"", std::nullopt},
        {"1e400", std::nullopt},
        {"3s", std::nullopt},
        {"1,5", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(cap::details::typed_seconds(c.typed), c.seconds);
    }
}

// All captions: every row's words box retypes its caption; the picked caption's times are typed, and text that is
// no time, or the time unchanged, writes nothing.
TEST_F(CaptionsTab, EveryRowRetypesItsCaptionAndThePickedCaptionsTimesAreTyped) {
    all_captions_of_an_imported_caption();
    const auto steps = [&] { return state->editing.history.undo_steps().size(); };
    const auto label = [&] { return state->editing.history.undo_steps().back().label; };

    // Escape gives the stored words back; Enter writes the typed ones, one step.
    const auto before = steps();
    click("Caption 3 words", Role::TextField);
    window.type_text(*this, "Gone");
    window.press_combo(*this, "Escape");
    step();
    EXPECT_EQ(rows(), THREE);
    EXPECT_EQ(steps(), before);
    // Shift+Enter starts a new line and keeps typing in the box.
    click("Caption 3 words", Role::TextField);
    window.type_text(*this, "All");
    window.set_modifiers(false, true, false);
    window.press_combo(*this, "Enter");
    window.set_modifiers(false, false, false);
    window.type_text(*this, "good");
    window.press_combo(*this, "Enter");
    step();
    EXPECT_EQ(rows(), (std::vector<std::string>{"Hello there", "How are you", "All good"}));
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(label(), "Edited caption 3");

    struct Case {
        const char* typed;
        std::optional<double> start;  // none: nothing written
    };
    const Case cases[] = {
        {"  3.5 ", 3.5}, {"-1", std::nullopt}, {"soon", std::nullopt}, {"inf", std::nullopt}, {"3.50", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto kept = steps();
        const double was = cap::track_view(*state, 0).rows[1].start;
        click("Start", Role::TextField);
        window.type_text(*this, c.typed);
        window.press_combo(*this, "Enter");
        step();
        const double now = cap::track_view(*state, 0).rows[1].start;
        if (c.start) {
            EXPECT_NEAR(now, *c.start, 1e-6);
            EXPECT_EQ(steps(), kept + 1);
            EXPECT_EQ(label(), "Caption 2 time");
        } else {
            EXPECT_EQ(now, was);
            EXPECT_EQ(steps(), kept);
        }
    }
    const auto kept = steps();
    click("End", Role::TextField);
    window.type_text(*this, "4.5");
    window.press_combo(*this, "Enter");
    step();
    const auto view = cap::track_view(*state, 0);
    EXPECT_NEAR(view.words.words[view.rows[1].last - 1].end, 4.5, 1e-6) << "its last word ends there";
    EXPECT_EQ(steps(), kept + 1);
}

// The Basic page: the picked caption's words, the font from the one font picker, and the six placing buttons.
TEST_F(CaptionsTab, TheBasicPageRetypesPicksAFontAndPlacesTheCaptions) {
    const kavro_text::test::WithTextWorld text_world{kavro_text::test::dejavu_book()};
    basic_page_of_an_imported_caption();
    const auto settings = [&] { return cap::settings_of(*state, 0); };
    const auto label = [&] { return state->editing.history.undo_steps().back().label; };
    click("Caption words", Role::TextField);
    window.type_text(*this, "Where are we");
    window.press_combo(*this, "Enter");
    step();
    EXPECT_EQ(rows(), (std::vector<std::string>{"Hello there", "Where are we", "Fine thanks"}));
    EXPECT_EQ(label(), "Edited caption 2");

    ASSERT_FALSE(settings().font_family);
    click("System", Role::Button);
    step();
    ASSERT_NE(node("Import a font\u2026", Role::Button), nullptr) << "the font list is open";
    click("DejaVu Sans", Role::Button);
    EXPECT_EQ(label(), "Caption font: DejaVu Sans");
    EXPECT_EQ(settings().font_family, std::optional<std::string>("DejaVu Sans"));
    EXPECT_EQ(settings().font, std::nullopt) << "no caption font of that family";
    EXPECT_EQ(node("Import a font\u2026", Role::Button), nullptr) << "a choice closes the list";

    struct Place {
        const char* button;
        std::function<bool(double, double)> holds;  // of x and y in percent
    };
    const std::vector<Place> places = {
        {"To the centre", [](double x, double) { return x == 50; }},
        {"To the left", [](double x, double) { return x > 8 && x < 50; }},
        {"To the right", [](double x, double) { return x > 50 && x < 92; }},
        {"To the middle", [](double x, double y) { return y == 50 && x > 50; }},
        {"To the top", [](double, double y) { return y > 8 && y < 50; }},
        {"To the bottom", [](double, double y) { return y > 50 && y < 92; }},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.button);
        scroll_panel_to(p.button);
        const auto steps = state->editing.history.undo_steps().size();
        click(p.button);
        EXPECT_EQ(state->editing.history.undo_steps().size(), steps + 1);
        EXPECT_EQ(label(), "Caption moved");
        ASSERT_TRUE(settings().x && settings().y);
        EXPECT_TRUE(p.holds(*settings().x, *settings().y)) << *settings().x << " " << *settings().y;
        EXPECT_EQ(std::round(*settings().x * 10) / 10, *settings().x) << "one decimal";
    }
}

// The Basic page's "Captions by" segments, each a named step and the current one no step; the text colour from the
// colour box, and "Style's" giving the template's colour back.
TEST_F(CaptionsTab, TheBasicPageCutsTheWordsByLengthPhraseOrSentenceAndColoursThemFromTheBox) {
    const kavro_text::test::WithTextWorld text_world{kavro_text::test::dejavu_book()};
    basic_page_of_an_imported_caption();
    const auto settings = [&] { return cap::settings_of(*state, 0); };
    const auto steps = [&] { return state->editing.history.undo_steps().size(); };
    struct Case {
        const char* segment;
        std::optional<std::string> split;
        const char* step;
    };
    const std::vector<Case> cases = {
        {"Captions by: Phrase", "phrase", "Captions by phrase"},
        {"Captions by: Sentence", "sentence", "Captions by sentence"},
        {"Captions by: Length", std::nullopt, "Captions by length"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.segment);
        const auto before = steps();
        click(c.segment, Role::Button);
        EXPECT_EQ(steps(), before + 1);
        EXPECT_EQ(state->editing.history.undo_steps().back().label, c.step);
        EXPECT_EQ(settings().split, c.split);
        click(c.segment, Role::Button);
        EXPECT_EQ(steps(), before + 1) << "the segment in effect writes nothing";
    }
    EXPECT_EQ(rows(), THREE);

    // The highlight row shows only for a template that marks the spoken word.
    const auto world = kavro_text::live::world();
    ASSERT_TRUE(world);
    const auto look = kavro_text::captions::settings::resolve_template(settings(), *world->captions);
    EXPECT_EQ(node("Highlight") != nullptr, look.highlight.mode != "none" || look.lab.has_value());

    const auto style_button = [&] { return panel_node("Style's", Role::Button); };
    ASSERT_TRUE(style_button() == nullptr || style_button()->bounds.min_x < 600)
        << "no way back while the track has the template's colour";
    click("Text colour");
    click("Use #D63ADF");
    EXPECT_EQ(settings().text_color, std::optional<std::string>("#D63ADF"));
    click("Text colour");
    click_panel("Style's", Role::Button);
    EXPECT_EQ(settings().text_color, std::nullopt);
    EXPECT_EQ(state->editing.history.undo_steps().back().label, "Caption text colour");
}

// All captions: Merge is enabled only before the last caption; a click on it there changes nothing.
TEST_F(CaptionsTab, TheAllCaptionsButtonsAreDisabledWhereTheyCannotAct) {
    all_captions_of_an_imported_caption();
    struct Case {
        std::size_t picked;
        bool split, merge, remove;
    };
    const std::vector<Case> cases = {
        {1, true, true, true},
        {2, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picked);
        state->editing.pick.caption_row = c.picked;
        step();
        step();
        const std::array<std::pair<const char*, bool>, 3> buttons = {
            {{"Split", c.split}, {"Merge", c.merge}, {"Delete", c.remove}}};
        for (const auto& [name, enabled] : buttons) {
            SCOPED_TRACE(name);
            const auto* n = panel_node(name, Role::Button);
            ASSERT_NE(n, nullptr);
            EXPECT_EQ(n->enabled, enabled);
            if (!enabled) {
                const auto before = state->editing.history.undo_steps().size();
                click_panel(name, Role::Button);
                EXPECT_EQ(state->editing.history.undo_steps().size(), before);
                EXPECT_EQ(rows(), THREE);
            }
        }
    }
}

// "Delete current captions" can be ticked only while the captions are on; ticked, Generate switches them off in one
// step and unticks the box.
TEST_F(CaptionsTab, DeleteCurrentCaptionsMakesGenerateSwitchTheCaptionsOff) {
    open({in / "talk.srt"});
    click("Auto captions");
    step();
    const auto box = [&] { return node("Delete current captions", Role::CheckBox); };
    ASSERT_NE(box(), nullptr);
    EXPECT_FALSE(box()->enabled) << "no captions to delete yet";
    click("Delete current captions", Role::CheckBox);
    EXPECT_FALSE(state->captions_ui.delete_current);

    click("Local captions");
    import_next();
    click("Auto captions");
    step();
    ASSERT_TRUE(box()->enabled);
    click("Delete current captions", Role::CheckBox);
    EXPECT_EQ(box()->checked, std::optional<bool>(true));
    click("Generate", Role::Button);
    EXPECT_FALSE(cap::track_view(*state, 0).on);
    EXPECT_EQ(state->editing.history.undo_steps().back().label, "Captions off");
    EXPECT_FALSE(state->captions_ui.delete_current);
    step();
    EXPECT_FALSE(box()->enabled);
    EXPECT_EQ(box()->checked, std::optional<bool>(false));
    EXPECT_EQ(rows(), THREE) << "switched off, the words stay";
}

// A project with the voice's word timings (as a script video has): its main captions are the voice's own words,
// switched on by Generate; a caption language of it is listened for.
TEST_F(CaptionsTab, AScriptVideosMainCaptionsAreTheVoicesOwnWords) {
    std::string project = editor_fixture::small_project("trip-1", "Trip");
    const auto replace = [&](std::string_view from, std::string_view to) {
        const auto at = project.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        project.replace(at, from.size(), to);
    };
    replace(R"("words":[])", R"("words":[{"text":"Hello","start":0.5,"end":0.9},{"text":"from","start":1.0,"end":1.3},)"
                             R"({"text":"the","start":1.3,"end":1.5},{"text":"script","start":1.5,"end":2.0}])");
    open({}, project);
    ASSERT_FALSE(HasFatalFailure());
    click("Auto captions");
    step();
    EXPECT_NE(node("The script's own language"), nullptr);
    EXPECT_EQ(node("Spoken language"), nullptr) << "nothing to listen for";
    click("Generate", Role::Button);
    EXPECT_TRUE(cap::track_view(*state, 0).on);
    EXPECT_EQ(state->editing.history.undo_steps().back().label, "Captions on");
    EXPECT_EQ(rows(), std::vector<std::string>{"Hello from the script"});

    namespace lang = cap::languages;
    ASSERT_TRUE(lang::add_language(*state, "fr", lang::Start::Empty));
    step();
    click("French captions", Role::Button);
    step();
    EXPECT_EQ(node("The script's own language"), nullptr);
    EXPECT_NE(node("Spoken language"), nullptr) << "a language track is listened for";
}

}  // namespace
}  // namespace captions_gui_test

// Takes the guide's pictures from the program itself: each screen is brought up in a real 1280 × 800 window (the
// SDL offscreen driver needs no display) over a copy of a prepared data folder and project, by the clicks and keys
// of its script, then kept as a WebP file, with the controls the accessibility record saw on it (their bounds in
// the guide's 1600-wide mark space) beside it for measuring the marks. The screens' folders are the default ones of
// the home it is given (HOME, a home of its own: it must hold neither folder yet), so the pictures show the paths a
// person's would; the prepared copy stays in a temporary folder no picture may show.
//
//   kavro_guide_shots OUT_FOLDER STARTER_LIBRARY MEDIA_FILE... [--only NAME] [--quality Q]
#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <webp/encode.h>
#include <boost/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_editor/app/app.h"
#include "kavro_editor/app/folders.h"
#include "kavro_editor/editor/dialogs.h"
#include "kavro_os/folders.h"
#include "kavro_os/fs.h"
#include "kavro_os/window.h"
#include "kavro_qm/library.h"
#include "kavro_starter/install.h"
#include "kavro_text/live.h"
#include "kavro_text/screen.h"
#include "library_watch.h"
#include "shot_check.h"

namespace fs = std::filesystem;
using namespace kavro_editor;
using kavro_os::window::InputEvent;

namespace {

constexpr int WIDTH = 1280;
constexpr int HEIGHT = 800;
constexpr float MARK_SCALE = 1600.0f / WIDTH;
// How long a screen may take to settle (its picture drawn, no toast or hover card left) before it is given up.
constexpr auto SETTLE_LIMIT = std::chrono::seconds(90);
// How long a clean screen must stay the same, to the pixel, to be kept.
constexpr auto STILL_FOR = std::chrono::milliseconds(400);

/// One act of a screen's script.
struct Act {
    enum class Kind {
        Open,
        Click,
        RightClick,
        Hover,
        DoubleClick,
        Scroll,
        Key,
        Type,
        Command,
        Wait,
        Patch,
        Camera,
        Captions
    };
    Kind kind = Kind::Wait;
    std::string what;  ///< a label, a key combination, text or a command; what a patch looks for
    int nth = -1;      ///< which node of that label in drawing order; -1 the last drawn
    std::string with;  ///< what a patch puts after what it looks for
};

Act open_project() { return {Act::Kind::Open, "", -1, {}}; }
Act click(std::string label, int nth = -1) { return {Act::Kind::Click, std::move(label), nth, {}}; }
[[maybe_unused]] Act right_click(std::string label, int nth = -1) {
    return {Act::Kind::RightClick, std::move(label), nth, {}};
}
Act hover(std::string label, int nth = -1) { return {Act::Kind::Hover, std::move(label), nth, {}}; }
Act key(std::string combo) { return {Act::Kind::Key, std::move(combo), -1, {}}; }
[[maybe_unused]] Act type(std::string text) { return {Act::Kind::Type, std::move(text), -1, {}}; }
Act command(std::string id) { return {Act::Kind::Command, std::move(id), -1, {}}; }
// Turns the wheel over the control by `points` (negative: towards the end of its content).
Act scroll(std::string label, int points) { return {Act::Kind::Scroll, std::move(label), -1, std::to_string(points)}; }
Act wait(int frames) { return {Act::Kind::Wait, "", frames, {}}; }
// Adds `with` to the project's document after the first `after` (before it is opened): what no click can make here,
// such as a screen recording's or a camera's keys.
Act patch(std::string after, std::string with) { return {Act::Kind::Patch, std::move(after), -1, std::move(with)}; }
// Lays the second clip's video over the first as a camera bubble in the lower right corner (before it is opened).
Act camera_layer() { return {Act::Kind::Camera, "", -1, {}}; }
// The next file a file dialog is asked for: a short caption file of spoken words, written beside the project.
Act caption_file() { return {Act::Kind::Captions, "", -1, {}}; }
[[maybe_unused]] Act double_click(std::string label, int nth = -1) {
    return {Act::Kind::DoubleClick, std::move(label), nth, {}};
}

struct Shot {
    std::string name;
    std::vector<Act> acts;
};

// The first clip as a screen recording with two zooms, and a camera layer over the video.
const std::string SCREEN_KEYS =
    R"("screen":{"zooms":[{"id":"z1","start":1,"end":3,"scale":2,"x":0.3,"y":0.4,"auto":true},)"
    R"({"id":"z2","start":4.5,"end":6.5,"scale":1.6,"x":0.6,"y":0.5}]},)";

/// The screens, by the guide's picture names.
std::vector<Shot> shots() {
    const Act open = open_project();
    const Act clip = click("Cut 1");
    return {
        {"home", {}},
        {"editor", {open}},
        {"timeline", {open, clip}},
        {"text", {open, click("Text", 0), hover("Default text", 0), click("Add Default text"), wait(20)}},
        // Captions brought in from a file, so that the player shows one (the playhead a little into the first) and
        // the timeline their track, with the Auto captions page beside them.
        {"captions",
         {caption_file(), open, click("Captions", 0), click("Local captions"), scroll("Caption file", -300),
          click("Import file\u2026"), wait(40), click("Auto captions"), key("Shift+ArrowRight"),
          key("Shift+ArrowRight"), key("Shift+ArrowRight"), wait(20)}},
        {"transitions",
         {open, clip, click("Transitions", 0), hover("Dissolve, 0.5 s"), click("Use Dissolve"), wait(20)}},
        {"effects", {open, click("Effects", 0), hover("Crisp details", 0), click("Add Crisp details"), wait(20)}},
        {"colour",
         {open, clip, click("Filters", 0), click("Warm", 2), click("Colour"), scroll("Protect skin tone", -10)}},
        {"audio", {open, click("Audio", 0)}},
        {"sound", {open, clip, click("Sound"), scroll("Clip sound", -50), hover("Player"), wait(10)}},
        {"speed", {open, clip, click("Speed"), click("Curve")}},
        {"keyframes", {open, clip, click("Add keyframe"), key("Alt+KeyK"), hover("Player")}},
        {"record", {open, click("Record screen")}},
        {"screen", {patch(R"("index":0,)", SCREEN_KEYS), open, clip, click("Screen")}},
        {"transcript",
         {caption_file(), open, click("Captions", 0), click("Local captions"), scroll("Caption file", -300),
          click("Import file\u2026"), wait(40), click("Transcript"), click("calm", 0), wait(10)}},
        {"camera", {camera_layer(), open, click("Layer waves.mp4"), click("Camera"), hover("Player"), wait(90)}},
        {"shape", {open, click("Ratio"), click("9:16"), key("Escape")}},
        {"export", {open, command("export"), wait(60)}},
        {"check", {command("check")}},
    };
}

/// The node of `label` the act means; null when none is drawn.
const ui::a11y::Node* node_of(const ui::a11y::Tree& tree, const Act& act) {
    const ui::a11y::Node* found = nullptr;
    int seen = 0;
    for (const auto& n : tree.nodes()) {
        if (n.label != act.what) continue;
        if (act.nth < 0) {
            found = &n;
        } else if (seen++ == act.nth) {
            return &n;
        }
    }
    return found;
}

void pointer(kavro_os::window::Context& ctx, float x, float y, int button, int clicks) {
    std::vector<InputEvent> events{{InputEvent::Kind::Move, x, y, 0, {}}};
    for (int i = 0; i < clicks; ++i) {
        events.push_back({InputEvent::Kind::Press, x, y, button, {}});
        events.push_back({InputEvent::Kind::Release, x, y, button, {}});
    }
    ctx.inject(events, {});
}

bool write_webp(const kavro_os::window::Image& shot, const fs::path& file, float quality) {
    std::uint8_t* out = nullptr;
    const std::size_t size = WebPEncodeRGBA(shot.rgba.data(), shot.width, shot.height, shot.width * 4, quality, &out);
    if (size == 0) return false;
    const bool ok =
        kavro_os::atomic_write(file, std::string_view(reinterpret_cast<const char*>(out), size)).has_value();
    WebPFree(out);
    return ok;
}

/// What the accessibility record saw, one control a line: role, bounds in mark space (x0 y0 x1 y1, then the
/// centre) and label.
std::string tree_text(const ui::a11y::Tree& tree) {
    std::string out;
    for (const auto& n : tree.nodes()) {
        const auto& b = n.bounds;
        out += fmt::format("{} {:.0f} {:.0f} {:.0f} {:.0f} ({:.0f}, {:.0f}) {}\n", static_cast<int>(n.role),
                           b.min_x * MARK_SCALE, b.min_y * MARK_SCALE, b.max_x * MARK_SCALE, b.max_y * MARK_SCALE,
                           b.center_x() * MARK_SCALE, b.center_y() * MARK_SCALE, n.label);
    }
    return out;
}

/// What a frame shows that no picture of the guide may: a control not ready yet or showing the temporary folder
/// the pictures are made in (`label_fault`), a toast, a hover card or hover text. Empty when the frame is clean.
std::string unsettled(app::KavroApp& app, const guide_shots::Hidden& hidden) {
    std::string why;
    const auto add = [&why](std::string_view what) { why += fmt::format("{}{}", why.empty() ? "" : "; ", what); };
    for (const auto& n : app.a11y().nodes()) {
        if (const std::string fault = guide_shots::label_fault(n.label, hidden); !fault.empty()) add(fault);
    }
    for (const auto& t : app.toasts()) add(fmt::format("a toast (\u201c{}\u201d)", t.text));
    if (app.gui().tip()) add(fmt::format("a hover text (\u201c{}\u201d)", app.gui().tip()->text));
    const ImGuiWindow* card = ImGui::FindWindowByName("##float-ed-hover-card");
    if (card != nullptr && card->Active) add("a clip's hover card");
    return why;
}

/// One screen: its script played a few frames apart, then a settled frame kept.
class Camera final : public kavro_os::window::App {
  public:
    /// `hidden`: where the pictures are made, which no kept picture may show; none for the run that only prepares
    /// the project.
    Camera(kavro_os::window::Context& ctx, const app::Folders& folders, std::optional<guide_shots::Hidden> hidden,
           Shot shot, std::string project, bool prepare, std::vector<fs::path> media)
        : folders_(folders),
          hidden_(std::move(hidden)),
          app_(folders, ctx, app::JobMode::Inline),
          shot_(std::move(shot)),
          project_(std::move(project)) {
        app_.use_no_account_server();
        app_.show_menu_bar();
        app_.show_feedback_trigger();
        if (prepare) {
            app_.create_with_files(std::move(media));
        } else {
            app_.rename(project_, "Summer trip");
        }
    }
    kavro_os::window::Image picture;
    std::string seen;
    std::string problem;

    void frame(kavro_os::window::Context& ctx) override {
        app_.ui(ctx);
        ctx.repaint_after(std::chrono::milliseconds(0));
        if (++frames_ < 12 || --pause_ > 0) return;
        if (next_ < shot_.acts.size()) {
            play(ctx, shot_.acts[next_++]);
            return;
        }
        if (!hidden_ || kept_) {
            ctx.close();
            return;
        }
        if (!settle_from_) {
            settle(ctx);
            return;
        }
        if (asked_) return;
        const auto now = std::chrono::steady_clock::now();
        if (const std::string why = unsettled(app_, *hidden_); !why.empty()) {
            candidate_.reset();
            if (now - *settle_from_ < SETTLE_LIMIT) return;
            problem += fmt::format("{}: the screen shows {}\n", shot_.name, why);
            ctx.close();
            return;
        }
        if (now - *settle_from_ >= SETTLE_LIMIT) {
            problem += fmt::format("{}: the screen does not come to rest\n", shot_.name);
            ctx.close();
            return;
        }
        if (now < look_at_) return;
        asked_ = true;
        ctx.request_screenshot([this, controls = tree_text(app_.a11y())](kavro_os::window::Image image) {
            look(std::move(image), controls);
        });
    }
    void on_exit() override { app_.finish_writes(std::chrono::seconds(10)); }
    kavro_os::window::ClearColor clear_color() const override { return {12 / 255.0f, 12 / 255.0f, 12 / 255.0f, 1}; }

  private:
    // A clean frame is kept once the next one a while later is the same, so that no glide, fade or late save is
    // caught half way.
    void look(kavro_os::window::Image image, const std::string& controls) {
        asked_ = false;
        if (candidate_ && candidate_->rgba == image.rgba && seen == controls) {
            picture = std::move(image);
            kept_ = true;
            return;
        }
        candidate_ = std::move(image);
        seen = controls;
        look_at_ = std::chrono::steady_clock::now() + STILL_FOR;
    }

    // The script is done: the pointer leaves the window (no hover card or hover text stays) and the toasts' time
    // runs out; the frame is kept once the screen is clean.
    void settle(kavro_os::window::Context& ctx) {
        ctx.inject(std::vector<InputEvent>{{InputEvent::Kind::Move, -100, -100, 0, {}}}, {});
        app_.set_toast_clock([] { return std::chrono::steady_clock::now() + std::chrono::hours(1); });
        settle_from_ = std::chrono::steady_clock::now();
    }

    void play(kavro_os::window::Context& ctx, const Act& act) {
        pause_ = 8;
        switch (act.kind) {
            case Act::Kind::Open:
                app_.open(project_);
                pause_ = 40;
                return;
            case Act::Kind::Command:
                (void)app_.run_command(act.what, 0);
                return;
            case Act::Kind::Key:
                ctx.inject(std::vector<InputEvent>{{InputEvent::Kind::KeyDown, 0, 0, 0, act.what},
                                                   {InputEvent::Kind::KeyUp, 0, 0, 0, act.what}},
                           {});
                return;
            case Act::Kind::Type:
                ctx.inject(std::vector<InputEvent>{{InputEvent::Kind::Text, 0, 0, 0, act.what}}, {});
                return;
            case Act::Kind::Wait:
                pause_ = act.nth;
                return;
            case Act::Kind::Patch:
                patch_project(act);
                return;
            case Act::Kind::Camera:
                add_camera();
                return;
            case Act::Kind::Captions:
                answer_with_captions();
                return;
            default:
                break;
        }
        const auto* n = node_of(app_.a11y(), act);
        if (n == nullptr) {
            problem += fmt::format("{}: nothing labelled \u201c{}\u201d to point at\n", shot_.name, act.what);
            return;
        }
        const float x = n->bounds.center_x();
        const float y = n->bounds.center_y();
        if (act.kind == Act::Kind::Scroll) {
            pointer(ctx, x, y, 0, 0);
            ctx.inject(std::vector<InputEvent>{{InputEvent::Kind::Wheel, 0, std::stof(act.with), 0, {}}}, {});
        } else if (act.kind == Act::Kind::Hover) {
            pointer(ctx, x, y, 0, 0);
        } else {
            pointer(ctx, x, y, act.kind == Act::Kind::RightClick ? 1 : 0, act.kind == Act::Kind::DoubleClick ? 2 : 1);
        }
    }

    void patch_project(const Act& act) {
        const fs::path file = folders_.projects / project_ / "project.json";
        std::string text = kavro_os::read_all(file).value_or(std::string{});
        const auto at = text.find(act.what);
        if (at == std::string::npos) {
            problem += fmt::format("{}: the project holds no \u201c{}\u201d to add to\n", shot_.name, act.what);
            return;
        }
        text.insert(at + act.what.size(), act.with);
        if (!kavro_os::atomic_write(file, text))
            problem += fmt::format("{}: the project was not written\n", shot_.name);
    }

    void answer_with_captions() {
        const fs::path file = folders_.data / "talk.srt";
        (void)kavro_os::atomic_write(file,
                                     "1\n00:00:00,500 --> 00:00:02,500\nSo um this is the first cut of our trip\n\n"
                                     "2\n00:00:03,000 --> 00:00:05,500\nuh the sea was calm and the light was warm\n\n"
                                     "3\n00:00:06,000 --> 00:00:08,000\nand then we drove up to the hills\n");
        app_.set_dialogs(editor::Dialogs::canned({file}, folders_.projects.parent_path()));
    }

    void add_camera() {
        const fs::path file = folders_.projects / project_ / "project.json";
        boost::system::error_code ec;
        boost::json::value doc = boost::json::parse(kavro_os::read_all(file).value_or(std::string{}), ec);
        auto* items = doc.is_object() ? doc.as_object().if_contains("items") : nullptr;
        if (ec || items == nullptr || !items->is_array() || items->as_array().size() < 2) {
            problem += fmt::format("{}: the project has no second clip to lay over the first\n", shot_.name);
            return;
        }
        boost::json::object layer =
            boost::json::parse(R"({"id":"cam","lane":0,"start":0,"end":6,"videoOffset":0,)"
                               R"("camera":{"shrink":true},"mask":{"shape":"circle","x":0,"y":0,"w":1,"h":1,)"
                               R"("rotation":0,"feather":0},"transform":{"scale":0.32,"x":0.3,"y":0.28,)"
                               R"("rotation":0}})")
                .as_object();
        layer["visual"] = items->as_array()[1].as_object().at("visual");
        doc.as_object()["overlays"] = boost::json::array{layer};
        if (!kavro_os::atomic_write(file, boost::json::serialize(doc))) {
            problem += fmt::format("{}: the project was not written\n", shot_.name);
        }
    }

    app::Folders folders_;
    std::optional<guide_shots::Hidden> hidden_;
    app::KavroApp app_;
    Shot shot_;
    std::string project_;
    int frames_ = 0;
    int pause_ = 0;
    std::size_t next_ = 0;
    bool asked_ = false;
    bool kept_ = false;
    std::optional<kavro_os::window::Image> candidate_;
    std::chrono::steady_clock::time_point look_at_{};
    std::optional<std::chrono::steady_clock::time_point> settle_from_;
};

kavro_os::window::Options window() {
    kavro_os::window::Options o;
    o.title = "Kavro";
    o.width = WIDTH;
    o.height = HEIGHT;
    o.min_width = 640;
    o.min_height = 400;
    return o;
}

/// Where and how one screen is taken.
struct Take {
    app::Folders folders;
    std::optional<guide_shots::Hidden> hidden;  ///< where the pictures are made; none while only preparing
    std::string project;                        ///< the project's folder name; empty while preparing
    std::vector<fs::path> media;                ///< what the prepared project is made of
    fs::path out;
    float quality = 80;
};

/// Runs one screen over `t.folders`; false with the reason on standard error when no picture came.
bool take(const Take& t, const Shot& shot) {
    const bool prepare = !t.hidden;
    const fs::path& out = t.out;
    kavro_os::window::Image picture;
    std::string seen;
    std::string problem;
    const auto result = kavro_os::window::run(window(), [&](kavro_os::window::Context& ctx) {
        struct Keeper final : kavro_os::window::App {
            std::unique_ptr<Camera> camera;
            kavro_os::window::Image* picture;
            std::string* seen;
            std::string* problem;
            void frame(kavro_os::window::Context& c) override {
                camera->frame(c);
                if (!camera->picture.rgba.empty()) *picture = camera->picture;
                *seen = camera->seen;
                *problem = camera->problem;
            }
            void on_exit() override { camera->on_exit(); }
            kavro_os::window::ClearColor clear_color() const override { return camera->clear_color(); }
        };
        auto keeper = std::make_unique<Keeper>();
        keeper->camera = std::make_unique<Camera>(ctx, t.folders, t.hidden, shot, t.project, prepare, t.media);
        keeper->picture = &picture;
        keeper->seen = &seen;
        keeper->problem = &problem;
        return std::unique_ptr<kavro_os::window::App>(std::move(keeper));
    });
    if (!problem.empty()) std::fputs(problem.c_str(), stderr);
    if (!result) {
        std::fprintf(stderr, "%s: the window did not run: %s\n", shot.name.c_str(), result.error().message.c_str());
        return false;
    }
    if (prepare) return true;
    if (picture.width != WIDTH || picture.height != HEIGHT) {
        std::fprintf(stderr, "%s: the picture is %d x %d, not %d x %d\n", shot.name.c_str(), picture.width,
                     picture.height, WIDTH, HEIGHT);
        return false;
    }
    if (!write_webp(picture, out / (shot.name + ".webp"), t.quality)) {
        std::fprintf(stderr, "%s: the picture could not be written\n", shot.name.c_str());
        return false;
    }
    (void)kavro_os::atomic_write(out / (shot.name + ".controls.txt"), seen).has_value();
    std::printf("%s\n", shot.name.c_str());
    return true;
}

/// The prepared data folder: the starter library installed, and one project made of the media files.
std::optional<std::string> prepare(const fs::path& base, const fs::path& starter, const std::vector<fs::path>& media,
                                   const fs::path& out) {
    const fs::path library = base / "data" / "library";
    (void)kavro_starter::install(starter, library,
                                 [](const std::string& p) { std::fprintf(stderr, "%s\n", p.c_str()); });
    const Take t{{base / "data", base / "projects"}, std::nullopt, "", media, base, 0};
    if (!take(t, {"prepare", {wait(60)}})) return std::nullopt;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(base / "projects", ec)) {
        if (!fs::exists(entry.path() / "project.json")) continue;
        // The document the screens start from, for writing their patches.
        std::error_code copied;
        fs::copy_file(entry.path() / "project.json", out / "project.json", fs::copy_options::overwrite_existing,
                      copied);
        return entry.path().filename().string();
    }
    std::fputs("no project was made of the media files\n", stderr);
    return std::nullopt;
}

void copy_tree(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::remove_all(to, ec);
    fs::create_directories(to.parent_path(), ec);
    fs::copy(from, to, fs::copy_options::recursive, ec);
}

// The screens' folders: the defaults of the home in HOME, which must hold neither yet (they are made and removed
// for every screen, so a person's own folders are never used).
std::optional<app::Folders> shown_folders() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        std::fputs("HOME is not set: the screens' folders go in a home of their own\n", stderr);
        return std::nullopt;
    }
    app::FolderEnv env;
    env.home = home;
    const app::Folders folders = app::Folders::resolve(env, 0);
    for (const fs::path& f : {folders.data, folders.projects}) {
        std::error_code ec;
        if (fs::exists(f, ec)) {
            std::fprintf(stderr, "%s already exists: the pictures are taken in a home of their own (HOME)\n",
                         f.c_str());
            return std::nullopt;
        }
    }
    return folders;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string only;
    float quality = 80;
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--only" && i + 1 < args.size()) {
            only = args[++i];
        } else if (args[i] == "--quality" && i + 1 < args.size()) {
            quality = std::stof(args[++i]);
        } else {
            rest.push_back(args[i]);
        }
    }
    if (rest.size() < 3) {
        std::fputs("usage: kavro_guide_shots OUT_FOLDER STARTER_LIBRARY MEDIA_FILE... [--only NAME] [--quality Q]\n",
                   stderr);
        return 2;
    }
    const fs::path out = rest[0];
    const fs::path starter = rest[1];
    std::vector<fs::path> media(rest.begin() + 2, rest.end());
    fs::create_directories(out);
    kavro_text::live::install_graphic_reader();
    kavro_text::screen::install_painters();
    kavro_text::live::install_text_masks();

    const auto shown = shown_folders();
    if (!shown) return 1;
    const guide_shots::Hidden hidden{fs::temp_directory_path().string(), "kavro-guide-shots"};
    const fs::path work = kavro_os::folders::fresh_temp_dir(hidden.work_name);
    const fs::path base = work / "base";
    const auto project = prepare(base, starter, media, out);
    if (!project) return 1;
    auto items = kavro_qm::library::read_item_folder(base / "data" / "library");
    for (const auto& p : library_watch::install(items)) std::fprintf(stderr, "%s\n", p.c_str());
    for (const auto& p : kavro_text::live::load_world(base / "data" / "fonts", items)) {
        std::fprintf(stderr, "%s\n", p.c_str());
    }
    int failed = 0;
    for (const Shot& shot : shots()) {
        if (!only.empty() && shot.name != only) continue;
        copy_tree(base / "data", shown->data);
        copy_tree(base / "projects", shown->projects);
        const Take t{*shown, hidden, *project, {}, out, quality};
        if (!take(t, shot)) ++failed;
        std::error_code ec;
        fs::remove_all(shown->data, ec);
        fs::remove_all(shown->projects, ec);
    }
    std::error_code ec;
    fs::remove_all(work, ec);
    return failed == 0 ? 0 : 1;
}

// A window app that draws the application object's frames, for tests that drive `KavroApp` headlessly, and what
// such tests look up in the accessibility record.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "kavro_editor/app/app.h"
#include "kavro_editor/app/project_store.h"
#include "kavro_editor/editor/dialogs.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/ui.h"
#include "kavro_os/folders.h"
#include "kavro_os/headless.h"
#include "kavro_os/process.h"
#include "kavro_os/window.h"
#include "kavro_test/ffmpeg.h"
#include "support/toast_time.h"

namespace support {

/// The media files `ffmpeg_made` made in this test program, by what made them: a suite's tests mostly open the same
/// generated clips, and encoding one under the sanitizers costs more than many of the tests that read it. Each test
/// gets a copy of its own, so what it does to the file stays its own; the folder goes when the program ends.
class MadeMedia {
  public:
    static MadeMedia& instance() {
        static MadeMedia made;
        return made;
    }
    MadeMedia(const MadeMedia&) = delete;
    MadeMedia& operator=(const MadeMedia&) = delete;
    ~MadeMedia() {
        std::error_code ec;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    }

    /// The file made by `key` earlier in this program, if any.
    [[nodiscard]] std::optional<std::filesystem::path> find(const std::string& key) const {
        const auto it = made_.find(key);
        return it == made_.end() ? std::nullopt : std::optional(it->second);
    }
    /// Keeps a copy of `file`, made by `key`.
    void keep(const std::string& key, const std::filesystem::path& file) {
        std::error_code ec;
        if (folder_.empty()) folder_ = kavro_os::folders::fresh_temp_dir("kavro-test-media");
        const auto kept = folder_ / (std::to_string(made_.size()) + file.extension().string());
        if (std::filesystem::copy_file(file, kept, std::filesystem::copy_options::overwrite_existing, ec)) {
            made_.emplace(key, kept);
        }
    }

  private:
    MadeMedia() = default;
    std::filesystem::path folder_;
    std::map<std::string, std::filesystem::path> made_;
};

/// Makes `name` in `dir` with the ffmpeg tool from the given input arguments; false when it cannot. Made from
/// generated inputs alone (no argument names a file), the same arguments and file type give a copy of the file made
/// the first time.
inline bool ffmpeg_made(const std::filesystem::path& dir, std::string_view name, const std::vector<std::string>& args) {
    const std::filesystem::path out = dir / name;
    const bool generated = std::none_of(args.begin(), args.end(), [](const std::string& a) {
        std::error_code ec;
        return std::filesystem::exists(a, ec);
    });
    std::string key = out.extension().string();
    for (const auto& a : args) key += '\0' + a;
    auto& made = MadeMedia::instance();
    if (generated) {
        if (const auto kept = made.find(key)) {
            std::error_code ec;
            if (std::filesystem::copy_file(*kept, out, std::filesystem::copy_options::overwrite_existing, ec)) {
                return true;
            }
        }
    }
    std::vector<std::string> cmd = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
    cmd.insert(cmd.end(), args.begin(), args.end());
    cmd.push_back(out.string());
    const auto done = kavro_os::process::run_output(kavro_test::ffmpeg::reproducible(std::move(cmd)), 1 << 16);
    const bool ok = done && done->exit_code == 0;
    if (ok && generated) made.keep(key, out);
    return ok;
}

/// `ffmpeg_made`, failing the test when the file cannot be made.
inline std::filesystem::path ffmpeg(const std::filesystem::path& dir, std::string_view name,
                                    const std::vector<std::string>& args) {
    EXPECT_TRUE(ffmpeg_made(dir, name, args)) << "ffmpeg could not make " << name;
    return dir / name;
}

struct Drive final : kavro_os::window::App {
    kavro_editor::app::KavroApp* app = nullptr;

    Drive() = default;
    explicit Drive(kavro_editor::app::KavroApp& a) : app(&a) {}

    void frame(kavro_os::window::Context& ctx) override { app->ui(ctx); }
    void on_exit() override {}
    kavro_os::window::ClearColor clear_color() const override { return {}; }
};

/// The last node drawn with this label (and role): overlays are drawn after the page and lie on top of it.
inline const kavro_editor::ui::a11y::Node* last_node(const kavro_editor::ui::a11y::Tree& tree, std::string_view label,
                                                     std::optional<kavro_editor::ui::a11y::Role> role = std::nullopt) {
    const kavro_editor::ui::a11y::Node* found = nullptr;
    for (const auto& n : tree.nodes()) {
        if (n.label == label && (!role || n.role == *role)) {
            found = &n;
        }
    }
    return found;
}

/// Whether `b` comes after `a` in reading order: on a lower row, or on the same row (within a pixel) further right.
inline bool reads_after(const kavro_editor::ui::a11y::Node& a, const kavro_editor::ui::a11y::Node& b) {
    return b.bounds.min_y > a.bounds.min_y + 1 ||
           (std::abs(b.bounds.min_y - a.bounds.min_y) <= 1 && b.bounds.min_x > a.bounds.min_x);
}

/// A test that draws the application's frames itself in a headless window and acts through the accessibility
/// record; the test makes `app`.
class AppFrames : public ::testing::Test, public kavro_os::window::App {
  protected:
    using Role = kavro_editor::ui::a11y::Role;

    void frame(kavro_os::window::Context& ctx) override { app->ui(ctx); }
    void on_exit() override {}
    kavro_os::window::ClearColor clear_color() const override { return {}; }

    void step() { window.frame(*this); }
    /// Makes `app` over the program's real project store in `data` (its "data" and "projects" folders), with
    /// `dialogs` when given, and draws its first frames.
    void start_on_store(const std::filesystem::path& data,
                        std::optional<kavro_editor::app::Dialogs> dialogs = std::nullopt) {
        app = std::make_unique<kavro_editor::app::KavroApp>(
            kavro_editor::app::Folders{data / "data", data / "projects", data / "other edition's projects"}, window,
            kavro_editor::app::JobMode::Inline, kavro_editor::app::open_store(data / "projects"));
        toast_time.hold(*app);  // a toast stays until the test moves `toast_time`
        if (dialogs) {
            app->set_dialogs(std::move(*dialogs));
        }
        first_frames();
    }
    /// The first frames of a new application: fonts take effect from the second.
    void first_frames() {
        step();
        step();
    }
    const kavro_editor::ui::a11y::Node* node(std::string_view label, std::optional<Role> role = std::nullopt) {
        return last_node(app->a11y(), label, role);
    }
    /// A click on the middle of the labelled node, then one frame.
    void click(std::string_view label, std::optional<Role> role = std::nullopt) {
        const auto* n = node(label, role);
        ASSERT_NE(n, nullptr) << "no node " << label;
        window.click(*this, n->bounds.center_x(), n->bounds.center_y());
        step();
    }
    std::vector<std::string> toast_texts() const {
        std::vector<std::string> out;
        for (const auto& t : app->toasts()) {
            out.push_back(t.text);
        }
        return out;
    }
    bool toasted(std::string_view text) const {
        const auto all = toast_texts();
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    void right_click(std::string_view label) {
        const auto* n = node(label, Role::Button);
        ASSERT_NE(n, nullptr) << "no node " << label;
        window.move_pointer(n->bounds.center_x(), n->bounds.center_y());
        step();
        window.set_button(1, true);
        step();
        window.set_button(1, false);
        step();
    }

    kavro_os::window::Headless window{1440, 940};
    ToastTime toast_time;  ///< what the application's toasts are shown and expire on
    std::unique_ptr<kavro_editor::app::KavroApp> app;
};

}  // namespace support

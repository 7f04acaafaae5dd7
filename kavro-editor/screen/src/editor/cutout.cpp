#include "kavro_editor/editor/cutout.h"

#include <fmt/format.h>

#include <system_error>

#include "kavro_core/picture.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/inspector/fields.h"
#include "kavro_editor/ui.h"
#include "kavro_editor/widgets.h"
#include "kavro_render/cutout.h"
#include "kavro_speech/segment.h"

namespace kavro_editor::editor::cutout {
namespace {

namespace fs = std::filesystem;
namespace segment = kavro_speech::segment;
namespace picture = kavro_core::picture;

constexpr float ROW = 34;
constexpr std::string_view LABEL = "Remove the background";
constexpr std::string_view MERGE = "cutout";
constexpr std::string_view ABOUT =
    "Keeps the person and clears the rest, by AI on this computer. Better keeps hair and edges finer but is slow: the "
    "player shows Fast while it plays, the export uses Better.";

bool file_here(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

void write_mode(Session& session, const details::Target& target, int mode) {
    (void)session.change_extra(target, LABEL, MERGE, [mode](kavro_core::json::Object& o) {
        if (mode == 0) {
            o.erase(picture::CUTOUT);
        } else if (mode == 1) {
            o[picture::CUTOUT] = true;
        } else {
            o[picture::CUTOUT] = "better";
        }
    });
}

}  // namespace

void install_models(const fs::path& data_folder) {
    segment::set_segment_model(segment::segment_model_path(data_folder));
    if (const fs::path matte = segment::matte_model_path(data_folder); file_here(matte)) {
        segment::set_matte_model(matte);
    }
    kavro_render::cutout::install(&segment::cut_out_level);
}

int mode_of(const kavro_core::json::Object& values) { return static_cast<int>(picture::picture_of(values).cutout); }

bool better_here(const std::optional<fs::path>& data_folder) {
    return data_folder && file_here(segment::matte_model_path(*data_folder));
}

void start_download(Session& session, CutoutUi& cui, const std::optional<fs::path>& data_folder) {
    if (!data_folder) return;
    const fs::path file = segment::matte_model_path(*data_folder);
    if (file_here(file)) {
        cui.failed.reset();
        segment::set_matte_model(file);
        kavro_render::cutout::GENERATION.fetch_add(1);
        session.say("The better cut-out is ready");
        return;
    }
    // No model downloads come with this build: the network is the file the user puts in its folder.
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    cui.failed = fmt::format(
        "This build can't download the better model. Put {} in {}, then try again; until then "
        "Fast stands in.",
        segment::MATTE_FILE, file.parent_path().string());
}

float section(const ui::Ui& ui, const tokens::Ed& ed, Session& session, CutoutUi& cui,
              const std::optional<fs::path>& data_folder, const details::Target& target,
              const kavro_core::json::Object& values, std::string_view label, float x, float y, float width) {
    const inspector::Colours c = details::kit_colours(ed);
    const int mode = mode_of(values);
    if (inspector::switch_busy(ui, c, {x, y, x + width, y + ROW}, label, mode != 0, ABOUT, false)) {
        write_mode(session, target, mode != 0 ? 0 : 1);
    }
    if (mode == 0) return ROW;

    const float half = (width - 8) / 2;
    const auto choice = [&](float left, std::string_view name, bool selected) {
        const ui::Rect r{left, y + 36, left + half, y + 64};
        const std::string id = fmt::format("ed-cutout-{}", name);
        return selected ? view::btn_primary_named(ui, ed, r, name, name, std::nullopt, id).clicked
                        : view::btn(ui, ed, r, name, std::nullopt, id).clicked;
    };
    if (choice(x, "Fast", mode == 1) && mode != 1) write_mode(session, target, 1);
    if (choice(x + half + 8, "Better", mode == 2) && mode != 2) {
        write_mode(session, target, 2);
        if (!better_here(data_folder)) start_download(session, cui, data_folder);
    }
    float row = y + 70;
    // The fast segmenter is not carried by this build either: say where it goes while it is missing.
    if (data_folder && !file_here(segment::segment_model_path(*data_folder))) {
        const fs::path file = segment::segment_model_path(*data_folder);
        row += widgets::paragraph(ui,
                                  fmt::format("The person cut-out model isn't on this computer: put {} in {}.",
                                              segment::SEGMENT_FILE, file.parent_path().string()),
                                  fonts::sf(400, 12), ed.text_muted, x, row, width) +
               8;
    }
    if (cui.failed) {
        row += widgets::paragraph(ui, *cui.failed, fonts::sf(400, 12), ed.text_muted, x, row, width) + 6;
        if (view::btn(ui, ed, {x, row, x + 100, row + 28}, "Try again", std::nullopt, "ed-cutout-again").clicked) {
            cui.failed.reset();
            start_download(session, cui, data_folder);
        }
        row += 36;
    } else if (mode == 2 && !better_here(data_folder)) {
        const std::string text = fmt::format("Download ({} MB)", BETTER_MB);
        const auto r = view::btn_primary_named(ui, ed, {x, row, x + 150, row + 28}, text, text, std::nullopt,
                                               "ed-cutout-download");
        if (r.hovered) ui::tooltip(ui, "Better needs its AI model once; until then Fast stands in.");
        if (r.clicked) start_download(session, cui, data_folder);
        row += 36;
    }
    return row - y;
}

}  // namespace kavro_editor::editor::cutout

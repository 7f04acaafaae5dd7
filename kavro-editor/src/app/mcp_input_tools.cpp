// The tools through which an outside application uses the window as a person would: the parts on screen, and
// clicks, drags, scrolls, typing and key presses played into the window as its own input, one step a frame.
#include <fmt/format.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <utility>

#include "kavro_core/text.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/mcp/input.h"
#include "kavro_media/picture.h"
#include "mcp_kit.h"

namespace kavro_editor::app::mcp_tools {

namespace bj = boost::json;
using mcp::Reply;

namespace {

std::string_view role_name(ui::a11y::Role role) {
    switch (role) {
        case ui::a11y::Role::Button:
            return "Button";
        case ui::a11y::Role::Label:
            return "Label";
        case ui::a11y::Role::RadioButton:
            return "RadioButton";
        case ui::a11y::Role::TextField:
            return "TextInput";
        case ui::a11y::Role::CheckBox:
            return "CheckBox";
        case ui::a11y::Role::Slider:
            return "Slider";
        case ui::a11y::Role::Image:
            return "Image";
    }
    return "Unknown";
}

// A coordinate as a sort key: truncated toward zero, saturated.
int edge_key(float v) {
    if (!(v > static_cast<float>(INT_MIN))) {
        return INT_MIN;
    }
    if (v >= static_cast<float>(INT_MAX)) {
        return INT_MAX;
    }
    return static_cast<int>(v);
}

}  // namespace

std::vector<mcp::UiPart> ui_parts(const ui::a11y::Tree& tree) {
    std::vector<mcp::UiPart> out;
    for (const auto& n : tree.nodes()) {
        const std::string_view label = kavro_core::text::trim(n.label);
        if (label.empty()) {
            continue;
        }
        const auto& b = n.bounds;
        if (!(b.max_x > b.min_x) || !(b.max_y > b.min_y)) {
            continue;
        }
        mcp::UiPart p;
        p.role = role_name(n.role);
        p.label = label;
        p.left = b.min_x;
        p.top = b.min_y;
        p.right = b.max_x;
        p.bottom = b.max_y;
        p.enabled = n.enabled;
        p.toggled = n.checked;
        out.push_back(std::move(p));
    }
    std::stable_sort(out.begin(), out.end(), [](const mcp::UiPart& a, const mcp::UiPart& b) {
        return std::pair(edge_key(a.top), edge_key(a.left)) < std::pair(edge_key(b.top), edge_key(b.left));
    });
    return out;
}

namespace kit {

namespace {

constexpr std::size_t MOST_LINES = 500;

std::string lowered(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::string part_line(const mcp::UiPart& p) {
    std::string line = fmt::format("{} \"{}\"", p.role, p.label);
    if (!p.value.empty() && p.value != p.label) {
        line += fmt::format(" = {}", p.value);
    }
    line += fmt::format(" @ x{:.0f} y{:.0f} w{:.0f} h{:.0f}", p.left, p.top, p.right - p.left, p.bottom - p.top);
    if (!p.enabled) {
        line += " (disabled)";
    }
    if (p.toggled) {
        line += *p.toggled ? " (on)" : " (off)";
    }
    return line;
}

Reply ui_answer(const std::vector<mcp::UiPart>& parts, const std::string& filter) {
    std::string out;
    std::size_t lines = 0;
    for (const auto& p : parts) {
        if (!filter.empty() && lowered(p.label).find(filter) == std::string::npos &&
            lowered(p.value).find(filter) == std::string::npos) {
            continue;
        }
        if (lines == MOST_LINES) {
            out += "\n\u2026 more: use filter";
            break;
        }
        if (lines > 0) {
            out += '\n';
        }
        out += part_line(p);
        ++lines;
    }
    return Reply::text(lines == 0 ? std::string("Nothing matches.") : out);
}

std::optional<Wait> get_ui(KavroApp& app, kavro_os::window::Context&, mcp::Call call) {
    auto& plugin = app.mcp().plugin();
    plugin.want_parts();
    const std::string filter = lowered(text_arg(call, "filter").value_or(""));
    if (const auto& parts = plugin.parts()) {
        return now(call, ui_answer(*parts, filter));
    }
    // The record starts with the next frame.
    return Wait{std::move(call),
                [filter](KavroApp& a, kavro_os::window::Context&) -> std::optional<Reply> {
                    const auto& parts = a.mcp().plugin().parts();
                    return parts ? std::optional<Reply>(ui_answer(*parts, filter)) : std::nullopt;
                },
                SHOWN_AFTER + 2, "The screen's parts weren't recorded (is the window showing?)."};
}

// The window's picture at `width_limit` pixels wide at most, one pixel a point or smaller, as a JPEG after the
// answer's words; the words alone when the picture can't be made.
Reply after_input(const kavro_os::window::Image& image, std::uint32_t width_limit, const std::string& said, float ppp) {
    const auto w = static_cast<std::size_t>(std::max(image.width, 0));
    const auto h = static_cast<std::size_t>(std::max(image.height, 0));
    if (w == 0 || h == 0 || image.rgba.size() / 4 / w < h) {
        return Reply::text(said);
    }
    const float per_point = std::isfinite(ppp) && ppp >= 0.5f ? ppp : 0.5f;
    const auto points_w =
        std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(static_cast<float>(w) / per_point)));
    const std::uint32_t target_w = std::min(points_w, width_limit);
    const auto target_h = std::max<std::uint32_t>(
        1, static_cast<std::uint32_t>(std::lround(static_cast<double>(h) * target_w / static_cast<double>(w))));
    kavro_media::picture::Picture p{image.rgba, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)};
    if (target_w != w || target_h != h) {
        p = kavro_media::picture::scaled(p, target_w, target_h);
    }
    const auto jpeg = kavro_media::picture::jpeg(p, 82);
    if (!jpeg) {
        return Reply::text(said);
    }
    const double factor = static_cast<double>(points_w) / target_w;
    const std::string caption =
        std::abs(factor - 1.0) < 0.01
            ? fmt::format("{} The window now ({} \u00d7 {}, one pixel a point).", said, target_w, target_h)
            : fmt::format("{} The window now ({} \u00d7 {}: multiply coordinates by {:.3f} for click).", said, target_w,
                          target_h, factor);
    return Reply::image_jpeg(*jpeg, caption);
}

// Answers an input tool once its steps have played and the window has drawn two more frames after the one that took
// the last of them, with a picture of the window unless `see` is false. A step given to the window in one frame
// reaches the widgets in the next (the frame under way has read its input already), so counting from the frame
// that gave it answered a drag before its release reached the timeline: its edit landed after the answer and after
// the calls sent with it.
Wait after_steps(mcp::Call call, std::string said, bool see, std::uint32_t width) {
    struct Progress {
        int frames_left = SHOWN_AFTER + 1;
        std::shared_ptr<std::optional<kavro_os::window::Image>> picture;
        float ppp = 1;
    };
    auto progress = std::make_shared<Progress>();
    Wait wait{std::move(call),
              [progress, said = std::move(said), see, width](KavroApp& a,
                                                             kavro_os::window::Context& ctx) -> std::optional<Reply> {
                  auto& pr = *progress;
                  if (pr.picture) {
                      if (!pr.picture->has_value()) {
                          return std::nullopt;
                      }
                      return after_input(**pr.picture, width, said, pr.ppp);
                  }
                  if (!a.mcp().plugin().idle() || --pr.frames_left > 0) {
                      return std::nullopt;
                  }
                  if (!see) {
                      return Reply::text(said);
                  }
                  pr.picture = std::make_shared<std::optional<kavro_os::window::Image>>();
                  pr.ppp = ctx.pixels_per_point();
                  ctx.request_screenshot(
                      [picture = pr.picture](kavro_os::window::Image image) { *picture = std::move(image); });
                  ctx.repaint_after(std::chrono::milliseconds(0));
                  return std::nullopt;
              },
              LONG_WAIT_FRAMES, "The input didn't finish playing (is the window showing?)."};
    // What the input does (a drag's trim, a key's step) lands as it plays: the calls after it wait for it.
    wait.holds_later = true;
    return wait;
}

std::optional<Wait> input_tool(KavroApp& app, kavro_os::window::Context& ctx, mcp::Call call) {
    if (const auto why = input_refused(app)) {
        return now(call, fail(*why));
    }
    auto& plugin = app.mcp().plugin();
    const auto content = ui::content_rect();
    mcp::input::Screen screen;
    screen.width = content.width();
    screen.height = content.height();
    screen.parts = plugin.parts();
    if (const auto& c = plugin.cursor(); c && c->x >= 0) {
        screen.pointer = std::pair{c->x, c->y};
    }
    const mcp::Held held = mcp::input::modifiers(call.args);
    auto steps = mcp::input::steps(call.tool, call.args, held, screen);
    if (!steps) {
        return now(call, fail(steps.error().message));
    }
    plugin.queue(std::move(*steps));
    ctx.repaint_after(std::chrono::milliseconds(0));
    const bool see = bool_arg(call, "see").value_or(true);
    const auto width =
        static_cast<std::uint32_t>(std::clamp<std::uint64_t>(whole_arg(call, "see_width").value_or(1280), 320, 4000));
    std::string said = fmt::format("{} done.", call.tool);
    return after_steps(std::move(call), std::move(said), see, width);
}

constexpr Tool INPUT_TOOLS[] = {
    {"get_ui", get_ui},     {"click", input_tool},     {"drag", input_tool},
    {"scroll", input_tool}, {"type_text", input_tool}, {"press_key", input_tool},
};

}  // namespace

std::span<const Tool> input_tools() { return INPUT_TOOLS; }

}  // namespace kit

}  // namespace kavro_editor::app::mcp_tools

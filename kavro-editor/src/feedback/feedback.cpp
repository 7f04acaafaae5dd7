#include "kavro_editor/feedback/feedback.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "kavro_editor/account/account_ui.h"
#include "kavro_editor/app/page_services.h"
#include "kavro_editor/crash_reports.h"
#include "kavro_editor/flavor.h"
#include "kavro_media/picture.h"

namespace kavro_editor::feedback {
namespace {

namespace json = boost::json;
using kavro_media::picture::Picture;

constexpr std::size_t MAX_JPEG_BYTES = kavro_net::feedback::MAX_SCREENSHOT_BYTES;

// Rounds to the nearest whole number, halves away from zero.
long rounded(double v) { return std::lround(v); }

// At most `width` pixels wide, the height scaled alike (at least 1).
Picture at_most(const Picture& p, int width) {
    if (p.width <= static_cast<std::uint32_t>(width)) {
        return p;
    }
    const double factor = static_cast<double>(width) / p.width;
    const auto h = static_cast<std::uint32_t>(std::max(1L, rounded(p.height * factor)));
    return kavro_media::picture::scaled(p, static_cast<std::uint32_t>(width), h);
}

}  // namespace

std::optional<AccountResult<void>> SendSlot::take() {
    const std::lock_guard lock(mutex);
    return std::exchange(result, std::nullopt);
}

std::optional<Sender> sender_of(app::PageServices& app) {
    account::AccountUi* account = app.account_ui();
    if (account == nullptr || !account->client) {
        return std::nullopt;
    }
    return Sender{account->client, account->inline_calls};
}

void add_facts(kavro_net::feedback::Value& context, const kavro_net::feedback::Value& facts) {
    if (!facts.is_object()) {
        return;
    }
    if (!context.is_object()) {
        context = json::object();
    }
    json::object& into = context.get_object();
    for (const auto& [key, value] : facts.get_object()) {
        // `insert_or_assign` keeps an existing key where it stands.
        into.insert_or_assign(key, value);
    }
}

std::shared_ptr<SendSlot> start_send(kavro_net::feedback::FeedbackNote note, const Sender& sender,
                                     std::function<void()> wake) {
    // Every note says which edition sent it, the crash reports' too.
    note.app = std::string(flavor::edition(flavor::FLAVOR.load()).server_word);
    auto slot = std::make_shared<SendSlot>();
    auto run = [note = std::move(note), api = sender.api, weak = std::weak_ptr<SendSlot>(slot),
                wake = std::move(wake)]() mutable {
        add_facts(note.context, kavro_net::feedback::computer_facts());
        auto result = kavro_net::feedback::send(*api, note);
        // A slot nobody listens to any more is let go.
        if (const auto kept = weak.lock()) {
            const std::lock_guard lock(kept->mutex);
            kept->result = std::move(result);
        }
        if (wake) {
            wake();
        }
    };
    if (sender.inline_calls) {
        run();
    } else {
        std::thread(std::move(run)).detach();
    }
    return slot;
}

bool beta_version(std::string_view version) { return version.find("-beta") != std::string_view::npos; }

kavro_net::feedback::PageContext page_context(app::PageServices& app, std::string_view page) {
    const ui::Rect window = ui::content_rect();
    kavro_net::feedback::PageContext c;
    c.page = std::string(page);
    c.language = "en";
    c.theme = app.night() ? "dark" : "light";
    c.window_width = window.width();
    c.window_height = window.height();
    // The toolkit does not say the monitor's size here: the window's stands for it.
    c.screen_width = window.width();
    c.screen_height = window.height();
    c.scale = app.gui().window().pixels_per_point();
    c.beta = beta_version(crash_reports::version());
    return c;
}

std::optional<std::string> shot_jpeg(const kavro_os::window::Image& picture, const ShotPick& pick, float scale) {
    // The window layer hands pictures over with straight alpha already; the colour channels are used as they are.
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgba.size() < static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4) {
        return std::nullopt;
    }
    Picture whole{picture.rgba, static_cast<std::uint32_t>(picture.width), static_cast<std::uint32_t>(picture.height)};
    Picture cut = whole;
    if (pick.kind == ShotPick::Kind::Area) {
        const double s = scale;
        const long w = picture.width, h = picture.height;
        const long left = std::clamp(rounded(s * pick.area.min_x), 0L, w - 1);
        const long top = std::clamp(rounded(s * pick.area.min_y), 0L, h - 1);
        const long cw = std::clamp(rounded(s * (pick.area.max_x - pick.area.min_x)), 1L, w - left);
        const long ch = std::clamp(rounded(s * (pick.area.max_y - pick.area.min_y)), 1L, h - top);
        cut = Picture{std::vector<std::uint8_t>(static_cast<std::size_t>(cw * ch * 4)), static_cast<std::uint32_t>(cw),
                      static_cast<std::uint32_t>(ch)};
        for (long y = 0; y < ch; ++y) {
            const auto from = whole.rgba.begin() + ((top + y) * w + left) * 4;
            std::copy_n(from, cw * 4, cut.rgba.begin() + y * cw * 4);
        }
    }
    const Picture fitted = at_most(cut, MAX_SHOT_WIDTH);
    for (const int quality : {82, 60}) {
        auto bytes = kavro_media::picture::jpeg(fitted, quality);
        if (!bytes) {
            return std::nullopt;
        }
        if (bytes->size() <= MAX_JPEG_BYTES) {
            return bytes;
        }
    }
    return kavro_media::picture::jpeg(at_most(cut, SMALL_SHOT_WIDTH), 60);
}

void FeedbackUi::collect(kavro_os::window::Context& window) {
    if (!rx) {
        return;
    }
    auto result = rx->take();
    if (!result) {
        return;
    }
    rx.reset();
    if (*result) {
        state = {State::Kind::Sent, std::nullopt};
        note.clear();
        free_thumbs(window);
        shots.clear();
        thumbs.clear();
        return;
    }
    const auto& error = result->error();
    if (error.code == "unavailable") {
        state = {State::Kind::Failed, "Feedback needs your Kavro account."};
    } else if (error.code == "invalid_argument") {
        state = {State::Kind::Failed, error.message};
    } else {
        state = {State::Kind::Failed, std::nullopt};
    }
}

void FeedbackUi::add_shot(std::string jpeg) {
    if (shots.size() >= kavro_net::feedback::MAX_SCREENSHOTS) {
        return;
    }
    shots.push_back(std::move(jpeg));
    thumbs.emplace_back();
}

void FeedbackUi::remove_shot(std::size_t index, kavro_os::window::Context& window) {
    if (index >= shots.size()) {
        return;
    }
    if (index < thumbs.size()) {
        if (thumbs[index]) {
            window.free_texture(thumbs[index]->id);
        }
        thumbs.erase(thumbs.begin() + static_cast<std::ptrdiff_t>(index));
    }
    shots.erase(shots.begin() + static_cast<std::ptrdiff_t>(index));
}

std::optional<kavro_os::window::Image> FeedbackUi::take_got() {
    const std::lock_guard lock(got->mutex);
    return std::exchange(got->picture, std::nullopt);
}

std::optional<ui::Texture> FeedbackUi::thumb(std::size_t index, kavro_os::window::Context& window) {
    if (index >= shots.size()) {
        return std::nullopt;
    }
    thumbs.resize(shots.size());
    if (thumbs[index]) {
        return thumbs[index];
    }
    const auto& bytes = shots[index];
    const auto decoded = kavro_media::picture::load_picture(
        {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, std::numeric_limits<std::uint32_t>::max());
    if (!decoded || decoded->width == 0 || decoded->height == 0) {
        return std::nullopt;
    }
    const double s = std::min(160.0 / decoded->width, 120.0 / decoded->height);
    const auto w = static_cast<std::uint32_t>(std::max(1L, rounded(decoded->width * s)));
    const auto h = static_cast<std::uint32_t>(std::max(1L, rounded(decoded->height * s)));
    const Picture small = kavro_media::picture::scaled(*decoded, w, h);
    kavro_os::window::Image image{static_cast<int>(w), static_cast<int>(h), small.rgba};
    const auto id = window.load_texture(fmt::format("fb-shot-{}-{}", index, bytes.size()), image);
    if (!id) {
        return std::nullopt;
    }
    thumbs[index] = ui::Texture{*id, static_cast<int>(w), static_cast<int>(h)};
    return thumbs[index];
}

void FeedbackUi::free_thumbs(kavro_os::window::Context& window) {
    for (auto& t : thumbs) {
        if (t) {
            window.free_texture(t->id);
        }
        t.reset();
    }
}

}  // namespace kavro_editor::feedback

// The thread's pictures: one reader at a time decodes the pictures asked for, the UI thread makes their textures.
#include "kavro_editor/chat/stills.h"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>

namespace kavro_editor::chat::stills {

namespace fs = std::filesystem;
namespace pic = kavro_media::picture;

// Runs on the reader's job, so it uses its arguments only and none of the state of `Stills`.
// Nothing is returned for a picture that can't be shown.
std::optional<pic::Picture> decode(const real_chat::Pics::Source& source, const std::optional<fs::path>& folder) {
    using Kind = real_chat::Pics::Source::Kind;
    if (source.kind == Kind::DataUrl) return pic::load_thumb(pic::DataUrl{source.text}, MAX_HEIGHT);
    if (!folder) return std::nullopt;
    // The path was checked when the thread named it; a link inside the project may still lead out of it.
    std::error_code ec;
    // Both paths are resolved through their links before they are compared. With root /p/a, a link
    // that ends at /p/b/x.png gives "../b/x.png", and the leading ".." refuses it.
    const auto root = fs::canonical(*folder, ec);
    if (ec) return std::nullopt;
    const auto file = fs::canonical(fs::path(source.text), ec);
    if (ec || !fs::is_regular_file(file, ec)) return std::nullopt;
    const auto rel = file.lexically_relative(root);
    if (rel.empty() || *rel.begin() == "..") return std::nullopt;
    // The resolved path is loaded, not `source.text`, so it is the path that was just checked.
    return pic::load_thumb(pic::LocalFile{file}, MAX_HEIGHT);
}

Stills::~Stills() {
    // The window frees what is left with itself; only the reader is stopped here.
    reads_.stop();
}

// Frees at once, without the wait for the next frame that `show` arranges through `retired_`.
void Stills::clear(ui::Gui& gui) {
    for (const auto& [index, texture] : done_) {
        if (texture) gui.window().free_texture(texture->id);
    }
    for (const auto& [frame, id] : retired_) gui.window().free_texture(id);
    done_.clear();
    retired_.clear();
    wanted_.clear();
}

void Stills::show(ui::Gui& gui, std::shared_ptr<const real_chat::Pics> pics) {
    // Compares the pointers, not the contents: the same reading shown again keeps its textures,
    // while a new reading of the same chat starts over.
    if (pics == pics_) return;
    // Textures drawn in this frame stay until the next one.
    for (const auto& [index, texture] : done_) {
        if (texture) retired_.emplace_back(gui.frame(), texture->id);
    }
    done_.clear();
    wanted_.clear();
    pics_ = std::move(pics);
    // A read still running carries the old number, which is how `pump` knows to drop its pictures.
    ++round_;
}

void Stills::pump(ui::Gui& gui) {
    std::erase_if(retired_, [&](const auto& r) {
        // A texture retired in frame 7 is kept for the rest of that frame and freed by the first
        // pump from frame 8 on.
        if (r.first >= gui.frame()) return false;
        gui.window().free_texture(r.second);
        return true;
    });
    for (auto& read : reads_.drain()) {
        const bool current = read.round == round_;
        for (auto& [index, picture] : read.pictures) {
            if (!current) continue;
            std::optional<ui::Texture> texture;
            if (picture && picture->width > 0 && picture->height > 0) {
                ++decoded_;
                const auto w = static_cast<int>(picture->width), h = static_cast<int>(picture->height);
                // The name holds the round as well as the index, so picture 0 of one thread and
                // picture 0 of the next have different names.
                const auto made = gui.window().load_texture(fmt::format("chat-still-{}-{}", round_, index),
                                                            kavro_os::window::Image{w, h, std::move(picture->rgba)});
                if (made) texture = ui::Texture{*made, w, h};
            }
            // A picture that failed is stored too, as an empty entry. `texture` then finds it and
            // does not ask for it again in this round.
            done_[index] = texture;
        }
        // Cleared for a stale read as well; otherwise pictures of the new thread with the same
        // indexes would count as asked for and never be read.
        reading_.clear();
    }
    // One job runs at a time. Indexes asked for meanwhile gather in `wanted_` and go out together
    // in the next one.
    if (job_.running() || wanted_.empty() || !pics_) return;
    std::vector<std::pair<std::size_t, real_chat::Pics::Source>> work;
    // The sources are copied, so the job does not depend on `pics_`, which `show` may replace
    // meanwhile. The indexes are in range because `texture` checks them and `show` empties
    // `wanted_` with every change.
    for (const auto i : wanted_) work.emplace_back(i, pics_->sources[i]);
    reading_ = std::move(wanted_);
    wanted_.clear();
    job_ = kavro_core::work::start(
        reads_,
        [work = std::move(work), folder = pics_->folder, round = round_](const std::stop_token& stop) {
            Read read{round, {}};
            for (const auto& [index, source] : work) {
                // Stopping takes effect between pictures: the one being decoded is finished, and
                // the rest are left out of the read.
                if (stop.stop_requested()) break;
                read.pictures.emplace_back(index, decode(source, folder));
            }
            return read;
        },
        gui.window().waker());
}

// Never waits for a decode: it returns nothing until the picture is ready, so the caller has to
// ask again in a later frame.
std::optional<ui::Texture> Stills::texture(ui::Gui& gui, real_chat::Pic pic) {
    pump(gui);
    if (!pic || !pics_ || *pic >= pics_->sources.size()) return std::nullopt;
    if (const auto it = done_.find(*pic); it != done_.end()) return it->second;
    const bool asked = std::find(wanted_.begin(), wanted_.end(), *pic) != wanted_.end() ||
                       std::find(reading_.begin(), reading_.end(), *pic) != reading_.end();
    if (!asked) {
        wanted_.push_back(*pic);
        // Starts the read at once when no job is running, instead of at the next call.
        pump(gui);
    }
    return std::nullopt;
}

}  // namespace kavro_editor::chat::stills

// The freeze frame: which frame, reading it on a job, and the step that puts the still on the track.
#include "kavro_editor/editor/freeze_work.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stop_token>
#include <utility>

#include "kavro_core/edits/freeze.h"
#include "kavro_core/format.h"
#include "kavro_core/frame_grid.h"
#include "kavro_core/key_values/resolve.h"
#include "kavro_core/media_files.h"
#include "kavro_core/speed.h"
#include "kavro_core/text.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/speed_tab.h"
#include "kavro_media/decode.h"
#include "kavro_media/import.h"
#include "kavro_media/picture.h"

namespace kavro_editor::editor::speed_tab {
namespace {

namespace json = kavro_core::json;
namespace model = kavro_core::model;
namespace freeze = kavro_core::edits::freeze;

/// The largest side of a frozen frame, in pixels.
constexpr std::uint32_t MAX_SIDE = 1920;
/// The most characters of a still's title.
constexpr std::size_t TITLE_CHARS = 60;

// The first `n` characters of UTF-8 text (a character is a lead byte and its continuation bytes).
std::string first_chars(std::string_view s, std::size_t n) {
    std::size_t count = 0;
    std::size_t at = 0;
    for (; at < s.size(); ++at) {
        if ((static_cast<unsigned char>(s[at]) & 0xC0U) != 0x80U) {
            if (count == n) break;
            ++count;
        }
    }
    return std::string(s.substr(0, at));
}

// A file name without its extension when that is two to four ASCII letters or digits.
std::string_view without_short_ext(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return name;
    const std::string_view ext = name.substr(dot + 1);
    const bool plain =
        ext.size() >= 2 && ext.size() <= 4 && std::all_of(ext.begin(), ext.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) != 0 && static_cast<unsigned char>(c) < 128;
        });
    return plain ? name.substr(0, dot) : name;
}

bool is_local(const model::Visual& v) { return model::source(v) == std::optional<std::string_view>("local"); }

// The source visual's credits the still keeps, unless the footage is the user's own.
std::optional<json::Object> frame_of(const model::Visual& v) {
    if (is_local(v)) return std::nullopt;
    json::Object out;
    out["id"] = v.id;
    for (const std::string_view key : {"source", "creatorName", "creatorUrl", "sourceUrl", "license", "title"}) {
        if (const auto* value = v.extra->if_contains(key)) {
            out[key] = *value;
        }
    }
    return out;
}

// The cut showing time `t`: the last whose start is at or before it, the first when it lies before every start.
std::optional<std::size_t> cut_at(const kavro_core::lists::List<model::Item>& items, double t) {
    if (items.empty()) return std::nullopt;
    std::size_t found = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].start <= t) found = i;
    }
    return found;
}

}  // namespace

std::string still_title(const model::Visual& visual, std::string_view keyword) {
    std::string_view title;
    if (is_local(visual)) {
        title = without_short_ext(model::creator_name(visual).value_or(""));
    } else if (const auto t = model::title(visual); t && !t->empty()) {
        title = *t;
    } else {
        title = keyword;
    }
    std::string out = first_chars(kavro_core::text::trim_ascii(title), TITLE_CHARS);
    return out.empty() ? std::string("Clip") : out;
}

tl::expected<FreezeAsk, EditorError> freeze_ask(const Session& s) {
    if (s.doc.project.kind == model::Kind::Lyric) {
        return tl::make_unexpected(EditorError{std::string()});
    }
    // The playhead snapped down to its frame, without the player's hold on the last frame: at the very end of the
    // last cut no frame of it is left to freeze.
    const double t = kavro_core::frame_grid::shown_start(s.playhead, s.doc.frame_rate());
    const auto& items = s.doc.project.items;
    const auto index = cut_at(items, t);
    const model::Item* cut = index ? &items[*index] : nullptr;
    if (cut == nullptr || model::is_gap(*cut) || !cut->shot().visual || cut->shot().visual->kind != "video" ||
        !(t < cut->end)) {
        return tl::make_unexpected(EditorError{std::string(FREEZE_OFF_CLIP)});
    }
    if (model::is_lyric_screen(cut->extra.get())) {
        return tl::make_unexpected(EditorError{std::string(FREEZE_LYRIC)});
    }
    const auto file = kavro_core::media_files::local_file(s.doc.folder, *cut->shot().visual);
    if (!file) {
        return tl::make_unexpected(EditorError{std::string(FREEZE_UNREAD)});
    }
    auto clip = JobClip::of(s, details::Cut{*index});
    if (!clip) {
        return tl::make_unexpected(EditorError{std::string(FREEZE_OFF_CLIP)});
    }
    FreezeAsk ask;
    ask.index = *index;
    ask.time = t;
    ask.clip = std::move(*clip);
    ask.folder = s.doc.folder;
    ask.file = *file;
    ask.source_time = cut->shot().video_offset + kavro_core::speed::clip_offset_at(model::shown(*cut), t - cut->start);
    ask.name = fmt::format("{} — frame {}", still_title(*cut->shot().visual, cut->shot().keyword),
                           kavro_core::format::format_timecode(t));
    ask.frame_of = frame_of(*cut->shot().visual);
    return ask;
}

tl::expected<kavro_media::import::StoredPicture, EditorError> frozen_picture(const FreezeAsk& ask) {
    const auto unread = tl::make_unexpected(EditorError{std::string(FREEZE_UNREAD)});
    auto reader = kavro_media::decode::VideoReader::open(ask.file, MAX_SIDE, MAX_SIDE,
                                                         kavro_media::decode::Decoding::SoftwareOnly);
    if (!reader) return unread;
    auto frame = reader->take_at(ask.source_time);
    if (!frame || frame->width == 0 || frame->height == 0 ||
        frame->rgba.size() < std::size_t{frame->width} * frame->height * 4) {
        return unread;
    }
    const kavro_media::picture::Picture picture{std::move(frame->rgba), frame->width, frame->height};
    const auto png = kavro_media::picture::png(picture);
    if (!png) return unread;
    auto still = kavro_media::import::store_picture(ask.folder, *png, "png", ask.name);
    if (!still) return unread;
    if (ask.frame_of) {
        json::set(still->visual.extra, "frameOf", *ask.frame_of);
    }
    return std::move(*still);
}

bool put_freeze(Session& s, const FreezeAsk& asked, model::Visual still) {
    // The frame lands on the cut it was read from, wherever that cut is now, at the same moment of it.
    const auto found = asked.clip.find(s);
    if (!found) {
        s.say(lost_sentence(found.error(), "its frame was being read"));
        return false;
    }
    FreezeAsk ask = asked;
    ask.index = std::get<details::Cut>(*found).index;
    ask.time = asked.time - asked.clip.start + s.doc.project.items[ask.index].start;
    const double fps = s.doc.frame_rate();
    const freeze::LookAt look = [](const model::Item& cut, double local) {
        return json::Kept(kavro_core::key_values::at_time(cut.extra, local));
    };
    const bool own = s.doc.project.kind == model::Kind::Own;
    // Made on the step's own copy of the track, whose cuts carry the marks by which the layers linked to the cuts
    // after the still follow them later.
    std::optional<std::size_t> at;
    const bool done = s.edit(
        {.label = fmt::format("Froze cut {} at {}", ask.index + 1, kavro_core::format::format_timecode(ask.time))},
        [&](Snapshot next) {
            auto frozen = own ? freeze::freeze_own(next.items, ask.index, still, look, ask.time, fps)
                              : freeze::freeze_voice(next.items, ask.index, still, look, ask.time, fps);
            if (frozen) {
                next.items = std::move(frozen->first);
                at = frozen->second;
            }
            return next;
        });
    if (!at) {
        s.say(FREEZE_OFF_CLIP);
        return false;
    }
    if (done) {
        s.editing.pick = Pick{};
        s.editing.pick.cut = *at;
    }
    return done;
}

tl::expected<model::Visual, EditorError> Freezing::Stills::store(const FreezeAsk& ask) {
    // Held while the picture is stored, so that no read lets go of the same still's file meanwhile.
    const std::lock_guard lock(mutex_);
    auto stored = frozen_picture(ask);
    if (!stored) return tl::make_unexpected(stored.error());
    if (const auto place = model::local_path(stored->visual)) {
        Use& use = uses_[std::string(*place)];
        ++use.reads;
        use.made = use.made || stored->written;
    }
    return std::move(stored->visual);
}

void Freezing::Stills::landed(const model::Visual& still) {
    const std::lock_guard lock(mutex_);
    const auto place = model::local_path(still);
    if (!place) return;
    Use& use = uses_[std::string(*place)];
    use.reads = std::max(use.reads - 1, 0);
    use.landed = true;
}

void Freezing::Stills::let_go(const std::filesystem::path& folder, const model::Visual& still) {
    const std::lock_guard lock(mutex_);
    const auto place = model::local_path(still);
    if (!place) return;
    const auto found = uses_.find(*place);
    if (found == uses_.end()) return;
    Use& use = found->second;
    use.reads = std::max(use.reads - 1, 0);
    if (use.reads > 0 || use.landed) return;
    if (use.made) {
        std::error_code ec;
        std::filesystem::remove(folder / std::string(*place), ec);
    }
    uses_.erase(found);
}

Freezing::~Freezing() {
    // The reads still running end first (a read holds the still it stores), then what none will land goes.
    job_.request_stop();
    for (auto& j : leaving_) j.request_stop();
    finish();
    while (auto read = done_->try_receive()) let_go(*read);
}

void Freezing::let_go(const Read& read) {
    if (read.still) stills_->let_go(read.ask.folder, *read.still);
}

bool Freezing::start(Session& s) {
    if (busy()) {
        s.say("A frame is being frozen already.");
        return false;
    }
    auto ask = freeze_ask(s);
    if (!ask) {
        if (!ask.error().message.empty()) s.say(ask.error().message);
        return false;
    }
    job_ = kavro_core::work::Job(
        [done = done_, stills = stills_, serial = ++serial_,
         ask = std::move(*ask)](const std::stop_token& stop) mutable {
            // A read dropped before it began stores no picture.
            tl::expected<model::Visual, EditorError> still =
                stop.stop_requested() ? tl::expected<model::Visual, EditorError>(
                                            tl::make_unexpected(EditorError{std::string(FREEZE_UNREAD)}))
                                      : stills->store(ask);
            done->send(Read{serial, std::move(ask), std::move(still)});
        },
        wake);
    pending_ = true;
    return true;
}

void Freezing::finish() {
    job_.join();
    for (auto& j : leaving_) j.join();
}

bool Freezing::poll(Session& s) {
    std::erase_if(leaving_, [](kavro_core::work::Job& j) {
        if (j.running()) return false;
        j.join();
        return true;
    });
    while (auto read = done_->try_receive()) {
        if (!pending_ || read->serial != serial_) {
            let_go(*read);  // the read of a dropped freeze
            continue;
        }
        pending_ = false;
        job_.join();
        job_ = {};
        if (!read->still) {
            s.say(read->still.error().message);
        } else if (put_freeze(s, read->ask, *read->still)) {
            stills_->landed(*read->still);
        } else {
            let_go(*read);
        }
        return true;
    }
    return false;
}

bool Freezing::drop() {
    if (!pending_) return false;
    pending_ = false;
    ++serial_;
    job_.request_stop();
    // Moved aside rather than joined: the UI thread never waits for the read.
    leaving_.push_back(std::move(job_));
    job_ = {};
    return true;
}

}  // namespace kavro_editor::editor::speed_tab

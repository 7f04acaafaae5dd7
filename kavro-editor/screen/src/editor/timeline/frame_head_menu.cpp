// A head's drag of a layer or music row onto another lane of its kind, the request a head's button made (run
// after the ruler is drawn), the options menu of a row, and the lane sizes it keeps.
#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "editor/timeline/frame.h"
#include "kavro_editor/editor/captions/languages.h"
#include "kavro_editor/editor/captions/panel.h"
#include "kavro_editor/editor/cover.h"
#include "kavro_editor/editor/edit/rules.h"
#include "kavro_editor/editor/timeline/heads.h"
#include "kavro_editor/editor/timelines.h"
#include "kavro_editor/editor/tracks_view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::timeline {

namespace heads {

// Builds the key under which set_lane_size stores a row's height and lane_size finds it again: a
// two-letter prefix and the zero-based lane, so the third overlay lane is "ov2". Captions have one
// fixed key without a number. Main and voice rows give nullopt, which both callers treat as "no
// stored size". sizes_after_delete takes these keys apart again, so a new form of key has to keep
// the number at the end.
std::optional<std::string> lane_key(const TrackId& row) {
    switch (row.kind) {
        case TrackId::Kind::Captions:
            return "captions";
        case TrackId::Kind::Overlay:
            return fmt::format("ov{}", row.lane);
        case TrackId::Kind::Music:
            return fmt::format("mu{}", row.lane);
        case TrackId::Kind::Effects:
            return fmt::format("fx{}", row.lane);
        case TrackId::Kind::Main:
        case TrackId::Kind::Voice:
            break;
    }
    return std::nullopt;
}

// Size 1 is the default and is stored as the absence of an entry, so the map holds just the lanes
// that differ from it. A size above 2 has no name in SIZE_NAMES and also clears the entry, which
// keeps the index below in range.
void set_lane_size(std::map<std::string, std::string>& sizes, const TrackId& row, std::uint8_t size) {
    const auto key = lane_key(row);
    if (!key) {
        return;
    }
    if (size == 1 || size > 2) {
        sizes.erase(*key);
    } else {
        sizes[*key] = std::string(SIZE_NAMES[size]);
    }
}

// Moves the stored sizes up after a lane was deleted, so that the lanes below the gap keep their
// heights. With prefix "ov" and lane 1, "ov0" stays, "ov1" is dropped and "ov2" becomes "ov1";
// "mu2" and "captions" are copied unchanged. The result is a new map, because renaming keys inside
// the map being walked would disturb the walk.
std::map<std::string, std::string> sizes_after_delete(const std::map<std::string, std::string>& sizes,
                                                      std::string_view prefix, std::uint64_t lane) {
    std::map<std::string, std::string> out;
    for (const auto& [key, size] : sizes) {
        // Splits the key at its first digit. A key without digits gets an empty tail, from_chars
        // then reports an error, and the key counts as not numbered.
        const auto digit = std::find_if(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; });
        const std::string_view head(key.data(), static_cast<std::size_t>(digit - key.begin()));
        const std::string_view tail(key.data() + head.size(), key.size() - head.size());
        std::uint64_t n = 0;
        const auto [end, error] = std::from_chars(tail.data(), tail.data() + tail.size(), n);
        // The number must reach the very end of the key; something like "ov1x" is not a lane key
        // and is kept as it stands.
        const bool numbered = digit != key.end() && error == std::errc{} && end == tail.data() + tail.size();
        if (!numbered || head != prefix || n < lane) {
            out.insert_or_assign(key, size);
        } else if (n > lane) {
            // Two lanes cannot meet on one key here: the entry equal to lane matches neither
            // branch and falls away, so its key is free for the next one. As n is greater than
            // lane, n - 1 cannot wrap below zero.
            out.insert_or_assign(fmt::format("{}{}", head, n - 1), size);
        }
    }
    return out;
}

// The inverse of set_lane_size. A row without a key, a row without an entry and an entry with an
// unknown name all give nullopt; head_options shows that as size 1.
std::optional<std::uint8_t> lane_size(const std::map<std::string, std::string>& sizes, const TrackId& row) {
    const auto key = lane_key(row);
    const auto found = key ? sizes.find(*key) : sizes.end();
    if (found == sizes.end()) {
        return std::nullopt;
    }
    for (std::uint8_t i = 0; i < 3; ++i) {
        if (found->second == SIZE_NAMES[i]) {
            return i;
        }
    }
    return std::nullopt;
}

}  // namespace heads

namespace {

using TrackKind = TrackId::Kind;

}  // namespace

// Runs once per frame in three steps that depend on their order: a press records the source row, a
// move past the threshold finds and outlines the target, and the release stores a Move request.
// The drag is cleared last, since in the frame of the release the button is already up and the
// source is still needed. The session is not changed here; head_action carries the request out.
void Frame::head_drag(const std::vector<HeadRow>& rows) {
    auto& drag = p_.view.heads.drag;
    const ImGuiIO& io = ImGui::GetIO();
    const auto p = ui::pointer();
    const float x0 = r_.min_x;
    const auto top_of = [&](const HeadRow& row) { return static_cast<float>(origin_.second + row.top); };
    // A drag can begin only in the head column below the ruler, and not in lyric mode. The press
    // is not compared with the buttons of the head, so pressing a button of a layer or music row
    // records a drag as well.
    if (io.MouseClicked[0] && p && !lyric() && p->first >= x0 && p->first <= lanes_.min_x &&
        p->second >= lanes_.min_y + RULER && p->second <= lanes_.max_y) {
        for (const HeadRow& row : rows) {
            const bool movable = row.id.kind == TrackKind::Overlay || row.id.kind == TrackKind::Music;
            if (movable && p->second >= top_of(row) && p->second < top_of(row) + row.height) {
                drag = heads::HeadDrag{row.id, p->first, p->second};
                break;
            }
        }
    }
    // Up to 6 points of movement still count as a click, so a slightly shaky press on a head's
    // button does not turn into a move of the row.
    if (drag && p && std::hypot(p->first - drag->x, p->second - drag->y) > 6) {
        std::vector<const HeadRow*> kin;
        for (const HeadRow& row : rows) {
            if (row.id.kind == drag->source.kind) {
                kin.push_back(&row);
            }
        }
        // Sorted by position on screen, because the fallback below takes the front row as the
        // topmost and the back row as the lowest.
        std::sort(kin.begin(), kin.end(), [](const HeadRow* a, const HeadRow* b) { return a->top < b->top; });
        const HeadRow* target = nullptr;
        const HeadRow* source = nullptr;
        for (const HeadRow* row : kin) {
            if (p->second >= top_of(*row) && p->second < top_of(*row) + row->height) {
                target = row;
            }
            if (row->id == drag->source) {
                source = row;
            }
        }
        // With the pointer on no row of the kind, a position above the first one picks the first
        // and any other position picks the last. A music row dragged far up over the layers
        // therefore lands on the first music lane.
        if (target == nullptr && !kin.empty()) {
            target = p->second < top_of(*kin.front()) ? kin.front() : kin.back();
        }
        if (target != nullptr) {
            const auto outline = [&](const HeadRow& row, ui::Color c, float width) {
                ui::stroke_rect(
                    ui_, {x0, top_of(row) + 1, lanes_.min_x - 1, top_of(row) + static_cast<float>(row.height) - 1}, c,
                    4, width);
            };
            if (io.MouseDown[0]) {
                if (source != nullptr) {
                    outline(*source, colors_.border, 1);
                }
                outline(*target, colors_.accent, 2);
                ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
            }
            // Letting go over the source row itself asks for nothing. The request takes the place
            // of one that a button stored earlier in the same frame.
            if (io.MouseReleased[0] && !(target->id == drag->source)) {
                head_request_ = HeadRequest{HeadRequest::Kind::Move, drag->source, target->id, {0, 0}};
            }
        }
    }
    // Also ends a drag whose release was not turned into a request, for example when there was no
    // pointer position in that frame.
    if (!io.MouseDown[0]) {
        drag.reset();
    }
}

// Carries out at most one stored request and then shows the options popup. Both paths end in
// head_options, so a popup that was open stays on screen in frames without a request, and one just
// asked for appears in the same frame.
void Frame::head_action() {
    if (!head_request_) {
        head_options();
        return;
    }
    // The request is taken out before it runs, so it is carried out once and not again in the next
    // frame.
    const HeadRequest ask = *std::exchange(head_request_, std::nullopt);
    auto& options = p_.view.heads.options;
    switch (ask.kind) {
        case HeadRequest::Kind::Lock:
            session_.toggle_track(TrackSwitch::Lock, ask.row);
            break;
        case HeadRequest::Kind::Hide:
            session_.toggle_track(TrackSwitch::Hide, ask.row);
            break;
        case HeadRequest::Kind::Mute:
            session_.toggle_track(TrackSwitch::Mute, ask.row);
            break;
        case HeadRequest::Kind::Options:
            // The options button works as a switch: a second click on the same row closes the
            // popup, while a click on another row moves it there with that button's position.
            if (options && options->row == ask.row) {
                options.reset();
            } else {
                options = heads::Options{ask.row, ask.at};
            }
            break;
        case HeadRequest::Kind::Move:
            (void)session_.move_track(ask.row, ask.to);
            break;
        case HeadRequest::Kind::Cover:
            cover::open_cover(session_, p_.cover);
            break;
    }
    head_options();
}

// The options popup of a row: the main track's height and waveform size (editor-wide) and its timelines; another
// row's height (kept per project) and the deletion of the row with its clips, which asks first.
void Frame::head_options() {
    auto& options = p_.view.heads.options;
    if (!options) {
        return;
    }
    // Music rows have their own popup, so nothing below handles them.
    if (options->row.kind == TrackKind::Music) {
        lane_volume_pop();
        return;
    }
    static constexpr std::string_view SIZES[] = {"Short", "Default", "Tall"};
    // Makes the three size rows and flags the current one. The position of a label is the size
    // number itself, which is cast to TrackSize or WaveSize or given to set_lane_size later, so
    // the labels must stay in that order.
    const auto size_rows = [](std::uint8_t now, std::array<std::string_view, 3> labels) {
        std::vector<tracks_view::Row> rows;
        for (std::uint8_t i = 0; i < 3; ++i) {
            rows.push_back({std::string(labels[i]), i == now, true});
        }
        return rows;
    };
    // A copy, because the options are reset before the choice is applied and the row is still read
    // after that.
    const TrackId row = options->row;
    std::vector<tracks_view::Section> sections;
    const bool main = row.kind == TrackKind::Main;
    std::string_view id = "ed-track-menu";
    if (main) {
        id = "ed-main-track-menu";
        sections.push_back(
            {"Track height", size_rows(static_cast<std::uint8_t>(p_.track_size), {SIZES[0], SIZES[1], SIZES[2]})});
        sections.push_back(
            {"Audio waveform size", size_rows(static_cast<std::uint8_t>(p_.wave_size), {"Small", "Default", "Large"})});
        // Being last, this section can be left out without shifting the numbers of the two before
        // it, by which the choice is told apart below.
        if (kavro_core::model::is_own(session_.doc.project)) {
            const bool room = timelines::count(session_) < timelines::MAX_TIMELINES;
            sections.push_back({"Timeline", {{"New timeline", false, room}, {"Duplicate timeline", false, room}}});
        }
    } else {
        sections.push_back({"Row height", size_rows(heads::lane_size(p_.lane_sizes, row).value_or(1),
                                                    {SIZES[0], SIZES[1], SIZES[2]})});
        // Deleting is offered when the row holds clips and is not locked.
        const bool deletable = session_.clips_on_track(row) != 0 && !session_.editing.locked.contains(row);
        sections.push_back({"Track", {{"Delete track", false, deletable}}});
    }
    const auto out = tracks_view::pop_rows(ui_, ed_, id, sections, options->at.first, options->at.second);
    if (out.dismissed) {
        options.reset();
    }
    if (!out.chosen) {
        return;
    }
    options.reset();
    const auto [section, choice] = *out.chosen;
    // Meaningful as a size in the size sections only; the timeline branch reads choice directly,
    // where 0 is a new timeline and 1 a duplicate.
    const auto size = static_cast<std::uint8_t>(choice);
    if (main && section == 0) {
        p_.track_size = static_cast<TrackSize>(size);
    } else if (main && section == 1) {
        p_.wave_size = static_cast<WaveSize>(size);
    } else if (main) {
        (void)timelines::add(session_, p_.timelines, choice == 1 ? timelines::Copy::Yes : timelines::Copy::No);
    } else if (section == 0) {
        heads::set_lane_size(p_.lane_sizes, row, size);
    } else {
        // Nothing is deleted yet: the row is just noted as the one to ask about.
        p_.view.heads.delete_ask = row;
    }
}

}  // namespace kavro_editor::editor::timeline

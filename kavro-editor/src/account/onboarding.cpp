/*
 * Drives the download screen shown before the editor starts, and a quiet variant of it that has no
 * screen. Each frame, screen measures what is on disk, draws the face, the bar and any error, and
 * calls setup.finish once everything has arrived. Model files come through one detached thread,
 * which reports through the counters and the locked outcome of the job kept in OnboardUi. Library
 * items are fetched by the hub after a call to want, and progress is read back from its index. The
 * flags in OnboardUi keep a request or a change of mood from being repeated every frame.
 */
#include "kavro_editor/account/onboarding.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <tuple>

#include "kavro_editor/fonts.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::account::onboarding {

namespace models = kavro_net::models;

namespace {

constexpr ui::Color GREY{136, 136, 136, 255};
constexpr ui::Color TRACK{42, 42, 42, 255};
constexpr ui::Color FILL{241, 92, 41, 255};
constexpr ui::Color ERROR_INK{255, 138, 128, 255};
// Counted from the moment the models are done: after this long, a library index that has not come
// no longer holds the screen back.
constexpr double LIBRARY_WAIT_S = 20;
constexpr double BEAT_S = 2.6;

// Kinds outside KINDS are neither measured nor requested by library_bytes, so they cannot hold up
// the end of the downloads.
bool counted_kind(std::string_view kind) { return std::find(KINDS.begin(), KINDS.end(), kind) != KINDS.end(); }

void set_outcome(const ModelsJob& job, std::string text) {
    // The download thread writes the text while the drawing thread reads it each frame, so both
    // sides take this lock. An empty text means success; anything else is the error to show.
    const std::lock_guard lock(job.outcome->mutex);
    job.outcome->text = std::move(text);
}

// The idle beat's gesture by its count.
void beat(face::Face& f, std::uint64_t beats, double now) {
    // Clears what the last beat left behind: without this, the LookAround of case 2 would run on
    // into the shake of case 3.
    f.act = Act::Idle;
    f.eyes_shut = false;
    f.look_target = {0, 0};
    // The gestures repeat every five beats: a count going from 4 to 5 comes back to case 0.
    switch (beats % 5) {
        case 0:
            f.set_mood(Mood::Happy);
            break;
        case 1:
            f.set_mood(Mood::Surprised);
            f.hop_at = now;
            break;
        case 2:
            f.set_mood(Mood::Neutral);
            f.act = Act::LookAround;
            break;
        case 3:
            f.set_mood(Mood::Puzzled);
            f.shake_at = now;
            break;
        default:
            f.set_mood(Mood::Happy);
            f.hop_at = now;
            break;
    }
}

// Drops the running gesture along with the mood, so a look-around does not go on under a sad face.
void calm_face(face::Face& f, Mood mood) {
    f.act = Act::Idle;
    f.eyes_shut = false;
    f.look_target = {0, 0};
    f.set_mood(mood);
}

}  // namespace

std::vector<models::SpeechModel> ready_models(std::uint8_t flavor) {
    std::vector<models::SpeechModel> all(models::WHISPER_MODELS.begin(), models::WHISPER_MODELS.end());
    if (flavor == 1) all.insert(all.end(), models::SIGLIP_FILES.begin(), models::SIGLIP_FILES.end());
    // Entries without a checksum are left out here, so they are neither downloaded nor counted in
    // the total.
    std::erase_if(all, [](const models::SpeechModel& m) { return m.sha256.empty(); });
    return all;
}

// Nothing while the job runs, an empty text after success, and otherwise the words of the error.
// The text is copied under the lock.
std::optional<std::string> ModelsJob::result() const {
    const std::lock_guard lock(outcome->mutex);
    return outcome->text;
}

void start_models(OnboardUi& onboard, const Setup& setup) {
    // A running job is left alone, while a finished or failed one is replaced, which is what lets
    // "Try again" call this at any time.
    if (onboard.job && !onboard.job->result()) return;
    onboard.job.emplace();
    // The copy leads to the same counters and outcome as onboard.job, so what the thread writes
    // through it is what model_bytes and result read.
    const ModelsJob job = *onboard.job;
    // Nothing to fetch: the outcome is known at once, and no thread is needed for it.
    const bool all_kept = std::all_of(setup.models.begin(), setup.models.end(), [&](const models::SpeechModel& m) {
        return models::model_path(setup.data_folder, m).has_value();
    });
    if (all_kept) {
        set_outcome(job, "");
        return;
    }
    // Everything is captured by value because the detached thread can outlast this call and the
    // setup it was given.
    auto body = [job, models_list = setup.models, folder = setup.data_folder, repaint = setup.repaint,
                 options = setup.download] {
        std::string outcome;
        for (std::size_t i = 0; i < models_list.size(); ++i) {
            // Kept files are passed over, so a new try goes on from what is missing: with file 0
            // on disk and file 1 failed, it starts at 1.
            if (models::model_path(folder, models_list[i])) continue;
            // The position is that of the full list, kept files included, because model_bytes
            // compares it with positions in setup.models.
            job.index->store(i);
            job.bytes->store(0);
            auto got = models::download(
                folder, models_list[i],
                [&](std::uint64_t received) {
                    job.bytes->store(received);
                    if (repaint) repaint();
                },
                job.stop, options);
            // The first failure ends the run and its words become the outcome; the files after it
            // are not tried.
            if (!got) {
                outcome = got.error().words();
                break;
            }
        }
        // The outcome is set before the repaint is asked for, so the frame that follows can
        // already see it.
        set_outcome(job, std::move(outcome));
        if (repaint) repaint();
    };
    try {
        std::thread(std::move(body)).detach();
    } catch (const std::system_error&) {
        // A thread that cannot start must still leave an outcome. Without one the job would count
        // as running for good, and start_models would refuse every new try.
        set_outcome(job, models::DownloadError{models::Failed{}}.words());
    }
}

// Gives the total first, then what has arrived. With sizes 100 and 50, the first kept and the
// second at 20 bytes, the result is {150, 120}.
std::pair<std::uint64_t, std::uint64_t> model_bytes(const OnboardUi& onboard, const Setup& setup) {
    std::uint64_t total = 0, done = 0;
    const bool running = onboard.job && !onboard.job->result();
    // SIZE_MAX matches no position, so once the job has ended a half-fetched file no longer
    // counts.
    const std::size_t current = running ? onboard.job->index->load() : SIZE_MAX;
    for (std::size_t i = 0; i < setup.models.size(); ++i) {
        const auto& m = setup.models[i];
        total += m.size;
        if (models::model_path(setup.data_folder, m)) {
            done += m.size;
        } else if (i == current) {
            // The cap keeps a file that sends more than its listed size from taking more than its
            // share of the bar.
            done += std::min(m.size, onboard.job->bytes->load());
        }
    }
    return {total, done};
}

LibraryCount library_bytes(const library::LibraryHub& hub) {
    LibraryCount count;
    const auto index = hub.index();
    // Without an index both the total and the missing list stay empty, which looks the same as a
    // complete library; where_now therefore tests the index itself.
    if (!index || index->empty()) return count;
    const auto kept = hub.live() ? hub.live()->current() : nullptr;
    for (const auto& row : index->rows()) {
        if (!row.shown || !counted_kind(row.kind)) continue;
        // Counting at least one byte gives an item without a recorded size some weight, so the bar
        // cannot be full while it is missing.
        const std::uint64_t size = std::max<std::uint64_t>(row.size + (row.file ? row.file->bytes : 0), 1);
        // The same key is used to look an item up and to request it. A row with id "42" and no
        // app_id becomes "dl:42".
        const std::string key = row.app_id ? *row.app_id : "dl:" + row.id;
        ++count.items;
        count.total += size;
        if (kept && kavro_editor::library::kept_item(*kept, row.kind, key)) {
            count.done += size;
        } else {
            count.missing.emplace_back(row.kind, key);
        }
    }
    return count;
}

// Rounds to the nearest million: 1,499,999 bytes give 1 and 1,500,000 give 2.
std::uint64_t megabytes(std::uint64_t bytes) { return (bytes + 500'000) / 1'000'000; }

Progress progress_of(std::uint64_t model_total, std::uint64_t model_done, const LibraryCount& lib) {
    // One measure for the bar, its figure and its words: a failed model download leaves all three at what arrived,
    // rather than a bar moved on by the library's small items.
    const std::uint64_t total = model_total + lib.total;
    const std::uint64_t done = std::min(model_done + lib.done, total);
    Progress out;
    out.fraction = total == 0 ? 0.0 : static_cast<double>(done) / static_cast<double>(total);
    // Rounded down so that 100 % is not shown early: 996 of 1000 bytes reads 99 %.
    out.percent = fmt::format("{} %", static_cast<int>(std::floor(100 * out.fraction)));
    out.line = fmt::format("{} MB of {} MB", megabytes(done), megabytes(total));
    // The test guards the unsigned subtraction from wrapping; 10 items with 3 missing give 7.
    const std::size_t fetched = lib.items >= lib.missing.size() ? lib.items - lib.missing.size() : 0;
    if (lib.items > 0 && model_done >= model_total && !lib.missing.empty()) {
        out.line += fmt::format(" \u00b7 transitions, effects and styles {} of {}", fetched, lib.items);
    }
    return out;
}

namespace {

// Where the downloads are in this frame: the library's and the models' bytes, what stops them and whether all
// arrived.
struct Where {
    LibraryCount lib;
    std::uint64_t model_total = 0;
    std::uint64_t model_done = 0;
    std::optional<std::string> error;
    bool finished = false;
};

Where where_now(OnboardUi& onboard, const Setup& setup, double now) {
    // A failed job still exists, so it is not started again every frame; that waits for "Try
    // again".
    if (!onboard.job) start_models(onboard, setup);
    auto& hub = *setup.library;
    Where w;
    w.lib = library_bytes(hub);
    // While the index has not come the missing list is empty, so the single request is held back
    // until there is something to ask for.
    if (!onboard.asked_library && !w.lib.missing.empty()) {
        hub.want(w.lib.missing);
        onboard.asked_library = true;
    }
    std::tie(w.model_total, w.model_done) = model_bytes(onboard, setup);
    const auto outcome = onboard.job ? onboard.job->result() : std::nullopt;
    const bool models_done = outcome && outcome->empty();
    if (outcome && !outcome->empty()) w.error = outcome;
    if (models_done && !onboard.models_done_at) onboard.models_done_at = now;

    const auto index = hub.index();
    // An index with rows, a hub that is off, or the end of the wait will do. With the models done
    // at 100 s, an absent index stops counting after 120 s.
    const bool library_ready = (index && !index->empty()) || !hub.on() ||
                               (onboard.models_done_at && now - *onboard.models_done_at > LIBRARY_WAIT_S);
    w.finished = library_ready && w.lib.missing.empty() && models_done;

    if (!w.error && hub.on()) {
        const bool offline = !hub.online();
        const bool stalled = onboard.asked_library && !w.lib.missing.empty() && hub.downloading() == 0;
        // With the hub online, a library stall is not reported until the models are done. Offline
        // it is reported at once, unless a model error is already set.
        if (((!library_ready && offline) || stalled) && (models_done || offline)) w.error = std::string(NO_SERVER);
    }
    return w;
}

// The mascot: sad while something stops the downloads, happy again after, and a beat now and then meanwhile.
void mascot(OnboardUi& onboard, const std::optional<std::string>& error, double now) {
    if (!onboard.face) onboard.face = face::drawn_in(now, 1.9);
    auto& f = *onboard.face;
    f.step(now);
    // The sad flag makes this run on the change alone; otherwise the sweat would start afresh on
    // every frame of the error.
    if (error && !onboard.sad) {
        calm_face(f, Mood::Sad);
        f.sweat_at = now;
        onboard.sad = true;
    } else if (!error && onboard.sad) {
        onboard.sad = false;
        // Restarts the gap, so the happy face is held for BEAT_S before the next gesture replaces
        // it.
        onboard.last_beat = now;
        calm_face(f, Mood::Happy);
    } else if (!error && f.intro_over(now) && now - onboard.last_beat > BEAT_S) {
        ++onboard.beats;
        onboard.last_beat = now;
        beat(f, onboard.beats, now);
    }
}

// The title, the size to download, the bar and the line under it (the library's items once the models are in).
void progress(const ui::Ui& ui, const Where& w, float cx, float cy, float left, float width) {
    widgets::text(ui, widgets::CENTER, TITLE, fonts::sf(590, 22), ui::WHITE, cx, cy - 4, 600);
    ui.gui().a11y().add({ui.id_of("onboard-title"), ui::a11y::Role::Label, std::string(TITLE),
                         ui::Rect{cx - 160, cy - 18, cx + 160, cy + 10}, true, std::nullopt});
    const LibraryCount& lib = w.lib;
    const std::uint64_t all_total = w.model_total + lib.total;
    // Once something stops the downloads nothing is downloading: the line says so, over the reason below.
    const std::string subtitle = w.error          ? std::string(STOPPED)
                                 : all_total == 0 ? std::string("Downloading\u2026")
                                                  : fmt::format("Downloading {} MB", megabytes(all_total));
    widgets::text(ui, widgets::CENTER, subtitle, fonts::sf(400, 14), GREY, cx, cy + 33, 600);

    const Progress shown_progress = progress_of(w.model_total, w.model_done, lib);
    const float filled = width * static_cast<float>(shown_progress.fraction);
    ui::fill_rect(ui, ui::Rect::xywh(left, cy + 58, width, 6), TRACK, 3);
    ui::fill_rect(ui, ui::Rect::xywh(left, cy + 58, filled, 6), FILL, 3);
    const std::string& line = shown_progress.line;
    const auto small = fonts::sf(510, 13);
    // The 48 taken off the width is the column of the percentage at the right end, so the two
    // texts do not meet.
    const auto shown = widgets::text(ui, widgets::LEFT_CENTER, line, small, ui::WHITE, left, cy + 86, width - 48);
    ui.gui().a11y().add({ui.id_of("onboard-progress"), ui::a11y::Role::Label, line,
                         ui::Rect{left, cy + 86 - shown.height / 2, left + shown.width, cy + 86 + shown.height / 2},
                         true, std::nullopt});
    widgets::text(ui, widgets::RIGHT_CENTER, shown_progress.percent, small, GREY, left + width, cy + 86, 48);
    ui.gui().a11y().add({ui.id_of("onboard-percent"), ui::a11y::Role::Label, shown_progress.percent,
                         ui::Rect{left + width - 48, cy + 76, left + width, cy + 96}, true, std::nullopt});
}

// What stops the downloads, with "Try again" and "Continue" (which starts the program without them).
void stopped(const ui::Ui& ui, OnboardUi& onboard, const Setup& setup, const std::string& error, float left, float y,
             float width) {
    auto& hub = *setup.library;
    const float h = widgets::paragraph(ui, error, fonts::sf(400, 13), ERROR_INK, left, y, width);
    const theme::Palette palette = theme::Palette::of(true);
    // The buttons hang from the measured height of the error, so a reason that wraps over more
    // lines pushes them down.
    const ui::Rect again = ui::Rect::xywh(left, y + h + 16, width, 36);
    const ui::Rect go_on = ui::Rect::xywh(left, again.min_y + 46, width, 36);
    if (widgets::button(ui, palette, again, "Try again", std::nullopt, widgets::ButtonKind::Primary, false, true)
            .clicked) {
        // Lets where_now send the library request again on the next frame.
        onboard.asked_library = false;
        hub.refresh();
        // Does nothing if the models are still coming, as when the library alone has stalled.
        start_models(onboard, setup);
    }
    if (widgets::button(ui, palette, go_on, "Continue", std::nullopt, widgets::ButtonKind::Plain, false, true)
            .clicked) {
        // The models and the library are fetched separately, so each has to be told to stop before
        // the program goes on.
        if (onboard.job) onboard.job->stop->store(true);
        hub.stop_wanting();
        if (setup.finish) setup.finish();
    }
}

}  // namespace

bool screen(OnboardUi& onboard, const Setup& setup, const ui::Ui& root, const ui::Rect& rect, double now) {
    const Where w = where_now(onboard, setup, now);
    // Every call that finds the downloads finished calls finish again, so the caller should stop
    // calling once this returns true.
    if (w.finished) {
        if (setup.finish) setup.finish();
        if (setup.repaint) setup.repaint();
        return true;
    }

    const ui::Ui ui = ui::begin_floating(root.gui(), "onboarding", rect);
    ui::fill_rect(ui, rect, ui::Color{0, 0, 0, 255});
    // Must come before the painting below, because the first call creates the face.
    mascot(onboard, w.error, now);
    const float cx = rect.center_x(), cy = rect.center_y();
    onboard.face->paint_with(ui, ui::WHITE, ui::WHITE, cx, cy - 84, 72, now);
    // Leaves 48 on either side up to a width of 420: a rect 400 wide gives 304, one 1000 wide
    // gives 420.
    const float width = std::min(rect.width() - 96, 420.0f);
    const float left = cx - width / 2;
    progress(ui, w, cx, cy, left, width);
    if (w.error) stopped(ui, onboard, setup, *w.error, left, cy + 118, width);
    ui::end_floating();
    return false;
}

void fill_in_quietly(OnboardUi& onboard, const Setup& setup, bool onboarded, bool signed_in) {
    // quiet_library is set last and ends the work for good; until then each call tries again.
    if (onboard.quiet_library || !onboarded || !signed_in) return;
    if (!onboard.quiet_models) {
        // Set before the disk is looked at, so the model check and its download are started once,
        // even if that download fails.
        onboard.quiet_models = true;
        const bool missing = std::any_of(setup.models.begin(), setup.models.end(), [&](const models::SpeechModel& m) {
            return !models::model_path(setup.data_folder, m).has_value();
        });
        if (missing) start_models(onboard, setup);
    }
    auto& hub = *setup.library;
    const auto index = hub.index();
    // With the hub on and no index yet, neither branch runs and a later call looks again.
    if (index && !index->empty()) {
        hub.want(library_bytes(hub).missing);
        onboard.quiet_library = true;
    } else if (!hub.on()) {
        hub.want({});
        onboard.quiet_library = true;
    }
}

}  // namespace kavro_editor::account::onboarding

#include "kavro_editor/chat/run_worker.h"

#include <fmt/format.h>
#include <boost/json.hpp>

#include <algorithm>
#include <chrono>

#include "kavro_core/restore_voice.h"
#include "kavro_core/store.h"
#include "kavro_core/utc.h"
#include "kavro_editor/applog.h"
#include "kavro_editor/chat/agent_chat.h"
#include "kavro_editor/chat/run_keep.h"
#include "kavro_run/files.h"
#include "kavro_text/captions/track_words.h"
#include "kavro_voice/generate.h"

namespace kavro_editor::chat::video_run {

namespace bj = boost::json;
namespace rn = kavro_run::run;
namespace files = kavro_run::files;

namespace {

// The history's name for the version a video run keeps.
constexpr std::string_view MADE_THE_VIDEO = "AI \u00b7 Made the video";

std::int64_t added_now() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Why a cut's file is not on this computer, in the words of the run's closing message.
std::string unkept_reason(std::string_view reason) {
    if (reason == "gone") return "the site no longer has it";
    if (reason == "offline") return "the site could not be reached";
    if (reason == "no-file") return "it has no file to fetch";
    if (reason == "failed") return "the site did not send it";
    return "it could not be saved";
}

// The run's steps after it has made its video, each sending what the chat needs to know on `send`.
struct AfterRun {
    Worker& w;
    const std::function<void(Msg)>& send;

    // The project document and its voiceover written into the store, with the files kept for it in its media
    // bin; the sentence of the failure when either could not be.
    std::optional<std::string> save_project(kavro_core::store::Store& store, const rn::Made& made,
                                            std::vector<kavro_core::json::Value> bin) const {
        const auto& s = w.setup;
        files::ProjectHead head{
            w.project_id, w.project_name,  w.script, s.orientation,         s.quality,           s.mix,
            w.eleven,     w.voice_service, w.ai33,   agent_chat::now_iso(), s.cut_lengths.first, s.cut_lengths.second,
            s.seed};
        bj::value doc = files::project_data(head, made);
        // The video's words are its captions: they show from the start (the style the Captions tab starts from),
        // so the picture carries them and the caption exports can be used at once.
        doc.as_object()["options"].as_object()["captions"] =
            bj::object{{"on", true}, {"template", kavro_text::captions::track_words::DEFAULT_TEMPLATE}};
        doc.as_object()["bin"] = bj::array(std::make_move_iterator(bin.begin()), std::make_move_iterator(bin.end()));
        const std::string wav = kavro_voice::generate::encode_wav(*made.voiced.samples, made.voiced.sample_rate);
        // The document first: the restore point its save keeps holds the voiceover the earlier video played.
        if (auto saved = store.save(w.project_id, doc); !saved)
            return fmt::format("The video couldn\u2019t be saved in its project: {}", saved.error().message);
        if (auto written = store.write_asset(w.project_id, "voiceover.wav", wav); !written)
            return fmt::format("The voiceover couldn\u2019t be saved in the project: {}", written.error().message);
        // Each video is a version of the project's history with its voiceover, as an edit is: the editor's History
        // gives it a row and marks it as the one on disk. The video is saved whether or not its version is kept.
        (void)kavro_core::restore_points::record_with_voice(store.root() / w.project_id, {std::string(MADE_THE_VIDEO)},
                                                            doc, std::chrono::system_clock::now());
        return std::nullopt;
    }

    // Unsplash asks to be told of every use of one of its photos; a failed notice changes nothing.
    void tell_unsplash(const rn::Made& made) const {
        if (!w.after.stock) return;
        for (const auto& cut : made.built.cuts) {
            if (!cut.visual || kavro_core::json::str_of(cut.visual->extra, "source") != "unsplash") continue;
            if (const auto at = kavro_core::json::str_of(cut.visual->extra, "downloadLocation"))
                (void)w.after.stock->track_unsplash(w.keys, *at);
        }
    }

    // The stock files kept in the project folder, each site tried twice; who made each cut whose file could not be
    // kept (it shows black), and why, in cut order.
    std::vector<std::string> keep_files(const fs::path& folder, const rn::Made& made) const {
        const auto& s = w.setup;
        const auto keep = [&] {
            return run_keep::keep_media(folder, made.built.cuts, s.orientation, s.quality, w.after.keep, *w.cancel,
                                        [&](std::size_t done, std::size_t total) {
                                            send(Msg{Msg::Keeping{done, total}});
                                        });
        };
        auto kept = keep();
        // A site that was busy or slow the first time often answers the second: the files already kept are not
        // fetched again.
        if (!kept.failures.empty() && !w.cancel->load()) {
            applog::line(fmt::format("video run: {} of {} files not kept, trying them once more", kept.failures.size(),
                                     kept.wanted));
            kept = keep();
        }
        for (const auto& f : kept.failures) {
            applog::line(fmt::format("video run: cut {} not kept: {}", f.cut + 1, f.reason));
        }
        std::vector<std::string> unkept;
        for (const std::size_t i : run_keep::unkept_cuts(folder, made.built.cuts, s.orientation, s.quality)) {
            const auto by = kavro_core::json::str_of(made.built.cuts[i].visual->extra, "creatorName");
            const auto failed = std::find_if(kept.failures.begin(), kept.failures.end(),
                                             [&](const run_keep::Failure& f) { return f.cut == i; });
            const std::string who = by && !by->empty() ? std::string(*by) : fmt::format("cut {}", i + 1);
            unkept.push_back(failed == kept.failures.end()
                                 ? who
                                 : fmt::format("{} ({}, tried twice)", who, unkept_reason(failed->reason)));
        }
        return unkept;
    }
};

}  // namespace

Asking::Asking(fs::path data_folder, std::unique_ptr<rn::RunDeps> inner, std::shared_ptr<std::atomic<bool>> stop,
               std::function<bool(Msg)> send)
    : data_folder_(std::move(data_folder)), inner_(std::move(inner)), stop_(std::move(stop)), send_(std::move(send)) {}

tl::expected<kavro_run::keywords::Answer, kavro_run::RunError> Asking::keywords(const std::string& prompt,
                                                                                const bj::value& schema) {
    return inner_->keywords(prompt, schema);
}
tl::expected<rn::Voiced, kavro_run::RunError> Asking::voice(
    const std::string& script, std::span<const kavro_run::phrases::ScriptPhrase> phrases,
    const std::function<void(std::uint64_t, std::uint64_t)>& progress) {
    return inner_->voice(script, phrases, progress);
}
std::string Asking::voice_key() { return inner_->voice_key(); }
kavro_run::search::Sources& Asking::sources() { return inner_->sources(); }
kavro_run::check::Looker* Asking::looker() { return inner_->looker(); }

std::optional<std::vector<kavro_run::pick::PickAnswer>> Asking::choose(
    const std::vector<kavro_run::pick::PickAsk>& asks) {
    auto reply = std::make_shared<pick_card::Reply>(1);
    if (!send_(Msg{Msg::Pick{asks, reply}})) return std::nullopt;
    // The card may go at any time; the reply's receiving end is stopped when this wait ends, so a late answer is
    // dropped by the card's send.
    struct StopReply {
        pick_card::Reply& r;
        ~StopReply() { r.stop(); }
    } stop_reply{*reply};
    std::optional<std::optional<pick_card::Answers>> got;
    while (!got) {
        if (stop_ && stop_->load(std::memory_order_acquire)) return std::nullopt;
        got = reply->receive_for(std::chrono::milliseconds(150));
        if (!got && reply->closed()) {
            got = reply->try_receive();
            if (!got) return std::nullopt;  // the card went without an answer
        }
    }
    if (!*got) return std::nullopt;
    pick_card::keep_records(data_folder_, asks, **got, agent_chat::now_iso());
    return std::move(*got);
}

void Worker::operator()() {
    std::mutex send_lock;
    const std::function<void(Msg)> send = [&](Msg m) {
        std::lock_guard lock(send_lock);
        (void)tx->send(std::move(m));
    };
    Asking asking(data_folder, std::move(deps), cancel, [&](Msg m) {
        std::lock_guard lock(send_lock);
        return tx->send(std::move(m));
    });
    auto result = rn::run(setup, asking, cache->lock, cache->cache, *cancel,
                          [&](const rn::RunState& s) { send(Msg{Msg::State{std::make_unique<rn::RunState>(s)}}); });
    if (auto* ended = std::get_if<rn::Ended>(&result)) {
        bool voice_failed = false;
        if (const auto* failed = std::get_if<rn::Ended::Failed>(&ended->how)) {
            voice_failed =
                std::ranges::any_of(*failed, [](const auto& f) { return f.first == rn::StepName::Voiceover; });
        }
        send(Msg{Msg::Ended{std::move(*ended), voice_failed}});
        tx->close();
        return;
    }
    auto& made = std::get<rn::Made>(result);
    const AfterRun after_run{*this, send};
    kavro_core::store::Store store(projects_root, kavro_core::utc::system_clock());
    // The files are kept before the document is written, so that it lists them in its media bin; the project the
    // run started in is there already.
    std::vector<std::string> unkept;
    std::vector<kavro_core::json::Value> bin;
    if (const auto folder = store.existing_folder(project_id)) {
        unkept = after_run.keep_files(*folder, made);
        bin = run_keep::bin_entries(*folder, made.built.cuts, added_now());
    }
    if (auto failed = after_run.save_project(store, made, std::move(bin))) {
        send(Msg{Msg::Failed{std::move(*failed)}});
        tx->close();
        return;
    }
    after_run.tell_unsplash(made);
    const auto video = files::video_event(made, setup.orientation, setup.quality);
    const auto steps = rn::step_strings(rn::plan_items(made.state, false));
    send(Msg{Msg::Done{steps, rn::activity_lines(made), video, std::move(unkept)}});
    tx->close();
}

}  // namespace kavro_editor::chat::video_run

/*
 * Runs the searches and downloads of the two library shelves as jobs and brings their results back
 * to the editor. The ask functions and start_add copy what a job needs into a lambda and hand it
 * to start, and the job sends one Answer into the channel held by Searches. take_answers drains
 * that channel for the caller and is where results reach Searches and EditorState, so jobs touch
 * neither. An answer carries the words, key or item it was started for, which tells take_answers
 * where it belongs or that it is out of date.
 */
#include "kavro_editor/editor/library_search.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <system_error>

#include "editor/media/library_search_jobs.h"
#include "kavro_core/fsx.h"
#include "kavro_core/json.h"
#include "kavro_core/stock.h"
#include "kavro_editor/editor/library_add.h"
#include "kavro_editor/editor/network.h"
#include "kavro_editor/editor/services.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/stock_shelf.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/prefs.h"
#include "kavro_editor/widgets.h"
#include "kavro_net/account.h"
#include "kavro_net/keys.h"
#include "kavro_net/media.h"

namespace kavro_editor::editor::library_search {

namespace json = kavro_core::json;

namespace {

// The most bytes a library clip and any other library file may have.
constexpr std::uint64_t CLIP_LIMIT = std::uint64_t{64} << 20;
// Kept as whole units of 1 << 20 because the refusal in fetch_footage shifts the limit back by 20
// to name it: 25 << 20 reads as "25 MB".
constexpr std::uint64_t PICTURE_LIMIT = std::uint64_t{25} << 20;

// Cuts white space from both ends: "  sea \n" has its first kept character at 2 and its last at 4,
// so 3 characters stay.
std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    // Text of nothing but white space has no first character; passing npos on to substr would
    // throw.
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
}

std::function<void()> waker(const ui::Ui& ui) { return ui.gui().window().waker(); }

void start(const ui::Ui& ui, Searches& shelf, std::function<Answer()> work) {
    // Finished jobs are cleared out here, whenever a new one starts, so the list doesn't grow with
    // each search.
    std::erase_if(shelf.jobs, [](const kavro_core::work::Job& j) { return !j.running(); });
    // The job holds its own copy of the channel's handle, so sending doesn't go through the shelf.
    shelf.jobs.emplace_back([work = std::move(work), answers = shelf.answers] { (void)answers->send(work()); },
                            waker(ui));
}

// The maker's server address the footage files are fetched from, without a trailing "/".
std::string api_base(const Network& net) {
    // fetch_footage appends "/v1/footage/" to this and cuts it off a file's address by length, so
    // a slash left at the end would break both. An empty base stays empty and is refused there.
    std::string base = net.account_base;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

}  // namespace

// Why the Kavro library can't be searched while nobody is signed in: no server to sign in to, or nobody signed in.
std::string_view sign_in_words(const Network& net) {
    return net.server_set ? std::string_view("Sign in to your Kavro account to use the Kavro library.")
                          : kavro_net::account::NO_SERVER_WORDS;
}

void ask_kavro(const Services& host, const ui::Ui& ui, Searches& shelf, std::string_view words) {
    const std::string w = trimmed(words);
    // Noted before the early returns: kavro_shelf takes a set value as "already asked", and
    // take_answers compares answers with it.
    shelf.kavro_asked = w;
    const auto route = host.net.library_api;
    if (!route) {
        shelf.kavro = SignedOut{};
        return;
    }
    // An empty result without a search; the shelf tells it from a search without hits by the empty
    // asked words.
    if (w.empty()) {
        shelf.kavro = Found{};
        return;
    }
    // The hits on screen move into the new Searching state, so the grid stays until the answer
    // comes. After a failure or while signed out there are none to carry over.
    std::vector<Visual> shown;
    if (auto* s = std::get_if<Searching>(&shelf.kavro)) shown = std::move(s->shown);
    if (auto* f = std::get_if<Found>(&shelf.kavro)) shown = std::move(f->shown);
    shelf.kavro = Searching{std::move(shown)};
    start(ui, shelf, [route, w, base = api_base(host.net)]() -> Answer {
        auto hits = kavro_net::media::footage_search(*route, w, 20);
        if (!hits) return KavroAnswer{w, hits.error().message};
        std::vector<Visual> found;
        for (const json::Value& hit : *hits) {
            // A hit that footage_visual can't turn into a visual is left out, so fewer than 20 may
            // be shown.
            if (auto v = kavro_core::stock::footage_visual(hit, w, base)) found.push_back(std::move(*v));
        }
        return KavroAnswer{w, std::move(found)};
    });
}

// Called on each frame the green shelf is drawn, so it has to be cheap when there is nothing new
// to ask.
void ask_green(const Services& host, const ui::Ui& ui, const EditorState& state, Searches& shelf) {
    // Returns before the key is noted, so a later frame can still ask once both are there.
    if (!host.net.stock || !host.net.keys) return;
    const auto& options = state.doc.project.options;
    const std::size_t index = std::min<std::size_t>(shelf.green_index, GREEN_SCREENS.size() - 1);
    const std::string key = green_key(index, options.orientation);
    // A key already in the set starts no second job, whether its answer is still on the way, held
    // hits or held errors.
    if (!shelf.green_asked.insert(key).second) return;
    start(ui, shelf,
          [client = host.net.stock, keys = host.net.keys, key, query = std::string(GREEN_SCREENS[index].query),
           orientation = options.orientation, quality = options.quality]() -> Answer {
              using kavro_net::keys::KeyField;
              // The keys are read inside the job, which keeps that work off the UI thread, and
              // just the two stock keys are passed on.
              const auto all = keys->load();
              const auto two = kavro_net::keys::OwnKeys::of({
                  {KeyField::PexelsApiKey, std::string(all.get(KeyField::PexelsApiKey))},
                  {KeyField::PixabayApiKey, std::string(all.get(KeyField::PixabayApiKey))},
              });
              return GreenAnswer{key, client->search(two, query, true, orientation, quality)};
          });
}

void start_add(const Services& host, const ui::Ui& ui, const EditorState& state, Searches& shelf, const Visual& item,
               How how) {
    // One fetch at a time: a second request is dropped, not queued.
    if (shelf.adding || state.doc.project.kind == kavro_core::model::Kind::Lyric) return;
    // Marks the tile as busy and blocks other adds until take_answers clears it, so each job
    // started below has to send an AddAnswer, on failure too.
    shelf.adding = item.id;
    const std::filesystem::path folder = host.project.data_folder() / "stock";
    if (how == How::Place) {
        start(ui, shelf,
              [route = host.net.library_api, base = api_base(host.net), item, folder,
               why = std::string(sign_in_words(host.net))]() -> Answer {
                  // Being signed out is sent as an ordinary failed answer, so it clears the busy
                  // mark and is told the same way as a failed download.
                  if (!route) return AddAnswer{item, How::Place, why};
                  return AddAnswer{item, How::Place, fetch_footage(*route, base, item, folder)};
              });
        return;
    }
    // host.net.stock is used without a test, so it must be set; ask_green starts no search without
    // it.
    start(ui, shelf, [http = host.net.http, endpoints = host.net.stock->endpoints(), item, folder]() -> Answer {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        std::atomic<std::uint64_t> received{0};
        kavro_net::stock::MediaDownload where{folder, endpoints.stand_in_hosts, CLIP_LIMIT};
        auto file = kavro_net::stock::download_media(*http, item, where, received);
        if (!file) return AddAnswer{item, How::Green, std::move(file.error().sentence)};
        return AddAnswer{item, How::Green, std::move(*file)};
    });
}

// Both shelves call this before drawing, so new results show in the same frame. It drains the
// answers of either shelf: a download started in one is finished by whichever is drawn next.
void take_answers(const Services& host, EditorState& state, Searches& shelf) {
    for (Answer& any : shelf.answers->drain()) {
        if (auto* k = std::get_if<KavroAnswer>(&any)) {
            // After "sea" and then "city" were asked, kavro_asked is "city", and a late answer for
            // "sea" must not replace its hits.
            if (shelf.kavro_asked != k->words) continue;  // an older search
            if (auto* list = std::get_if<std::vector<Visual>>(&k->result)) {
                shelf.kavro = Found{std::move(*list)};
            } else {
                shelf.kavro = Failed{std::get<std::string>(k->result)};
            }
        } else if (auto* g = std::get_if<GreenAnswer>(&any)) {
            // Filed under its own key, so an answer is kept even when another kind has been chosen
            // meanwhile.
            shelf.green_found[g->key] = std::move(g->found);
        } else if (auto* a = std::get_if<AddAnswer>(&any)) {
            // Cleared before the result is looked at, since the paths below leave early.
            shelf.adding.reset();
            if (auto* why = std::get_if<std::string>(&a->result)) {
                state.say(*why);
                continue;
            }
            auto read = host.project.read_one(std::get<std::filesystem::path>(a->result));
            if (read.visuals.empty()) {
                state.add_read(std::move(read), false, 0);
                continue;
            }
            Visual placed = stock_shelf::credited(std::move(read.visuals.front()), a->item);
            // credited works on a Visual, so each bin entry is wrapped in a blank one and its JSON
            // taken out again afterwards.
            for (auto& entry : read.bin_entries) {
                Visual as_visual{"", "", json::Kept(entry)};
                entry = stock_shelf::credited(std::move(as_visual), a->item).extra.get();
            }
            // The visual goes in through library_add below; left in the read, it would be handed
            // over twice.
            read.visuals.clear();
            state.add_read(std::move(read), false, 0);
            if (a->how == How::Green) {
                (void)library_add::add_green_screen(state, std::move(placed));
            } else {
                (void)library_add::place_library_visual(state, std::move(placed));
            }
        }
    }
}

// Returns the file's path, or a sentence for the user. Address, extension and id are checked
// before the disk or the network is touched. The request blocks, so it belongs in a job.
std::variant<std::filesystem::path, std::string> fetch_footage(kavro_net::library::LibraryApi& route,
                                                               std::string_view base, const Visual& item,
                                                               const std::filesystem::path& folder) {
    const bool clip = item.kind == "video";
    const std::string noun = clip ? "clip" : "picture";
    const std::string cannot = fmt::format("This {} can\u2019t be downloaded from where it is.", noun);
    const std::string url(json::str_of(item.extra, clip ? "thumbnailUrl" : "imageUrl").value_or(""));
    std::string file_url = url;
    if (clip) {
        file_url.clear();
        // A clip's address is that of the first entry in clip.files. Any missing or wrongly typed
        // step leaves file_url empty, which the prefix test refuses.
        if (const json::Value* c = item.extra.may_hold("clip") ? item.extra.get().if_contains("clip") : nullptr) {
            const json::Value* files = c->is_object() ? c->get_object().if_contains("files") : nullptr;
            if (files && files->is_array() && !files->get_array().empty() && files->get_array()[0].is_object()) {
                file_url = std::string(json::str_of(files->get_array()[0].get_object(), "url").value_or(""));
            }
        }
    }
    // Only files of the maker's server are fetched with the account's token.
    if (base.empty() || !file_url.starts_with(fmt::format("{}/v1/footage/", base))) return cannot;
    const std::string path = file_url.substr(base.size());
    // A path ending in "ext=mp4" gives "mp4", and one without "ext=" gives "bin". Further
    // parameters after it would bring in a "&" and be refused below.
    const auto ext_at = path.rfind("ext=");
    const std::string ext = ext_at == std::string::npos ? "bin" : path.substr(ext_at + 4);
    // The extension becomes part of a file name, so dots and slashes must not get through. The
    // cast is needed because isalnum is undefined for negative values.
    if (ext.empty() || ext.size() > 5 ||
        !std::ranges::all_of(ext, [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; })) {
        return cannot;
    }
    // The id becomes the file's name, so it has to pass word_id first.
    if (!kavro_core::stock::word_id(item.id)) return cannot;
    const std::filesystem::path target = folder / fmt::format("{}.{}", item.id, ext);
    std::error_code ec;
    // A file fetched earlier is used again without a request.
    if (std::filesystem::is_regular_file(target, ec)) return target;
    auto reply = route.call("GET", path, kavro_net::account::Empty{}, kavro_net::account::ReplyAs::Bytes);
    if (!reply) {
        if (reply.error().code == "offline") {
            return fmt::format(
                "This {} couldn\u2019t be downloaded: Kavro can\u2019t reach the internet. Try again in "
                "a moment.",
                noun);
        }
        return fmt::format("This {} couldn\u2019t be downloaded. Try again in a moment.", noun);
    }
    // An empty body counts as a failure; written out, it would be taken for a finished download
    // next time.
    const auto* bytes = std::get_if<kavro_net::account::Bytes>(&*reply);
    if (bytes == nullptr || bytes->bytes.empty()) {
        return fmt::format("This {} couldn\u2019t be downloaded. Try again in a moment.", noun);
    }
    const std::uint64_t limit = clip ? CLIP_LIMIT : PICTURE_LIMIT;
    if (bytes->bytes.size() > limit) return fmt::format("Files over {} MB are not kept in a project.", limit >> 20);
    std::filesystem::create_directories(folder, ec);
    // Any file at the target counts as complete on the next call, so a half-written one must not
    // be left there.
    if (!kavro_core::fsx::atomic_write(target, bytes->bytes)) {
        return fmt::format("This {} couldn\u2019t be downloaded. Try again in a moment.", noun);
    }
    return target;
}

// ask_green files its searches under this key and green_shelf looks them up by it, so both must
// build it here. Another orientation gives another key and thus a new search.
std::string green_key(std::size_t index, std::string_view orientation) {
    return fmt::format("{}|{}", GREEN_SCREENS[std::min<std::size_t>(index, GREEN_SCREENS.size() - 1)].id, orientation);
}

}  // namespace kavro_editor::editor::library_search

#include "kavro_media/thumbs.h"

#include "kavro_core/work/disposer.h"
#include "kavro_media/decode.h"

#include <charconv>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <mutex>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kavro_media::thumbs {

namespace {

constexpr std::size_t MAX_WANTED = 2'000;

Colour average(const picture::Picture& p) {
    std::size_t n = p.rgba.size() / 4;
    std::uint64_t sum[3] = {0, 0, 0};
    for (std::size_t i = 0; i < n; ++i) {
        for (int c = 0; c < 3; ++c) sum[c] += p.rgba[i * 4 + c];
    }
    std::uint64_t count = std::max<std::size_t>(n, 1);
    Colour out{};
    for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>((sum[c] + count / 2) / count);
    return out;
}

}  // namespace

std::string frame_key(const std::filesystem::path& clip, std::uint64_t ms) {
    return clip.string() + '\x01' + std::to_string(ms);
}

Loader frame_loader(std::uint32_t max_width, std::uint32_t max_height) {
    return [max_width, max_height](const std::string& key) -> std::optional<picture::Picture> {
        const std::size_t mark = key.rfind('\x01');
        if (mark == std::string::npos) return std::nullopt;
        std::uint64_t ms = 0;
        const char* end = key.data() + key.size();
        if (auto r = std::from_chars(key.data() + mark + 1, end, ms); r.ec != std::errc() || r.ptr != end) {
            return std::nullopt;
        }
        // One reader per worker thread, kept for its last clip and size.
        struct Kept {
            std::string clip;
            std::uint32_t width = 0;
            std::uint32_t height = 0;
            std::optional<decode::VideoReader> reader;
        };
        thread_local Kept kept;
        const std::string_view clip(key.data(), mark);
        if (!kept.reader || kept.clip != clip || kept.width != max_width || kept.height != max_height) {
            kept.reader.reset();
            auto opened = decode::VideoReader::open(std::filesystem::path(std::string(clip)), max_width, max_height,
                                                    decode::Decoding::SoftwareOnly);
            if (!opened) return std::nullopt;
            kept = Kept{std::string(clip), max_width, max_height, std::move(*opened)};
        }
        const decode::Frame* f = kept.reader->frame_at(static_cast<double>(ms) / 1000.0);
        if (f == nullptr) return std::nullopt;
        return picture::Picture{f->rgba, f->width, f->height};
    };
}

std::uint64_t system_ms() {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    return ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
}

struct ThumbStore::Shared {
    Loader loader;
    Ready ready;
    ThumbOptions options;

    std::mutex mutex;
    std::condition_variable wake;
    // Wanted keys, oldest first, with an index for removal by key.
    std::list<std::string> wanted;
    std::unordered_map<std::string, std::list<std::string>::iterator> wanted_at;
    struct Kept {
        std::shared_ptr<const picture::Picture> picture;
        std::uint64_t stamp = 0;
    };
    std::unordered_map<std::string, Kept> pictures;
    std::unordered_map<std::string, Colour> colours;
    std::unordered_map<std::string, std::uint64_t> failed;
    std::unordered_set<std::string> busy;
    std::uint64_t tick = 0;
    bool stop = false;

    // Puts a key on the wanted list (the lock is held).
    void want(std::string_view key_view) {
        std::string key(key_view);
        if (busy.contains(key)) return;
        if (auto f = failed.find(key); f != failed.end()) {
            std::uint64_t now = options.clock();
            std::uint64_t since = now >= f->second ? now - f->second : 0;
            if (since < options.retry_ms) return;
            failed.erase(f);
        }
        if (auto w = wanted_at.find(key); w != wanted_at.end()) {
            wanted.erase(w->second);
            wanted_at.erase(w);
        }
        wanted.push_back(key);
        wanted_at[key] = std::prev(wanted.end());
        while (wanted.size() > MAX_WANTED) {
            wanted_at.erase(wanted.front());
            wanted.pop_front();
        }
        wake.notify_one();
    }

    static void work(std::shared_ptr<Shared> s) {
        for (;;) {
            std::unique_lock lock(s->mutex);
            s->wake.wait(lock, [&] { return s->stop || !s->wanted.empty(); });
            if (s->stop) return;
            std::string key = std::move(s->wanted.back());
            s->wanted.pop_back();
            s->wanted_at.erase(key);
            s->busy.insert(key);
            lock.unlock();

            std::optional<picture::Picture> made = s->loader(key);
            // Everything that costs more than a map update happens outside the lock: the interface thread only
            // tries the lock, and a picture it cannot look up this frame is missing from that frame.
            if (!made) {
                const std::uint64_t failed_at = s->options.clock();
                lock.lock();
                s->busy.erase(key);
                s->failed[key] = failed_at;
                continue;
            }
            const Colour colour = average(*made);
            auto picture = std::make_shared<const picture::Picture>(std::move(*made));
            std::vector<std::shared_ptr<const picture::Picture>> evicted;

            lock.lock();
            s->busy.erase(key);
            s->colours[key] = colour;
            ++s->tick;
            s->pictures[key] = Kept{std::move(picture), s->tick};
            while (s->pictures.size() > s->options.capacity) {
                auto oldest = s->pictures.begin();
                for (auto it = s->pictures.begin(); it != s->pictures.end(); ++it) {
                    if (it->second.stamp < oldest->second.stamp) oldest = it;
                }
                evicted.push_back(std::move(oldest->second.picture));
                s->pictures.erase(oldest);
            }
            lock.unlock();
            evicted.clear();  // the pixels are freed here, not under the lock
            if (s->ready) s->ready();
        }
    }

    // The lock for a lookup. A `Lookup::Try` lookup only takes it if it is free; when it is not, the owner is
    // asked for another frame (through `ready`), in which the lookup is made again.
    std::unique_lock<std::mutex> lookup(Lookup how) {
        if (how == Lookup::Wait) return std::unique_lock(mutex);
        std::unique_lock lock(mutex, std::try_to_lock);
        if (!lock.owns_lock() && ready) ready();
        return lock;
    }
};

namespace {

template <class Body>
kavro_core::work::Job spawn(Body body) {
    try {
        return kavro_core::work::Job(std::move(body));
    } catch (const std::system_error&) {
        std::fputs("failed to spawn thread\n", stderr);
        std::abort();
    }
}

}  // namespace

ThumbStore::ThumbStore(Loader loader, Ready ready, ThumbOptions options) : shared_(std::make_shared<Shared>()) {
    shared_->loader = std::move(loader);
    shared_->ready = std::move(ready);
    shared_->options = std::move(options);
    if (!shared_->options.clock) shared_->options.clock = system_ms;
    // The caller starts one worker, which starts the others and joins them once they all stopped: starting a
    // thread can take a millisecond on a busy machine, and stores are made on the UI thread as an editor opens.
    const std::uint32_t n = std::max<std::uint32_t>(shared_->options.workers, 1);
    workers_ = spawn([s = shared_, n] {
        std::vector<kavro_core::work::Job> others;
        for (std::uint32_t i = 1; i < n; ++i) {
            others.push_back(spawn([s] { Shared::work(s); }));
        }
        Shared::work(s);
    });
}

ThumbStore::~ThumbStore() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stop = true;
    }
    shared_->wake.notify_all();
    // A worker still loading is not waited for here (this is the UI thread as an editor closes): a job of the
    // stores' own joins them after their last picture.
    static kavro_core::work::Disposer<kavro_core::work::Job> ending;
    ending.take(std::move(workers_));
}

std::shared_ptr<const picture::Picture> ThumbStore::get(std::string_view key, Lookup how) {
    const auto lock = shared_->lookup(how);
    if (!lock.owns_lock()) return nullptr;
    ++shared_->tick;
    if (auto it = shared_->pictures.find(std::string(key)); it != shared_->pictures.end()) {
        it->second.stamp = shared_->tick;
        return it->second.picture;
    }
    shared_->want(key);
    return nullptr;
}

std::optional<Colour> ThumbStore::colour(std::string_view key, Lookup how) {
    const auto lock = shared_->lookup(how);
    if (!lock.owns_lock()) return std::nullopt;
    std::string k(key);
    if (auto it = shared_->colours.find(k); it != shared_->colours.end()) return it->second;
    if (shared_->pictures.contains(k)) return std::nullopt;
    shared_->want(key);
    return std::nullopt;
}

}  // namespace kavro_media::thumbs

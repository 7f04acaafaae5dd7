/*
 * Turns script lines into keywords batch by batch and merges the answers into one result. The
 * first batch runs alone, because the topic settled from its answer goes into every later prompt.
 * The other batches run on worker threads that send their results through a shared channel, while
 * the calling thread puts them back in script order, reports each one and merges it. One failed
 * request makes the whole call return an error, even though earlier batches may already have been
 * reported.
 */
#include <kavro_run/keywords.h>

#include <boost/json.hpp>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <variant>

namespace kavro_run::keywords {

namespace {

// Both members are views into the caller's script lines, which must outlive them.
struct BatchLines {
    std::span<const ScriptPhrase> lines;
    std::span<const ScriptPhrase> context;
};

BatchLines batch(std::span<const ScriptPhrase> all, std::size_t b, std::size_t size) {
    const std::size_t start = b * size;
    const std::size_t end = std::min(start + size, all.size());
    const std::size_t from = start >= CONTEXT_LINES ? start - CONTEXT_LINES : 0;
    return {all.subspan(start, end - start), all.subspan(from, start - from)};
}

// One batch's request and reading; an error is the request's.
tl::expected<KeywordExtraction, RunError> run_batch(const BatchLines& b, std::string_view orientation,
                                                    const std::map<std::uint64_t, std::string>& marked,
                                                    const std::optional<TopicForPrompt>& topic,
                                                    const boost::json::value& schema, const Ask& ask) {
    const std::string prompt = build_keyword_prompt(b.lines, b.context, orientation, marked, topic);
    auto answer = ask(prompt, schema);
    if (!answer) return tl::make_unexpected(answer.error());
    // Only the batch's own lines go to the validation; the context lines serve the prompt alone.
    KeywordExtraction r = validate_phrase_keywords_response(answer->answer, b.lines);
    r.answered_by = {answer->label};
    r.attempts = std::move(answer->attempts);
    return r;
}

void add_once(std::vector<std::string>& into, const std::vector<std::string>& from) {
    for (const std::string& s : from)
        if (std::find(into.begin(), into.end(), s) == into.end()) into.push_back(s);
}

// Appends, so the order of calls becomes the order of the keywords. The topic fields are not
// carried over; the caller sets the merged topic itself.
void merge(KeywordExtraction& into, KeywordExtraction&& batch) {
    into.keywords.insert(into.keywords.end(), std::make_move_iterator(batch.keywords.begin()),
                         std::make_move_iterator(batch.keywords.end()));
    into.ai_parts.insert(into.ai_parts.end(), std::make_move_iterator(batch.ai_parts.begin()),
                         std::make_move_iterator(batch.ai_parts.end()));
    into.parted_lines.insert(into.parted_lines.end(), batch.parted_lines.begin(), batch.parted_lines.end());
    into.fallbacks += batch.fallbacks;
    add_once(into.answered_by, batch.answered_by);
    add_once(into.attempts, batch.attempts);
}

// The workers' results, unbounded; the collector waits on it.
struct Channel {
    using Message = std::pair<std::size_t, tl::expected<KeywordExtraction, RunError>>;
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<Message> queue;
    // Workers that have not yet called done(); guarded by the mutex once the threads run.
    std::size_t running = 0;

    void send(Message m) {
        {
            const std::lock_guard lock(mutex);
            queue.push_back(std::move(m));
        }
        ready.notify_one();
    }
    void done() {
        {
            const std::lock_guard lock(mutex);
            --running;
        }
        // The last worker may end after its final message was already taken, so this wake-up is
        // what lets the collector see that nothing more will come.
        ready.notify_one();
    }
    // The next message; none once every worker has ended and nothing is left.
    std::optional<Message> receive() {
        std::unique_lock lock(mutex);
        ready.wait(lock, [&] { return !queue.empty() || running == 0; });
        // The queue is looked at before the end is declared, so messages left behind by finished
        // workers are still delivered.
        if (queue.empty()) return std::nullopt;
        Message m = std::move(queue.front());
        queue.pop_front();
        return m;
    }
};

using BatchRun = std::function<tl::expected<KeywordExtraction, RunError>(std::size_t)>;

// The batches after the first, run by up to MAX_WORKERS threads and reported and merged in order; the first failure
// when one failed.
std::optional<RunError> run_later_batches(std::span<const ScriptPhrase> lines, std::size_t size, std::size_t batches,
                                          const BatchRun& run, const Progress& progress, KeywordExtraction& merged) {
    // Starts at 1 because batch 0 is already done. Each fetch_add hands an index to exactly one
    // worker.
    std::atomic<std::size_t> counter{1};
    // Looked at only between batches: a request under way when another fails still finishes and
    // sends its result.
    std::atomic<bool> stop{false};
    Channel channel;
    const std::size_t workers = std::min(batches - 1, MAX_WORKERS);
    // Set in full before any thread starts; otherwise the collector could find zero running and
    // leave at once.
    channel.running = workers;
    std::optional<RunError> error;
    {
        // The inner scope joins the threads before the function returns, so the locals they hold
        // by reference stay alive long enough. `run` is called from several threads at once,
        // `progress` only from this one.
        std::vector<std::jthread> threads;
        threads.reserve(workers);
        for (std::size_t w = 0; w < workers; ++w) {
            threads.emplace_back([&] {
                while (!stop.load()) {
                    const std::size_t b = counter.fetch_add(1);
                    if (b >= batches) break;
                    auto r = run(b);
                    if (!r) stop.store(true);
                    channel.send({b, std::move(r)});
                }
                channel.done();
            });
        }
        // Results that came too early, by batch index. If batch 3 arrives before batch 2, it waits
        // here; when 2 arrives, the loop below handles 2 and then 3.
        std::map<std::size_t, KeywordExtraction> pending;
        std::size_t next = 1;
        while (auto m = channel.receive()) {
            if (!m->second) {
                // First means first to arrive, not lowest index. The loop goes on to drain the
                // channel until the workers end.
                if (!error) error = std::move(m->second.error());
                continue;
            }
            pending.emplace(m->first, std::move(*m->second));
            // A failed batch never arrives here, so the batches after it are never reported.
            while (pending.contains(next)) {
                KeywordExtraction r = std::move(pending.at(next));
                pending.erase(next);
                // Reported before the merge, which moves the keywords out of `r`.
                progress(r, batch(lines, next, size).lines);
                r.ai_topic.reset();
                r.topic.reset();
                merge(merged, std::move(r));
                ++next;
            }
        }
    }
    return error;
}

}  // namespace

tl::expected<KeywordExtraction, RunError> extract(std::span<const ScriptPhrase> lines, std::string_view orientation,
                                                  const std::map<std::uint64_t, std::string>& marked,
                                                  const std::optional<topic::GivenTopic>& topic, const Ask& ask,
                                                  const Progress& progress, std::size_t batch_lines) {
    if (lines.empty()) return KeywordExtraction{};
    const boost::json::value schema = keyword_schema();
    const std::size_t size = std::max<std::size_t>(batch_lines, 1);
    // Rounds up: 25 lines in batches of 10 give (25 + 9) / 10 = 3. The size is at least 1, so this
    // never divides by zero.
    const std::size_t batches = (lines.size() + size - 1) / size;

    std::optional<TopicForPrompt> first_topic;
    if (topic) first_topic = TopicForPrompt{topic->subject, topic->theme};
    const BatchLines first_lines = batch(lines, 0, size);
    auto first = run_batch(first_lines, orientation, marked, first_topic, schema, ask);
    if (!first) return tl::make_unexpected(first.error());
    const auto resolved = topic::resolve_topic(topic, first->ai_topic);
    // Set before the report, so that the first progress call already carries the resolved topic.
    first->topic = resolved;
    std::optional<TopicForPrompt> later_topic;
    if (resolved) later_topic = TopicForPrompt{resolved->subject, resolved->theme};
    progress(*first, first_lines.lines);
    KeywordExtraction merged;
    merged.topic = resolved;
    merge(merged, std::move(*first));
    if (batches == 1) return merged;

    const auto error = run_later_batches(
        lines, size, batches,
        [&](std::size_t b) { return run_batch(batch(lines, b, size), orientation, marked, later_topic, schema, ask); },
        progress, merged);
    // What was merged so far is dropped on failure.
    if (error) return tl::make_unexpected(*error);
    return merged;
}

}  // namespace kavro_run::keywords

#pragma once
// The thread that rasterises the GUI's SVG documents, so the UI thread only uploads ready pixels.

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "kavro_os/window.h"

namespace kavro_editor::ui::detail {

class SvgWorker {
  public:
    using Key = std::pair<std::string, int>;
    /// The pixels of a document; none when it cannot be rasterised.
    using Result = std::optional<kavro_os::window::Image>;

    SvgWorker() = default;
    /// Stops after the document under way and joins the thread; what is queued is dropped.
    ~SvgWorker();
    SvgWorker(const SvgWorker&) = delete;
    SvgWorker& operator=(const SvgWorker&) = delete;

    /// Whether the result for `key` is ready; then `out` takes it (it is handed out once). Otherwise the document is
    /// put ahead of every prepared one (or moved there when it was prepared and still waits), and `wake` is called
    /// on the worker once the documents asked for this way are done.
    [[nodiscard]] bool request(const Key& key, std::string_view svg, std::function<void()> wake, Result& out);
    /// Queues `key` behind everything else unless it was already asked for.
    void prepare(const Key& key, std::string_view svg);
    /// Blocks until the queue is empty and nothing is under way.
    void wait_idle();

  private:
    struct Job {
        Key key;
        std::string svg;
    };
    void start_locked();
    void run(const std::stop_token& stop);

    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<Job> queue_;
    std::size_t wanted_ = 0;  ///< how many jobs at the front of the queue a frame waits for
    std::set<Key> pending_;   ///< queued or under way
    std::map<Key, Result> done_;
    std::function<void()> wake_;
    bool wake_due_ = false;
    bool busy_ = false;
    std::jthread thread_;
};

}  // namespace kavro_editor::ui::detail

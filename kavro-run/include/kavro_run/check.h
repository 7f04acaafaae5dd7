// The picture check of the auto-video run: the host's looker, the verdicts its looks give a list of candidates, and
// the parallel look at a list of pictures.
#pragma once

#include <kavro_core/model/visual.h>

#include <boost/json/object.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro_run::check {

using Visual = kavro_core::model::Visual;

/// One look at one picture.
struct Local {
    std::string junk_kind;  ///< the closest unwanted label ("text", "bokeh", "blank", …)
    float sim = 0;          ///< how close the picture is to the text; larger is closer
    float junk = 0;         ///< how strongly the picture matches `junk_kind`
    bool operator==(const Local&) const = default;
};

/// The model and thresholds of the picture check in force.
struct CheckRules {
    std::string model;
    std::uint32_t prompt_version = 0;
    float min_usable = 0;
    float usable_margin = 0;
    float min_strong = 0;
    float strong_margin = 0;
    float junk_limit = 0;
    bool operator==(const CheckRules&) const = default;
};

/// The rules of the newer image–text model and of the older one.
[[nodiscard]] CheckRules siglip2_rules();
[[nodiscard]] CheckRules siglip_rules();

/// The host's picture check. `look` may be called from up to six threads at once.
class Looker {
  public:
    virtual ~Looker() = default;
    /// Gets the check ready (it may download and load a model); called once per run before any look. `progress`
    /// takes (bytes done, bytes in all). The error is one sentence.
    [[nodiscard]] virtual std::optional<std::string> ready(
        const std::function<void(std::uint64_t done, std::uint64_t total)>& progress) = 0;
    /// The look at one picture against a text; none when the picture could not be had or read.
    [[nodiscard]] virtual std::optional<Local> look(const std::string& text, const Visual& picture) = 0;
    /// The rules in force; asked again for every batch of verdicts.
    [[nodiscard]] virtual CheckRules rules() = 0;
};

/// The unwanted kind that counts for a look: "text", "no-subject", "blank", "render" or "screen"; none when the
/// junk strength is within the limit or the label does not count for this part.
[[nodiscard]] std::optional<std::string> gate_flag_by(const CheckRules& rules, const Local& local,
                                                      std::string_view kind, bool imagined);

/// One verdict object per look (none for a missing look), in order.
[[nodiscard]] std::vector<std::optional<boost::json::object>> verdicts_by(
    const CheckRules& rules, const std::vector<std::optional<Local>>& locals, std::string_view kind, bool imagined);

/// The verdict with the frame keys added for a kept video that has check frames.
[[nodiscard]] boost::json::object with_frame(const Visual& candidate, boost::json::object verdict);

/// "a photo of {text}", then ", {context}" when there is one; at most 300 UTF-16 units.
[[nodiscard]] std::string similarity_text(std::string_view text, const std::optional<std::string>& context);

/// Looks at every (text, picture) on up to six threads; one result per item, in item order. No item is begun once
/// `cancel` is set. `on_done` is called on the worker threads with the index of each finished item.
[[nodiscard]] std::vector<std::optional<Local>> look_all(Looker& looker,
                                                         const std::vector<std::pair<std::string, Visual>>& items,
                                                         const std::atomic<bool>& cancel,
                                                         const std::function<void(std::size_t)>& on_done);

}  // namespace kavro_run::check

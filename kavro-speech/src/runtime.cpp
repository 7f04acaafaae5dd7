/*
 * Loads ONNX networks into ONNX Runtime sessions and runs them on numbers the caller holds, giving
 * each output back as a vector of floats. Every session hangs on one process-wide environment,
 * made at first use; if that fails, the text of the failure is kept and each later load returns
 * it. Loading from a file reads the bytes first and then takes the same path as loading from
 * memory. Runs lend the caller's input memory to the runtime and copy the outputs out before the
 * runtime's tensors are freed. Exceptions the runtime throws while loading or running come back as
 * SpeechError values.
 */
#include "kavro_speech/runtime.h"

#include "detail/file_stream.h"

#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <variant>

#include <onnxruntime_cxx_api.h>

namespace kavro_speech {
namespace {

// The one environment, or the text of why it could not be made.
using EnvSlot = std::variant<std::unique_ptr<Ort::Env>, std::string>;

// Threads that arrive together wait in call_once until the slot is filled; after that it is only
// read, so it needs no lock. The error is caught inside the lambda, which makes the once flag
// count as done: a failed environment stays failed for the life of the process.
const EnvSlot& env_slot() {
    static std::once_flag once;
    static EnvSlot slot;
    std::call_once(once, [] {
        try {
            auto env = std::make_unique<Ort::Env>(ORT_LOGGING_LEVEL_WARNING, "kavro");
            env->DisableTelemetryEvents();
            slot = std::move(env);
        } catch (const std::exception& e) {
            slot = std::string(e.what());
        }
    });
    return slot;
}

tl::expected<Ort::Env*, SpeechError> ort_env() {
    const EnvSlot& slot = env_slot();
    if (const auto* error = std::get_if<std::string>(&slot)) {
        return tl::make_unexpected(SpeechError{*error});
    }
    // The pointer is lent: the static slot goes on owning the environment, so callers must not
    // delete it.
    return std::get<std::unique_ptr<Ort::Env>>(slot).get();
}

// MaxEfficiency leaves the switch and shares the final return, which also answers for a value
// outside the enum.
OrtExecutionProviderDevicePolicy policy_of(DevicePolicy p) {
    switch (p) {
        case DevicePolicy::PreferCpu:
            return OrtExecutionProviderDevicePolicy_PREFER_CPU;
        case DevicePolicy::MaxPerformance:
            return OrtExecutionProviderDevicePolicy_MAX_PERFORMANCE;
        case DevicePolicy::MaxEfficiency:
            break;
    }
    return OrtExecutionProviderDevicePolicy_MAX_EFFICIENCY;
}

// A session builder set up as every runner's: maximum efficiency first (a refusal of it is ignored), then the
// runner's own policy and its thread count.
Ort::SessionOptions options_for(const SessionSettings& settings) {
    Ort::SessionOptions options;
    try {
        options.SetEpSelectionPolicy(OrtExecutionProviderDevicePolicy_MAX_EFFICIENCY);
    } catch (const Ort::Exception&) {
    }
    // This call stands outside the try on purpose of its effect: a refusal of the runner's own
    // policy throws on to from_bytes, which fails the load, while a refusal of the efficiency
    // policy above does not.
    if (settings.policy != DevicePolicy::MaxEfficiency) {
        options.SetEpSelectionPolicy(policy_of(settings.policy));
    }
    // Zero would tell the runtime to pick its own thread count, so zero and negative settings
    // become 1.
    options.SetIntraOpNumThreads(std::max(settings.threads, 1));
    return options;
}

// The floats of output tensor `value` named `name`; empty for a tensor with a free dimension.
tl::expected<std::vector<float>, SpeechError> floats_of(const Ort::Value& value, const std::string& name) {
    if (!value.IsTensor()) {
        return tl::make_unexpected(SpeechError{std::string("the model gave no tensor named ") + name});
    }
    const auto info = value.GetTensorTypeAndShapeInfo();
    // The type has to be checked before the data pointer is taken, as the count below is in floats
    // and another element type would be misread.
    if (info.GetElementType() != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT) {
        return tl::make_unexpected(SpeechError{std::string("the model's output ") + name + " is not 32-bit floats"});
    }
    // The count is the product of the dimensions: {1, 3, 4} gives 12, a scalar with no dimensions
    // gives 1, and a zero dimension gives an empty vector.
    std::size_t count = 1;
    for (const std::int64_t d : info.GetShape()) {
        if (d < 0) {
            return std::vector<float>{};
        }
        count *= static_cast<std::size_t>(d);
    }
    const float* data = value.GetTensorData<float>();
    // Copied, because the data belongs to the runtime's value, which the callers destroy when they
    // return.
    return std::vector<float>(data, data + count);
}

// The path for models fed by a single input. The tensor only borrows `values`, so that memory must
// stay alive and unchanged until Run returns.
template <typename T>
tl::expected<std::vector<float>, SpeechError> run_one(Ort::Session& session, std::string_view name,
                                                      const std::vector<std::int64_t>& shape, std::span<const T> values,
                                                      std::string_view output) {
    try {
        const auto memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
        // The runtime reads the input without changing it; its interface only takes a mutable pointer.
        Ort::Value tensor = Ort::Value::CreateTensor<T>(memory, const_cast<T*>(values.data()), values.size(),
                                                        shape.data(), shape.size());
        // A string_view need not end in a zero byte, and the runtime takes C strings, so both
        // names are copied into strings that outlive the call.
        const std::string in(name);
        const std::string out(output);
        const char* in_names[] = {in.c_str()};
        const char* out_names[] = {out.c_str()};
        std::vector<Ort::Value> outputs = session.Run(Ort::RunOptions{nullptr}, in_names, &tensor, 1, out_names, 1);
        if (outputs.empty()) {
            return tl::make_unexpected(SpeechError{std::string("the model gave no tensor named ") + out});
        }
        return floats_of(outputs[0], out);
    } catch (const Ort::Exception& e) {
        return tl::make_unexpected(SpeechError{std::string(e.what())});
    }
}

}  // namespace

// Defined here so that the runtime's types stay out of the code that only uses Model.
struct Model::Impl {
    Ort::Session session;
};

// sysconf gives -1 when it can't tell; that and zero both become nullopt, so a count returned here
// is at least 1.
std::optional<unsigned> online_cores() {
    const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    if (n <= 0) {
        return std::nullopt;
    }
    return static_cast<unsigned>(n);
}

// With a cap of 4, 8 cores give 4 and 2 cores give 2. An unknown count returns `unknown` as it is,
// without applying the cap. The cap must not be negative, since the comparison is unsigned.
int threads_up_to(std::optional<unsigned> cores, int cap, int unknown) {
    if (!cores || *cores == 0) {
        return unknown;
    }
    return static_cast<int>(std::min<unsigned>(*cores, static_cast<unsigned>(cap)));
}

// Leaves one core free and stays between 1 and 6: 4 cores give 3, 12 give 6, and a single core
// still gives 1.
int matting_threads(std::optional<unsigned> cores) {
    if (!cores || *cores == 0) {
        return 1;
    }
    return std::clamp(static_cast<int>(*cores) - 1, 1, 6);
}

// Makes the environment if nothing has yet, so a caller can learn of a failure before it has a
// model to load.
tl::expected<void, SpeechError> runtime_ready() {
    auto env = ort_env();
    if (!env) {
        return tl::make_unexpected(env.error());
    }
    return {};
}

Model::Model(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// These members are defaulted after Impl is complete, which unique_ptr needs to destroy it. A
// moved-from Model holds a null impl_ and must not be run or asked for names.
Model::Model(Model&&) noexcept = default;
Model& Model::operator=(Model&&) noexcept = default;
Model::~Model() = default;

tl::expected<Model, SpeechError> Model::from_bytes(std::span<const std::uint8_t> bytes,
                                                   const SessionSettings& settings) {
    auto env = ort_env();
    if (!env) {
        return tl::make_unexpected(env.error());
    }
    try {
        const auto options = options_for(settings);
        // The session must be done with `bytes` once it is built: from_file passes a buffer that
        // is freed on its return.
        Ort::Session session(**env, bytes.data(), bytes.size(), options);
        return Model(std::make_unique<Impl>(Impl{std::move(session)}));
    } catch (const Ort::Exception& e) {
        return tl::make_unexpected(SpeechError{std::string(e.what())});
    }
}

tl::expected<Model, SpeechError> Model::from_file(const std::filesystem::path& path, const SessionSettings& settings) {
    // Read here rather than by the runtime, which opens whatever the path names and would wait on a FIFO forever.
    const auto bytes = kavro_os::read_all(path, MAX_MODEL_BYTES);
    if (!bytes) {
        return tl::make_unexpected(detail::unreadable_model(path, bytes.error(), MAX_MODEL_BYTES));
    }
    return from_bytes(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()), settings);
}

// The two single-input overloads differ only in the element type they send, 32-bit floats here and
// 64-bit integers below; the output must be floats in both.
tl::expected<std::vector<float>, SpeechError> Model::run(const FloatInput& input, std::string_view output) const {
    return run_one<float>(impl_->session, input.name, input.shape, input.values, output);
}

tl::expected<std::vector<float>, SpeechError> Model::run(const IntInput& input, std::string_view output) const {
    return run_one<std::int64_t>(impl_->session, input.name, input.shape, input.values, output);
}

namespace {

// The names a session lists, `count` of them read by `name_at`; empty when the runtime fails to say.
template <class Count, class NameAt>
std::vector<std::string> names_of(Count count, NameAt name_at) {
    std::vector<std::string> names;
    try {
        Ort::AllocatorWithDefaultOptions allocator;
        // The runtime returns each name in memory from the allocator, held by a temporary pointer;
        // the string copies it before that pointer frees it. The count is asked for inside the try
        // because it can throw too.
        for (std::size_t i = 0; i < count(); ++i) names.emplace_back(name_at(i, allocator).get());
    } catch (const Ort::Exception&) {
        // Drops the names read so far, so a caller gets the whole list or nothing.
        names.clear();
    }
    return names;
}

}  // namespace

// The names keep the session's own order, which matters to callers that take the first one, as
// Matter::load does.
std::vector<std::string> Model::input_names() const {
    const Ort::Session& s = impl_->session;
    return names_of([&] { return s.GetInputCount(); },
                    [&](std::size_t i, Ort::AllocatorWithDefaultOptions& a) { return s.GetInputNameAllocated(i, a); });
}

std::vector<std::string> Model::output_names() const {
    const Ort::Session& s = impl_->session;
    return names_of([&] { return s.GetOutputCount(); },
                    [&](std::size_t i, Ort::AllocatorWithDefaultOptions& a) { return s.GetOutputNameAllocated(i, a); });
}

}  // namespace kavro_speech

namespace kavro_speech {

// Runs the model with several float inputs and returns one vector per requested output, in the
// order asked for. One output that is missing or not floats fails the whole call.
tl::expected<std::vector<std::vector<float>>, SpeechError> Model::run(std::span<const FloatInput> inputs,
                                                                      std::span<const std::string_view> outputs) const {
    try {
        const auto memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
        std::vector<Ort::Value> tensors;
        std::vector<std::string> in_text, out_text;
        for (const FloatInput& input : inputs) {
            std::size_t count = 1;
            // A shape of {1, 80, 10} calls for 800 values. A negative dimension makes the product
            // 0, so such an input passes only when it holds no values.
            for (const std::int64_t d : input.shape) count *= d < 0 ? 0 : static_cast<std::size_t>(d);
            if (count != input.values.size()) {
                return tl::make_unexpected(
                    SpeechError{std::string("the input ") + std::string(input.name) + " does not fill its shape"});
            }
            // The runtime reads the input without changing it; its interface only takes a mutable pointer.
            tensors.push_back(Ort::Value::CreateTensor<float>(memory, const_cast<float*>(input.values.data()),
                                                              input.values.size(), input.shape.data(),
                                                              input.shape.size()));
            in_text.emplace_back(input.name);
        }
        for (const std::string_view o : outputs) out_text.emplace_back(o);
        // The pointers are gathered only once both string lists are complete: a list that grew
        // afterwards would move its strings and leave the pointers dangling.
        std::vector<const char*> in_names, out_names;
        for (const std::string& n : in_text) in_names.push_back(n.c_str());
        for (const std::string& n : out_text) out_names.push_back(n.c_str());
        std::vector<Ort::Value> got = impl_->session.Run(Ort::RunOptions{nullptr}, in_names.data(), tensors.data(),
                                                         tensors.size(), out_names.data(), out_names.size());
        std::vector<std::vector<float>> result;
        for (std::size_t i = 0; i < out_text.size(); ++i) {
            if (i >= got.size())
                return tl::make_unexpected(SpeechError{std::string("the model gave no tensor named ") + out_text[i]});
            auto floats = floats_of(got[i], out_text[i]);
            if (!floats) return tl::make_unexpected(floats.error());
            result.push_back(std::move(*floats));
        }
        return result;
    } catch (const Ort::Exception& e) {
        return tl::make_unexpected(SpeechError{std::string(e.what())});
    }
}

// Returns nullopt both when no input has this name and when the runtime fails. A free dimension is
// reported as the runtime gives it, normally -1, so check for that before multiplying.
std::optional<std::vector<std::int64_t>> Model::input_shape(std::string_view name) const {
    try {
        Ort::AllocatorWithDefaultOptions allocator;
        for (std::size_t i = 0; i < impl_->session.GetInputCount(); ++i) {
            if (impl_->session.GetInputNameAllocated(i, allocator).get() != name) continue;
            // Kept as one expression so that the temporary type info lives until its shape has
            // been copied out.
            return impl_->session.GetInputTypeInfo(i).GetTensorTypeAndShapeInfo().GetShape();
        }
    } catch (const Ort::Exception&) {
    }
    return std::nullopt;
}

}  // namespace kavro_speech

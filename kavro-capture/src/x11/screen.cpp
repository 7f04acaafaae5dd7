#include "x11/recording.h"

namespace kavro_capture::screen {

namespace {

/// The key that stops a recording (`StopKey`): Control+Shift+2.
constexpr std::uint32_t STOP_KEYSYM = '2';
constexpr std::uint16_t STOP_MODIFIERS = kavro_os::x11::CONTROL_MASK | kavro_os::x11::SHIFT_MASK;

/// Whether a key press is the stop key: its symbol with exactly its modifiers among the four the track knows.
bool is_stop_key(const kavro_os::x11::KeyPress& press) {
    constexpr std::uint16_t KNOWN =
        kavro_os::x11::SHIFT_MASK | kavro_os::x11::CONTROL_MASK | kavro_os::x11::ALT_MASK | kavro_os::x11::SUPER_MASK;
    return press.keysym == STOP_KEYSYM && (press.modifiers & KNOWN) == STOP_MODIFIERS;
}

/// The queue's length for pictures of `bytes` each.
std::size_t queue_length(std::size_t bytes) {
    return std::max(recorder::QUEUE_LEAST, recorder::QUEUE_BYTES / std::max<std::size_t>(bytes, 1));
}

/// The encoder's threads: as many as this process may run on, at most four (each holds another frame in the
/// encoder).
int encoder_threads() {
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    return std::clamp(cores, 1, 4);
}

}  // namespace

/// Opens the file for pictures of `w` × `h`.
bool Recording::Impl::open_writer(std::uint32_t w, std::uint32_t h) {
    encode.width = w;
    encode.height = h;
    encode.bitrate =
        std::clamp<std::int64_t>(static_cast<std::int64_t>(double(w) * double(h) * fps * 0.1), 2'000'000, 60'000'000);
    auto made = kavro_media::encode::VideoWriter::create(video, encode);
    if (!made) {
        fail(fmt::format("The recording's file couldn't be made ({})", made.error().text));
        return false;
    }
    writer.emplace(std::move(*made));
    width.store(w);
    height.store(h);
    return true;
}

/// Writes `pixels` (`stride` bytes a row, in `order`) into every slot up to `slot`; the slots before it count
/// as dropped when `dropping`.
bool Recording::Impl::write_slots(std::span<const std::uint8_t> pixels, std::size_t stride,
                                  kavro_media::encode::PixelOrder order, std::int64_t slot, bool dropping) {
    for (; slots.next() <= slot; slots.written()) {
        if (slots.next() < slot && dropping) ++dropped;
        if (auto pushed = writer->push_pixels(pixels, stride, order); !pushed) {
            fail(fmt::format("The recording's file couldn't be written ({})", pushed.error().text));
            return false;
        }
        written.fetch_add(1);
    }
    last = slots.time_of(slot);
    return true;
}

Recording::Recording(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Recording::Recording(Recording&&) noexcept = default;
Recording& Recording::operator=(Recording&&) noexcept = default;

Recording::~Recording() {
    if (!impl_) return;
    impl_->stopping.store(true);
    if (impl_->grab_thread.joinable()) impl_->grab_thread.join();
    if (impl_->thread.joinable()) impl_->thread.join();
}

std::optional<std::string> Recording::error() const {
    {
        std::lock_guard lock(impl_->error_mutex);
        if (impl_->error) return impl_->error;
    }
    if (impl_->camera) return impl_->camera->error();
    return std::nullopt;
}
void Recording::pause() { impl_->clock->pause(); }
void Recording::resume() { impl_->clock->resume(); }
double Recording::elapsed() const { return impl_->clock->elapsed(); }
bool Recording::is_paused() const { return impl_->clock->is_paused(); }
std::uint64_t Recording::frames() const { return impl_->written.load(); }
std::shared_ptr<clock::SharedClock> Recording::clock() const { return impl_->clock; }
std::pair<std::uint32_t, std::uint32_t> Recording::size() const { return {impl_->width.load(), impl_->height.load()}; }

namespace {

// The pointer track the sampler kept, once it has stopped; none without a sampler.
std::optional<pointer::Track> stopped_track(Recording::Impl& r) {
    std::optional<pointer::Track> track;
    if (r.sampler) {
        r.sampler_stop->store(true);
        track = r.sampler->join();
        r.sampler.reset();
    }
    return track;
}

// How the camera's recording ended; none without a camera.
std::optional<tl::expected<std::optional<camera::Finished>, CaptureError>> finished_camera(Recording::Impl& r) {
    std::optional<tl::expected<std::optional<camera::Finished>, CaptureError>> camera_done;
    if (r.camera) {
        camera_done = r.camera->finish();
        if (!r.camera_shared) r.camera->close();
        r.camera.reset();
    }
    return camera_done;
}

// The recording's file, size, times and counts of `frames` written.
Recorded recorded_of(Recording::Impl& r, std::uint64_t frames) {
    Recorded out;
    out.video = r.video;
    out.width = r.width.load();
    out.height = r.height.load();
    out.started = r.started;
    out.first_frame = r.slots.first().value_or(0.0);
    out.duration = std::max(r.last.value_or(0.0) - out.first_frame, 0.0);
    out.length = double(frames) / r.fps;
    out.frames = frames;
    out.dropped = r.dropped;
    out.counts = r.counts;
    out.counts.late = r.slots.late();
    out.counts.worst_late = r.slots.worst_late();
    out.counts.doubled = r.slots.doubled();
    out.counts.grabbed = r.grabbed.load();
    out.counts.grab_cpu = r.grab_cpu;
    {
        std::lock_guard lock(r.queue_mutex);
        out.counts.queue_full = r.queue_full;
        out.counts.queue_peak = r.queue_peak;
    }
    return out;
}

}  // namespace

tl::expected<Recorded, CaptureError> Recording::stop() {
    Impl& r = *impl_;
    r.stopping.store(true);
    // The grab thread ends after its current picture; the writing thread then writes what is queued.
    if (r.grab_thread.joinable()) r.grab_thread.join();
    if (r.thread.joinable()) r.thread.join();
    r.queue.clear();  // what a failed writing thread left: the grabber's buffers go back before it closes
    r.input.reset();
    r.feed.reset();
    r.cast.reset();
    std::optional<pointer::Track> track = stopped_track(r);
    const auto camera_done = finished_camera(r);
    const std::uint64_t frames = r.written.load();
    if (!r.writer) {  // the portal's path opens its file with the first picture
        std::lock_guard lock(r.error_mutex);
        return tl::unexpected(r.error ? CaptureError::failed(*r.error)
                                      : CaptureError::failed("Nothing was recorded \u2014 no picture came"));
    }
    auto finished = r.writer->finish();
    r.writer.reset();
    if (!finished) {
        return tl::unexpected(
            CaptureError::failed(fmt::format("The recording's file couldn't be finished ({})", finished.error().text)));
    }
    if (frames == 0) return tl::unexpected(CaptureError::failed("Nothing was recorded \u2014 no picture came"));
    Recorded out = recorded_of(r, frames);
    if (track) {
        track->samples = pointer::from_first_frame(track->samples, out.first_frame);
        const auto path = pointer::track_path_of(r.video);
        // A track that can't be written leaves the video as it is: the recording is placed without it.
        if (track->write(path)) out.pointer = path;
    }
    if (camera_done) {
        if (!*camera_done) return tl::unexpected(camera_done->error());
        if (const auto& cam = **camera_done) out.camera.emplace(cam->file, cam->first_frame - out.first_frame);
    }
    return out;
}

namespace {

// The pointer sampler reads through a connection of its own (one thread per connection); the recorded area is
// the grabbed picture's, which for a window starts at the window's corner.
// The pointer's place and held buttons, and its clicks as the input extension tells them.
void read_pointer_and_clicks(const std::shared_ptr<kavro_os::x11::Connection>& x, pointer::Readers& readers) {
    readers.pointer = [x] {
        const auto p = x->pointer();
        std::uint8_t buttons = 0;
        if ((p.buttons & kavro_os::x11::LEFT) != 0) buttons |= pointer::LEFT_BUTTON;
        if ((p.buttons & kavro_os::x11::RIGHT) != 0) buttons |= pointer::RIGHT_BUTTON;
        if ((p.buttons & kavro_os::x11::MIDDLE) != 0) buttons |= pointer::CENTRE_BUTTON;
        return pointer::PointerState{p.x, p.y, buttons};
    };
    // Clicks come as events of the input extension too: a click shorter than a tick is seen nowhere else (a
    // touchpad's tap gives its press and release at once). Without the extension the held buttons still show.
    if (x->watch_buttons()) {
        readers.buttons = [x] {
            std::vector<pointer::ButtonChange> out;
            for (const auto& change : x->button_changes()) {
                const std::uint8_t bit = change.button == kavro_os::x11::LEFT    ? pointer::LEFT_BUTTON
                                         : change.button == kavro_os::x11::RIGHT ? pointer::RIGHT_BUTTON
                                                                                 : pointer::CENTRE_BUTTON;
                out.push_back({bit, change.down});
            }
            return out;
        };
    }
}

// The keys pressed when asked for, and whether one of this program's windows has the focus.
void read_pressed_keys(const std::shared_ptr<kavro_os::x11::Connection>& x, bool keys, pointer::Readers& readers) {
    // Keys come as events of the input extension; a server without it records no keys.
    if (keys && x->watch_keys()) {
        readers.presses = [x] {
            std::vector<pointer::KeyPress> out;
            for (const auto& press : x->key_presses()) {
                // The stop key is pressed for this program, whichever window has the focus.
                if (is_stop_key(press)) continue;
                if (const auto name = keys::key_name(press.keysym)) {
                    out.push_back({std::string(*name), 0.0, keys::track_modifiers(press.modifiers)});
                }
            }
            return out;
        };
    }
    // Keys typed into this program's own windows (the recording bar, the editor) go to this program, not to what
    // is recorded, in a window's recording as in the screen's: the windows are those the picture leaves out.
    if (readers.presses) {
        readers.focus_own = [x] {
            const auto focus = x->focus();
            if (!focus) return false;
            const auto own = x->windows_of(static_cast<std::uint32_t>(::getpid()));
            return std::any_of(own.begin(), own.end(), [&](const auto& w) { return w.id == *focus; });
        };
    }
}

// This program's own windows when they are left out, and the pointer's shape.
void read_own_and_shape(const std::shared_ptr<kavro_os::x11::Connection>& x, bool hide_own, pointer::Readers& readers) {
    // This program's windows are left out of the picture, and so are the clicks on them (the bar's Stop).
    if (hide_own) {
        readers.own = [x](double px, double py) {
            for (const auto& w : x->windows_of(static_cast<std::uint32_t>(::getpid()))) {
                if (px >= w.x && py >= w.y && px < double(w.x) + w.width && py < double(w.y) + w.height) return true;
            }
            return false;
        };
    }
    readers.shape = [x] {
        const auto c = x->cursor();
        if (!c) return std::string("arrow");
        if (c->name == "xterm" || c->name == "text") return std::string("text");
        if (c->name == "hand2" || c->name == "hand1" || c->name == "pointer") return std::string("pointer");
        return std::string("arrow");
    };
}

void start_sampler(Recording::Impl& r, int grabbed_width, int grabbed_height) {
    auto opened = kavro_os::x11::Connection::open(r.spec.display);
    if (!opened) return;  // recorded without a track
    pointer::Frame frame{0.0, 0.0, double(grabbed_width), double(grabbed_height)};
    if (r.spec.kind == Source::Kind::Window) {
        if (const auto w = opened->window(r.spec.id)) {
            frame.x = w->x;
            frame.y = w->y;
        }
    }
    auto x = std::make_shared<kavro_os::x11::Connection>(std::move(*opened));
    pointer::Readers readers;
    read_pointer_and_clicks(x, readers);
    read_pressed_keys(x, r.spec.keys, readers);
    read_own_and_shape(x, r.hide_own, readers);
    r.sampler.emplace(std::move(readers), frame, r.width.load(), r.height.load(), r.clock, r.spec.auto_zoom,
                      r.spec.draw_pointer, r.sampler_stop);
}

}  // namespace

struct StopKey::Impl {
    kavro_os::x11::Connection x;
};

StopKey::StopKey(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
StopKey::StopKey(StopKey&&) noexcept = default;
StopKey& StopKey::operator=(StopKey&&) noexcept = default;
StopKey::~StopKey() = default;

std::optional<StopKey> StopKey::take(const std::string& display) {
    auto x = kavro_os::x11::Connection::open(display);
    if (!x) return std::nullopt;
    if (!x->grab_key(STOP_KEYSYM, STOP_MODIFIERS)) return std::nullopt;
    return StopKey(std::make_unique<Impl>(Impl{std::move(*x)}));
}

bool StopKey::pressed() { return impl_->x.grabbed_key_pressed(); }

/// The smallest window the picker offers, in pixels.
constexpr std::uint32_t MIN_WINDOW_WIDTH = 120;
constexpr std::uint32_t MIN_WINDOW_HEIGHT = 80;

tl::expected<std::vector<Source>, CaptureError> list_sources(const std::string& display) {
    if (const portal::Choice choice = path_now(); choice.path == portal::Path::Portal) {
        Source screen;
        screen.name = "Main screen";
        Source window;
        window.name = "A window";
        window.kind = Source::Kind::Window;
        return std::vector<Source>{screen, window};
    } else if (!choice.possible) {
        return tl::unexpected(CaptureError::failed(*choice.note));
    }
    auto x = kavro_os::x11::Connection::open(display);
    if (!x) return tl::unexpected(CaptureError::failed(x.error().message));
    std::vector<Source> out;
    for (const auto& s : x->screens()) {
        Source source;
        source.name = s.index == 0 ? "Main screen" : fmt::format("Screen {}", s.index + 1);
        std::tie(source.width, source.height) = even_size(s.width, s.height, NO_CAP, NO_CAP);
        source.frame_width = s.width;
        source.frame_height = s.height;
        source.id = s.index;
        out.push_back(std::move(source));
    }
    // This program's own windows (the editor, its recording bar, the camera bubble) are never offered, nor a
    // window too small to be worth recording; the rest come largest first, equal ones in the server's order.
    std::vector<std::uint32_t> own;
    for (const auto& w : x->windows_of(static_cast<std::uint32_t>(::getpid()))) own.push_back(w.id);
    const std::size_t screens = out.size();
    for (const auto& w : x->windows()) {
        if (w.width < MIN_WINDOW_WIDTH || w.height < MIN_WINDOW_HEIGHT) continue;
        if (std::find(own.begin(), own.end(), w.id) != own.end()) continue;
        Source source;
        source.kind = Source::Kind::Window;
        const bool blank = std::all_of(w.title.begin(), w.title.end(),
                                       [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
        source.name = blank ? w.app : w.title;
        source.app = w.app;
        std::tie(source.width, source.height) = even_size(w.width, w.height, NO_CAP, NO_CAP);
        source.x = w.x;
        source.y = w.y;
        source.frame_width = w.width;
        source.frame_height = w.height;
        source.id = w.id;
        out.push_back(std::move(source));
    }
    const auto area = [](const Source& a) { return std::uint64_t{a.width} * a.height; };
    std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(screens), out.end(),
                     [&](const Source& a, const Source& b) { return area(a) > area(b); });
    return out;
}

namespace {

/// What both paths do before their grab thread starts: the folder, the file's settings and the camera.
tl::expected<void, CaptureError> prepare(Recording::Impl& r, std::shared_ptr<camera::CameraRun> camera) {
    std::error_code ec;
    std::filesystem::create_directories(r.spec.folder, ec);
    if (ec) {
        return tl::unexpected(
            CaptureError::failed(fmt::format("The recording's folder couldn't be made ({})", ec.message())));
    }
    r.video = r.spec.folder / (r.spec.name + ".mp4");
    std::filesystem::remove(r.video, ec);
    r.encode.fps_num = static_cast<std::int32_t>(r.fps);
    r.encode.fps_den = 1;
    r.encode.keyframe_seconds = 0.5;
    r.encode.fragmented = true;
    r.encode.threads = encoder_threads();
    if (camera) {
        r.camera = std::move(camera);
        r.camera_shared = true;
    } else if (r.spec.camera) {
        auto opened = kavro_capture::camera::CameraRun::open(*r.spec.camera);
        if (!opened) return tl::unexpected(opened.error());
        r.camera = std::move(*opened);
    }
    return {};
}

/// The portal's path: the exchange and the stream run on the grab thread, so nothing here waits for the user.
/// The pointer is drawn into the pictures by the desktop (this program can't sample it on Wayland).
tl::expected<Recording, CaptureError> start_portal(std::unique_ptr<Recording::Impl> impl,
                                                   std::shared_ptr<camera::CameraRun> camera) {
    impl->portal = true;
    impl->ask.window = impl->spec.kind == Source::Kind::Window;
    impl->ask.embed_pointer = true;
    { impl->ask.restore_token = recorder::last_restore_token(); }
    if (auto ready = prepare(*impl, std::move(camera)); !ready) return tl::unexpected(ready.error());
    Recording::Impl* raw = impl.get();
    impl->thread = std::thread([raw] { raw->grab_portal(); });
    return Recording(std::move(impl));
}

}  // namespace

portal::Choice path_now() { return portal::choose_now(); }

tl::expected<Recording, CaptureError> start(Spec spec, std::shared_ptr<camera::CameraRun> camera) {
    if (const auto free = free_bytes(spec.folder); free && *free < MIN_START_BYTES) {
        return tl::unexpected(CaptureError::no_storage());
    }
    auto impl = std::make_unique<Recording::Impl>();
    impl->fps = std::clamp<std::uint32_t>(spec.fps, 15, 60);
    impl->slots = detail::Slots(impl->fps);
    const portal::Choice choice = path_now();
    if (!choice.possible) return tl::unexpected(CaptureError::failed(*choice.note));
    if (choice.path == portal::Path::Portal) {
        impl->spec = std::move(spec);
        return start_portal(std::move(impl), std::move(camera));
    }

    detail::register_devices();
    const AVInputFormat* grab = av_find_input_format("x11grab");
    if (grab == nullptr) return tl::unexpected(CaptureError::unsupported());
    AVDictionary* options = nullptr;
    av_dict_set(&options, "framerate", std::to_string(impl->fps).c_str(), 0);
    av_dict_set(&options, "draw_mouse", spec.draw_pointer ? "0" : "1", 0);
    if (spec.kind == Source::Kind::Window) av_dict_set(&options, "window_id", std::to_string(spec.id).c_str(), 0);
    auto watch = kavro_os::x11::Connection::open(spec.display);
    if (!watch) {
        av_dict_free(&options);
        return tl::unexpected(
            CaptureError::failed(fmt::format("The recording couldn't start ({})", watch.error().message)));
    }
    if (spec.kind == Source::Kind::Window && !watch->window(spec.id)) {
        av_dict_free(&options);
        return tl::unexpected(CaptureError::source_gone());
    }
    impl->watch.emplace(std::move(*watch));
    // Without the composite extension this program's windows stay in the picture.
    impl->hide_own = spec.kind == Source::Kind::Screen && impl->watch->keep_window_pictures();
    AVFormatContext* input = nullptr;
    const int opened = avformat_open_input(&input, spec.display.c_str(), grab, &options);
    av_dict_free(&options);
    if (opened < 0) {
        return tl::unexpected(CaptureError::failed(fmt::format("The recording couldn't start ({})", av_text(opened))));
    }
    impl->input.reset(input);
    if (const int found = avformat_find_stream_info(input, nullptr); found < 0) {
        return tl::unexpected(CaptureError::failed(fmt::format("The recording couldn't start ({})", av_text(found))));
    }
    impl->stream = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (impl->stream < 0) return tl::unexpected(CaptureError::source_gone());
    const AVCodecParameters* par = input->streams[impl->stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (codec == nullptr) return tl::unexpected(CaptureError::unsupported());
    impl->decoder.reset(avcodec_alloc_context3(codec));
    if (!impl->decoder || avcodec_parameters_to_context(impl->decoder.get(), par) < 0 ||
        avcodec_open2(impl->decoder.get(), codec, nullptr) < 0) {
        return tl::unexpected(CaptureError::failed("The recording couldn't start (its pictures can't be read)"));
    }
    const auto [w, h] = even_size(par->width, par->height, RECORD_CAP_WIDTH, RECORD_CAP_HEIGHT);
    impl->spec = std::move(spec);
    if (auto ready = prepare(*impl, std::move(camera)); !ready) return tl::unexpected(ready.error());
    if (!impl->open_writer(w, h)) {
        std::lock_guard lock(impl->error_mutex);
        return tl::unexpected(CaptureError::failed(impl->error.value_or("")));
    }
    impl->begin();
    if (impl->spec.pointer) start_sampler(*impl, par->width, par->height);
    impl->find_own();
    impl->queue_limit = queue_length(std::size_t(par->width) * std::size_t(par->height) * 4);
    Recording::Impl* raw = impl.get();
    impl->thread = std::thread([raw] { raw->write_pictures(); });
    impl->grab_thread = std::thread([raw] { raw->grab_pictures(); });
    return Recording(std::move(impl));
}

}  // namespace kavro_capture::screen

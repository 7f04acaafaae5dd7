// The SDL window's context: its textures, its second window and the camera bubble, the pictures it holds between
// frames and its screenshots.
#include "sdl_context.h"

namespace kavro_os::window::sdl {

// Only notes where the pointer and the window are when the move begins; follow_move does the
// moving. A second call during a move changes nothing, because a fresh starting point halfway
// through would make the window jump.
void SdlWindow::start_move() {
    if (moving_) {
        return;
    }
    moving_ = true;
    // The pointer is read on the whole desktop because the window moves under it, which would make
    // window coordinates shift with every step.
    SDL_GetGlobalMouseState(&move_mouse_x_, &move_mouse_y_);
    SDL_GetWindowPosition(window_, &move_window_x_, &move_window_y_);
}

std::optional<Placement> SdlWindow::placement() const {
    Placement p;
    SDL_GetWindowPosition(window_, &p.x, &p.y);
    SDL_GetWindowSize(window_, &p.width, &p.height);
    SDL_Rect screen{};
    // When SDL can't name the display or give its bounds, screen_width keeps the default it has in
    // Placement, so a caller can't count on it being filled in.
    if (const int display = SDL_GetWindowDisplayIndex(window_);
        display >= 0 && SDL_GetDisplayBounds(display, &screen) == 0) {
        p.screen_width = screen.w;
    }
    return p;
}

void SdlWindow::repaint_after(std::chrono::milliseconds delay) {
    const auto at = Clock::now() + delay;
    // The earliest request wins: with 500 ms asked for first and 16 ms next, the frame is due
    // after 16 ms, and a later request for 1000 ms doesn't push it back.
    if (!next_frame_ || at < *next_frame_) {
        next_frame_ = at;
    }
}

std::function<void()> SdlWindow::waker() {
    const Uint32 type = wake_event_;
    // The closure holds a copy of the event type and not the window, so it can outlive this
    // object. SDL lets other threads push events, so the closure can end a wait in the window's
    // thread from elsewhere.
    return [type] {
        SDL_Event e{};
        e.type = type;
        SDL_PushEvent(&e);
    };
}

float SdlWindow::pixels_per_point() const {
    int w = 0;
    int h = 0;
    int dw = 0;
    int dh = 0;
    SDL_GetWindowSize(window_, &w, &h);
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    // Combines the display's scale with the application's zoom: a window 800 points wide with a
    // drawable 1600 pixels wide gives 2.0, and a zoom of 1.5 makes it 3.0. A window that reports
    // no width counts as scale 1.0, which avoids a division by zero.
    return (w > 0 ? static_cast<float>(dw) / static_cast<float>(w) : 1.0f) * zoom_;
}

std::optional<TextureId> SdlWindow::load_texture(const std::string&, const Image& image) {
    // OpenGL reads width * height * 4 bytes without knowing where the buffer ends, so a short one
    // is refused here: 100 by 50 needs 20000 bytes. The factors are widened before they are
    // multiplied, since the product of two large int values could overflow.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() < static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4) {
        return std::nullopt;
    }
    GLuint tex = 0;
    gl_.GenTextures(1, &tex);
    gl_.BindTexture(GL_TEXTURE_2D, tex);
    // The default minifying filter expects mipmaps, and none are made here; without a plain filter
    // the texture would be incomplete and sample as black.
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   image.rgba.data());
    // Every texture handed out is listed here with its size. Updating and freeing accept only
    // listed ids, and the bubble and the second window take their source rectangle from this
    // entry.
    sizes_[tex] = {image.width, image.height};
    return static_cast<TextureId>(tex);
}

bool SdlWindow::update_texture(TextureId texture, int width, int height, std::span<const std::uint8_t> rgba) {
    const auto it = sizes_.find(static_cast<GLuint>(texture));
    // An id that was never loaded here or is already freed is refused, as is a buffer too short
    // for the size given.
    if (it == sizes_.end() || width <= 0 || height <= 0 ||
        rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        return false;
    }
    gl_.BindTexture(GL_TEXTURE_2D, it->first);
    gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (it->second == std::pair{width, height}) {
        // The same storage, new pixels: no re-allocation per frame.
        gl_.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    } else {
        // New storage under the same texture name, so the id the application holds stays valid
        // when the size changes. The listed size has to change with it, or later copies would read
        // the wrong rectangle.
        gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        it->second = {width, height};
    }
    return true;
}

void SdlWindow::free_texture(TextureId texture) {
    const auto it = sizes_.find(static_cast<GLuint>(texture));
    // Freeing an unknown id, or the same one twice, does nothing.
    if (it != sizes_.end()) {
        // The name is read out of the map entry, so the entry may only be erased afterwards.
        gl_.DeleteTextures(1, &it->first);
        sizes_.erase(it);
    }
}

void SdlWindow::take_key(std::size_t index) {
    if (index < keys_.size()) {
        // This has to come before the erasing, which would shift other entries to this index. Both
        // lists lose the same index, because scancodes_ runs parallel to keys_.
        hide_from_gui(scancodes_[index], keys_[index]);
        keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(index));
        scancodes_.erase(scancodes_.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

std::optional<Bounds> SdlWindow::bubble_window(const BubbleWindow& content) {
    // The request is only stored; show_bubble acts on it after the frame. The first call therefore
    // returns nothing, and later ones return where the window really is, including where the user
    // has dragged it.
    bubble_asked_ = content;
    if (bubble_ == nullptr) {
        return std::nullopt;
    }
    Bounds b;
    SDL_GetWindowPosition(bubble_, &b.x, &b.y);
    SDL_GetWindowSize(bubble_, &b.width, &b.height);
    return b;
}

bool SdlWindow::second_window(const SecondWindow& content) {
    // A refused request is not stored. The false result is how the application learns that the
    // window was closed or could not be opened.
    if (second_closed_) {
        return false;
    }
    second_asked_ = content;
    return true;
}

void SdlWindow::put_crosshair() {
    ImGuiIO& io = ImGui::GetIO();
    const bool resize = bubble_ != nullptr && bubble_handle() == BubbleHandle::Hot;
    if (crosshair_asked_ || resize) {
        // A reference to the member, so the cursor made below is kept and reused instead of being
        // created each frame. The resize shape wins when both are wanted.
        SDL_Cursor*& cursor = resize ? resize_cursor_ : crosshair_;
        if (cursor == nullptr) {
            cursor = SDL_CreateSystemCursor(resize ? SDL_SYSTEM_CURSOR_SIZENWSE : SDL_SYSTEM_CURSOR_CROSSHAIR);
        }
        if (cursor != nullptr) {
            SDL_SetCursor(cursor);
            io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
            crosshair_on_ = true;
        }
    } else if (crosshair_on_) {
        // The flag is cleared only if it was set here, so a setting made elsewhere is left alone
        // in frames that never had a special cursor.
        io.ConfigFlags &= ~ImGuiConfigFlags_NoMouseCursorChange;
        crosshair_on_ = false;
    }
}

void SdlWindow::close_bubble() {
    if (bubble_ != nullptr) {
        SDL_DestroyWindow(bubble_);
        bubble_ = nullptr;
    }
    // Forgetting what was told makes the next bubble start afresh, with no leftover drag or hover.
    // The framebuffer and the marks texture stay, since they belong to the OpenGL context and
    // serve the next bubble too.
    bubble_told_.reset();
    bubble_drag_ = BubbleDrag::None;
    bubble_hovered_ = false;
    bubble_handle_hot_ = false;
}

void SdlWindow::take_bubble_event(const SDL_Event& e) {
    if (e.type == SDL_MOUSEMOTION) {
        bubble_hovered_ = true;
        // The shape decides where the handle lies, so nothing can be tested until show_bubble has
        // told the window one.
        if (bubble_told_) {
            int w = 0;
            int h = 0;
            SDL_GetWindowSize(bubble_, &w, &h);
            bubble_handle_hot_ = on_bubble_handle(bubble_told_->shape, w, static_cast<float>(e.motion.x),
                                                  static_cast<float>(e.motion.y));
        }
    } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_LEAVE) {
        bubble_hovered_ = false;
        bubble_handle_hot_ = false;
    } else if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT && bubble_told_) {
        int w = 0;
        int h = 0;
        // The side comes from the window itself, because a sizing drag changes it without changing
        // bubble_told_.
        SDL_GetWindowSize(bubble_, &w, &h);
        // The pointer and window places noted here are the fixed origin for the whole drag;
        // drag_bubble_to measures from them each time.
        SDL_GetGlobalMouseState(&bubble_mouse_x_, &bubble_mouse_y_);
        SDL_GetWindowPosition(bubble_, &bubble_start_x_, &bubble_start_y_);
        bubble_start_side_ = w;
        bubble_drag_ =
            on_bubble_handle(bubble_told_->shape, w, static_cast<float>(e.button.x), static_cast<float>(e.button.y))
                ? BubbleDrag::Size
                : BubbleDrag::Move;
    } else if (e.type == SDL_MOUSEBUTTONUP && e.button.button == SDL_BUTTON_LEFT && bubble_drag_ != BubbleDrag::None) {
        // The last stretch of the drag, up to where the button was let go.
        int mx = 0;
        int my = 0;
        SDL_GetGlobalMouseState(&mx, &my);
        drag_bubble_to(mx, my);
        bubble_drag_ = BubbleDrag::None;
    }
}

// Moves the bubble by polling, so a drag goes on even when the pointer has left the small window
// and no motion events arrive for it.
void SdlWindow::follow_bubble() {
    if (bubble_ == nullptr || bubble_drag_ == BubbleDrag::None || !bubble_told_) {
        return;
    }
    int mx = 0;
    int my = 0;
    const Uint32 buttons = SDL_GetGlobalMouseState(&mx, &my);
    // Ends the drag even if the release never arrived as an event for the bubble.
    if ((buttons & SDL_BUTTON_LMASK) == 0) {
        bubble_drag_ = BubbleDrag::None;
        return;
    }
    drag_bubble_to(mx, my);
}

// Needs a drag in progress and bubble_told_ set. Both callers ensure this: a drag starts only once
// bubble_told_ is set, and close_bubble clears the two together.
void SdlWindow::drag_bubble_to(int mx, int my) {
    if (bubble_drag_ == BubbleDrag::Move) {
        // Measured from the start of the drag and not from the last step, so skipped or late steps
        // add no error: a window that started at x 300, with the pointer gone from 1000 to 1040,
        // is put at 340.
        SDL_SetWindowPosition(bubble_, bubble_start_x_ + mx - bubble_mouse_x_, bubble_start_y_ + my - bubble_mouse_y_);
        return;
    }
    const int side = dragged_side(bubble_start_side_, static_cast<float>(mx - bubble_mouse_x_),
                                  static_cast<float>(my - bubble_mouse_y_));
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(bubble_, &w, &h);
    // Steps that leave the side unchanged are skipped, which spares a resize and a new outline for
    // each small pointer movement.
    if (side != w || side != h) {
        SDL_SetWindowSize(bubble_, side, side);
        // The outline is cut for one exact side, so it must be made again after each resize.
        shape_bubble(bubble_told_->shape, side);
    }
}

void SdlWindow::show_bubble() {
    auto asked = std::move(bubble_asked_);
    // Moving from an optional leaves it engaged, so it has to be emptied by hand. Without this, a
    // frame that asks for no bubble would still seem to ask, and the bubble would never close.
    bubble_asked_.reset();
    if (!asked) {
        close_bubble();
        return;
    }
    const int side = std::clamp(asked->side, BUBBLE_SMALLEST, BUBBLE_LARGEST);
    if (bubble_ == nullptr) {
        bubble_ = SDL_CreateWindow(
            asked->title.c_str(), asked->x, asked->y, side, side,
            SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR);
        // bubble_told_ stays empty on failure, so the next frame that asks for the bubble tries
        // again.
        if (bubble_ == nullptr) {
            return;
        }
        SDL_SetWindowMinimumSize(bubble_, BUBBLE_SMALLEST, BUBBLE_SMALLEST);
        SDL_SetWindowMaximumSize(bubble_, BUBBLE_LARGEST, BUBBLE_LARGEST);
        shape_bubble(asked->shape, side);
    } else if (bubble_told_ && bubble_drag_ == BubbleDrag::None) {
        // The request is compared with the last one and not with the window's real place. An
        // application that keeps asking for x 100 after the user dragged the bubble to 400 leaves
        // it at 400; only a changed request moves it.
        if (asked->x != bubble_told_->x || asked->y != bubble_told_->y) {
            SDL_SetWindowPosition(bubble_, asked->x, asked->y);
        }
        if (asked->side != bubble_told_->side) {
            SDL_SetWindowSize(bubble_, side, side);
        }
        if (asked->side != bubble_told_->side || asked->shape != bubble_told_->shape) {
            shape_bubble(asked->shape, side);
        }
    }
    // Recorded during a drag too, when nothing above is applied, so a place asked for meanwhile
    // doesn't pull the window away once the button is let go.
    bubble_told_ = *asked;
    draw_bubble(*asked);
}

void SdlWindow::draw_bubble_marks(BubbleShape shape, int side) {
    // Reads what draw_bubble has just drawn, so it must run before the buffers are swapped, with
    // the bubble current and the default framebuffer bound for reading.
    Image shown = read_pixels(side, side);
    paint_bubble_marks(shown.rgba, side, shape, bubble_handle());
    if (bubble_marks_ == 0) {
        gl_.GenTextures(1, &bubble_marks_);
    }
    gl_.BindTexture(GL_TEXTURE_2D, bubble_marks_);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, shown.rgba.data());
    gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, bubble_fbo_);
    gl_.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, bubble_marks_, 0);
    // The rows were turned top first by read_pixels, so the target runs from side down to 0 to
    // turn them back.
    gl_.BlitFramebuffer(0, 0, side, side, 0, side, side, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
}

void SdlWindow::draw_bubble(const BubbleWindow& content) {
    // The bubble shares the main window's context. Each way out of this method makes the main
    // window current again, or its next frame would be drawn into the bubble.
    if (SDL_GL_MakeCurrent(bubble_, gl_context_) != 0) {
        SDL_GL_MakeCurrent(window_, gl_context_);
        return;
    }
    // The main window's swap already waits for the display; a second wait here would slow each
    // frame. The interval goes back to 1 at the end, after the main window is current again.
    SDL_GL_SetSwapInterval(0);
    int dw = 0;
    int dh = 0;
    SDL_GL_GetDrawableSize(bubble_, &dw, &dh);
    gl_.Viewport(0, 0, dw, dh);
    gl_.ClearColor(0x20 / 255.0f, 0x20 / 255.0f, 0x22 / 255.0f, 1.0f);
    gl_.Clear(GL_COLOR_BUFFER_BIT);
    if (gl_.blit && bubble_fbo_ == 0) {
        gl_.GenFramebuffers(1, &bubble_fbo_);
    }
    if (const auto it = sizes_.find(static_cast<GLuint>(content.texture));
        content.texture != 0 && it != sizes_.end() && gl_.blit) {
        gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, bubble_fbo_);
        gl_.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, it->first, 0);
        // Swapping the left and right edges of the target mirrors the picture: at 200 pixels wide,
        // the copy runs from 200 to 0. The vertical edges are always swapped, because the
        // texture's first row is the top of the picture.
        const int left = content.mirror ? dw : 0;
        const int right = content.mirror ? 0 : dw;
        gl_.BlitFramebuffer(0, 0, it->second.first, it->second.second, left, dh, right, 0, GL_COLOR_BUFFER_BIT,
                            GL_LINEAR);
        gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    }
    // The marks are painted for a single side length, so a surface that isn't square, or has no
    // size yet, goes without them.
    if (gl_.blit && dw > 0 && dw == dh) {
        draw_bubble_marks(content.shape, dw);
    }
    SDL_GL_SwapWindow(bubble_);
    SDL_GL_MakeCurrent(window_, gl_context_);
    SDL_GL_SetSwapInterval(1);
}

// To be called once the frame is drawn: it takes the buffers out of data, which has nothing left
// to draw afterwards.
void SdlWindow::keep_lists(ImDrawData* data, ClearColor clear, int dw, int dh) {
    // Makes the next draw_held_picture draw again instead of keeping the picture of an older
    // frame.
    shown_.ready = false;
    shown_.clear = clear;
    shown_.w = dw;
    shown_.h = dh;
    shown_.pointers.clear();
    if (data == nullptr || !data->Valid) {
        // Clearing marks the kept data as not valid, so the held picture becomes the plain clear
        // colour.
        shown_.data.Clear();
        return;
    }
    // Our lists only grow in number and are reused, so their buffers go back and forth with the
    // toolkit's and keep their memory. A frame with fewer lists leaves the rest unused, as
    // pointers names only the current ones.
    while (shown_.lists.size() < static_cast<std::size_t>(data->CmdListsCount)) {
        shown_.lists.push_back(std::make_unique<ImDrawList>(ImGui::GetDrawListSharedData()));
    }
    for (int i = 0; i < data->CmdListsCount; ++i) {
        ImDrawList& theirs = *data->CmdLists[i];
        ImDrawList& ours = *shown_.lists[static_cast<std::size_t>(i)];
        ours.CmdBuffer.swap(theirs.CmdBuffer);
        ours.IdxBuffer.swap(theirs.IdxBuffer);
        ours.VtxBuffer.swap(theirs.VtxBuffer);
        ours.Flags = theirs.Flags;
        // The toolkit's list is emptied as it would be at the start of its next use.
        theirs.CmdBuffer.resize(0);
        theirs.IdxBuffer.resize(0);
        theirs.VtxBuffer.resize(0);
        shown_.pointers.push_back(&ours);
    }
    shown_.data = *data;
    // The copied draw data still points at the toolkit's own array of lists, so it is redirected
    // to ours. This comes after the loop because adding to pointers may move its storage.
    shown_.data.CmdLists = shown_.pointers.data();
}

void SdlWindow::draw_held_picture() {
    // A kept frame is drawn at most once, however many frames the dialog lasts. Without
    // framebuffer copies there would be no way to show the picture, so none is made.
    if (shown_.ready || !gl_.blit || shown_.w <= 0 || shown_.h <= 0) {
        return;
    }
    shown_.ready = true;
    if (held_fbo_ == 0) gl_.GenFramebuffers(1, &held_fbo_);
    if (held_picture_ == 0) gl_.GenTextures(1, &held_picture_);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, held_fbo_);
    // Storage is made again only when the size changes. The first call always gets here, since
    // held_w_ starts at 0 and the kept width is above 0; later ones find the texture still
    // attached to the framebuffer.
    if (shown_.w != held_w_ || shown_.h != held_h_) {
        gl_.BindTexture(GL_TEXTURE_2D, held_picture_);
        gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, shown_.w, shown_.h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gl_.BindTexture(GL_TEXTURE_2D, 0);
        gl_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, held_picture_, 0);
        held_w_ = shown_.w;
        held_h_ = shown_.h;
    }
    gl_.Viewport(0, 0, shown_.w, shown_.h);
    gl_.ClearColor(shown_.clear.r, shown_.clear.g, shown_.clear.b, shown_.clear.a);
    gl_.Clear(GL_COLOR_BUFFER_BIT);
    if (shown_.data.Valid && shown_.data.CmdListsCount > 0) {
        ImGui_ImplOpenGL3_RenderDrawData(&shown_.data);
    }
    gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
    held_pictures_made().fetch_add(1);
}

void SdlWindow::held_frame() {
    draw_held_picture();
    SDL_Event e;
    // Waits at most three seconds, so the window is redrawn now and then even when nothing
    // happens. The loop then empties the queue without waiting.
    bool got = SDL_WaitEventTimeout(&e, 3000) == 1;
    while (got) {
        // A close meant for another window is not taken for the main one; the window id tells them
        // apart.
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE &&
            e.window.windowID == SDL_GetWindowID(window_)) {
            held_close_ = true;
        }
        if (e.type == SDL_QUIT) {
            quit_asked_ = true;
        }
        // A release of a key or button pressed before the dialog still reaches the application, so that
        // nothing counts as held once the dialog has closed.
        if ((e.type == SDL_KEYUP || e.type == SDL_MOUSEBUTTONUP) && event_window_id(e) == SDL_GetWindowID(window_)) {
            held_releases_.push_back(e);
        }
        got = SDL_PollEvent(&e) == 1;
    }
    const auto [dw, dh] = drawn_pixels(window_);
    gl_.Viewport(0, 0, dw, dh);
    gl_.ClearColor(0, 0, 0, 1);
    gl_.Clear(GL_COLOR_BUFFER_BIT);
    // The size is 0 until a held picture has been made, and then the window is simply black.
    if (held_w_ > 0) {
        // Kept at the top left: a larger window shows more black, a smaller one less of the picture.
        gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, held_fbo_);
        // OpenGL counts rows from the bottom, so keeping the picture at the top means offsetting
        // it by the difference in height. A picture 600 high fills rows 200 to 800 of a window 800
        // high; in one 500 high it runs from -100 to 500, and its lowest 100 rows are cut off.
        gl_.BlitFramebuffer(0, 0, held_w_, held_h_, 0, dh - held_h_, held_w_, dh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    }
    SDL_GL_SwapWindow(window_);
}

void SdlWindow::close_second() {
    if (second_ != nullptr) {
        SDL_DestroyWindow(second_);
        second_ = nullptr;
    }
}

void SdlWindow::open_second(const SecondWindow& content) {
    int x = SDL_WINDOWPOS_UNDEFINED;
    int y = SDL_WINDOWPOS_UNDEFINED;
    int w = content.width;
    int h = content.height;
    int mx = 0;
    int my = 0;
    int mw = 0;
    int mh = 0;
    SDL_GetWindowPosition(window_, &mx, &my);
    SDL_GetWindowSize(window_, &mw, &mh);
    std::vector<Bounds> displays;
    // SDL returns a negative count on failure; the loop then doesn't run and the list of displays
    // stays empty.
    const int n = std::min(SDL_GetNumVideoDisplays(), 16);
    for (int i = 0; i < n; ++i) {
        SDL_Rect r;
        if (SDL_GetDisplayBounds(i, &r) == 0) {
            displays.push_back({r.x, r.y, r.w, r.h});
        }
    }
    // The main window is located by its centre: at 100, 50 with a size of 800 by 600, that is 500,
    // 350. If no place comes back, the system chooses the position and the size asked for is kept.
    if (const auto place = second_window_place({mx + mw / 2, my + mh / 2}, displays)) {
        x = place->x;
        y = place->y;
        w = place->width;
        h = place->height;
    }
    second_ = SDL_CreateWindow(content.title.c_str(), x, y, w, h,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (second_ == nullptr) {
        // A failed opening counts as closed, so the next second_window call returns false instead
        // of another attempt being made at once.
        second_closed_ = true;
    }
}

void SdlWindow::show_second() {
    auto asked = std::move(second_asked_);
    // As with the bubble, the moved-from optional must be emptied, so that a request lasts for one
    // frame only.
    second_asked_.reset();
    if (!asked || second_closed_) {
        close_second();
        if (!asked) {
            second_closed_ = false;
        }
        return;
    }
    if (second_ == nullptr) {
        open_second(*asked);
        if (second_ == nullptr) {
            return;
        }
    }
    if (SDL_GL_MakeCurrent(second_, gl_context_) != 0) {
        SDL_GL_MakeCurrent(window_, gl_context_);
        return;
    }
    // No wait for the display on this swap, as the main window's already has one; the interval is
    // put back below.
    SDL_GL_SetSwapInterval(0);
    int dw = 0;
    int dh = 0;
    SDL_GL_GetDrawableSize(second_, &dw, &dh);
    gl_.Viewport(0, 0, dw, dh);
    gl_.ClearColor(0, 0, 0, 1);
    gl_.Clear(GL_COLOR_BUFFER_BIT);
    const auto it = sizes_.find(static_cast<GLuint>(asked->texture));
    if (gl_.blit && it != sizes_.end()) {
        if (second_fbo_ == 0) {
            gl_.GenFramebuffers(1, &second_fbo_);
        }
        gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, second_fbo_);
        gl_.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, it->first, 0);
        // The black clear shows wherever this rectangle doesn't reach. For the flip, a window 1000
        // high with r.y 100 and r.height 800 gets the picture's top at row 900 and its bottom at
        // row 100.
        const Bounds r = fitted(dw, dh, asked->ratio_w, asked->ratio_h);
        // The texture's first row is the picture's top; the window's first row is its bottom.
        gl_.BlitFramebuffer(0, 0, it->second.first, it->second.second, r.x, dh - r.y, r.x + r.width,
                            dh - r.y - r.height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    }
    SDL_GL_SwapWindow(second_);
    SDL_GL_MakeCurrent(window_, gl_context_);
    SDL_GL_SetSwapInterval(1);
}

void SdlWindow::follow_move() {
    if (!moving_) {
        return;
    }
    int x = 0;
    int y = 0;
    const Uint32 buttons = SDL_GetGlobalMouseState(&x, &y);
    // The button's real state ends the move, so no release event is needed.
    if ((buttons & SDL_BUTTON_LMASK) == 0) {
        moving_ = false;
        return;
    }
    // Always start place plus the whole pointer distance, so the window stays under the pointer
    // even when steps are missed.
    SDL_SetWindowPosition(window_, move_window_x_ + (x - move_mouse_x_), move_window_y_ + (y - move_mouse_y_));
}

// Reads the framebuffer now bound for reading, from its lower left corner, and returns rows from
// the top down. The context must be current, and neither size may be negative.
Image SdlWindow::read_pixels(int width, int height) const {
    Image image;
    image.width = width;
    image.height = height;
    image.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    gl_.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl_.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    // OpenGL rows run bottom to top.
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    // Swapping rows in pairs needs only half the height. With 5 rows, 0 and 4 then 1 and 3 change
    // places, and row 2 stays in the middle.
    for (int y = 0; y < height / 2; ++y) {
        std::swap_ranges(image.rgba.begin() + static_cast<std::ptrdiff_t>(y * row),
                         image.rgba.begin() + static_cast<std::ptrdiff_t>((y + 1) * row),
                         image.rgba.begin() + static_cast<std::ptrdiff_t>((height - 1 - y) * row));
    }
    return image;
}

}  // namespace kavro_os::window::sdl

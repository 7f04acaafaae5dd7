// The few OpenGL calls the SDL window makes, loaded through SDL.
#pragma once

#include <SDL.h>
#include <SDL_opengl.h>

#include <type_traits>

namespace kavro_os::window::sdl {

// The few OpenGL calls made here, loaded through SDL so that the program does not link one GL library.
struct Gl {
    void(APIENTRY* GenTextures)(GLsizei, GLuint*) = nullptr;
    void(APIENTRY* DeleteTextures)(GLsizei, const GLuint*) = nullptr;
    void(APIENTRY* BindTexture)(GLenum, GLuint) = nullptr;
    void(APIENTRY* TexParameteri)(GLenum, GLenum, GLint) = nullptr;
    void(APIENTRY* TexImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*) = nullptr;
    void(APIENTRY* TexSubImage2D)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*) = nullptr;
    void(APIENTRY* PixelStorei)(GLenum, GLint) = nullptr;
    void(APIENTRY* ReadPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*) = nullptr;
    void(APIENTRY* Viewport)(GLint, GLint, GLsizei, GLsizei) = nullptr;
    void(APIENTRY* ClearColor)(GLfloat, GLfloat, GLfloat, GLfloat) = nullptr;
    void(APIENTRY* Clear)(GLbitfield) = nullptr;
    void(APIENTRY* Finish)() = nullptr;
    // For the second window, which copies a texture through a framebuffer; without them it stays black.
    void(APIENTRY* GenFramebuffers)(GLsizei, GLuint*) = nullptr;
    void(APIENTRY* DeleteFramebuffers)(GLsizei, const GLuint*) = nullptr;
    void(APIENTRY* BindFramebuffer)(GLenum, GLuint) = nullptr;
    void(APIENTRY* FramebufferTexture2D)(GLenum, GLenum, GLenum, GLuint, GLint) = nullptr;
    void(APIENTRY* BlitFramebuffer)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield,
                                    GLenum) = nullptr;
    bool blit = false;
    // For the camera bubble's handle, a square cleared in place; without them the handle isn't drawn.
    void(APIENTRY* Enable)(GLenum) = nullptr;
    void(APIENTRY* Disable)(GLenum) = nullptr;
    void(APIENTRY* Scissor)(GLint, GLint, GLsizei, GLsizei) = nullptr;
    bool scissor = false;

    bool load() {
        auto get = [](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(SDL_GL_GetProcAddress(name));
            return fn != nullptr;
        };
        return get(GenTextures, "glGenTextures") && get(BindTexture, "glBindTexture") &&
               get(TexParameteri, "glTexParameteri") && get(TexImage2D, "glTexImage2D") &&
               get(TexSubImage2D, "glTexSubImage2D") && get(DeleteTextures, "glDeleteTextures") &&
               get(PixelStorei, "glPixelStorei") && get(ReadPixels, "glReadPixels") && get(Viewport, "glViewport") &&
               get(ClearColor, "glClearColor") && get(Clear, "glClear") && get(Finish, "glFinish") && load_blit();
    }
    bool load_blit() {
        auto get = [](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(SDL_GL_GetProcAddress(name));
            return fn != nullptr;
        };
        blit = get(GenFramebuffers, "glGenFramebuffers") && get(DeleteFramebuffers, "glDeleteFramebuffers") &&
               get(BindFramebuffer, "glBindFramebuffer") && get(FramebufferTexture2D, "glFramebufferTexture2D") &&
               get(BlitFramebuffer, "glBlitFramebuffer");
        scissor = get(Enable, "glEnable") && get(Disable, "glDisable") && get(Scissor, "glScissor");
        return true;
    }
};

}  // namespace kavro_os::window::sdl

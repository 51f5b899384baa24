// The bare program that the screen benchmarks measure the setup's present against: its own
// window, a renderer, one streaming texture drawn with nearest filtering (the screen's filter at
// every whole-number scale) and a ready picture, doing by hand what a present needs and nothing
// else.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "tests/support/screen_harness.h"

namespace fenlow_bench
{

// The flags window was made with, as SDL_CreateWindow takes them: what SDL adds by itself once
// the window exists (shown, focus, the OpenGL flag of a renderer that made the window again for
// its context) is left out, so that a bare window made with them is made as the screen's was.
inline Uint32 CreationFlags(SDL_Window *window)
{
    const Uint32 creation = SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP |
                            SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_RESIZABLE |
                            SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_ALWAYS_ON_TOP |
                            SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_UTILITY | SDL_WINDOW_TOOLTIP |
                            SDL_WINDOW_POPUP_MENU;
    return window != nullptr ? SDL_GetWindowFlags(window) & creation : 0;
}

using fixtures::RendererName;

class BareProgram
{
  public:
    // A window of window_w x window_h (w x h when 0) made with window_flags, a renderer asked
    // for renderer_flags (the render-driver hint set by the caller picks which), and a texture of
    // w x h that holds the picture already.
    BareProgram(int w, int h, Uint32 window_flags, Uint32 renderer_flags, int window_w = 0,
                int window_h = 0)
        : w_(w), h_(h), picture_(static_cast<size_t>(w) * h, 0xFF3366AAu)
    {
        window_ = SDL_CreateWindow("bare", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                   window_w > 0 ? window_w : w, window_h > 0 ? window_h : h,
                                   window_flags);
        if (window_ != nullptr)
            renderer_ = SDL_CreateRenderer(window_, -1, renderer_flags);
        if (renderer_ != nullptr)
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_STREAMING, w, h);
        if (texture_ != nullptr) {
            SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
            SDL_UpdateTexture(texture_, nullptr, picture_.data(), w * 4);
        }
    }
    ~BareProgram()
    {
        if (texture_ != nullptr)
            SDL_DestroyTexture(texture_);
        if (renderer_ != nullptr)
            SDL_DestroyRenderer(renderer_);
        if (window_ != nullptr)
            SDL_DestroyWindow(window_);
    }
    BareProgram(const BareProgram &) = delete;
    BareProgram &operator=(const BareProgram &) = delete;
    bool ok() const { return texture_ != nullptr; }
    // Whether this program draws with the same renderer as the one in window: a bare on another
    // renderer measures something else, and its goal would mean nothing.
    bool SameRendererAs(SDL_Window *window) const
    {
        return ok() && std::strcmp(RendererName(window_), RendererName(window)) == 0;
    }

    // One pass: the upload of the whole picture when upload is true (or of the rectangle area
    // alone when given), then clear, copy at the largest whole scale that fits to the centre of
    // the output and present.
    void Pass(bool upload, const SDL_Rect *area = nullptr)
    {
        if (area != nullptr)
            SDL_UpdateTexture(texture_, area,
                              &picture_[static_cast<size_t>(area->y) * w_ + area->x], w_ * 4);
        else if (upload)
            SDL_UpdateTexture(texture_, nullptr, picture_.data(), w_ * 4);
        SDL_RenderClear(renderer_);
        int ow = 0, oh = 0;
        SDL_GetRendererOutputSize(renderer_, &ow, &oh);
        int scale = ow / w_ < oh / h_ ? ow / w_ : oh / h_;
        scale = scale < 1 ? 1 : scale;
        SDL_Rect dst = {(ow - w_ * scale) / 2, (oh - h_ * scale) / 2, w_ * scale, h_ * scale};
        SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
        SDL_RenderPresent(renderer_);
    }

    // Takes whatever input is pending, as a program's loop does.
    void TakeInput()
    {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
    }

  private:
    int w_, h_;
    std::vector<Uint32> picture_;
    SDL_Window *window_ = nullptr;
    SDL_Renderer *renderer_ = nullptr;
    SDL_Texture *texture_ = nullptr;
};

} // namespace fenlow_bench

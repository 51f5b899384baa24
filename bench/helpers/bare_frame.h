/* The bare program of the start-up benchmarks: what the setup does before its first frame, by the
 * same means and nothing more. The folders named by VORNWADPATH are listed (when it is set), as
 * the setup's data-file search lists them; then a resizable 640 x 400 window allowing high DPI,
 * a renderer asked for vertical sync, one streaming ARGB texture of the window's size drawn with
 * nearest filtering, painted through a lock, copied and presented once. Used by the bare program
 * (bare_first_frame.c) and in-process by the start-up benchmark. */
#ifndef FENLOW_BENCH_BARE_FRAME_H
#define FENLOW_BENCH_BARE_FRAME_H

#include <SDL.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What the bare program holds once its frame is shown; all NULL before. */
typedef struct BareFrame {
    SDL_Window *window;
    SDL_Renderer *renderer;
    SDL_Texture *texture;
} BareFrame;

/* Lists the folders, opens the window, renderer and texture and presents one frame. Video must
 * be started. 0 on success; -1 when a handle could not be made (those made are kept in frame for
 * BareFrameClose). */
int BareFrameOpen(BareFrame *frame);
/* Destroys what BareFrameOpen made. */
void BareFrameClose(BareFrame *frame);

#ifdef __cplusplus
}
#endif

#endif

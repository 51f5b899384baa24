/* The bare program's first frame: see bare_frame.h. */
#include "bare_frame.h"

#include <dirent.h>
#include <stdlib.h>
#include <string.h>

/* BareFrameOpen reads the folders first, then makes window, renderer and texture, each from the
   one before, and gives up at the first that fails. The handles stay in the caller's BareFrame, so
   BareFrameClose can release a partial set as well as a full one. SDL must stay initialised until
   that close. */
enum { BARE_W = 640, BARE_H = 400 };

/* Every folder of the ';'-separated list, read to its end. */
static void ListFolders(const char *list)
{
    char folder[4096];
    while (list != NULL) {
        const char *end = strchr(list, ';');
        size_t length = end != NULL ? (size_t)(end - list) : strlen(list);
        /* A name needs room for its terminator, so one of 4096 bytes or more is skipped. */
        if (length < sizeof(folder)) {
            memcpy(folder, list, length);
            folder[length] = '\0';
            DIR *dir = opendir(folder);
            if (dir != NULL) {
                while (readdir(dir) != NULL) {
                }
                closedir(dir);
            }
        }
        /* "a;b" gives "a", then "b", then NULL, which ends the loop. */
        list = end != NULL ? end + 1 : NULL;
    }
}

int BareFrameOpen(BareFrame *frame)
{
    /* Cleared before any early return, since BareFrameClose tests all three. */
    frame->window = NULL;
    frame->renderer = NULL;
    frame->texture = NULL;
    const char *folders = getenv("VORNWADPATH");
    if (folders != NULL)
        ListFolders(folders);
    frame->window =
        SDL_CreateWindow("bare", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, BARE_W, BARE_H,
                         SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE);
    if (frame->window == NULL)
        return -1;
    frame->renderer = SDL_CreateRenderer(frame->window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (frame->renderer == NULL)
        frame->renderer = SDL_CreateRenderer(frame->window, -1, SDL_RENDERER_SOFTWARE);
    if (frame->renderer == NULL)
        return -1;
    frame->texture = SDL_CreateTexture(frame->renderer, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_STREAMING, BARE_W, BARE_H);
    if (frame->texture == NULL)
        return -1;
    SDL_SetTextureScaleMode(frame->texture, SDL_ScaleModeNearest);
    void *pixels = NULL;
    int pitch = 0;
    if (SDL_LockTexture(frame->texture, NULL, &pixels, &pitch) != 0)
        return -1;
    /* Rows may be padded, so the size comes from pitch: 2560 x 400 = 1024000 bytes when unpadded. */
    memset(pixels, 0, (size_t)pitch * BARE_H);
    SDL_UnlockTexture(frame->texture);
    SDL_SetRenderDrawColor(frame->renderer, 0, 0, 0, 255);
    SDL_RenderClear(frame->renderer);
    SDL_RenderCopy(frame->renderer, frame->texture, NULL, NULL);
    SDL_RenderPresent(frame->renderer);
    return 0;
}

void BareFrameClose(BareFrame *frame)
{
    /* The texture goes first, because destroying its renderer would free it too. */
    if (frame->texture != NULL)
        SDL_DestroyTexture(frame->texture);
    if (frame->renderer != NULL)
        SDL_DestroyRenderer(frame->renderer);
    if (frame->window != NULL)
        SDL_DestroyWindow(frame->window);
    /* Makes a second close harmless. */
    frame->texture = NULL;
    frame->renderer = NULL;
    frame->window = NULL;
}

/* A bare SDL program: video, then the frame of bare_frame.h presented once, and everything closed
 * again. With the argument "idle" it waits for events after that frame until it is asked to quit,
 * as an idle program does. The start-up benchmark sets it beside the setup program. */
#include "bare_frame.h"

#include <string.h>

int main(int argc, char **argv)
{
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return 1;
    BareFrame frame;
    if (BareFrameOpen(&frame) != 0)
        return 2;
    if (argc > 1 && strcmp(argv[1], "idle") == 0) {
        SDL_Event event;
        while (SDL_WaitEvent(&event) && event.type != SDL_QUIT) {
        }
    }
    BareFrameClose(&frame);
    SDL_Quit();
    return 0;
}

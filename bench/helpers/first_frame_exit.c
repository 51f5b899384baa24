/* Preloaded into a program to end it right after its first frame has been presented: the
 * process-level start-up benchmark times a program from its start to this exit. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <unistd.h>

typedef struct SDL_Renderer SDL_Renderer;

void SDL_RenderPresent(SDL_Renderer *renderer)
{
    void (*present)(SDL_Renderer *) =
        (void (*)(SDL_Renderer *))dlsym(RTLD_NEXT, "SDL_RenderPresent");
    if (present != NULL)
        present(renderer);
    _exit(present != NULL ? 0 : 3);
}

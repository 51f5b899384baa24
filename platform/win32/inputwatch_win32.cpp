// The input device watch on Windows: none. SDL reads controllers through its own polling there,
// which the caller keeps.
#include "platform/platform.h"

int PL_StartInputWatch(void (*wake)(void))
{
    return 0;
}

void PL_WatchInputFiles(const char *const *paths, int count) {}

void PL_StopInputWatch(void) {}

void PL_SetInputFolderForTest(const char *folder) {}

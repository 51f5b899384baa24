// The parts of the file routines of platform.h that both systems share: the reasons of this
// layer's own errno values, and the failure hooks that tests put into a save.
#include "platform/platform.h"
#include "platform/system_queries.h"

#include <cerrno>
#include <cstring>

namespace
{

int failing_step = -1;
int failing_error = 0;
bool killing = false;

} // namespace

const char *PL_ErrorText(int error)
{
    switch (error) {
    case PL_ENOTREGULAR:
        return "not a regular file";
    case PL_EFOREIGNLINK:
        return "a symbolic link that belongs to another user";
    default:
        return strerror(error);
    }
}

void PL_SetSaveFailureForTest(int step, int error, int kill)
{
    failing_step = step;
    failing_error = error;
    killing = kill != 0;
    if (step < 0 || (error == 0 && !killing)) {
        failing_step = -1;
    }
}

bool PL_SaveStepFails(int step)
{
    if (step != failing_step) {
        return false;
    }
    if (killing) {
        PL_SystemKillSelf();
    }
    errno = failing_error;
    return true;
}

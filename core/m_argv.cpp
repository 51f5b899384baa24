// The argument list, the option search, response-file expansion and the executable's directory.
// The list is always replaced whole: a new array of owned strings takes the place of the old one.

#include "core/m_argv.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/i_system.h"
#include "core/m_misc.h"
#include "platform/platform.h"

char **myargv = nullptr;
int myargv_count = 0;
char *exe_directory = nullptr;

namespace
{

bool IsResponseSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

char *CopyBytes(const char *start, size_t length)
{
    auto *result = static_cast<char *>(I_Realloc(nullptr, length + 1));
    memcpy(result, start, length);
    result[length] = '\0';
    return result;
}

// Searches positions 1 .. limit - 1, stopping at an empty slot.
int FindArgument(const char *name, int limit)
{
    for (int i = 1; i < limit; ++i) {
        if (myargv[i] == nullptr) {
            break;
        }
        if (M_StringEqualIgnoringCase(myargv[i], name)) {
            return i;
        }
    }
    return 0;
}

} // namespace

int M_ArgIndexWithValues(const char *name, int n)
{
    if (myargv == nullptr) {
        return 0;
    }
    return FindArgument(name, myargv_count - n);
}

int M_ArgIndex(const char *name)
{
    return M_ArgIndexWithValues(name, 0);
}

int M_ArgPresent(const char *name)
{
    return M_ArgIndex(name) != 0 ? 1 : 0;
}

void M_LoadResponseFile(int position, const char *path)
{
    // A FIFO or a device is refused by the open itself, before a read could block or never end.
    errno = 0;
    FILE *handle = M_OpenFile(path, "rb");
    if (handle == nullptr) {
        printf("\nNo such response file! %s: %s\n", path,
               PL_ErrorText(errno != 0 ? errno : ENOENT));
        fflush(stdout);
        exit(1);
    }
    printf("Found response file %s!\n", path);

    long length = M_StreamLength(handle);
    if (length < 0) {
        I_Error("Failed to read full contents of '%s'", path);
    }
    size_t size = static_cast<size_t>(length);
    auto *file = static_cast<char *>(I_Realloc(nullptr, size + 1));
    if (fread(file, 1, size, handle) != size || ferror(handle)) {
        I_Error("Failed to read full contents of '%s'", path);
    }
    fclose(handle);
    file[size] = '\0';

    auto **new_argv = static_cast<char **>(I_Realloc(nullptr, sizeof(char *) * MAX_ARGUMENTS));
    memset(new_argv, 0, sizeof(char *) * MAX_ARGUMENTS);
    if (position >= MAX_ARGUMENTS) {
        I_Error("Too many arguments up to the response file!");
    }

    // Tokens are taken byte for byte: white space separates them, a leading double quote runs
    // to the next one on the same line, and there is no escape character.
    int count = position;
    size_t k = 0;
    while (true) {
        while (k < size && IsResponseSpace(file[k])) {
            ++k;
        }
        if (k >= size) {
            break;
        }
        size_t start;
        size_t end;
        if (file[k] == '"') {
            start = ++k;
            while (k < size && file[k] != '"' && file[k] != '\n') {
                ++k;
            }
            if (k >= size || file[k] == '\n') {
                I_Error("Quotes unclosed in response file '%s'", path);
            }
            end = k++;
        } else {
            start = k;
            while (k < size && !IsResponseSpace(file[k])) {
                ++k;
            }
            end = k;
        }
        if (count > MAX_ARGUMENTS - 1) {
            I_Error("Too many arguments in the response file!");
        }
        new_argv[count++] = CopyBytes(file + start, end - start);
    }

    if (count + (myargv_count - position - 1) > MAX_ARGUMENTS - 1) {
        I_Error("Too many arguments following the response file!");
    }
    // The arguments before the file move only now, so that a fatal error above still sees the
    // whole command line (its "-nogui" among it).
    for (int i = 0; i < position; ++i) {
        new_argv[i] = myargv[i];
        myargv[i] = nullptr;
    }
    for (int i = position + 1; i < myargv_count; ++i) {
        new_argv[count++] = myargv[i];
        myargv[i] = nullptr;
    }

    // What is left of the old list is the argument that named the file (path may point into
    // it, so it goes last) and nothing else.
    for (int i = 0; i < myargv_count; ++i) {
        free(myargv[i]);
    }
    free(myargv);
    free(file);
    myargv = new_argv;
    myargv_count = count;
}

void M_ExpandResponseFiles(void)
{
    for (int i = 1; i < myargv_count; ++i) {
        if (myargv[i] != nullptr && myargv[i][0] == '@') {
            int before = myargv_count;
            M_LoadResponseFile(i, myargv[i] + 1);
            // An empty file left the next argument at i: look at it again rather than skip it.
            if (myargv_count == before - 1) {
                --i;
            }
        }
    }

    while (myargv_count > 2) {
        int i = M_ArgIndexWithValues("-response", 1);
        if (i == 0) {
            break;
        }
        free(myargv[i]);
        myargv[i] = M_DupString("-_");
        M_LoadResponseFile(i + 1, myargv[i + 1]);
    }
}

const char *M_ExecutableBaseName(void)
{
    return M_PathFileName(myargv[0]);
}

void M_RecordExeDirectory(void)
{
    free(exe_directory);
    exe_directory = nullptr;
    // A bare name was found through PATH (or given by a launcher that names no folder): the
    // current folder has nothing to do with the program, so the system says where it lies.
    if (M_PathFileName(myargv[0]) == myargv[0]) {
        exe_directory = PL_ExecutableFolder();
        if (exe_directory != nullptr) {
            return;
        }
    }
    char *directory = M_PathDirectory(myargv[0]);
    char separator[2] = {PL_DirSeparator(), '\0'};
    exe_directory = M_StringJoin(directory, separator);
    free(directory);
}

void M_SetArguments(int count, const char *const *arguments)
{
    auto **list = static_cast<char **>(I_Realloc(nullptr, sizeof(char *) * (count + 1)));
    for (int i = 0; i < count; ++i) {
        list[i] = M_DupString(arguments[i]);
    }
    list[count] = nullptr;

    if (myargv != nullptr) {
        for (int i = 0; i < myargv_count; ++i) {
            free(myargv[i]);
        }
        free(myargv);
    }
    myargv = list;
    myargv_count = count;
}

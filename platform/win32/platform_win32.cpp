// The Windows side of the platform layer: every path is converted to UTF-16 at the file-system
// call, the registry is read through the wide Reg* calls, the game is started with CreateProcessW
// and documents are opened through the shell's wide call. Every call that takes or gives a path
// or any other text of the player's is a wide one; only the MIDI device names keep the ANSI call
// (midiOutGetDevCapsA): they are no paths, and a chosen name is stored as the system gives it.
// Only this file includes <windows.h>.
//
// Sections, in the order of platform.h: paths; text conversion; files; folders; the program's own
// folder and private temporary folders; environment; registry; data folders; processes and the
// shell; windows of the screen; devices; network; server search.

#if defined(_WIN32)

#include "platform/platform.h"
#include "platform/system_queries.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <io.h>
#include <vector>

// Winsock's headers must come before <windows.h>.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <iphlpapi.h>

#include <SDL.h>

#include <mmsystem.h>
#include <shellapi.h>

// Carries the shared code's requests to Windows and brings the answers back as text, status codes
// and errno. File paths going in pass through Widen, and text coming out through Narrow or
// NewString, whose results are malloc strings that the caller frees. System errors become errno
// through ErrnoOf, often by way of Failed, which has to run before another system call replaces
// the last error. Saving is the longest path: PL_SaveFile writes a temporary file and renames it
// over the target, with SaveInPlace as the fallback for settings. The assertion lets the
// conversions cast between char16_t and wchar_t pointers.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 is the wide encoding");

namespace
{

// Copies text into a malloc block that the caller frees; the extra byte carries the terminator
// along. NULL when memory runs out.
char *NewString(const std::string &text)
{
    auto *result = static_cast<char *>(malloc(text.size() + 1));
    if (result != nullptr) {
        memcpy(result, text.c_str(), text.size() + 1);
    }
    return result;
}

// Gives false so that Widen can report and return in one statement.
bool ConversionFailed()
{
    errno = EINVAL;
    printf("ConvertMultiByteToWide: Failed to convert path to wide encoding.\n");
    return false;
}

// UTF-8 to UTF-16 for a system call; false (errno EINVAL, a message on standard output) when the
// text is not valid UTF-8.
bool Widen(const char *text, std::wstring *out)
{
    // A null path or mode ends here with errno set, so the callers need no null test of their own.
    if (text == nullptr) {
        errno = EINVAL;
        return false;
    }
    // The first call only measures. A length of -1 makes the count include the terminator: "abc"
    // gives 4.
    int count = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
    if (count <= 0) {
        return ConversionFailed();
    }
    std::vector<wchar_t> buffer(static_cast<size_t>(count));
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, buffer.data(), count) !=
        count) {
        return ConversionFailed();
    }
    // Assigning from the pointer stops at the terminator, so the string's size leaves it out and
    // callers can append to it. On the failure paths *out is left untouched.
    out->assign(buffer.data());
    return true;
}

// UTF-16 from the system to a new UTF-8 string, or NULL (text that cannot be converted is
// reported on standard output, errno EINVAL).
char *Narrow(const wchar_t *text)
{
    // Measures first, as Widen does; the count includes the terminator, so the block allocated
    // below is exactly large enough.
    int count =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
    if (count <= 0) {
        errno = EINVAL;
        printf("ConvertWideToMultiByte: Failed to convert path to multibyte encoding.\n");
        return nullptr;
    }
    auto *result = static_cast<char *>(malloc(static_cast<size_t>(count)));
    if (result == nullptr) {
        return nullptr;
    }
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, result, count, nullptr,
                            nullptr) != count) {
        free(result);
        return nullptr;
    }
    return result;
}

// The errno value closest to a system error code, for the messages the player sees.
int ErrnoOf(DWORD error)
{
    // Several system codes share one errno value, and a code not listed becomes EIO. PL_SaveFile
    // relies on the EACCES group to decide whether a settings file may be rewritten in place.
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_EXE_MACHINE_TYPE_MISMATCH:
        return ENOEXEC;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    default:
        return EIO;
    }
}

} // namespace

// --- Paths -----------------------------------------------------------------------------------

char PL_DirSeparator(void)
{
    return '\\';
}

const char *PL_ExeSuffix(void)
{
    return ".exe";
}

char *PL_ExecutablePath(void)
{
    // GetModuleFileNameW fills the whole buffer when the path was cut; grow until it fits.
    std::vector<wchar_t> buffer(MAX_PATH);
    // The sizes tried are 260, 520, 1040 and so on up to 16640; the next doubling, 33280, ends the
    // loop and the result is NULL.
    while (buffer.size() <= 32768) {
        DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return nullptr;
        }
        // A path that fits reports its length without the terminator, which is less than the
        // buffer size; a length equal to the size means it was cut.
        if (length < buffer.size()) {
            return Narrow(buffer.data());
        }
        buffer.resize(buffer.size() * 2);
    }
    return nullptr;
}

// --- Text conversion -------------------------------------------------------------------------

int PL_Utf8ToUtf16(const char *in, char16_t *out, int out_len)
{
    // An out_len of 0 is allowed, with or without a buffer: the system then returns the size
    // needed, terminator included, and writes nothing. A caller can measure with one call and
    // convert with a second.
    if (in == nullptr || out_len < 0 || (out_len > 0 && out == nullptr)) {
        return 0;
    }
    int result = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, in, -1,
                                     reinterpret_cast<wchar_t *>(out), out_len);
    // Zero stands for every failure: bad arguments, invalid UTF-8 or a buffer too small for the
    // text and its terminator.
    return result > 0 ? result : 0;
}

int PL_Utf16ToUtf8(const char16_t *in, char *out, int out_len)
{
    // Same contract as PL_Utf8ToUtf16, counted in bytes: an out_len of 0 measures, and an unpaired
    // surrogate in the input gives 0.
    if (in == nullptr || out_len < 0 || (out_len > 0 && out == nullptr)) {
        return 0;
    }
    int result =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, reinterpret_cast<const wchar_t *>(in),
                            -1, out, out_len, nullptr, nullptr);
    return result > 0 ? result : 0;
}

// --- Files ---------------------------------------------------------------------------------

FILE *PL_OpenFile(const char *path, const char *mode)
{
    std::wstring wpath, wmode;
    if (!Widen(path, &wpath) || !Widen(mode, &wmode)) {
        return nullptr;
    }
    FILE *stream = _wfopen(wpath.c_str(), wmode.c_str());
    if (stream == nullptr) {
        // The runtime reports a folder as a plain access error, so the attributes are checked to
        // give the more exact EISDIR. In other cases errno stays as _wfopen set it.
        DWORD attributes = GetFileAttributesW(wpath.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            errno = EISDIR;
        }
        return nullptr;
    }
    // Device names (CON, NUL, COM1 ...) open like files; only files on a disk are wanted.
    if (GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)))) != FILE_TYPE_DISK) {
        // Close first and set errno afterwards, because fclose may change errno itself.
        fclose(stream);
        errno = PL_ENOTREGULAR;
        return nullptr;
    }
    return stream;
}

int PL_RemoveFile(const char *path)
{
    std::wstring wpath;
    if (!Widen(path, &wpath)) {
        return -1;
    }
    return _wremove(wpath.c_str()) == 0 ? 0 : -1;
}

int PL_MakeDirectory(const char *path)
{
    std::wstring wpath;
    if (!Widen(path, &wpath)) {
        return -1;
    }
    return _wmkdir(wpath.c_str()) == 0 ? 0 : -1;
}

// Calls visit once for each entry except "." and "..", subfolders included. Returns 0 after the
// walk, or -1 with errno set when the search cannot start.
int PL_ListDirectory(const char *path, void (*visit)(const char *name, void *user_data),
                     void *user_data)
{
    std::wstring pattern;
    if (!Widen(path, &pattern)) {
        return -1;
    }
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') {
        pattern += L'\\';
    }
    pattern += L'*';
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        errno = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ENOENT : EACCES;
        return -1;
    }
    do {
        if (wcscmp(found.cFileName, L".") == 0 || wcscmp(found.cFileName, L"..") == 0) {
            // In a do-while loop, continue goes to the condition, so FindNextFileW still moves on
            // to the next entry.
            continue;
        }
        char *name = Narrow(found.cFileName);
        // An entry whose name has no valid UTF-8 form is passed over and the walk goes on. The
        // name is freed right after the visit, so a visitor that wants to keep it must copy it.
        if (name != nullptr) {
            visit(name, user_data);
            free(name);
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return 0;
}

// Compares names without regard to ASCII case, so "VORN.CFG" equals "vorn.cfg". Bytes outside A to
// Z, including those of multi-byte UTF-8 characters, must match exactly. Neither pointer may be
// null.
int PL_SameFileName(const char *a, const char *b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        char ca = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a - 'A' + 'a') : *a;
        char cb = *b >= 'A' && *b <= 'Z' ? static_cast<char>(*b - 'A' + 'a') : *b;
        if (ca != cb) {
            return 0;
        }
    }
    // The loop also stops when one name ends first; only two names that end together are equal, so
    // "map" and "map1" give 0.
    return *a == *b;
}

FILE *PL_CreatePrivateFile(const char *path, const char *mode)
{
    // Only the two plain writing modes are accepted, so this call cannot be used to read or
    // append.
    if (mode == nullptr || (strcmp(mode, "w") != 0 && strcmp(mode, "wb") != 0)) {
        errno = EINVAL;
        return nullptr;
    }
    // The temporary directory of the user is private to the user already.
    return PL_OpenFile(path, mode);
}

namespace
{

// Sets errno from the last system error and gives false.
bool Failed()
{
    // Must directly follow the system call that failed, since any later call may replace the last
    // error. The false result lets callers write "call || Failed()".
    errno = ErrnoOf(GetLastError());
    return false;
}

// Writes all the bytes at the file's current position, or gives false with errno set; by then part
// of the data may already be in the file.
bool WriteAll(HANDLE file, const std::string &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // Pieces of at most 1 MiB keep the size within a DWORD. For 2,500,000 bytes the writes are
        // 1,048,576, again 1,048,576, then 402,848.
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1 << 20));
        DWORD written = 0;
        // A successful write of zero bytes also counts as a failure; otherwise the loop would
        // never end.
        if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) {
            return Failed();
        }
        done += written;
    }
    return true;
}

// Rewrites the file in place, for a folder that takes no new file; puts the old contents back
// when the new ones cannot be written completely.
bool SaveInPlace(const std::wstring &target, const std::string &bytes)
{
    if (PL_SaveStepFails(PL_SAVE_STEP_CREATE)) {
        return false;
    }
    // Share mode 0 keeps other programs from opening the file during the rewrite, and
    // OPEN_EXISTING means this path never creates a file.
    HANDLE file = CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return Failed();
    }
    LARGE_INTEGER size;
    std::string old;
    bool ok = GetFileSizeEx(file, &size) != 0 || Failed();
    if (ok) {
        // The old contents are held in memory before anything is overwritten, since they are the
        // only copy to restore from. A short read counts as a failure, and the file is then closed
        // unchanged.
        old.resize(static_cast<size_t>(size.QuadPart));
        DWORD got = 0;
        ok = (ReadFile(file, old.data(), static_cast<DWORD>(old.size()), &got, nullptr) &&
              got == old.size()) ||
             Failed();
    }
    if (!ok) {
        CloseHandle(file);
        return false;
    }
    // Starts at offset 0 each time, so it serves both for the new data and for putting the old
    // back. SetEndOfFile cuts the remainder: 300 bytes written over 500 would otherwise leave 200
    // old ones at the end.
    auto rewrite = [file](const std::string &data) {
        return SetFilePointer(file, 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
               WriteAll(file, data) && SetEndOfFile(file);
    };
    ok = !PL_SaveStepFails(PL_SAVE_STEP_WRITE) && rewrite(bytes) &&
         !PL_SaveStepFails(PL_SAVE_STEP_FLUSH) && (FlushFileBuffers(file) || Failed());
    if (!ok) {
        // Restoring makes system calls that may set errno, so the error that caused the restore is
        // kept and put back for the caller.
        int saved = errno;
        if (rewrite(old)) {
            FlushFileBuffers(file);
        }
        errno = saved;
    }
    if (PL_SaveStepFails(PL_SAVE_STEP_CLOSE)) {
        int saved = errno;
        CloseHandle(file);
        errno = saved;
        return false;
    }
    // CloseHandle stands first so that the file is closed even when ok is already false.
    return (CloseHandle(file) || Failed()) && ok;
}

// Removes the temporary files that saves of target killed before their move left beside it:
// "NAME.new", a process number, "-" and an attempt number. A save still running elsewhere has
// its own open without sharing, so the system refuses to delete that one.
void RemoveStaleTemporaries(const std::wstring &target)
{
    size_t slash = target.find_last_of(L"\\/");
    std::wstring folder = slash == std::wstring::npos ? L"" : target.substr(0, slash + 1);
    std::wstring prefix =
        (slash == std::wstring::npos ? target : target.substr(slash + 1)) + L".new";
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((target + L".new*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        std::wstring name = found.cFileName;
        if (name.size() <= prefix.size() ||
            _wcsnicmp(name.c_str(), prefix.c_str(), prefix.size()) != 0 ||
            (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
            continue;
        }
        std::wstring rest = name.substr(prefix.size());
        size_t dash = rest.find(L'-');
        bool pattern = dash != std::wstring::npos && dash > 0 && dash + 1 < rest.size();
        for (size_t i = 0; pattern && i < rest.size(); ++i) {
            pattern = i == dash || (rest[i] >= L'0' && rest[i] <= L'9');
        }
        if (pattern) {
            DeleteFileW((folder + name).c_str());
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

} // namespace

int PL_SaveFile(const char *path, const char *text, size_t length, int how)
{
    bool settings = how == PL_SAVE_SETTINGS;
    std::wstring target;
    if (!Widen(path, &target)) {
        return -1;
    }
    DWORD attributes = GetFileAttributesW(target.c_str());
    bool have_old = attributes != INVALID_FILE_ATTRIBUTES;
    if (have_old && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        errno = EISDIR;
        return -1;
    }
    if (have_old) {
        HANDLE probe = CreateFileW(target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (probe != INVALID_HANDLE_VALUE) {
            bool disk = GetFileType(probe) == FILE_TYPE_DISK;
            CloseHandle(probe);
            if (!disk) {
                errno = PL_ENOTREGULAR;
                return -1;
            }
        }
    }

    // The files are text files: every line end is written as CR LF.
    std::string bytes;
    bytes.reserve(length + length / 16);
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == '\n') {
            bytes.push_back('\r');
        }
        bytes.push_back(text[i]);
    }

    RemoveStaleTemporaries(target);
    // A fresh name beside the target, created here and nowhere else.
    std::wstring temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    if (!PL_SaveStepFails(PL_SAVE_STEP_CREATE)) {
        for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
            temporary = target + L".new" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                        std::to_wstring(attempt);
            file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
                break;
            }
        }
        if (file == INVALID_HANDLE_VALUE) {
            Failed();
        }
    }
    if (file == INVALID_HANDLE_VALUE) {
        if (settings && have_old && errno == EACCES) {
            return SaveInPlace(target, bytes) ? 0 : -1;
        }
        return -1;
    }

    bool ok = !PL_SaveStepFails(PL_SAVE_STEP_WRITE) && WriteAll(file, bytes);
    ok = ok && (!settings ||
                (!PL_SaveStepFails(PL_SAVE_STEP_FLUSH) && (FlushFileBuffers(file) || Failed())));
    if (PL_SaveStepFails(PL_SAVE_STEP_CLOSE)) {
        int saved = errno;
        CloseHandle(file);
        errno = saved;
        ok = false;
    } else if (!CloseHandle(file) && ok) {
        ok = Failed();
    }
    ok = ok && !PL_SaveStepFails(PL_SAVE_STEP_RENAME) &&
         (MoveFileExW(temporary.c_str(), target.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ||
          Failed());
    if (!ok) {
        int saved = errno;
        DeleteFileW(temporary.c_str());
        errno = saved;
        return -1;
    }
    // MOVEFILE_WRITE_THROUGH has put the folder's new entry on the disk already.
    return PL_SaveStepFails(PL_SAVE_STEP_FOLDER_FLUSH) ? -1 : 0;
}

// --- Folders -------------------------------------------------------------------------------

char *PL_UserConfigFolder(const char *name)
{
    // The configuration files stay beside the executable on this system.
    return nullptr;
}

// A constant string, not to be freed; as a relative path it follows the process's current folder.
const char *PL_DefaultTempFolder(void)
{
    return ".";
}

// --- The program's own folder and private temporary folders ---------------------------------

char *PL_ExecutableFolder(void)
{
    char *path = PL_ExecutablePath();
    if (path == nullptr) {
        return nullptr;
    }
    char *last = strrchr(path, '\\');
    if (last == nullptr) {
        free(path);
        return nullptr;
    }
    last[1] = '\0';
    return path;
}

char *PL_PrivateTempFolder(int *made)
{
    // TEMP, which the caller reads, is the user's own here; without it, the current folder.
    *made = 0;
    return NewString(std::string(PL_DefaultTempFolder()) + "\\");
}

int PL_RemoveFolder(const char *path)
{
    std::wstring wide;
    if (!Widen(path, &wide)) {
        return -1;
    }
    if (RemoveDirectoryW(wide.c_str())) {
        return 0;
    }
    DWORD error = GetLastError();
    errno = error == ERROR_DIR_NOT_EMPTY ? ENOTEMPTY : ErrnoOf(error);
    return -1;
}

const char *PL_PathListSeparators(void)
{
    return ";";
}

// --- Environment ---------------------------------------------------------------------------

char *PL_GetEnvironment(const char *name)
{
    std::wstring wname;
    if (!Widen(name, &wname)) {
        return nullptr;
    }
    // The runtime owns this pointer and a later change to the environment may invalidate it, so
    // the caller gets a copy to free. NULL when the variable is not set.
    const wchar_t *value = _wgetenv(wname.c_str());
    return value != nullptr ? Narrow(value) : nullptr;
}

int PL_SetEnvironment(const char *name, const char *value)
{
    // The wide call keeps names and values outside the ANSI code page intact; the runtime updates
    // its narrow copy of the environment with it.
    std::wstring wname, wvalue;
    // An "=" inside the name would move the split: name "A=B" with value "C" would set A to "B=C".
    if (!Widen(name, &wname) || !Widen(value, &wvalue) || wname.empty() ||
        wname.find(L'=') != std::wstring::npos) {
        return -1;
    }
    std::wstring assignment = wname + L"=" + wvalue;
    return _wputenv(assignment.c_str()) == 0 ? 0 : -1;
}

int PL_UnsetEnvironment(const char *name)
{
    // The runtime removes a variable when its assignment has nothing after the "=", so "NAME="
    // deletes NAME.
    return PL_SetEnvironment(name, "");
}

// --- Registry --------------------------------------------------------------------------------

// Install records hold paths, and a path may have any letter: keys, names and values go through
// the wide calls, so that a folder outside the ANSI code page reads back as it is.
char *PL_ReadRegistryString(const char *sub_key, const char *value_name)
{
    std::wstring wkey, wname;
    if (!Widen(sub_key, &wkey) || !Widen(value_name, &wname)) {
        return nullptr;
    }
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, wkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return nullptr;
    }
    char *result = nullptr;
    DWORD type = 0;
    DWORD length = 0;
    if (RegQueryValueExW(key, wname.c_str(), nullptr, &type, nullptr, &length) == ERROR_SUCCESS &&
        type == REG_SZ) {
        // The stored value need not be terminated, nor hold a whole number of characters: leave
        // room for a terminator after the last whole one.
        std::vector<wchar_t> data(length / sizeof(wchar_t) + 1, L'\0');
        DWORD size = static_cast<DWORD>((data.size() - 1) * sizeof(wchar_t));
        if (RegQueryValueExW(key, wname.c_str(), nullptr, &type,
                             reinterpret_cast<BYTE *>(data.data()), &size) == ERROR_SUCCESS &&
            type == REG_SZ) {
            data[std::min<size_t>(size / sizeof(wchar_t), data.size() - 1)] = L'\0';
            result = Narrow(data.data());
        }
    }
    RegCloseKey(key);
    return result;
}

// --- Conventional data folders -----------------------------------------------------------------

int PL_DataFolders(char **out, int max)
{
    // Reports no folders and leaves out untouched.
    return 0;
}

// --- Processes and the shell ---------------------------------------------------------------------

namespace
{

// One argument as the system's command-line reader (CommandLineToArgvW and the C runtime's own)
// splits it back out: inside double quotes, a run of backslashes is literal unless a double
// quote follows it, so such a run is doubled and the quote escaped, and the run before the
// closing quote is doubled.
void AppendQuoted(std::wstring *line, const std::wstring &argument)
{
    line->push_back(L'"');
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            line->append(backslashes * 2 + 1, L'\\');
        } else {
            line->append(backslashes, L'\\');
        }
        backslashes = 0;
        line->push_back(c);
    }
    line->append(backslashes * 2, L'\\');
    line->push_back(L'"');
}

// The command line: the program's path between double quotes (the reader takes the first word
// up to the next quote, with no escapes, and no Windows file name holds one), then the argument
// quoted by the rules above. False when the program's path cannot be quoted.
bool CommandLine(const std::wstring &program, const std::wstring *argument, std::wstring *line)
{
    if (program.find(L'"') != std::wstring::npos) {
        errno = ENOENT;
        return false;
    }
    *line = L"\"" + program + L"\"";
    if (argument != nullptr) {
        line->push_back(L' ');
        AppendQuoted(line, *argument);
    }
    return true;
}

} // namespace

int PL_RunAndWait(const char *program, const char *argument)
{
    std::wstring wprogram, wargument, command;
    if (!Widen(program, &wprogram) || (argument != nullptr && !Widen(argument, &wargument)) ||
        !CommandLine(wprogram, argument != nullptr ? &wargument : nullptr, &command)) {
        return -1;
    }
    std::vector<wchar_t> line(command.begin(), command.end());
    line.push_back(L'\0');

    STARTUPINFOW startup;
    memset(&startup, 0, sizeof(startup));
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process;
    memset(&process, 0, sizeof(process));
    // The program is named as well as quoted: the system then runs that file and never looks
    // for another one along its search path.
    if (!CreateProcessW(wprogram.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        errno = ErrnoOf(GetLastError());
        return -1;
    }
    errno = 0;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exit_code = 0;
    int result =
        GetExitCodeProcess(process.hProcess, &exit_code) ? static_cast<int>(exit_code) : -1;
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return result;
}

int PL_CheckRunnable(const char *path)
{
    std::wstring wpath;
    if (!Widen(path, &wpath)) {
        errno = ENOENT;
        return -1;
    }
    DWORD attributes = GetFileAttributesW(wpath.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        Failed();
        return -1;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        errno = EISDIR;
        return -1;
    }
    // Opening for execution is what the start asks of the file: denied, it could not be run.
    HANDLE file = CreateFileW(wpath.c_str(), FILE_EXECUTE | FILE_READ_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        Failed();
        return -1;
    }
    bool disk = GetFileType(file) == FILE_TYPE_DISK;
    CloseHandle(file);
    if (!disk) {
        errno = PL_ENOTREGULAR;
        return -1;
    }
    return 0;
}

char *PL_CommandLineForTest(const char *program, const char *argument)
{
    std::wstring wprogram, wargument, command;
    if (!Widen(program, &wprogram) || (argument != nullptr && !Widen(argument, &wargument)) ||
        !CommandLine(wprogram, argument != nullptr ? &wargument : nullptr, &command)) {
        return nullptr;
    }
    return Narrow(command.c_str());
}

int PL_OpenWithShell(const char *path_or_address)
{
    // The music pack folder is a path below the user's profile, whose name may hold any letter.
    std::wstring wtarget;
    if (!Widen(path_or_address, &wtarget)) {
        return 0;
    }
    HINSTANCE result =
        ShellExecuteW(nullptr, L"open", wtarget.c_str(), nullptr, nullptr, SW_SHOWDEFAULT);
    // Values above 32 mean success.
    return reinterpret_cast<INT_PTR>(result) > 32 ? 1 : 0;
}

// --- Windows of the screen ---------------------------------------------------------------------

void PL_KeepWindowClass(void)
{
    // SDL counts its registrations of the class, which its Windows video driver made as it
    // started: with one more it is never unregistered, and every later start of SDL's video makes
    // its windows of the same class. Other drivers (the tests' dummy one) make no windows of the
    // system's, and the system's window services are not woken for them.
    static bool registered = false;
    const char *driver = SDL_GetCurrentVideoDriver();
    if (!registered && driver != nullptr && strcmp(driver, "windows") == 0) {
        registered = SDL_RegisterApp(nullptr, 0, nullptr) == 0;
    }
}

// --- Devices -------------------------------------------------------------------------------

void PL_SystemKillSelf(void)
{
    // Ends the process without running exit handlers or writing out buffered stdio data.
    TerminateProcess(GetCurrentProcess(), 137);
    ExitProcess(137); // not reached
}

int PL_SystemMidiOutputCount(void)
{
    return static_cast<int>(midiOutGetNumDevs());
}

char *PL_SystemMidiOutputName(int index)
{
    // Without this test a negative index would become a huge unsigned device number in the cast
    // below.
    if (index < 0) {
        return nullptr;
    }
    MIDIOUTCAPSA caps;
    memset(&caps, 0, sizeof(caps));
    if (midiOutGetDevCapsA(static_cast<UINT_PTR>(index), &caps, sizeof(caps)) != MMSYSERR_NOERROR) {
        return nullptr;
    }
    // Makes sure the fixed-size name ends inside its array before it is read as a string.
    caps.szPname[sizeof(caps.szPname) - 1] = '\0';
    return NewString(caps.szPname);
}

int PL_SystemDisplaySize(int *width, int *height)
{
    DEVMODEW mode;
    memset(&mode, 0, sizeof(mode));
    // The system requires the structure's size to be filled in before the call. On failure width
    // and height are left unwritten.
    mode.dmSize = sizeof(mode);
    if (!EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode)) {
        return 0;
    }
    *width = static_cast<int>(mode.dmPelsWidth);
    *height = static_cast<int>(mode.dmPelsHeight);
    return 1;
}

int PL_SystemDisplayUsableSize(int *width, int *height)
{
    // The desktop less the taskbar and any other bar docked at its edges.
    RECT area;
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0) || area.right <= area.left ||
        area.bottom <= area.top) {
        return 0;
    }
    *width = static_cast<int>(area.right - area.left);
    *height = static_cast<int>(area.bottom - area.top);
    return 1;
}

int PL_SystemDisplayDpi(float *dpi)
{
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) {
        return 0;
    }
    int dots = GetDeviceCaps(screen, LOGPIXELSX);
    // A device context from GetDC must be given back, so this comes before the test that may
    // return early.
    ReleaseDC(nullptr, screen);
    if (dots <= 0) {
        return 0;
    }
    *dpi = static_cast<float>(dots);
    return 1;
}

// --- Network -----------------------------------------------------------------------------------

char *PL_SocketErrorText(void)
{
    DWORD code = GetLastError();
    if (code == 0) {
        return nullptr;
    }
    // The system's text in the player's language, which the ANSI call could not always carry.
    wchar_t *text = nullptr;
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    char *narrow = length > 0 && text != nullptr ? Narrow(text) : nullptr;
    LocalFree(text);
    std::string message = narrow != nullptr ? narrow : "error " + std::to_string(code);
    free(narrow);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.')) {
        message.pop_back();
    }
    return NewString(message);
}

void PL_ClearSocketError(void)
{
    SetLastError(0);
}

// --- Server search ---------------------------------------------------------------------------

int PL_SocketIsUdpOnPort(PL_Socket socket, int port)
{
    SOCKET s = static_cast<SOCKET>(socket);
    int type = 0;
    int length = sizeof(type);
    if (getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char *>(&type), &length) != 0 ||
        type != SOCK_DGRAM) {
        return 0;
    }
    sockaddr_in local = {};
    length = sizeof(local);
    if (getsockname(s, reinterpret_cast<sockaddr *>(&local), &length) != 0 ||
        local.sin_family != AF_INET) {
        return 0;
    }
    return ntohs(local.sin_port) == port;
}

int PL_SocketSetReceiveBuffer(PL_Socket socket, int bytes)
{
    SOCKET s = static_cast<SOCKET>(socket);
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char *>(&bytes), sizeof(bytes));
    int granted = 0;
    int length = sizeof(granted);
    if (getsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<char *>(&granted), &length) != 0) {
        return -1;
    }
    return granted;
}

int PL_SocketWaitReadable(PL_Socket socket, int timeout_ms)
{
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(static_cast<SOCKET>(socket), &readable);
    int wait = timeout_ms < 0 ? 0 : timeout_ms;
    timeval limit = {wait / 1000, (wait % 1000) * 1000};
    int ready = select(0, &readable, nullptr, nullptr, &limit);
    return ready < 0 ? -1 : ready > 0 ? 1 : 0;
}

int PL_InterfaceBroadcasts(uint32_t *out, int max)
{
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    ULONG result = ERROR_BUFFER_OVERFLOW;
    for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        result = GetAdaptersAddresses(
            AF_INET, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
            nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES *>(buffer.data()), &size);
    }
    if (result != NO_ERROR) {
        return 0;
    }
    int count = 0;
    for (auto *adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES *>(buffer.data());
         adapter != nullptr && count < max; adapter = adapter->Next) {
        for (IP_ADAPTER_UNICAST_ADDRESS *unicast = adapter->FirstUnicastAddress;
             unicast != nullptr && count < max; unicast = unicast->Next) {
            // The prefix length came with Windows Vista's longer record.
            auto *entry = reinterpret_cast<IP_ADAPTER_UNICAST_ADDRESS_LH *>(unicast);
            if (entry->Length < sizeof(IP_ADAPTER_UNICAST_ADDRESS_LH) ||
                entry->Address.lpSockaddr == nullptr ||
                entry->Address.lpSockaddr->sa_family != AF_INET || entry->OnLinkPrefixLength > 30) {
                continue;
            }
            auto *in = reinterpret_cast<sockaddr_in *>(entry->Address.lpSockaddr);
            uint32_t address = ntohl(in->sin_addr.s_addr);
            uint32_t host_bits = entry->OnLinkPrefixLength == 0
                                     ? 0xFFFFFFFFu
                                     : (1u << (32 - entry->OnLinkPrefixLength)) - 1;
            out[count++] = address | host_bits;
        }
    }
    return count;
}

namespace
{

struct ThreadStart {
    void (*fn)(void *);
    void *data;
};

DWORD WINAPI RunThread(LPVOID start)
{
    ThreadStart run = *static_cast<ThreadStart *>(start);
    delete static_cast<ThreadStart *>(start);
    run.fn(run.data);
    return 0;
}

} // namespace

bool PL_SystemStartThread(void (*fn)(void *data), void *data)
{
    auto *start = new ThreadStart{fn, data};
    HANDLE thread = CreateThread(nullptr, 0, RunThread, start, 0, nullptr);
    if (thread == nullptr) {
        delete start;
        return false;
    }
    CloseHandle(thread);
    return true;
}

int PL_ResolveHostNow(const char *host, uint32_t *address, char **reason)
{
    addrinfo hints = {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *found = nullptr;
    int result = getaddrinfo(host, nullptr, &hints, &found);
    if (result != 0 || found == nullptr) {
        SetLastError(static_cast<DWORD>(result != 0 ? result : WSAHOST_NOT_FOUND));
        char *text = PL_SocketErrorText();
        *reason = text != nullptr ? text : NewString("the name was not found");
        return 0;
    }
    *address = ntohl(reinterpret_cast<sockaddr_in *>(found->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(found);
    return 1;
}

#endif // defined(_WIN32)

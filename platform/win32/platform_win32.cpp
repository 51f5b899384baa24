// The Windows side of the platform layer: every path is converted to UTF-16 at the file-system
// call, the registry is read through the Reg* calls, the game is started with CreateProcessW and
// documents are opened through the shell. Only this file includes <windows.h>.
//
// Sections, in the order of platform.h: paths; text conversion; files; environment; registry;
// data folders; processes and the shell; devices; network.

#if defined(_WIN32)

#include "platform/platform.h"
#include "platform/system_queries.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include <mmsystem.h>
#include <shellapi.h>

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 is the wide encoding");

namespace
{

char *NewString(const std::string &text)
{
    auto *result = static_cast<char *>(malloc(text.size() + 1));
    if (result != nullptr) {
        memcpy(result, text.c_str(), text.size() + 1);
    }
    return result;
}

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
    if (text == nullptr) {
        errno = EINVAL;
        return false;
    }
    int count = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
    if (count <= 0) {
        return ConversionFailed();
    }
    std::vector<wchar_t> buffer(static_cast<size_t>(count));
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, buffer.data(), count) !=
        count) {
        return ConversionFailed();
    }
    out->assign(buffer.data());
    return true;
}

// UTF-16 from the system to a new UTF-8 string, or NULL (text that cannot be converted is
// reported on standard output, errno EINVAL).
char *Narrow(const wchar_t *text)
{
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
    while (buffer.size() <= 32768) {
        DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return nullptr;
        }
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
    if (in == nullptr || out_len < 0 || (out_len > 0 && out == nullptr)) {
        return 0;
    }
    int result = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, in, -1,
                                     reinterpret_cast<wchar_t *>(out), out_len);
    return result > 0 ? result : 0;
}

int PL_Utf16ToUtf8(const char16_t *in, char *out, int out_len)
{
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
    return _wfopen(wpath.c_str(), wmode.c_str());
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

int PL_ReplaceFile(const char *from, const char *to)
{
    std::wstring wfrom, wto;
    if (!Widen(from, &wfrom) || !Widen(to, &wto)) {
        return -1;
    }
    if (!MoveFileExW(wfrom.c_str(), wto.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        errno = GetLastError() == ERROR_FILE_NOT_FOUND ? ENOENT : EACCES;
        return -1;
    }
    return 0;
}

char *PL_ResolveLinks(const char *path)
{
    // Configuration files beside the executable are not links on this system; the path is the
    // file to replace.
    return NewString(path);
}

FILE *PL_CreatePrivateFile(const char *path, const char *mode)
{
    if (mode == nullptr || (strcmp(mode, "w") != 0 && strcmp(mode, "wb") != 0)) {
        errno = EINVAL;
        return nullptr;
    }
    // The temporary directory of the user is private to the user already.
    return PL_OpenFile(path, mode);
}

// --- Environment ---------------------------------------------------------------------------

char *PL_GetEnvironment(const char *name)
{
    std::wstring wname;
    if (!Widen(name, &wname)) {
        return nullptr;
    }
    const wchar_t *value = _wgetenv(wname.c_str());
    return value != nullptr ? Narrow(value) : nullptr;
}

int PL_SetEnvironment(const char *name, const char *value)
{
    std::string assignment = std::string(name) + "=" + value;
    return _putenv(assignment.c_str()) == 0 ? 0 : -1;
}

// --- Registry --------------------------------------------------------------------------------

char *PL_ReadRegistryString(const char *sub_key, const char *value_name)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, sub_key, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return nullptr;
    }
    char *result = nullptr;
    DWORD type = 0;
    DWORD length = 0;
    if (RegQueryValueExA(key, value_name, nullptr, &type, nullptr, &length) == ERROR_SUCCESS &&
        type == REG_SZ) {
        // The stored value need not be terminated; leave room for one.
        std::vector<BYTE> data(static_cast<size_t>(length) + 1, 0);
        if (RegQueryValueExA(key, value_name, nullptr, &type, data.data(), &length) ==
                ERROR_SUCCESS &&
            type == REG_SZ) {
            data[length < data.size() ? length : data.size() - 1] = 0;
            result = NewString(reinterpret_cast<const char *>(data.data()));
        }
    }
    RegCloseKey(key);
    return result;
}

// --- Conventional data folders -----------------------------------------------------------------

int PL_DataFolders(char **out, int max)
{
    return 0;
}

// --- Processes and the shell ---------------------------------------------------------------------

int PL_RunAndWait(const char *program, const char *argument)
{
    // One quoted program path and one quoted argument, as the games' command-line reader expects.
    std::wstring wprogram, wargument;
    if (!Widen(program, &wprogram) || (argument != nullptr && !Widen(argument, &wargument))) {
        return -1;
    }
    std::wstring command = L"\"" + wprogram + L"\"";
    if (argument != nullptr) {
        command += L" \"" + wargument + L"\"";
    }
    std::vector<wchar_t> line(command.begin(), command.end());
    line.push_back(L'\0');

    STARTUPINFOW startup;
    memset(&startup, 0, sizeof(startup));
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process;
    memset(&process, 0, sizeof(process));
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return -1;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exit_code = 0;
    int result =
        GetExitCodeProcess(process.hProcess, &exit_code) ? static_cast<int>(exit_code) : -1;
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return result;
}

int PL_OpenWithShell(const char *path_or_address)
{
    HINSTANCE result =
        ShellExecuteA(nullptr, "open", path_or_address, nullptr, nullptr, SW_SHOWDEFAULT);
    // Values above 32 mean success.
    return reinterpret_cast<INT_PTR>(result) > 32 ? 1 : 0;
}

// --- Devices -------------------------------------------------------------------------------

int PL_SystemMidiOutputCount(void)
{
    return static_cast<int>(midiOutGetNumDevs());
}

char *PL_SystemMidiOutputName(int index)
{
    if (index < 0) {
        return nullptr;
    }
    MIDIOUTCAPSA caps;
    memset(&caps, 0, sizeof(caps));
    if (midiOutGetDevCapsA(static_cast<UINT_PTR>(index), &caps, sizeof(caps)) != MMSYSERR_NOERROR) {
        return nullptr;
    }
    caps.szPname[sizeof(caps.szPname) - 1] = '\0';
    return NewString(caps.szPname);
}

int PL_SystemDisplaySize(int *width, int *height)
{
    DEVMODEW mode;
    memset(&mode, 0, sizeof(mode));
    mode.dmSize = sizeof(mode);
    if (!EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode)) {
        return 0;
    }
    *width = static_cast<int>(mode.dmPelsWidth);
    *height = static_cast<int>(mode.dmPelsHeight);
    return 1;
}

int PL_SystemDisplayDpi(float *dpi)
{
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) {
        return 0;
    }
    int dots = GetDeviceCaps(screen, LOGPIXELSX);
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
    char *text = nullptr;
    DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::string message =
        length > 0 && text != nullptr ? std::string(text, length) : "error " + std::to_string(code);
    LocalFree(text);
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

#endif // defined(_WIN32)

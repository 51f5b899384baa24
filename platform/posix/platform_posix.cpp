// The POSIX side of the platform layer: file calls take UTF-8 paths as they are, the registry is
// emulated from a text file (and the user's Steam folder), programs are started with posix_spawn
// and never through a shell, display facts come from SDL, and MIDI outputs from the ALSA
// sequencer.
//
// Sections, in the order of platform.h: paths; text conversion; files; folders; the program's own
// folder and private temporary folders; environment; registry; data folders; processes and the
// shell; windows of the screen; devices; network; server search.

#if !defined(_WIN32)

#include "platform/platform.h"
#include "platform/system_queries.h"
#include "platform/utf8_decode.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>
#include <alsa/asoundlib.h>

extern char **environ;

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

char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringCase(const std::string &a, const std::string &b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

bool IsDirectory(const std::string &path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

// --- Paths -----------------------------------------------------------------------------------

char PL_DirSeparator(void)
{
    return '/';
}

const char *PL_ExeSuffix(void)
{
    return "";
}

char *PL_ExecutablePath(void)
{
    std::vector<char> buffer(256);
    while (buffer.size() <= 65536) {
        ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            return nullptr;
        }
        if (static_cast<size_t>(length) < buffer.size()) {
            return NewString(std::string(buffer.data(), static_cast<size_t>(length)));
        }
        buffer.resize(buffer.size() * 2);
    }
    return nullptr;
}

// --- Text conversion -------------------------------------------------------------------------
// Strict, as the Windows calls with their invalid-character flags: malformed or overlong UTF-8,
// encoded surrogates and lone UTF-16 surrogates are refused rather than replaced.

// Both directions count first and write only when the whole result fits, without allocating, so
// that they work even when the heap is exhausted.

// What a conversion returns once a pass has counted `count` units (terminator not included): the
// needed count after the writing pass or for a size query, 0 when the result cannot fit, or -1
// when the counting pass found room and the writing pass follows.
static int EndOfPass(long long count, bool writing, int out_len)
{
    if (count + 1 > INT_MAX) {
        return 0;
    }
    int needed = static_cast<int>(count) + 1;
    if (writing || out_len == 0) {
        return needed;
    }
    return out_len < needed ? 0 : -1;
}

int PL_Utf8ToUtf16(const char *in, char16_t *out, int out_len)
{
    if (in == nullptr || out_len < 0 || (out_len > 0 && out == nullptr)) {
        return 0;
    }
    for (int pass = 0; pass < 2; ++pass) {
        bool writing = pass == 1;
        long long count = 0;
        const auto *p = reinterpret_cast<const unsigned char *>(in);
        while (*p != 0) {
            char32_t code;
            size_t length = PL_DecodeUtf8(p, &code);
            if (length == 0) {
                return 0;
            }
            p += length;
            if (code >= 0x10000) {
                code -= 0x10000;
                if (writing) {
                    out[count] = static_cast<char16_t>(0xD800 + (code >> 10));
                    out[count + 1] = static_cast<char16_t>(0xDC00 + (code & 0x3FF));
                }
                count += 2;
            } else {
                if (writing) {
                    out[count] = static_cast<char16_t>(code);
                }
                count += 1;
            }
        }
        if (writing) {
            out[count] = 0; // the counting pass found room for it
        }
        int result = EndOfPass(count, writing, out_len);
        if (result >= 0) {
            return result;
        }
    }
    return 0;
}

int PL_Utf16ToUtf8(const char16_t *in, char *out, int out_len)
{
    if (in == nullptr || out_len < 0 || (out_len > 0 && out == nullptr)) {
        return 0;
    }
    for (int pass = 0; pass < 2; ++pass) {
        bool writing = pass == 1;
        long long count = 0;
        auto put = [&](char32_t byte) {
            if (writing) {
                out[count] = static_cast<char>(byte);
            }
            ++count;
        };
        for (const char16_t *p = in; *p != 0; ++p) {
            char32_t code = *p;
            if (code >= 0xD800 && code <= 0xDBFF) {
                if (p[1] < 0xDC00 || p[1] > 0xDFFF) {
                    return 0;
                }
                code = 0x10000 + ((code - 0xD800) << 10) + (p[1] - 0xDC00);
                ++p;
            } else if (code >= 0xDC00 && code <= 0xDFFF) {
                return 0;
            }
            if (code < 0x80) {
                put(code);
            } else if (code < 0x800) {
                put(0xC0 | (code >> 6));
                put(0x80 | (code & 0x3F));
            } else if (code < 0x10000) {
                put(0xE0 | (code >> 12));
                put(0x80 | ((code >> 6) & 0x3F));
                put(0x80 | (code & 0x3F));
            } else {
                put(0xF0 | (code >> 18));
                put(0x80 | ((code >> 12) & 0x3F));
                put(0x80 | ((code >> 6) & 0x3F));
                put(0x80 | (code & 0x3F));
            }
        }
        if (writing) {
            out[count] = 0; // the counting pass found room for it
        }
        int result = EndOfPass(count, writing, out_len);
        if (result >= 0) {
            return result;
        }
    }
    return 0;
}

// --- Files ---------------------------------------------------------------------------------

namespace
{

// The open flags of an fopen mode ('b' has no meaning here); false for a mode fopen refuses.
bool OpenFlags(const char *mode, int *flags)
{
    bool update = strchr(mode, '+') != nullptr;
    switch (mode[0]) {
    case 'r':
        *flags = update ? O_RDWR : O_RDONLY;
        return true;
    case 'w':
        *flags = (update ? O_RDWR : O_WRONLY) | O_CREAT;
        return true;
    case 'a':
        *flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
        return true;
    default:
        return false;
    }
}

// Closes fd keeping errno as the failure that came before.
void CloseKeepingErrno(int fd)
{
    int saved = errno;
    close(fd);
    errno = saved;
}

} // namespace

FILE *PL_OpenFile(const char *path, const char *mode)
{
    int flags;
    if (mode == nullptr || !OpenFlags(mode, &flags)) {
        errno = EINVAL;
        return nullptr;
    }
    // O_NONBLOCK keeps a FIFO from stalling the open and is dropped again once the file is known
    // to be regular; the file is emptied only then, so a device is never truncated.
    int fd = open(path, flags | O_NONBLOCK | O_CLOEXEC, 0666);
    struct stat info;
    if (fd < 0) {
        // A FIFO without a reader refuses a non-blocking writer with ENXIO.
        if (errno == ENXIO && stat(path, &info) == 0 && !S_ISREG(info.st_mode)) {
            errno = PL_ENOTREGULAR;
        }
        return nullptr;
    }
    if (fstat(fd, &info) != 0) {
        CloseKeepingErrno(fd);
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        close(fd);
        errno = S_ISDIR(info.st_mode) ? EISDIR : PL_ENOTREGULAR;
        return nullptr;
    }
    if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
        (mode[0] == 'w' && ftruncate(fd, 0) != 0)) {
        CloseKeepingErrno(fd);
        return nullptr;
    }
    FILE *stream = fdopen(fd, mode);
    if (stream == nullptr) {
        CloseKeepingErrno(fd);
    }
    return stream;
}

int PL_RemoveFile(const char *path)
{
    return remove(path) == 0 ? 0 : -1;
}

int PL_MakeDirectory(const char *path)
{
    return mkdir(path, 0777) == 0 ? 0 : -1;
}

int PL_ListDirectory(const char *path, void (*visit)(const char *name, void *user_data),
                     void *user_data)
{
    DIR *dir = opendir(path);
    if (dir == nullptr) {
        return -1;
    }
    while (const dirent *entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) {
            visit(entry->d_name, user_data);
        }
    }
    closedir(dir);
    return 0;
}

int PL_SameFileName(const char *a, const char *b)
{
    return strcmp(a, b) == 0;
}

FILE *PL_CreatePrivateFile(const char *path, const char *mode)
{
    if (mode == nullptr || (strcmp(mode, "w") != 0 && strcmp(mode, "wb") != 0)) {
        errno = EINVAL;
        return nullptr;
    }
    // O_NONBLOCK keeps a FIFO planted at the name from stalling the open; it is refused below.
    int fd = open(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) {
        return nullptr;
    }
    // A file that was already there must be an ordinary file of this user before it is emptied:
    // anyone else's file could not be kept private, and a second name (a hard link planted in a
    // shared folder) would let the write reach a file elsewhere. Its old permissions are narrowed.
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid() ||
        info.st_nlink != 1) {
        close(fd);
        errno = EPERM;
        return nullptr;
    }
    if (fchmod(fd, 0600) != 0 || ftruncate(fd, 0) != 0 ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        int saved = errno;
        close(fd);
        errno = saved;
        return nullptr;
    }
    FILE *stream = fdopen(fd, mode);
    if (stream == nullptr) {
        int saved = errno;
        close(fd);
        errno = saved;
    }
    return stream;
}

namespace
{

// The file a save of path writes: path itself, or the end of its chain of symbolic links when
// each link belongs to this user or the superuser. False with errno set when the chain leads
// anywhere but to a regular or missing file, through another user's link, or round in a loop.
bool SettingsTarget(const char *path, std::string *target)
{
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info;
        if (lstat(current.c_str(), &info) != 0) {
            if (errno != ENOENT) {
                return false;
            }
            *target = current; // a new file
            return true;
        }
        if (S_ISREG(info.st_mode)) {
            *target = current;
            return true;
        }
        if (!S_ISLNK(info.st_mode)) {
            errno = S_ISDIR(info.st_mode) ? EISDIR : PL_ENOTREGULAR;
            return false;
        }
        // A link someone else planted (in a shared game folder, say) must not choose the file.
        if (info.st_uid != geteuid() && info.st_uid != 0) {
            errno = PL_EFOREIGNLINK;
            return false;
        }
        std::vector<char> link(static_cast<size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
        ssize_t length;
        while ((length = readlink(current.c_str(), link.data(), link.size())) >= 0 &&
               static_cast<size_t>(length) >= link.size()) {
            link.resize(link.size() * 2);
        }
        if (length < 0) {
            return false;
        }
        std::string next(link.data(), static_cast<size_t>(length));
        size_t slash = current.rfind('/');
        if (next[0] != '/' && slash != std::string::npos) {
            next = current.substr(0, slash + 1) + next;
        }
        current = next;
    }
    errno = ELOOP;
    return false;
}

// Writes all of text at offset (pwrite; fd's own position is not used). False with errno set.
bool WriteAll(int fd, const char *text, size_t length, off_t offset)
{
    while (length > 0) {
        ssize_t done = pwrite(fd, text, length, offset);
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        text += done;
        length -= static_cast<size_t>(done);
        offset += done;
    }
    return true;
}

// The folder part of path ("." when it has none), to create the new file in and to flush.
std::string FolderOf(const std::string &path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes the rename inside folder durable.
bool FlushFolder(const std::string &folder)
{
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    if (PL_SaveStepFails(PL_SAVE_STEP_FOLDER_FLUSH) || fsync(fd) != 0) {
        CloseKeepingErrno(fd);
        return false;
    }
    close(fd);
    return true;
}

// Rewrites the regular file target in place, for a folder that takes no new file. The old
// contents are read first and written back when the new ones cannot be written completely.
bool SaveInPlace(const std::string &target, const char *text, size_t length)
{
    int fd = -1;
    if (!PL_SaveStepFails(PL_SAVE_STEP_CREATE)) {
        fd = open(target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    }
    if (fd < 0) {
        return false;
    }
    struct stat info;
    if (fstat(fd, &info) != 0) {
        CloseKeepingErrno(fd);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        close(fd);
        errno = PL_ENOTREGULAR; // swapped in since the target was checked
        return false;
    }
    std::string old(static_cast<size_t>(info.st_size), '\0');
    size_t got = 0;
    while (got < old.size()) {
        ssize_t done = pread(fd, old.data() + got, old.size() - got, static_cast<off_t>(got));
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            if (done == 0) {
                errno = EIO; // it shrank under us: the copy to put back is not whole
            }
            CloseKeepingErrno(fd);
            return false;
        }
        got += static_cast<size_t>(done);
    }
    bool ok = !PL_SaveStepFails(PL_SAVE_STEP_WRITE) && WriteAll(fd, text, length, 0) &&
              ftruncate(fd, static_cast<off_t>(length)) == 0 &&
              !PL_SaveStepFails(PL_SAVE_STEP_FLUSH) && fsync(fd) == 0;
    if (!ok) {
        int saved = errno;
        if (WriteAll(fd, old.data(), old.size(), 0)) {
            (void)!ftruncate(fd, static_cast<off_t>(old.size()));
            fsync(fd);
        }
        errno = saved;
    }
    if (PL_SaveStepFails(PL_SAVE_STEP_CLOSE)) {
        ok = false;
        CloseKeepingErrno(fd);
    } else if (close(fd) != 0 && ok) {
        ok = false;
    }
    return ok;
}

// Removes the temporary files that saves of target killed before their rename left beside it:
// "NAME.new-" and the six letters or digits of mkostemp, regular files of this user. A save
// running in another process holds a lock on its own until it has been renamed, so a file that
// cannot be locked is in use and stays.
void RemoveStaleTemporaries(const std::string &target)
{
    size_t slash = target.rfind('/');
    std::string prefix = (slash == std::string::npos ? target : target.substr(slash + 1)) + ".new-";
    int folder = open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        return;
    }
    DIR *dir = fdopendir(folder);
    if (dir == nullptr) {
        close(folder);
        return;
    }
    while (const dirent *entry = readdir(dir)) {
        const char *name = entry->d_name;
        if (strlen(name) != prefix.size() + 6 ||
            strncmp(name, prefix.c_str(), prefix.size()) != 0) {
            continue;
        }
        bool pattern = true;
        for (const char *p = name + prefix.size(); *p != '\0'; ++p) {
            pattern = pattern && ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') ||
                                  (*p >= '0' && *p <= '9'));
        }
        if (!pattern) {
            continue;
        }
        int fd = openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat info, again;
        // Still the same file under the name once it is locked: nothing else takes its place.
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
            flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            fstatat(folder, name, &again, AT_SYMLINK_NOFOLLOW) == 0 &&
            again.st_dev == info.st_dev && again.st_ino == info.st_ino) {
            unlinkat(folder, name, 0);
        }
        close(fd);
    }
    closedir(dir);
}

// Creates the save's temporary file beside target and locks it, so that no other save takes it
// for a stale one. -1 with errno set on failure.
int CreateTemporary(const std::string &target, std::string *temporary)
{
    // A cleaner of another process may remove the file between its creation and the lock: then
    // the name no longer leads to it, and a fresh one is made.
    for (int attempt = 0; attempt < 10; ++attempt) {
        *temporary = target + ".new-XXXXXX";
        int fd = mkostemp(temporary->data(), O_CLOEXEC);
        if (fd < 0) {
            return -1;
        }
        struct stat own, named;
        // A file system without locks: no cleaner can lock the file either, so none removes it.
        if (flock(fd, LOCK_EX) != 0 || fstat(fd, &own) != 0) {
            return fd;
        }
        if (lstat(temporary->c_str(), &named) == 0 && own.st_dev == named.st_dev &&
            own.st_ino == named.st_ino) {
            return fd;
        }
        close(fd);
    }
    errno = EAGAIN;
    return -1;
}

} // namespace

int PL_SaveFile(const char *path, const char *text, size_t length, int how)
{
    bool settings = how == PL_SAVE_SETTINGS;
    std::string target;
    struct stat old;
    bool have_old = false;
    if (settings) {
        if (!SettingsTarget(path, &target)) {
            return -1;
        }
        have_old = stat(target.c_str(), &old) == 0;
    } else {
        target = path;
        // A link at the name is replaced; anything else but a regular file is refused.
        if (lstat(path, &old) == 0 && !S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode)) {
            errno = S_ISDIR(old.st_mode) ? EISDIR : PL_ENOTREGULAR;
            return -1;
        }
    }

    RemoveStaleTemporaries(target);
    // A fresh name beside the target, created here and nowhere else (never through a link).
    std::string temporary;
    int fd = -1;
    if (!PL_SaveStepFails(PL_SAVE_STEP_CREATE)) {
        fd = CreateTemporary(target, &temporary);
    }
    if (fd < 0) {
        if (settings && have_old && (errno == EACCES || errno == EPERM)) {
            return SaveInPlace(target, text, length) ? 0 : -1;
        }
        return -1;
    }

    bool ok = true;
    if (have_old) {
        // The owner first: a change of owner clears the set-id bits that fchmod then sets.
        if (geteuid() == 0) {
            (void)!fchown(fd, old.st_uid, old.st_gid);
        } else {
            (void)!fchown(fd, static_cast<uid_t>(-1), old.st_gid); // a group of this user's
        }
        ok = fchmod(fd, old.st_mode & 07777) == 0;
    } else if (settings) {
        mode_t mask = umask(0);
        umask(mask);
        ok = fchmod(fd, 0666 & ~mask) == 0;
    } // a scratch copy keeps mkostemp's 0600

    ok = ok && !PL_SaveStepFails(PL_SAVE_STEP_WRITE) && WriteAll(fd, text, length, 0);
    ok = ok && (!settings || (!PL_SaveStepFails(PL_SAVE_STEP_FLUSH) && fsync(fd) == 0));
    // The lock lives as long as any descriptor of the open file: this one keeps it over the
    // rename.
    int lock = dup(fd);
    if (PL_SaveStepFails(PL_SAVE_STEP_CLOSE)) {
        CloseKeepingErrno(fd);
        ok = false;
    } else if (close(fd) != 0 && ok) {
        ok = false;
    }
    ok = ok && !PL_SaveStepFails(PL_SAVE_STEP_RENAME) &&
         rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        int saved = errno;
        unlink(temporary.c_str());
        errno = saved;
    }
    if (lock >= 0) {
        CloseKeepingErrno(lock);
    }
    if (!ok) {
        return -1;
    }
    if (settings && !FlushFolder(FolderOf(target))) {
        return -1;
    }
    return 0;
}

// --- Folders -------------------------------------------------------------------------------

char *PL_UserConfigFolder(const char *name)
{
    char *executable = PL_ExecutablePath();
    if (executable == nullptr) {
        return nullptr;
    }
    std::string own = FolderOf(executable);
    free(executable);
    // The effective user decides, as it is the one that would write the files.
    if (faccessat(AT_FDCWD, own.c_str(), W_OK, AT_EACCESS) == 0) {
        return nullptr;
    }
    std::string base;
    const char *config_home = getenv("XDG_CONFIG_HOME");
    const char *home = getenv("HOME");
    if (config_home != nullptr && config_home[0] == '/') {
        base = config_home;
    } else if (home != nullptr && home[0] == '/') {
        base = std::string(home) + "/.config";
    } else {
        return nullptr;
    }
    // The parents may not exist yet on a fresh account; the folder itself is made by the caller.
    for (size_t slash = base.find('/', 1); slash != std::string::npos;
         slash = base.find('/', slash + 1)) {
        mkdir(base.substr(0, slash).c_str(), 0700);
    }
    mkdir(base.c_str(), 0700);
    return NewString(base + "/" + name + "/");
}

const char *PL_DefaultTempFolder(void)
{
    const char *tmpdir = getenv("TMPDIR");
    return tmpdir != nullptr && tmpdir[0] == '/' ? tmpdir : "/tmp";
}

// --- The program's own folder and private temporary folders ---------------------------------

char *PL_ExecutableFolder(void)
{
    char *path = PL_ExecutablePath();
    if (path == nullptr) {
        return nullptr;
    }
    // The kernel's path is absolute: the last '/' is always there.
    *(strrchr(path, '/') + 1) = '\0';
    return path;
}

char *PL_PrivateTempFolder(int *made)
{
    *made = 0;
    // The user's runtime folder is theirs alone when it is what it should be: a folder of this
    // user's that nobody else may enter. Any other is passed over, never trusted.
    const char *runtime = getenv("XDG_RUNTIME_DIR");
    struct stat info;
    if (runtime != nullptr && runtime[0] == '/' && stat(runtime, &info) == 0 &&
        S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0) {
        std::string folder = runtime;
        if (folder.back() != '/') {
            folder += '/';
        }
        return NewString(folder);
    }
    // A folder of its own in the shared one, so that no name there can be taken in advance.
    std::string base = PL_DefaultTempFolder();
    if (base.back() != '/') {
        base += '/';
    }
    std::string pattern = base + "fenlow-setup-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        return nullptr;
    }
    *made = 1;
    return NewString(pattern + "/");
}

int PL_RemoveFolder(const char *path)
{
    return rmdir(path) == 0 ? 0 : -1;
}

const char *PL_PathListSeparators(void)
{
    return ";:";
}

// --- Environment ---------------------------------------------------------------------------

char *PL_GetEnvironment(const char *name)
{
    // Windows compares variable names without regard to case; so does the program's own cache.
    // An exact match wins, else the first variable whose name matches ignoring case.
    const char *value = getenv(name);
    if (value != nullptr) {
        return NewString(value);
    }
    std::string wanted = name;
    for (char **entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const char *equals = strchr(*entry, '=');
        if (equals == nullptr) {
            continue;
        }
        if (EqualIgnoringCase(std::string(*entry, static_cast<size_t>(equals - *entry)), wanted)) {
            return NewString(equals + 1);
        }
    }
    return nullptr;
}

int PL_SetEnvironment(const char *name, const char *value)
{
    return setenv(name, value, 1) == 0 ? 0 : -1;
}

int PL_UnsetEnvironment(const char *name)
{
    return unsetenv(name) == 0 ? 0 : -1;
}

// --- Registry --------------------------------------------------------------------------------

char *PL_ReadRegistryString(const char *sub_key, const char *value_name)
{
    const char *file_name = getenv("FENLOW_REGISTRY_FILE");
    if (file_name != nullptr && *file_name != '\0') {
        FILE *file = fopen(file_name, "rb");
        if (file != nullptr) {
            std::string line;
            std::string found;
            bool have = false;
            int c;
            auto consider = [&]() {
                if (!line.empty() && line.back() == '\r') {
                    line.pop_back();
                }
                size_t first = line.find('|');
                size_t second = first == std::string::npos ? first : line.find('|', first + 1);
                if (!have && second != std::string::npos &&
                    EqualIgnoringCase(line.substr(0, first), sub_key) &&
                    EqualIgnoringCase(line.substr(first + 1, second - first - 1), value_name)) {
                    found = line.substr(second + 1);
                    have = true;
                }
                line.clear();
            };
            while ((c = fgetc(file)) != EOF) {
                if (c == '\n') {
                    consider();
                } else {
                    line.push_back(static_cast<char>(c));
                }
            }
            consider();
            fclose(file);
            if (have) {
                return NewString(found);
            }
        }
    }

    // The Steam client on Linux keeps its library in the user's home instead of the registry.
    if (EqualIgnoringCase(sub_key, "Software\\Valve\\Steam") &&
        EqualIgnoringCase(value_name, "InstallPath")) {
        const char *home = getenv("HOME");
        if (home != nullptr && *home != '\0') {
            for (const char *suffix : {"/.local/share/Steam", "/.steam/steam"}) {
                std::string folder = std::string(home) + suffix;
                if (IsDirectory(folder)) {
                    return NewString(folder);
                }
            }
        }
    }
    return nullptr;
}

// --- Conventional data folders -----------------------------------------------------------------

int PL_DataFolders(char **out, int max)
{
    // Relative entries in the XDG variables are invalid by that convention and are skipped.
    std::vector<std::string> folders;
    const char *data_home = getenv("XDG_DATA_HOME");
    if (data_home != nullptr && data_home[0] == '/') {
        folders.emplace_back(data_home);
    } else {
        const char *home = getenv("HOME");
        if (home != nullptr && home[0] == '/') {
            folders.push_back(std::string(home) + "/.local/share");
        }
    }
    const char *data_dirs = getenv("XDG_DATA_DIRS");
    std::string dirs = (data_dirs != nullptr && *data_dirs != '\0')
                           ? std::string(data_dirs)
                           : std::string("/usr/local/share:/usr/share");
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t colon = dirs.find(':', start);
        if (colon == std::string::npos) {
            colon = dirs.size();
        }
        std::string entry = dirs.substr(start, colon - start);
        if (!entry.empty() && entry[0] == '/') {
            folders.push_back(entry);
        }
        start = colon + 1;
    }
    folders.emplace_back("/usr/share/games");
    folders.emplace_back("/usr/local/share/games");

    int count = 0;
    for (const std::string &folder : folders) {
        if (count >= max) {
            break;
        }
        out[count++] = NewString(folder);
    }
    return count;
}

// --- Processes and the shell ---------------------------------------------------------------------

namespace
{

// Starts argv[0] (searched on PATH when search is set) and waits for it: its exit status, or -1
// (errno the reason when it did not start, else 0).
int SpawnAndWait(const char *const *argv, bool search)
{
    pid_t pid;
    char *const *args = const_cast<char *const *>(argv);
    int result = search ? posix_spawnp(&pid, argv[0], nullptr, nullptr, args, environ)
                        : posix_spawn(&pid, argv[0], nullptr, nullptr, args, environ);
    if (result != 0) {
        errno = result;
        return -1;
    }
    int status;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            errno = 0; // it did start
            return -1;
        }
    }
    errno = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

int PL_RunAndWait(const char *program, const char *argument)
{
    const char *argv[] = {program, argument, nullptr};
    return SpawnAndWait(argv, false);
}

int PL_CheckRunnable(const char *path)
{
    struct stat st;
    if (stat(path, &st) != 0) {
        return -1;
    }
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        errno = PL_ENOTREGULAR;
        return -1;
    }
    // The effective ids decide, as they do for the start itself.
    return faccessat(AT_FDCWD, path, X_OK, AT_EACCESS) == 0 ? 0 : -1;
}

char *PL_CommandLineForTest(const char *program, const char *argument)
{
    return nullptr;
}

int PL_OpenWithShell(const char *path_or_address)
{
    // A path from a configuration file may begin with "-"; as "./-..." it still names the same
    // file and can never be read as one of the opener's options.
    std::string target = path_or_address;
    if (target[0] == '-')
        target.insert(0, "./");
    const char *argv[] = {"xdg-open", target.c_str(), nullptr};
    return SpawnAndWait(argv, true) == 0 ? 1 : 0;
}

// --- Windows of the screen ---------------------------------------------------------------------

void PL_KeepWindowClass(void) {}

// --- Devices -------------------------------------------------------------------------------

namespace
{

// Starts SDL video for the question when nobody has yet, and stops it again afterwards.
class VideoForQuery
{
  public:
    VideoForQuery() : started_(SDL_WasInit(SDL_INIT_VIDEO) == 0)
    {
        if (started_ && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            started_ = false;
            ok_ = false;
        }
    }
    ~VideoForQuery()
    {
        if (started_) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
    }
    VideoForQuery(const VideoForQuery &) = delete;
    VideoForQuery &operator=(const VideoForQuery &) = delete;
    bool ok() const { return ok_; }

  private:
    bool started_;
    bool ok_ = true;
};

} // namespace

void PL_SystemKillSelf(void)
{
    kill(getpid(), SIGKILL);
    _exit(137); // not reached
}

namespace
{

// The library reports a missing sequencer itself; here that is only an empty list.
void SilentAlsaError(const char *file, int line, const char *function, int err, const char *fmt,
                     ...)
{
}

// The MIDI output ports the last count found, by their port names.
std::vector<std::string> midi_ports;

// Ports that take MIDI from other clients: writable, open to subscription, exported, and of a
// MIDI or synthesiser type (hardware ports, software synthesisers, the through port).
bool IsMidiOutputPort(const snd_seq_port_info_t *port)
{
    const unsigned needed = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
    unsigned caps = snd_seq_port_info_get_capability(port);
    unsigned type = snd_seq_port_info_get_type(port);
    const unsigned midi_types = SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_MIDI_GM |
                                SND_SEQ_PORT_TYPE_SYNTH | SND_SEQ_PORT_TYPE_SYNTHESIZER;
    return (caps & needed) == needed && (caps & SND_SEQ_PORT_CAP_NO_EXPORT) == 0 &&
           (type & midi_types) != 0;
}

// Lists the sequencer's MIDI output ports; none when there is no sequencer.
std::vector<std::string> ReadMidiPorts()
{
    std::vector<std::string> ports;
    snd_lib_error_set_handler(SilentAlsaError);
    snd_seq_t *seq = nullptr;
    if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_OUTPUT, SND_SEQ_NONBLOCK) < 0) {
        snd_lib_error_set_handler(nullptr);
        return ports;
    }
    snd_seq_client_info_t *client = nullptr;
    snd_seq_port_info_t *port = nullptr;
    if (snd_seq_client_info_malloc(&client) == 0 && snd_seq_port_info_malloc(&port) == 0) {
        int self = snd_seq_client_id(seq);
        snd_seq_client_info_set_client(client, -1);
        while (snd_seq_query_next_client(seq, client) >= 0) {
            int id = snd_seq_client_info_get_client(client);
            if (id == self || id == SND_SEQ_CLIENT_SYSTEM) {
                continue;
            }
            snd_seq_port_info_set_client(port, id);
            snd_seq_port_info_set_port(port, -1);
            while (snd_seq_query_next_port(seq, port) >= 0) {
                if (IsMidiOutputPort(port)) {
                    ports.emplace_back(snd_seq_port_info_get_name(port));
                }
            }
        }
    }
    if (port != nullptr) {
        snd_seq_port_info_free(port);
    }
    if (client != nullptr) {
        snd_seq_client_info_free(client);
    }
    snd_seq_close(seq);
    snd_lib_error_set_handler(nullptr);
    return ports;
}

} // namespace

// The ALSA sequencer's MIDI output ports.
int PL_SystemMidiOutputCount(void)
{
    midi_ports = ReadMidiPorts();
    return static_cast<int>(midi_ports.size());
}

char *PL_SystemMidiOutputName(int index)
{
    if (index < 0 || index >= static_cast<int>(midi_ports.size())) {
        return nullptr;
    }
    return NewString(midi_ports[static_cast<size_t>(index)]);
}

int PL_SystemDisplaySize(int *width, int *height)
{
    VideoForQuery video;
    SDL_DisplayMode mode;
    if (!video.ok() || SDL_GetCurrentDisplayMode(0, &mode) != 0) {
        return 0;
    }
    *width = mode.w;
    *height = mode.h;
    return 1;
}

int PL_SystemDisplayUsableSize(int *width, int *height)
{
    VideoForQuery video;
    SDL_Rect area;
    if (!video.ok() || SDL_GetDisplayUsableBounds(0, &area) != 0 || area.w <= 0 || area.h <= 0) {
        return 0;
    }
    *width = area.w;
    *height = area.h;
    return 1;
}

int PL_SystemDisplayDpi(float *dpi)
{
    VideoForQuery video;
    float horizontal = 0.0f;
    if (!video.ok() || SDL_GetDisplayDPI(0, nullptr, &horizontal, nullptr) != 0 ||
        horizontal <= 0.0f) {
        return 0;
    }
    *dpi = horizontal;
    return 1;
}

// --- Network -----------------------------------------------------------------------------------

char *PL_SocketErrorText(void)
{
    return errno != 0 ? strdup(strerror(errno)) : nullptr;
}

void PL_ClearSocketError(void)
{
    errno = 0;
}

// --- Server search ---------------------------------------------------------------------------

int PL_SocketIsUdpOnPort(PL_Socket socket, int port)
{
    int fd = static_cast<int>(socket);
    int type = 0;
    socklen_t length = sizeof(type);
    if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_DGRAM) {
        return 0;
    }
    sockaddr_in local = {};
    length = sizeof(local);
    if (getsockname(fd, reinterpret_cast<sockaddr *>(&local), &length) != 0 ||
        local.sin_family != AF_INET) {
        return 0;
    }
    return ntohs(local.sin_port) == port;
}

int PL_SocketSetReceiveBuffer(PL_Socket socket, int bytes)
{
    int fd = static_cast<int>(socket);
    // The forced form passes net.core.rmem_max and needs CAP_NET_ADMIN; the plain one is capped.
    if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof(bytes)) != 0) {
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof(bytes));
    }
    int granted = 0;
    socklen_t length = sizeof(granted);
    if (getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &granted, &length) != 0) {
        return -1;
    }
    return granted;
}

int PL_SocketWaitReadable(PL_Socket socket, int timeout_ms)
{
    pollfd p = {static_cast<int>(socket), POLLIN, 0};
    int ready = poll(&p, 1, timeout_ms < 0 ? 0 : timeout_ms);
    if (ready < 0) {
        return errno == EINTR ? 0 : -1;
    }
    if (ready == 0) {
        return 0;
    }
    return (p.revents & (POLLERR | POLLNVAL)) != 0 && (p.revents & POLLIN) == 0 ? -1 : 1;
}

int PL_InterfaceBroadcasts(uint32_t *out, int max)
{
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0) {
        return 0;
    }
    int count = 0;
    for (ifaddrs *entry = list; entry != nullptr && count < max; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_netmask == nullptr ||
            entry->ifa_addr->sa_family != AF_INET) {
            continue;
        }
        uint32_t address = ntohl(reinterpret_cast<sockaddr_in *>(entry->ifa_addr)->sin_addr.s_addr);
        uint32_t mask = ntohl(reinterpret_cast<sockaddr_in *>(entry->ifa_netmask)->sin_addr.s_addr);
        // A /31 or /32 has no broadcast address: both of its addresses are hosts.
        if ((~mask) < 3u) {
            continue;
        }
        out[count++] = address | ~mask;
    }
    freeifaddrs(list);
    return count;
}

namespace
{

struct ThreadStart {
    void (*fn)(void *);
    void *data;
};

void *RunThread(void *start)
{
    ThreadStart run = *static_cast<ThreadStart *>(start);
    delete static_cast<ThreadStart *>(start);
    run.fn(run.data);
    return nullptr;
}

} // namespace

bool PL_SystemStartThread(void (*fn)(void *data), void *data)
{
    auto *start = new ThreadStart{fn, data};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    int failed = pthread_create(&thread, &attributes, RunThread, start);
    pthread_attr_destroy(&attributes);
    if (failed != 0) {
        delete start;
        return false;
    }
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
        *reason = strdup(result == EAI_SYSTEM ? strerror(errno) : gai_strerror(result));
        return 0;
    }
    *address = ntohl(reinterpret_cast<sockaddr_in *>(found->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(found);
    return 1;
}

#endif // !defined(_WIN32)

// String, path and file helpers. File-system and environment access goes through the platform
// layer, which converts UTF-8 to the system's own encoding where the system needs it.

#include "core/m_misc.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/i_system.h"
#include "platform/platform.h"

// --- Character-set conversion ------------------------------------------------------------------

char16_t *ConvertMultiByteToWide(const char *str)
{
    // Works in two passes: the call without a buffer only asks for the size, and the second fills
    // a block of exactly that many units. Nothing is added here for a terminator, so the count has
    // to cover it. A count of 0 means failure in both passes.
    int count = PL_Utf8ToUtf16(str, nullptr, 0);
    if (count == 0) {
        errno = EINVAL;
        printf("ConvertMultiByteToWide: Failed to convert path to wide encoding.\n");
        return nullptr;
    }
    auto *result = static_cast<char16_t *>(malloc(sizeof(char16_t) * static_cast<size_t>(count)));
    if (result == nullptr) {
        I_Error("ConvertMultiByteToWide: Failed to allocate new string.");
    }
    if (PL_Utf8ToUtf16(str, result, count) == 0) {
        free(result);
        errno = EINVAL;
        printf("ConvertMultiByteToWide: Failed to convert path to wide encoding.\n");
        return nullptr;
    }
    return result;
}

// The same two passes in the other direction, with the count in bytes instead of 16-bit units. The
// caller owns the result and releases it with free.
char *ConvertWideToMultiByte(const char16_t *wstr)
{
    int count = PL_Utf16ToUtf8(wstr, nullptr, 0);
    if (count == 0) {
        errno = EINVAL;
        printf("ConvertWideToMultiByte: Failed to convert path to multibyte encoding.\n");
        return nullptr;
    }
    auto *result = static_cast<char *>(malloc(static_cast<size_t>(count)));
    if (result == nullptr) {
        I_Error("ConvertWideToMultiByte: Failed to allocate new string.");
    }
    if (PL_Utf16ToUtf8(wstr, result, count) == 0) {
        free(result);
        errno = EINVAL;
        printf("ConvertWideToMultiByte: Failed to convert path to multibyte encoding.\n");
        return nullptr;
    }
    return result;
}

// --- File system -------------------------------------------------------------------------------

FILE *M_OpenFile(const char *path, const char *mode)
{
    // errno is set here too, because callers read it after a null result: M_LoadResponseFile
    // prints its text and M_FileReadable tests it for EISDIR.
    if (path == nullptr || mode == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    return PL_OpenFile(path, mode);
}

int M_DeleteFile(const char *path)
{
    if (path == nullptr) {
        errno = EINVAL;
        return -1;
    }
    return PL_RemoveFile(path);
}

void M_CreateDirectory(const char *path)
{
    // A failure is not reported, so a caller that needs the folder learns of it only when a later
    // open fails.
    if (path != nullptr) {
        PL_MakeDirectory(path);
    }
}

namespace
{

char AsciiLower(char c)
{
    // Independent of the locale: only the 26 ASCII letters change, and bytes of multi-byte UTF-8
    // characters pass through. For example 'G' is 71, and 71 - 65 + 97 gives 103, 'g'.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

char AsciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

struct EnvironmentEntry {
    char *name;
    char *value; // NULL when the variable was unset at its first request
};

// Grows by one entry per new name; never shrunk, so returned values stay valid for the run.
EnvironmentEntry *environment_cache = nullptr;
size_t environment_cache_count = 0;

} // namespace

const char *M_GetEnvironment(const char *name)
{
    // A variable is read from the system once. Later requests get the remembered value, even a
    // null one, so changes to the environment during the run go unseen.
    for (size_t i = 0; i < environment_cache_count; ++i) {
        if (M_StringEqualIgnoringCase(environment_cache[i].name, name)) {
            return environment_cache[i].value;
        }
    }
    // Growing may move the array, so a pointer to an entry must not be kept across calls. Returned
    // values are unaffected, since they point to the strings and not into the array.
    environment_cache = static_cast<EnvironmentEntry *>(
        I_Realloc(environment_cache, sizeof(EnvironmentEntry) * (environment_cache_count + 1)));
    EnvironmentEntry &entry = environment_cache[environment_cache_count++];
    entry.name = M_DupString(name);
    entry.value = PL_GetEnvironment(name);
    return entry.value;
}

int M_FileReadable(const char *path)
{
    FILE *stream = M_OpenFile(path, "r");
    if (stream != nullptr) {
        fclose(stream);
        return 1;
    }
    // errno still holds the reason of the failed open, so no other call may come between the two.
    return errno == EISDIR ? 1 : 0;
}

namespace
{

// Opens for reading and closes again: true when the file is there (a directory counts).
bool PathOpens(const char *path)
{
    return M_FileReadable(path) == 1;
}

} // namespace

// The order is the order of preference. "Vorn.Wad" gives "Vorn.Wad", "vorn.wad", "VORN.WAD",
// "VORN.wad" and "Vorn.wad". Duplicates are left in; a name without a dot has its upper-case form
// twice.
std::vector<std::string> M_FileNameSpellings(const char *name)
{
    std::string spelling = name;
    std::vector<std::string> spellings = {spelling};
    // Changing case never alters the length, so this position stays valid for the later spellings.
    // The last dot counts: "A.B.TXT" becomes "A.B.txt".
    size_t dot = spelling.rfind('.');
    for (char &c : spelling) {
        c = AsciiLower(c);
    }
    spellings.push_back(spelling);
    for (char &c : spelling) {
        c = AsciiUpper(c);
    }
    spellings.push_back(spelling);
    if (dot != std::string::npos) {
        for (size_t i = dot + 1; i < spelling.size(); ++i) {
            spelling[i] = AsciiLower(spelling[i]);
        }
    }
    spellings.push_back(spelling);
    if (spelling.size() > 1) {
        spelling[0] = AsciiUpper(spelling[0]);
        for (size_t i = 1; i < spelling.size(); ++i) {
            spelling[i] = AsciiLower(spelling[i]);
        }
        spellings.push_back(spelling);
    }
    return spellings;
}

char *M_FindFileAnyCase(const char *path)
{
    // The folder part keeps its trailing separator and its spelling; only the file name is varied.
    // For "data/Vorn.Wad" it is "data/", and for a bare name it is empty.
    const std::string folder(path, static_cast<size_t>(M_PathFileName(path) - path));
    for (const std::string &spelling : M_FileNameSpellings(M_PathFileName(path))) {
        std::string candidate = folder + spelling;
        if (PathOpens(candidate.c_str())) {
            return M_DupString(candidate.c_str());
        }
    }
    return nullptr;
}

long M_StreamLength(FILE *stream)
{
    // The position is put back afterwards, so a caller can measure a stream in the middle of
    // reading. A failed ftell comes back as -1, which callers have to test for.
    long saved = ftell(stream);
    fseek(stream, 0, SEEK_END);
    long length = ftell(stream);
    fseek(stream, saved, SEEK_SET);
    return length;
}

int M_WriteWholeFile(const char *path, const void *bytes, size_t length)
{
    // Opening with "wb" empties an existing file at once, so a failure further down leaves it
    // incomplete, not as it was.
    FILE *stream = M_OpenFile(path, "wb");
    if (stream == nullptr) {
        return 0;
    }
    size_t written = fwrite(bytes, 1, length, stream);
    // A failed close means buffered bytes never reached the file.
    int closed = fclose(stream);
    return (written == length && closed == 0) ? 1 : 0;
}

// --- Paths ---------------------------------------------------------------------------------------

const char *M_PathFileName(const char *path)
{
    // Both separators count on every platform, and the later one wins. A path that ends in a
    // separator yields an empty name. The result points into path, which M_PathDirectory and
    // M_FindFileAnyCase use to work out the folder's length.
    const char *slash = strrchr(path, '/');
    const char *backslash = strrchr(path, '\\');
    // Pointers are compared only when both are set: ordering against a null one is unspecified.
    const char *last = slash;
    if (backslash != nullptr && (last == nullptr || backslash > last)) {
        last = backslash;
    }
    return last != nullptr ? last + 1 : path;
}

char *M_PathDirectory(const char *path)
{
    const char *name = M_PathFileName(path);
    if (name == path) {
        return M_DupString(".");
    }
    // The 1 drops the separator itself: in "bin/setup" the name starts at 4, so 3 bytes remain,
    // "bin". For "/setup" the result is empty, and M_RecordExeDirectory then appends the separator
    // again.
    size_t length = static_cast<size_t>(name - path) - 1;
    char *result = M_DupString(path);
    result[length] = '\0';
    return result;
}

// --- Strings -------------------------------------------------------------------------------------

char *M_DupString(const char *str)
{
    size_t length = strlen(str);
    auto *result = static_cast<char *>(malloc(length + 1));
    if (result == nullptr) {
        I_Error("Failed to duplicate string (length %zu)\n", length);
    }
    memcpy(result, str, length + 1);
    return result;
}

char *M_StringJoinList(std::initializer_list<const char *> parts)
{
    // A NULL entry ends the list, as in calls that still mark the end themselves.
    size_t length = 1;
    // The length starts at 1 for the terminator. This loop and the copying loop must stop at the
    // same entry, or the block would not fit the text.
    for (const char *part : parts) {
        if (part == nullptr) {
            break;
        }
        length += strlen(part);
    }
    auto *result = static_cast<char *>(malloc(length));
    if (result == nullptr) {
        I_Error("M_StringJoin: Failed to allocate new string.");
    }
    char *out = result;
    for (const char *part : parts) {
        if (part == nullptr) {
            break;
        }
        size_t part_length = strlen(part);
        memcpy(out, part, part_length);
        out += part_length;
    }
    *out = '\0';
    return result;
}

// The needle must hold at least one character, since each search resumes needle_length bytes after
// the last hit.
char *M_StringReplace(const char *text, const char *needle, const char *replacement)
{
    size_t needle_length = strlen(needle);
    size_t replacement_length = strlen(replacement);

    size_t length = strlen(text) + 1;
    for (const char *p = strstr(text, needle); p != nullptr;
         p = strstr(p + needle_length, needle)) {
        // Subtracting first cannot go below zero, because the length still includes this hit.
        // Replacing "%" by "xyz" in "a%b%" goes from 5 to 7 to 9, which is "axyzbxyz" and its
        // terminator.
        length = length - needle_length + replacement_length;
    }

    auto *result = static_cast<char *>(malloc(length));
    if (result == nullptr) {
        I_Error("M_StringReplace: Failed to allocate new string");
    }
    char *out = result;
    const char *p = text;
    // The search runs on the original text, so a replacement that contains the needle is not
    // replaced again, and the hits match those counted above.
    for (const char *hit = strstr(p, needle); hit != nullptr; hit = strstr(p, needle)) {
        memcpy(out, p, static_cast<size_t>(hit - p));
        out += hit - p;
        memcpy(out, replacement, replacement_length);
        out += replacement_length;
        p = hit + needle_length;
    }
    strcpy(out, p);
    return result;
}

int M_CopyBounded(char *dest, const char *src, size_t size)
{
    if (size == 0) {
        return 0;
    }
    size_t length = strlen(src);
    // One byte is kept for the terminator. With size 4, "fenlow" is cut to "fen" and the result is
    // 0, which tells the caller that text was lost.
    size_t copied = length < size - 1 ? length : size - 1;
    memcpy(dest, src, copied);
    dest[copied] = '\0';
    return copied == length ? 1 : 0;
}

int M_AppendBounded(char *dest, const char *src, size_t size)
{
    size_t used = 0;
    // The search for the end stays within size. If no terminator is found there, dest is left
    // alone and the result is 0.
    while (used < size && dest[used] != '\0') {
        ++used;
    }
    if (used >= size) {
        return 0;
    }
    return M_CopyBounded(dest + used, src, size - used);
}

int M_StringEqualIgnoringCase(const char *a, const char *b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (AsciiLower(*a) != AsciiLower(*b)) {
            return 0;
        }
    }
    // At least one string has ended here, so they are equal only if both have: "-game" against
    // "-games" compares the terminator with 's' and gives 0.
    return *a == *b ? 1 : 0;
}

int M_HasPrefix(const char *str, const char *prefix)
{
    size_t length = strlen(str);
    size_t prefix_length = strlen(prefix);
    // The length test has to come first, as it keeps memcmp from reading past the end of str. An
    // empty prefix matches.
    return (length >= prefix_length && memcmp(str, prefix, prefix_length) == 0) ? 1 : 0;
}

int M_HasSuffix(const char *str, const char *suffix)
{
    size_t length = strlen(str);
    size_t suffix_length = strlen(suffix);
    // Without the length test first, a suffix longer than str would make the start address fall
    // before the string.
    return (length >= suffix_length &&
            memcmp(str + length - suffix_length, suffix, suffix_length) == 0)
               ? 1
               : 0;
}

void M_LowerCaseInPlace(char *str)
{
    for (char *p = str; *p != '\0'; ++p) {
        *p = AsciiLower(*p);
    }
}

int M_Format(char *buf, size_t size, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int result = M_FormatV(buf, size, format, args);
    va_end(args);
    return result;
}

int M_FormatV(char *buf, size_t size, const char *format, va_list args)
{
    if (size == 0) {
        return 0;
    }
    int result = vsnprintf(buf, size, format, args);
    if (result < 0) {
        buf[0] = '\0';
        return 0;
    }
    // vsnprintf returns the length the whole text would have had. A 600-byte message in a 512-byte
    // buffer gives 600, which is turned into 511, the bytes really stored.
    if (static_cast<size_t>(result) >= size) {
        buf[size - 1] = '\0';
        return static_cast<int>(size - 1);
    }
    return result;
}

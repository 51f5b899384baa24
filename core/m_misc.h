// m_misc: UTF-8 string helpers that always terminate their output, path helpers, and the file and
// environment wrappers that every file-system access goes through. Routines that return a "new"
// string give the caller a heap block to free with free(); allocation failures are fatal.
#pragma once

#include <string>
#include <vector>

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <initializer_list>

// Character-set conversion. New strings, or NULL (errno = EINVAL, a message on standard output)
// when the text cannot be converted.
char16_t *ConvertMultiByteToWide(const char *str);
char *ConvertWideToMultiByte(const char16_t *wstr);

// File system. Paths are UTF-8.
FILE *M_OpenFile(const char *path, const char *mode); // NULL when it cannot be opened
int M_DeleteFile(const char *path);                   // the removal's result (0 on success)
void M_CreateDirectory(const char *path);             // failures (it exists, ...) are ignored
// The variable's value, read once per name (ignoring letter case) and cached for the run; NULL
// when unset. Owned by the cache.
const char *M_GetEnvironment(const char *name);
int M_FileReadable(const char *path);      // 1 when it opens for reading or is a directory
char *M_FindFileAnyCase(const char *path); // new string: the spelling found, or NULL
// The spellings of a file name that M_FindFileAnyCase tries, in its order (as given, lower case,
// upper case, upper case with the extension in lower case, and for names of two or more bytes
// the first letter upper and the rest lower); repeats are kept.
std::vector<std::string> M_FileNameSpellings(const char *name);
long M_StreamLength(FILE *stream); // length in bytes; the position is kept
// Creates or truncates path and writes length bytes: 1 when all were written, else 0.
int M_WriteWholeFile(const char *path, const void *bytes, size_t length);

// Paths; both "/" and backslash separate.
const char *M_PathFileName(const char *path); // pointer into path after the last separator
char *M_PathDirectory(const char *path);      // new string; "." when there is no separator

// Strings.
char *M_DupString(const char *str);
char *M_StringJoinList(std::initializer_list<const char *> parts);
// New string of all arguments in order (no terminating NULL needed).
template <typename... Parts> char *M_StringJoin(const char *first, Parts... rest)
{
    return M_StringJoinList({first, static_cast<const char *>(rest)...});
}
char *M_StringReplace(const char *text, const char *needle, const char *replacement);
int M_CopyBounded(char *dest, const char *src, size_t size);   // 1 when all of src fitted
int M_AppendBounded(char *dest, const char *src, size_t size); // 1 when all of src fitted
// 1 when the strings are equal but for the letter case of ASCII letters, else 0.
int M_StringEqualIgnoringCase(const char *a, const char *b);
int M_HasPrefix(const char *str, const char *prefix);
int M_HasSuffix(const char *str, const char *suffix);
void M_LowerCaseInPlace(char *str);
// Bytes stored (at most size - 1); size 0 stores nothing.
int M_Format(char *buf, size_t size, const char *format, ...)
    __attribute__((format(gnu_printf, 3, 4)));
int M_FormatV(char *buf, size_t size, const char *format, va_list args);

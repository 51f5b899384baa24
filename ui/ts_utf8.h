// ts_utf8: decoding and encoding of UTF-8 text for the toolkit, and the table that maps the
// 256 code page 437 positions of the character screen to Unicode code points. Pure functions
// over memory; nothing here touches the screen or the platform.
#pragma once

// Unicode code point shown by each code page 437 position: 0 is U+0000, 1-31 and 127 are the
// graphic forms (U+263A ... U+25BC, U+2302), 32-126 ASCII, 128-255 the code page's letters,
// box drawing and symbols (U+00C7 ... U+00A0).
extern const int TS_CODE_PAGE_TABLE[256];

// Decodes one code point at *position and advances *position past it. A byte below 128 is
// returned as it is (the terminating zero too, and the position then moves past it). A lead
// byte 110xxxxx, 1110xxxx or 11110xxx with one, two or three continuation bytes yields its
// 11-, 16- or 21-bit value. Any other lead byte or a missing continuation byte yields 0 and
// leaves *position unchanged; callers treat 0 as the end of the string.
int TS_Utf8Next(const char **position);
inline int TS_Utf8Next(char **position)
{
    const char *p = *position;
    int c = TS_Utf8Next(&p);
    *position += p - *position;
    return c;
}

// Writes code point as 1 (below 0x80), 2 (below 0x800), 3 (below 0x10000) or 4 (up to 0x1FFFFF)
// bytes at position and returns the position after them; a larger value (or a negative one)
// writes nothing. No terminator is written; the caller provides room for 4 bytes.
char *TS_Utf8Put(char *position, int code_point);

// Number of code points: 0 for an empty string, otherwise the successful decodes before the
// terminator or the first malformed sequence.
int TS_Utf8Length(const char *text);

// Position after the first n code points (text itself for n <= 0); stops early at the terminator
// or at a malformed sequence. The result points into text.
const char *TS_Utf8Skip(const char *text, int n);
inline char *TS_Utf8Skip(char *text, int n)
{
    return text + (TS_Utf8Skip(static_cast<const char *>(text), n) - text);
}

// The first code page position 0-255 whose table entry is code_point, or -1 when the code page
// has no glyph for it. 0 gives 0; every ASCII code point 32-126 gives itself. Linear search.
int TS_GlyphForCodePoint(int code_point);

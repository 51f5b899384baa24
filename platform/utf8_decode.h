// utf8_decode: the platform layer's one reading of UTF-8, for the files of platform/ that must
// take a text apart (the POSIX conversion to UTF-16, the speech front's repair of a text that is
// not UTF-8). Nothing outside platform/ includes this header.
#pragma once

#include <cstddef>

// The length in bytes of the valid UTF-8 sequence at text, with its code point in *code; 0 when
// none starts there: a byte that leads nothing (a stray continuation byte, 0xC0, 0xC1, 0xF5 and
// above), a sequence cut short (by the terminator too), an overlong form, a surrogate or a value
// past U+10FFFF.
inline size_t PL_DecodeUtf8(const unsigned char *text, char32_t *code)
{
    unsigned char lead = text[0];
    size_t extra;
    char32_t value, minimum;
    if (lead < 0x80) {
        *code = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        value = lead & 0x1F;
        extra = 1;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        value = lead & 0x0F;
        extra = 2;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        value = lead & 0x07;
        extra = 3;
        minimum = 0x10000;
    } else {
        return 0;
    }
    for (size_t i = 1; i <= extra; ++i) {
        if ((text[i] & 0xC0) != 0x80) {
            return 0; // also the terminator inside a sequence
        }
        value = (value << 6) | (text[i] & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    *code = value;
    return extra + 1;
}

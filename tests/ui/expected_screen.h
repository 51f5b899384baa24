// The screen a toolkit test expects, as text in the harness's form (25 lines of 80 characters,
// code page 437 shown as UTF-8): the empty desktop with blocks of lines written over it.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "ui/ts_utf8.h"

class ExpectedScreen
{
  public:
    // Blank top and bottom lines, the 177 pattern between: the desktop with no title.
    ExpectedScreen()
    {
        for (int y = 0; y < 25; ++y) {
            rows_.push_back(std::u32string(80, y == 0 || y == 24 ? U' ' : U'\u2592'));
        }
    }
    // Writes each line of block at (x, y + i), cut at the right edge; the lines must all have the
    // same length.
    ExpectedScreen &At(int x, int y, std::initializer_list<const char *> block)
    {
        size_t width = Decode(*block.begin()).size();
        for (const char *line : block) {
            std::u32string text = Decode(line);
            EXPECT_EQ(width, text.size()) << "expected block line \"" << line << "\"";
            for (size_t i = 0; i < text.size() && x + i < 80; ++i) {
                rows_[y][x + i] = text[i];
            }
            ++y;
        }
        return *this;
    }
    std::string Text() const
    {
        std::string out;
        for (const std::u32string &row : rows_) {
            for (char32_t c : row) {
                char bytes[4];
                out.append(bytes, TS_Utf8Put(bytes, static_cast<int>(c)));
            }
            out += '\n';
        }
        return out;
    }

  private:
    static std::u32string Decode(const char *utf8)
    {
        std::u32string out;
        while (int c = TS_Utf8Next(&utf8)) {
            out += static_cast<char32_t>(c);
        }
        return out;
    }
    std::vector<std::u32string> rows_;
};

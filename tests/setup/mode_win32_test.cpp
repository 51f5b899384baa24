// Game selection on Windows, from the install records the registry holds (seeded into the Wine
// prefix by tests/platform/seed-registry-win32.sh): folders named outside the ANSI code page are
// searched like any other, so the chooser offers the games installed there.
#include "setup/mode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/setup/shell_fixture.h"
#include "ui/ts_window.h"

namespace
{

namespace fs = std::filesystem;

// The seeded folders: a store product's Greek one and the Steam client's Chinese one, in UTF-8.
constexpr const char *kGreekQuolm = "C:\\\xCE\xA0\xCE\xB1\xCE\xB9\xCF\x87\xCE\xBD\xCE\xAF"
                                    "\xCE\xB4\xCE\xB9\xCE\xB1\\Quolm";
constexpr const char *kChineseSteam = "C:\\\xE6\xB8\xB8\xE6\x88\x8F\\Steam";

// A path's UTF-16 form for the runtime's wide calls.
fs::path Wide(const std::string &utf8)
{
    int count = PL_Utf8ToUtf16(utf8.c_str(), nullptr, 0);
    std::vector<char16_t> out(static_cast<size_t>(count > 0 ? count : 1));
    PL_Utf8ToUtf16(utf8.c_str(), out.data(), count);
    return fs::path(std::wstring(reinterpret_cast<const wchar_t *>(out.data())));
}

void Noop() {}

class InstalledFolders : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        shelltest::ResetShell();
        // Quolm's main file in the product folder itself; Pellox's in its Steam sub-folder.
        for (const std::string &file :
             {std::string(kGreekQuolm) + "\\quolm.wad",
              std::string(kChineseSteam) + "\\steamapps\\common\\Pellox\\base\\pellox1.wad"}) {
            fs::create_directories(Wide(file).parent_path());
            FILE *empty = PL_OpenFile(file.c_str(), "wb");
            ASSERT_NE(empty, nullptr) << file;
            fclose(empty);
        }
    }
    void TearDown() override
    {
        shelltest::ResetShell();
        std::error_code ec;
        fs::remove_all(Wide(kGreekQuolm).parent_path(), ec);
        fs::remove_all(Wide(kChineseSteam).parent_path(), ec);
    }
};

TEST_F(InstalledFolders, ChooserOffersTheGamesInstalledInFoldersOutsideTheCodePage)
{
    ASSERT_EQ(TS_ScreenOpen(), 1);
    shelltest::SetArguments({"C:\\Games\\Setup\\fenlow-setup.exe"});
    testing::internal::CaptureStdout();
    SelectGame(Noop);
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("ConvertMultiByteToWide"),
              std::string::npos)
        << "every folder converts";

    TS_Window *chooser = TS_TopWindow();
    ASSERT_NE(chooser, nullptr) << "two games are installed: the chooser asks";
    EXPECT_STREQ(chooser->title, "Select game");
    EXPECT_EQ(shelltest::ButtonLabels(chooser), (std::vector<std::string>{"Quolm", "Pellox"}));
    TS_ScreenClose();
}

} // namespace

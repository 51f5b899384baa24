// Tests of the control bindings: what each game's files hold when written from the defaults
// (compared with the expected files in data/), the Pellox double names, and the chat keys.
#include "config/m_controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/m_config.h"
#include "core/m_argv.h"
#include "tests/support/fixtures.h"

namespace
{

using fixtures::ReadTextFile;
using fixtures::WriteFile;

// The expected files lie beside this source file.
std::string DataFolder()
{
    std::string here = __FILE__;
    return here.substr(0, here.find_last_of('/') + 1) + "data/";
}

enum class Game { vorn, brevane, quolm, pellox };

// The control part of the game's bindings, in the order the setup binds them; the chat keys
// get the player count of the game (none for Pellox).
void BindControlsOf(Game game)
{
    M_LinkCommonControls();
    M_LinkWeaponControls();
    M_LinkAutomapControls();
    M_LinkMenuControls();
    if (game == Game::brevane || game == Game::quolm) {
        M_LinkFlightControls();
    }
    if (game == Game::quolm) {
        M_LinkArtifactControls();
    }
    if (game == Game::pellox) {
        M_LinkPelloxControls();
    }
    if (game != Game::pellox) {
        M_LinkChatControls(game == Game::quolm ? 8 : 4);
    }
}

class ControlsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        const char *arguments[] = {"fenlow-setup", "-nogui"};
        M_SetArguments(2, arguments);
        M_ResetConfigForTest();
        M_ResetControlsForTest();
    }
    void TearDown() override
    {
        M_ResetConfigForTest();
        M_ResetControlsForTest();
    }

    // Reads the two files (when given) from the temporary folder, as the setup does.
    void Load(const std::string &main_text, const std::string &extra_text)
    {
        ASSERT_TRUE(WriteFile(dir_.file("main.cfg"), main_text));
        ASSERT_TRUE(WriteFile(dir_.file("extra.cfg"), extra_text));
        std::string directory = dir_.path() + "/";
        testing::internal::CaptureStdout();
        M_UseConfigDirectory(directory.c_str());
        M_ChooseConfigFileNames("main.cfg", "extra.cfg");
        M_ReadConfigFiles();
        testing::internal::GetCapturedStdout();
    }

    std::string WriteMain()
    {
        M_WriteConfigFilesTo(dir_.file("out_main.cfg").c_str(), dir_.file("out_extra.cfg").c_str());
        return ReadTextFile(dir_.file("out_main.cfg"));
    }

    fixtures::TempDir dir_;
};

TEST_F(ControlsTest, Defaults_WrittenUnchangedMatchEachGamesExpectedFiles)
{
    struct Case {
        Game game;
        const char *name;
    };
    const Case cases[] = {
        {Game::vorn, "vorn"},
        {Game::brevane, "brevane"},
        {Game::quolm, "quolm"},
        {Game::pellox, "pellox"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        M_ResetConfigForTest();
        M_ResetControlsForTest();
        BindControlsOf(c.game);
        const std::string main_path = dir_.file(std::string(c.name) + "_main.cfg");
        const std::string extra_path = dir_.file(std::string(c.name) + "_extra.cfg");
        M_WriteConfigFilesTo(main_path.c_str(), extra_path.c_str());

        const std::string data = DataFolder() + "controls_" + c.name;
        bool ok = false;
        const std::string expected_main = ReadTextFile(data + "_main.cfg", &ok);
        ASSERT_TRUE(ok) << data;
        const std::string expected_extra = ReadTextFile(data + "_extra.cfg", &ok);
        ASSERT_TRUE(ok) << data;
        EXPECT_EQ(ReadTextFile(main_path), expected_main);
        EXPECT_EQ(ReadTextFile(extra_path), expected_extra);
    }
}

TEST_F(ControlsTest, Pellox_LookKeysAreOneVariableUnderTwoNames)
{
    BindControlsOf(Game::pellox);
    EXPECT_EQ(M_LookupVariable("key_lookUp")->location, &key_lookup);
    EXPECT_EQ(M_LookupVariable("key_lookDown")->location, &key_lookdown);
    EXPECT_EQ(M_LookupVariable("key_invLeft")->location, &key_invleft);
    EXPECT_EQ(M_LookupVariable("key_invRight")->location, &key_invright);
    EXPECT_FALSE(M_LookupVariable("key_invleft")->bound);

    // The mixed-case rows come later in the file, so they win when the two disagree.
    Load("key_lookup 71\nkey_lookUp 72\nkey_lookdown 80\nkey_lookDown 79\n", "");
    EXPECT_EQ(key_lookup, 173);
    EXPECT_EQ(key_lookdown, 207);

    // A change made in a dialog reaches both rows.
    key_lookup = 'u';
    const std::string written = WriteMain();
    EXPECT_NE(written.find("key_lookup                    22\n"), std::string::npos) << written;
    EXPECT_NE(written.find("key_lookUp                    22\n"), std::string::npos) << written;
    EXPECT_NE(written.find("key_lookDown                  79\n"), std::string::npos) << written;
}

TEST_F(ControlsTest, Pellox_DefaultChangesAreUndoneByTheTestReset)
{
    BindControlsOf(Game::pellox);
    EXPECT_EQ(key_jump, 'a');
    EXPECT_EQ(key_alt_up, 0);
    M_ResetControlsForTest();
    EXPECT_EQ(key_jump, '/');
    EXPECT_EQ(key_alt_up, 'w');
    EXPECT_EQ(key_lookup, 209);
}

TEST_F(ControlsTest, ChatControls_BindTheGivenNumberOfPlayersAtMostEight)
{
    M_LinkChatControls(2);
    EXPECT_TRUE(M_LookupVariable("key_multi_msg")->bound);
    EXPECT_EQ(M_LookupVariable("key_multi_msgplayer1")->location, &key_multi_msgplayer[0]);
    EXPECT_EQ(M_LookupVariable("key_multi_msgplayer2")->location, &key_multi_msgplayer[1]);
    EXPECT_FALSE(M_LookupVariable("key_multi_msgplayer3")->bound);

    M_LinkChatControls(12);
    EXPECT_EQ(M_LookupVariable("key_multi_msgplayer8")->location, &key_multi_msgplayer[7]);

    // The per-player keys are plain key rows once their defaults are set.
    key_multi_msgplayer[7] = 'p';
    Load("", "key_multi_msgplayer1 34\n");
    EXPECT_EQ(key_multi_msgplayer[0], 'g');
    M_WriteConfigFilesTo(dir_.file("m.cfg").c_str(), dir_.file("e.cfg").c_str());
    const std::string extra = ReadTextFile(dir_.file("e.cfg"));
    EXPECT_NE(extra.find("key_multi_msg                 20\n"), std::string::npos) << extra;
    EXPECT_NE(extra.find("key_multi_msgplayer8          25\n"), std::string::npos) << extra;
}

} // namespace

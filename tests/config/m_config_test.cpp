// Tests of the configuration store: the tables, binding, reading and writing both files in
// their exact format, hostile input, safe saving, and the three directories.
#include "config/m_config.h"

#include <gtest/gtest.h>

#include <climits>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "core/m_argv.h"
#include "platform/platform.h"
#include "tests/config/save_run.h"
#include "tests/support/fixtures.h"

namespace
{

using fixtures::ReadFile;
using fixtures::ReadTextFile;
using fixtures::WriteFile;

// One line as the writer lays it out: the name, blanks up to column 30 (at least one), value.
std::string Line(const std::string &name, const std::string &value)
{
    // The value starts at offset 30: "key_up " is 7 characters, so 23 blanks follow, and
    // "mouse_sensitivity " is 18, so 12 follow. A name of 30 characters or more skips the padding
    // and is parted from its value by the one blank added here.
    std::string line = name + " ";
    if (line.size() < 30) {
        line.append(30 - line.size(), ' ');
    }
    return line + value + "\n";
}

// M_ReadConfigFiles always binds this row, so every loaded extra file writes it back.
const std::string kAutoload = Line("autoload_path", "\"\"");

// Fixture for tests that run the store in this process. The tables config_main and config_extra
// are globals, so a binding made by one test would reach into the next; SetUp and TearDown both
// reset the store for that reason. The usual path of a test is to link locals to rows, call Load,
// check the locals, then compare the exact bytes that SaveMain or SaveExtra returns.
class ConfigTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The order matters: SetArguments records the executable's directory, and Reset then asks
        // for that directory by passing nullptr to M_UseConfigDirectory.
        SetArguments({});
        Reset();
    }
    // A fresh store: nothing bound, the files in the executable's directory.
    void Reset()
    {
        M_ResetConfigForTest();
        M_UseConfigDirectory(nullptr);
        M_ChooseConfigFileNames("default.cfg", "fenlow-vorn.cfg");
    }
    // By now the locals that a test bound are gone, so the rows hold pointers to dead variables.
    // Resetting drops them before other code can read or write through them.
    void TearDown() override { M_ResetConfigForTest(); }

    // Installs a command line whose program path lies in the scratch folder, so that the
    // executable's directory, and with it the default place of both files, is that folder. A test
    // that needs options calls this again before it loads, since M_ReadConfigFiles is where
    // -config and -extraconfig take effect.
    void SetArguments(const std::vector<std::string> &extra)
    {
        // The strings are kept in the member rather than a local, so that the character pointers
        // handed to M_SetArguments stay good until the next call replaces them.
        arguments_ = {dir_.file("fenlow-setup"), "-nogui"};
        arguments_.insert(arguments_.end(), extra.begin(), extra.end());
        std::vector<const char *> pointers;
        for (const std::string &argument : arguments_) {
            pointers.push_back(argument.c_str());
        }
        M_SetArguments(static_cast<int>(pointers.size()), pointers.data());
        M_RecordExeDirectory();
    }

    std::string MainPath() const { return dir_.file("default.cfg"); }
    std::string ExtraPath() const { return dir_.file("fenlow-vorn.cfg"); }

    // Writes the two files (an empty text writes no file) and reads them.
    void Load(const std::string &main_text, const std::string &extra_text = "")
    {
        // With an empty text a file already on disk stays and is read again. Tests use Load("")
        // this way after writing a file themselves or after a save. To read a file that exists but
        // is empty, a test must write it with WriteFile first.
        if (!main_text.empty()) {
            ASSERT_TRUE(WriteFile(MainPath(), main_text));
        }
        if (!extra_text.empty()) {
            ASSERT_TRUE(WriteFile(ExtraPath(), extra_text));
        }
        // Reading reports the paths on standard output, which is swallowed here. Google Test
        // allows one capture of standard output at a time, so a test that wants to check those
        // lines calls M_ReadConfigFiles itself instead of Load.
        testing::internal::CaptureStdout();
        M_ReadConfigFiles();
        testing::internal::GetCapturedStdout();
    }

    // The save writes both files and this returns one of them. A test that needs both calls this
    // once and then reads the extra file directly, which avoids a second save in between. The text
    // comes through ReadTextFile; the test of line ends uses ReadFile to compare raw bytes.
    std::string SaveMain()
    {
        M_WriteConfigFiles();
        return ReadTextFile(MainPath());
    }
    std::string SaveExtra()
    {
        M_WriteConfigFiles();
        return ReadTextFile(ExtraPath());
    }

    // Holds both configuration files and whatever else a test creates, so tests do not see each
    // other's files.
    fixtures::TempDir dir_;
    std::vector<std::string> arguments_;
};

// --- Tables, lookup and binding -------------------------------------------------------------

TEST_F(ConfigTest, Tables_HoldTheirRowsInFileOrderWithUniqueNames)
{
    // The counts and the last indexes, 85 and 251, are pinned together: a row added to or taken
    // from a table has to be matched here and in the last-row checks below.
    ASSERT_EQ(config_main.count, 86);
    ASSERT_EQ(config_extra.count, 252);
    EXPECT_STREQ(config_main.variables[0].name, "mouse_sensitivity");
    EXPECT_STREQ(config_main.variables[85].name, "comport");
    EXPECT_STREQ(config_extra.variables[0].name, "video_driver");
    EXPECT_STREQ(config_extra.variables[251].name, "fenlow_widescreen");

    // One set serves both tables, so a name used once in each also fails. Lookup takes a bare name
    // without saying which file is meant, and a name in both tables would leave one of the two
    // rows out of reach.
    std::set<std::string> names;
    for (ConfigFile *file : {&config_main, &config_extra}) {
        for (int i = 0; i < file->count; ++i) {
            EXPECT_TRUE(names.insert(file->variables[i].name).second) << file->variables[i].name;
            EXPECT_EQ(file->variables[i].location, nullptr);
            EXPECT_EQ(file->variables[i].bound, 0);
        }
    }

    struct Kind {
        const char *name;
        int kind;
        ConfigFile *file;
    };
    // A sample of rows of every kind from both tables. key_lookUp and key_lookup differ in one
    // letter's case and are separate rows, so lookup must compare case exactly. mouse_y_invert is
    // listed as a key although it is used as a flag; a later test shows what that does to its
    // value.
    const Kind kinds[] = {
        {"key_lookUp", DEFAULT_KEY, &config_main},
        {"key_lookup", DEFAULT_KEY, &config_main},
        {"savedir", DEFAULT_STRING, &config_main},
        {"snd_mport", DEFAULT_INT, &config_main},
        {"opl_io_port", DEFAULT_INT_HEX, &config_extra},
        {"mouse_acceleration", DEFAULT_FLOAT, &config_extra},
        {"mouse_acceleration_y", DEFAULT_FLOAT, &config_extra},
        {"libsamplerate_scale", DEFAULT_FLOAT, &config_extra},
        {"mouse_y_invert", DEFAULT_KEY, &config_extra},
        {"joystick_physical_button16", DEFAULT_INT, &config_extra},
        {"key_multi_msgplayer8", DEFAULT_KEY, &config_extra},
        {"fenlow_automapoverlay", DEFAULT_INT, &config_extra},
    };
    for (const Kind &k : kinds) {
        // The address check below shows that lookup hands out the table's own row and not a copy,
        // which is what lets binding and the tests change or inspect the row through this pointer.
        ConfigVariable *variable = M_LookupVariable(k.name);
        EXPECT_EQ(variable->kind, k.kind) << k.name;
        EXPECT_TRUE(variable >= k.file->variables && variable < k.file->variables + k.file->count)
            << k.name;
    }
}

TEST_F(ConfigTest, Lookup_UnknownNameIsFatalInEveryByNameRoutine)
{
    // EXPECT_EXIT runs the statement in a child process, so the fatal exit does not end the test
    // program, and matches the text against the child's standard error. "Key_up" fails although
    // key_up exists, and an empty name gets the same message as an unknown one.
    EXPECT_EXIT(M_LookupVariable("no_such_setting"), testing::ExitedWithCode(fixtures::kFatalExit),
                "Unknown configuration variable: 'no_such_setting'");
    EXPECT_EXIT(M_AssignVariableText("Key_up", "1"), testing::ExitedWithCode(fixtures::kFatalExit),
                "Unknown configuration variable: 'Key_up'");
    int value = 0;
    EXPECT_EXIT(M_LinkIntVariable("", &value), testing::ExitedWithCode(fixtures::kFatalExit),
                "Unknown configuration variable: ''");
}

TEST_F(ConfigTest, Binding_WrongKindIsAnAssertionNamingConditionAndSource)
{
    int int_value = 0;
    float float_value = 0;
    char *string_value = nullptr;
    // The whole condition is matched, with the bars escaped because the text is a regular
    // expression. It says variable->type while the row's field is called kind, so an assertion
    // written directly on variable->kind would not match. The message is part of what is tested,
    // not just the abort.
    EXPECT_DEATH(M_LinkIntVariable("savedir", &int_value),
                 "m_config.*Assertion `variable->type == DEFAULT_INT \\|\\| variable->type == "
                 "DEFAULT_INT_HEX \\|\\| variable->type == DEFAULT_KEY' failed");
    EXPECT_DEATH(M_LinkIntVariable("mouse_acceleration", &int_value), "m_config.*DEFAULT_INT_HEX");
    EXPECT_DEATH(M_LinkFloatVariable("mouse_threshold", &float_value),
                 "m_config.*Assertion `variable->type == DEFAULT_FLOAT' failed");
    EXPECT_DEATH(M_LinkStringVariable("key_up", &string_value),
                 "m_config.*Assertion `variable->type == DEFAULT_STRING' failed");
}

TEST_F(ConfigTest, Binding_KeepsTheValueAndRebindingMovesTheRow)
{
    // Two different start values show that linking does not write to the variable: each keeps its
    // own until a file is read. After the second link the row points at second alone, so the load
    // changes second to 5 and leaves first at 11, and the save writes one line, not two.
    int first = 11, second = 22;
    M_LinkIntVariable("mouse_sensitivity", &first);
    EXPECT_EQ(first, 11);
    M_LinkIntVariable("mouse_sensitivity", &second);
    EXPECT_EQ(second, 22);
    ConfigVariable *variable = M_LookupVariable("mouse_sensitivity");
    EXPECT_EQ(variable->location, &second);
    EXPECT_EQ(variable->bound, 1);

    Load("mouse_sensitivity 5\n");
    EXPECT_EQ(first, 11);
    EXPECT_EQ(second, 5);
    EXPECT_EQ(SaveMain(), Line("mouse_sensitivity", "5"));
}

// M_AssignVariableText returns 1 when it stored the text and 0 when the row is not bound, which is
// not an error. M_VariableText gives nullptr in three cases checked here: the row is unbound, it
// is bound but its pointer is still null, or it is not a string row.
TEST_F(ConfigTest, AssignAndVariableText_WorkOnBoundRowsOnly)
{
    char *savedir = nullptr;
    int sensitivity = 3;
    EXPECT_EQ(M_AssignVariableText("savedir", "x"), 0);
    EXPECT_EQ(M_VariableText("savedir"), nullptr);

    M_LinkStringVariable("savedir", &savedir);
    M_LinkIntVariable("mouse_sensitivity", &sensitivity);
    EXPECT_EQ(M_VariableText("savedir"), nullptr); // bound, but holds no string yet

    // No trimming or unquoting: the text is taken as given.
    EXPECT_EQ(M_AssignVariableText("savedir", "\"q\"\r"), 1);
    ASSERT_NE(savedir, nullptr);
    EXPECT_STREQ(savedir, "\"q\"\r");
    EXPECT_STREQ(M_VariableText("savedir"), "\"q\"\r");

    // Assigning goes through the same number rules as reading a file: 0x1f is 1 * 16 + 15 = 31.
    EXPECT_EQ(M_AssignVariableText("mouse_sensitivity", "0x1f"), 1);
    EXPECT_EQ(sensitivity, 31);
    EXPECT_EQ(M_VariableText("mouse_sensitivity"), nullptr); // not a string row
    EXPECT_EQ(M_AssignVariableText("sfx_volume", "4"), 0);
}

// --- Parsing and writing every kind ---------------------------------------------------------

TEST_F(ConfigTest, IntRows_ReadByTheHexAndPercentIRulesAndWriteDecimal)
{
    struct Case {
        const char *text;
        int loaded;
    };
    // The prefix picks the base: 010 is octal 8 and 0x10 is 16. Reading stops at the first
    // character that does not fit, so 12abc gives 12 and 1e39 gives 1. Hex is taken as 32 bits, so
    // 0xffffffff becomes -1, and 0x100000000, one more than fits, ends at those same bits rather
    // than wrapping to 0. Quotes come off first, which is why "15" in quotes is still a number.
    const Case cases[] = {
        {"10", 10},
        {"010", 8},
        {"0x10", 16},
        {"0X10", 16},
        {"-5", -5},
        {"+5", 5},
        {"0x1F", 31},
        {"0xffffffff", -1},
        {"12abc", 12},
        {"\"15\"", 15},
        {"0", 0},
        {"-0x10", -16},
        // Past the range of an int: held at its end, never wrapped.
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-2147483649", INT_MIN},
        {"99999999999999999999999", INT_MAX},
        {"0x100000000", -1},
        {"1e39", 1},
        // Not a number: the row keeps its value.
        {"abc", 7},
        {"0x", 7},
        {"0xg", 7},
        {"\"\"", 7},
        {"-", 7},
        {"nan", 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Each turn binds a new local, so the old binding has to go first. The start value 7
        // appears in no valid case, so a result of 7 means the row was left alone.
        Reset();
        int value = 7;
        M_LinkIntVariable("mouse_sensitivity", &value);
        Load(std::string("mouse_sensitivity ") + c.text + "\n");
        EXPECT_EQ(value, c.loaded);
        // The base of the input is not remembered: 0x1F is loaded as 31 and saved as 31.
        EXPECT_EQ(SaveMain(), Line("mouse_sensitivity", std::to_string(c.loaded)));
    }
}

TEST_F(ConfigTest, HexRows_ReadLikeIntRowsAndWriteLowerCaseHex)
{
    struct Case {
        const char *text;
        int loaded;
        const char *written;
    };
    // 0x388 is 3 * 256 + 8 * 16 + 8 = 904, and a decimal 904 is written back in hex too. A
    // negative value is written as its 32 bits, so -1 becomes 0xffffffff, which the reader turns
    // into -1 again. With zz the start value 5 stays and is saved as 0x5.
    const Case cases[] = {
        {"0x388", 904, "0x388"}, {"904", 904, "0x388"},    {"0XABC", 2748, "0xabc"},
        {"0", 0, "0x0"},         {"-1", -1, "0xffffffff"}, {"zz", 5, "0x5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        Reset();
        int value = 5;
        M_LinkIntVariable("opl_io_port", &value);
        Load("", std::string("opl_io_port ") + c.text + "\n");
        EXPECT_EQ(value, c.loaded);
        // opl_io_port stands before autoload_path in the table, hence this order. Rows placed
        // after it, such as mouse_acceleration, are expected behind kAutoload in the other tests.
        EXPECT_EQ(SaveExtra(), Line("opl_io_port", c.written) + kAutoload);
    }
}

TEST_F(ConfigTest, KeyRows_TranslateScanCodesAndWriteUnknownAndDuplicateCodesBack)
{
    struct Case {
        const char *text;
        int loaded;
        const char *written;
    };
    // The file holds scan codes and the variable holds key codes, so each case passes through the
    // table twice. The row also remembers the code it read, which is why 200 gives key 0 and is
    // still saved as 200, and why 74 and 12, both key 45, come back as they were. Code 42 is the
    // exception: it is changed to 54 on reading. With abc nothing was read, so the default 173 is
    // looked up and saved as 72.
    const Case cases[] = {
        {"72", 173, "72"},   // up arrow
        {"200", 0, "200"},   // beyond the table
        {"42", 182, "54"},   // left shift becomes right shift
        {"54", 182, "54"},   //
        {"74", 45, "74"},    // keypad minus: the second code of '-' survives
        {"12", 45, "12"},    //
        {"-1", 0, "-1"},     // negative: out of range
        {"127", 0, "127"},   // in range, no key
        {"126", 217, "126"}, //
        {"0", 0, "0"},       //
        {"0x1e", 97, "30"},  // 'a'
        {"abc", 173, "72"},  // not a number: the default stays
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        Reset();
        int key = 173;
        M_LinkIntVariable("key_up", &key);
        Load(std::string("key_up ") + c.text + "\n");
        EXPECT_EQ(key, c.loaded);
        EXPECT_EQ(SaveMain(), Line("key_up", c.written));
    }
}

TEST_F(ConfigTest, KeyRows_WriteTheFirstScanCodeOnceTheKeyChanged)
{
    int key = 173;
    M_LinkIntVariable("key_up", &key);
    Load("key_up 74\n"); // '-' from the keypad
    EXPECT_EQ(key, 45);

    struct Case {
        int key;
        const char *written;
    };
    // The cases share one load and run in order, so the unchanged key 45 must come first, while 74
    // is still the code that belongs to it. After that the key differs from what was loaded and
    // the writer searches for a code: 97 gives 30, and 300, which no code produces, is written as
    // the number 300.
    const Case cases[] = {
        {45, "74"},   // unchanged: the stored code is kept
        {97, "30"},   // 'a'
        {182, "54"},  // shift
        {0, "0"},     // cleared
        {300, "300"}, // no scan code gives this key: the key code itself
    };
    for (const Case &c : cases) {
        key = c.key;
        EXPECT_EQ(SaveMain(), Line("key_up", c.written)) << c.key;
    }
}

TEST_F(ConfigTest, KeyRows_MouseYInvertIsAFlagStoredAsAKey)
{
    // The 1 in the file is treated as scan code 1, whose key is 27, so the variable ends up as 27
    // and not 1. Code that uses it has to test for non-zero. On saving, the stored code turns it
    // back into 1.
    int invert = 0;
    M_LinkIntVariable("mouse_y_invert", &invert);
    Load("", "mouse_y_invert 1\n");
    EXPECT_EQ(invert, 27);
    EXPECT_EQ(SaveExtra(), kAutoload + Line("mouse_y_invert", "1"));
}

TEST_F(ConfigTest, FloatRows_TakeAnySeparatorAndWriteSixDecimals)
{
    struct Case {
        const char *text;
        float loaded;
        const char *written;
    };
    // One character of whatever kind between two groups of digits counts as the decimal point, so
    // 0,75 and 1;25 both work in any locale. Text without a number gives 0, unlike the integer
    // rows, which keep their value; the start value 9 makes that visible in the abc case.
    const Case cases[] = {
        {"0,75", 0.75f, "0.750000"}, {"1.5", 1.5f, "1.500000"},     {"-2,5", -2.5f, "-2.500000"},
        {"+3", 3.0f, "3.000000"},    {"2", 2.0f, "2.000000"},       {"1;25", 1.25f, "1.250000"},
        {"abc", 0.0f, "0.000000"},   {"\"4,5\"", 4.5f, "4.500000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        Reset();
        float value = 9.0f;
        M_LinkFloatVariable("mouse_acceleration", &value);
        Load("", std::string("mouse_acceleration ") + c.text + "\n");
        EXPECT_FLOAT_EQ(value, c.loaded);
        EXPECT_EQ(SaveExtra(), kAutoload + Line("mouse_acceleration", c.written));
    }
}

TEST_F(ConfigTest, StringRows_LoseOnePairOfQuotesAndTrailingControlBytes)
{
    struct Case {
        const char *text;
        const char *loaded;
    };
    // Trailing control bytes go first, then one pair of quotes, so a closing quote followed by a
    // carriage return still counts as the end. A blank is not a control byte: in the case that
    // ends with one, the last character is no quote and both quotes stay. A lone quote is not a
    // pair. The bytes of the accented letter lie above 127 and must not be taken for control
    // bytes, as a signed char comparison would do.
    const Case cases[] = {
        {"\"\"", ""},
        {"\"", "\""},
        {"\"abc\"", "abc"},
        {"abc", "abc"},
        {"\"a \"b\" c\"", "a \"b\" c"},
        {"\"x\"\r", "x"},
        {"dir\t\r", "dir"},
        {"\"caf\xc3\xa9\"", "caf\xc3\xa9"},
        {"\"a\" ", "\"a\" "},
        {"C:\\games\\", "C:\\games\\"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        Reset();
        // The default is an array on the stack, so loading has to point value at new text and must
        // not free the old one.
        char initial[] = "default";
        char *value = initial;
        M_LinkStringVariable("savedir", &value);
        Load(std::string("savedir ") + c.text + "\n");
        EXPECT_STREQ(value, c.loaded);
        // The writer adds a plain pair of quotes without escaping inner ones. That is enough,
        // since the reader takes off just the outer pair: a "b" c is saved with quotes around it
        // and reads back the same.
        EXPECT_EQ(SaveMain(), Line("savedir", std::string("\"") + c.loaded + "\""));
    }
}

TEST_F(ConfigTest, Write_LaysOutEveryKindFromColumnThirty)
{
    // The blanks are counted by hand here instead of using Line, so a mistake in that helper
    // cannot hide one in the writer: 17 + 13, 6 + 24, 12 + 18, 15 + 15, 11 + 19 and 18 + 12 all
    // make 30. A null string and an empty one are both written as two quotes.
    int sensitivity = 5, port = 904, up = 173;
    char empty[] = "";
    char *driver = empty;
    char *nothing = nullptr;
    float acceleration = 2.0f;
    M_LinkIntVariable("mouse_sensitivity", &sensitivity);
    M_LinkIntVariable("key_up", &up);
    M_LinkIntVariable("opl_io_port", &port);
    M_LinkStringVariable("video_driver", &driver);
    M_LinkStringVariable("window_position", &nothing);
    M_LinkFloatVariable("mouse_acceleration", &acceleration);
    Load("");

    EXPECT_EQ(SaveMain(), "mouse_sensitivity" + std::string(13, ' ') + "5\n" + "key_up" +
                              std::string(24, ' ') + "72\n");
    EXPECT_EQ(SaveExtra(), "video_driver" + std::string(18, ' ') + "\"\"\n" + "window_position" +
                               std::string(15, ' ') + "\"\"\n" + "opl_io_port" +
                               std::string(19, ' ') + "0x388\n" + kAutoload + "mouse_acceleration" +
                               std::string(12, ' ') + "2.000000\n");
}

TEST_F(ConfigTest, Write_HoldsOnlyBoundRowsInTableOrderOnce)
{
    // The rows are linked in an order that differs from the table's, and key_up twice, so the
    // expected output can come neither from binding order nor from a list of link calls. Of the
    // two key_up lines the later wins: scan code 18 is 'e'.
    int down = 175, up = 173, right = 174;
    M_LinkIntVariable("key_down", &down);
    M_LinkIntVariable("key_up", &up);
    M_LinkIntVariable("key_right", &right);
    M_LinkIntVariable("key_up", &up);
    // sfx_volume is in the file but not bound: it is neither loaded nor written again.
    Load("sfx_volume 3\nkey_up 17\nkey_up 18\nbogus 1\n");
    EXPECT_EQ(up, 'e');
    EXPECT_EQ(SaveMain(), Line("key_right", "77") + Line("key_up", "18") + Line("key_down", "80"));
}

// --- Reading the file format ----------------------------------------------------------------

TEST_F(ConfigTest, Load_FollowsTheEntryFormatOfTheFiles)
{
    struct Case {
        const char *label;
        std::string text;
        int sensitivity; // expected values; defaults 1 and 173
        int up;
    };
    // An entry is a name, then white space that may include line ends, then the rest of that line.
    // So key_up followed by a line break takes 80 from the next line, and in the "eats the next
    // entry" case its value becomes "mouse_sensitivity 9": not a number, so key_up keeps 173, and
    // mouse_sensitivity stays 1 because its line was used up. A name with nothing but white space
    // up to the end of the file changes nothing.
    const Case cases[] = {
        {"plain lines", "mouse_sensitivity 9\nkey_up 80\n", 9, 175},
        {"crlf lines", "mouse_sensitivity 9\r\nkey_up 80\r\n", 9, 175},
        {"no final line end", "mouse_sensitivity 9\nkey_up 80", 9, 175},
        {"tabs and many blanks", "\n\n  mouse_sensitivity\t\t 9  \n\tkey_up \t80\n", 9, 175},
        {"name alone takes the next line", "key_up\n80\nmouse_sensitivity 9\n", 9, 175},
        {"name alone before blank lines", "key_up\n\n\r\n  80\n", 1, 175},
        {"name without value at the end", "mouse_sensitivity 9\nkey_up", 9, 173},
        {"name and blanks at the end", "mouse_sensitivity 9\nkey_up  \n\n", 9, 173},
        {"name line eats the next entry", "key_up\nmouse_sensitivity 9\n", 1, 173},
        {"last of two lines wins", "key_up 80\nkey_up 75\n", 1, 172},
        {"case matters", "Key_up 80\nMOUSE_SENSITIVITY 9\n", 1, 173},
        {"unknown and other file's names", "fullscreen 0\nvideo_driver x\nnot_a_row 5\n", 1, 173},
        {"empty file", "", 1, 173},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Reset();
        int sensitivity = 1, up = 173, fullscreen = 1;
        M_LinkIntVariable("mouse_sensitivity", &sensitivity);
        M_LinkIntVariable("key_up", &up);
        // Bound so that the "fullscreen 0" line in the main file has something to change if rows
        // were looked up across both tables.
        M_LinkIntVariable("fullscreen", &fullscreen);
        // Written here and not through Load, because Load skips an empty text: the "empty file"
        // case would then read the file left by the case before it.
        ASSERT_TRUE(WriteFile(MainPath(), c.text));
        Load("");
        EXPECT_EQ(sensitivity, c.sensitivity);
        EXPECT_EQ(up, c.up);
        EXPECT_EQ(fullscreen, 1); // an extra-file row is never read from the main file
    }
}

TEST_F(ConfigTest, Load_MissingFilesLeaveDefaults)
{
    int sensitivity = 4, fullscreen = 1;
    M_LinkIntVariable("mouse_sensitivity", &sensitivity);
    M_LinkIntVariable("fullscreen", &fullscreen);
    Load("");
    EXPECT_EQ(sensitivity, 4);
    EXPECT_EQ(fullscreen, 1);
    // Saving creates the files that were missing, filled with the defaults.
    EXPECT_EQ(SaveMain(), Line("mouse_sensitivity", "4"));
    EXPECT_EQ(ReadTextFile(ExtraPath()), Line("fullscreen", "1") + kAutoload);
}

TEST_F(ConfigTest, Load_OverlongFieldsNeverSpillIntoAnotherRow)
{
    char initial[] = "";
    char *savedir = initial;
    int up = 173, sensitivity = 1;
    M_LinkStringVariable("savedir", &savedir);
    M_LinkIntVariable("key_up", &up);
    M_LinkIntVariable("mouse_sensitivity", &sensitivity);

    // The value field ends after 99 characters, exactly where "key_up 80" begins.
    const std::string long_value(99, 'v');
    const std::string long_name(100, 'n');
    // Each line tries to smuggle in a second entry. The value after the 99 v's is dropped with the
    // rest of its line; were it read on, key_up would become 175. The long name with "key_up 80"
    // behind it is one unknown entry, and the name followed by 200 sevens must not match
    // mouse_sensitivity by its beginning. The plain last line shows that reading is in step again.
    Load("savedir " + long_value + "key_up 80\n" + long_name + " key_up 80\n" +
         "mouse_sensitivity" + std::string(200, '7') + " 5\n" + "mouse_sensitivity 6\n");
    EXPECT_EQ(std::string(savedir), long_value);
    EXPECT_EQ(up, 173);
    EXPECT_EQ(sensitivity, 6);

    // A name longer than its field ends there; the rest of it is the value, on the same line.
    Load(long_name + "\nkey_up 80\n");
    // The 100 character name overruns its field, and the part left over serves as its value. Had
    // the whole name fitted, the line break would have been skipped and "key_up 80" taken as the
    // value, leaving key_up at 173.
    EXPECT_EQ(up, 175);
}

TEST_F(ConfigTest, Load_NulBytesEndANameAndAValue)
{
    int up = 173, sensitivity = 1, down = 175;
    M_LinkIntVariable("key_up", &up);
    M_LinkIntVariable("key_down", &down);
    M_LinkIntVariable("mouse_sensitivity", &sensitivity);
    // Line by line: the name is cut at the zero byte to key_up and its value 80 gives 175; the
    // value "9" ends before the 12; the last value is empty, so key_down keeps its default. The
    // length is passed below because a std::string built from the bare pointer would stop at the
    // first zero byte.
    const char text[] = "key_up\0x 80\nmouse_sensitivity 9\0 12\nkey_down \0\n";
    Load(std::string(text, sizeof(text) - 1));
    EXPECT_EQ(up, 175);
    EXPECT_EQ(sensitivity, 9);
    EXPECT_EQ(down, 175);
}

TEST_F(ConfigTest, Load_ReadsSeveralMegabytesOfLines)
{
    int up = 173, sensitivity = 1;
    M_LinkIntVariable("key_up", &up);
    M_LinkIntVariable("mouse_sensitivity", &sensitivity);
    std::string text;
    // Four megabytes in short lines: unknown names alternate with key_up, whose codes run from 0
    // to 79. The last line checks that reading got to the end.
    for (int i = 0; text.size() < 4 * 1024 * 1024; ++i) {
        text += "not_a_row_" + std::to_string(i) + " some value that is ignored\n";
        text += "key_up " + std::to_string(i % 80) + "\n";
    }
    text += "mouse_sensitivity 8\n";
    Load(text);
    EXPECT_EQ(sensitivity, 8);
    // Where the loop stops depends on the text size, so the last code is taken from the row rather
    // than worked out here. The check is that the key and the stored scan code come from the same
    // line.
    EXPECT_EQ(up, scan_to_key[M_LookupVariable("key_up")->stored_scan_code]);
}

TEST_F(ConfigTest, ReadConfigFiles_BindsAutoloadPathAndKeepsItsValue)
{
    // The test does not link autoload_path itself. That the value arrives shows that
    // M_ReadConfigFiles binds the row before it reads the extra file; bound afterwards, the line
    // would be skipped as unbound.
    Load("", "autoload_path \"/srv/games/autoload\"\n");
    EXPECT_TRUE(M_LookupVariable("autoload_path")->bound);
    EXPECT_STREQ(M_VariableText("autoload_path"), "/srv/games/autoload");
    EXPECT_EQ(SaveExtra(), Line("autoload_path", "\"/srv/games/autoload\""));
}

TEST_F(ConfigTest, ReadConfigFiles_TakesPathsFromOptionsAndReportsThem)
{
    const std::string main_path = dir_.file("mine.cfg"), extra_path = dir_.file("more.cfg");
    SetArguments({"-config", main_path, "-extraconfig", extra_path});
    int sensitivity = 1, fullscreen = 1;
    M_LinkIntVariable("mouse_sensitivity", &sensitivity);
    M_LinkIntVariable("fullscreen", &fullscreen);
    ASSERT_TRUE(WriteFile(main_path, "mouse_sensitivity 6\n"));
    ASSERT_TRUE(WriteFile(extra_path, "fullscreen 0\n"));

    testing::internal::CaptureStdout();
    M_ReadConfigFiles();
    // The whole output is compared. The "default file" line and the extra file line appear because
    // of the two options; without them, as the next test shows, the "saving config in" line is all
    // that is printed.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\tdefault file: " + main_path + "\nsaving config in " + main_path +
                  "\n        extra configuration file: " + extra_path + "\n");
    EXPECT_EQ(sensitivity, 6);
    EXPECT_EQ(fullscreen, 0);

    // Saving follows the paths chosen when reading, so the default file must not appear beside the
    // named one.
    sensitivity = 2;
    M_WriteConfigFiles();
    EXPECT_EQ(ReadTextFile(main_path), Line("mouse_sensitivity", "2"));
    EXPECT_FALSE(fixtures::FileExists(MainPath()));
}

TEST_F(ConfigTest, ReadConfigFiles_DefaultPathsAreInTheConfigDirectory)
{
    SetArguments({"-config"}); // no value: ignored
    testing::internal::CaptureStdout();
    M_ReadConfigFiles();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "saving config in " + MainPath() + "\n");
    EXPECT_EQ(std::string(config_main.path), MainPath());
    EXPECT_EQ(std::string(config_extra.path), ExtraPath());
}

// --- Saving safely --------------------------------------------------------------------------

TEST_F(ConfigTest, Save_InterruptedBeforeTheMoveLeavesTheOldFileIntact)
{
    int sensitivity = 1;
    M_LinkIntVariable("mouse_sensitivity", &sensitivity);
    // The second line is not an entry the writer would keep, so it tells an untouched file from
    // one that was saved again with old values.
    Load("mouse_sensitivity 3\n# hand-written notes\n");
    sensitivity = 9;

    M_SetReplaceFailureForTest(1);
    testing::internal::CaptureStderr();
    M_WriteConfigFiles();
    std::string errors = testing::internal::GetCapturedStderr();
    // Switched off before the checks, so that a later save, the last one of this test included,
    // works again.
    M_SetReplaceFailureForTest(0);

    EXPECT_EQ(ReadTextFile(MainPath()), "mouse_sensitivity 3\n# hand-written notes\n");
    EXPECT_NE(errors.find(MainPath()), std::string::npos) << errors;
    // A failed save must also clean up: a temporary file left in the folder would have a name
    // other than these two.
    for (const auto &entry : std::filesystem::directory_iterator(dir_.path())) {
        EXPECT_TRUE(entry.path().filename() == "default.cfg" ||
                    entry.path().filename() == "fenlow-vorn.cfg")
            << entry.path();
    }

    // A save after the failure goes through, and the hand-written line is gone, as the writer puts
    // out bound rows and nothing else.
    EXPECT_EQ(SaveMain(), Line("mouse_sensitivity", "9"));
}

TEST_F(ConfigTest, Save_ReportsAFileThatCannotBeWritten)
{
    // Saving does not create missing folders. The failure is reported with the full path on
    // standard error, and the call returns instead of ending the program.
    const std::string main_path = dir_.file("missing/folder/default.cfg");
    SetArguments({"-config", main_path});
    int sensitivity = 1;
    M_LinkIntVariable("mouse_sensitivity", &sensitivity);
    Load("");

    testing::internal::CaptureStderr();
    M_WriteConfigFiles();
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find(main_path), std::string::npos) << errors;
    EXPECT_FALSE(fixtures::FileExists(main_path));
}

// Symbolic links are a POSIX matter here: the Windows side replaces the name itself.
#if FENLOW_TESTS_POSIX
TEST_F(ConfigTest, Save_ReplacesTheTargetOfASymbolicLink)
{
    std::filesystem::create_directory(dir_.file("real"));
    const std::string target = dir_.file("real/shared.cfg");
    ASSERT_TRUE(WriteFile(target, "mouse_sensitivity 4\n"));
    // The link text is relative, so it has to be resolved from the folder the link is in, not from
    // the current directory. Renaming a new file onto the link's own path would turn the link into
    // a plain file and leave shared.cfg at 4; the checks below tell the two apart.
    ASSERT_EQ(symlink("real/shared.cfg", MainPath().c_str()), 0);

    int sensitivity = 1;
    M_LinkIntVariable("mouse_sensitivity", &sensitivity);
    Load("");
    EXPECT_EQ(sensitivity, 4);
    sensitivity = 5;
    M_WriteConfigFiles();

    EXPECT_TRUE(std::filesystem::is_symlink(MainPath()));
    EXPECT_EQ(ReadTextFile(target), Line("mouse_sensitivity", "5"));
}
#endif

// Saves in child processes (fork), with file modes, owners, links, FIFOs, devices and strace:
// the POSIX side's save rules.
#if FENLOW_TESTS_POSIX
// One start-up and save of both files, run in a child process (as an ordinary user where the
// case needs permissions to hold) in the folder "game" of a fresh scratch folder. "$D" in every
// text stands for that folder.
struct SaveCase {
    // One row of the table below. setup prepares the "game" folder and gets its path; the failure
    // texts hold two lines for each file, its path and the reason. The paths in saved start with
    // "game/", and each other entry in the scratch folder must stay as it was.
    const char *name;
    bool unprivileged;
    std::function<void(const std::string &dir)> setup;
    std::vector<std::string> options;
    std::string read_failures;   // M_ReadFailureText after start-up
    std::string save_failures;   // M_SaveFailureText after the save: what the player is shown
    std::set<std::string> saved; // the files (below the scratch folder) the save wrote
};

std::string Expand(std::string text, const std::string &dir)
{
    // Searching starts from the beginning after each replacement, so dir must not contain "$D"
    // itself, or the loop would not end.
    for (size_t at; (at = text.find("$D")) != std::string::npos;) {
        text.replace(at, 2, dir);
    }
    return text;
}

// The new contents of the two files: what the case's child saves.
const std::string kSavedMain = Line("mouse_sensitivity", "9");
// Built from kAutoload, which works because both are in this source file and are initialised in
// the order they are defined.
const std::string kSavedExtra = Line("fullscreen", "1") + kAutoload;

// Starts up with the given command line in a child process (see RunInChild), binding one row
// of each file, changes both values and saves. *text gets M_ReadFailureText, "|" and
// M_SaveFailureText; the result is M_WriteConfigFiles' (or -1 when the child was killed).
// before_save, when given, runs in the child just before the save.
int SaveInChild(const std::vector<std::string> &arguments, bool unprivileged,
                void (*before_save)(void), std::string *text)
{
    // The child's exit status carries a small number and no text, so the failure texts come back
    // through a pipe. The parent reads after RunInChild has returned, so the report has to fit in
    // the pipe's buffer: with more, the child would wait for a reader that is itself waiting for
    // the child. A killed child sends nothing and leaves *text empty. -2 means that no pipe could
    // be made.
    int report[2];
    if (pipe(report) != 0) {
        return -2;
    }
    int status = fixtures::RunInChild(
        [&] {
            close(report[0]);
            // The save also prints its messages; they are thrown away here so that they do not mix
            // with the output of the test program. The report does not use these streams.
            freopen("/dev/null", "w", stdout);
            freopen("/dev/null", "w", stderr);
            std::string report_text;
            int saved = savetest::StartUpAndSave(arguments, before_save, &report_text);
            // A short write returns 2, which differs from both results of the save, 1 and 0, so a
            // lost report is not taken for a save result.
            if (write(report[1], report_text.data(), report_text.size()) !=
                static_cast<ssize_t>(report_text.size()))
                return 2;
            return saved;
        },
        unprivileged);
    // The parent's own write end has to be closed before reading, or read would wait for more data
    // instead of reporting the end.
    close(report[1]);
    text->clear();
    char buffer[4096];
    for (ssize_t got; (got = read(report[0], buffer, sizeof(buffer))) > 0;) {
        text->append(buffer, static_cast<size_t>(got));
    }
    close(report[0]);
    return status;
}

TEST(ConfigSaveCases, EachFileIsSavedOrKeptByteForByteWithItsReasonShown)
{
    const bool root = geteuid() == 0;
    const std::string nobody = std::to_string(fixtures::kUnprivilegedId);
    // Hands a path to the unprivileged user, which takes root; run by an ordinary user it does
    // nothing. lchown changes a symbolic link itself and not the file it points at.
    auto give = [&](const std::string &path) {
        if (root) {
            ASSERT_EQ(lchown(path.c_str(), fixtures::kUnprivilegedId, fixtures::kUnprivilegedId),
                      0);
        }
    };
    // The mode is set after writing because the umask filters the mode a file is created with. A
    // failed ASSERT leaves just this lambda, so the loop below asks HasFatalFailure after each
    // setup.
    auto file = [](const std::string &path, const char *text, mode_t mode) {
        ASSERT_TRUE(WriteFile(path, text));
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
    };
    const std::string no_read = "not replaced, as it could not be read at start-up (";
    // The cases share one rule: a file that could not be read at start-up is not replaced, since
    // its contents are unknown and would be lost. Its reason then shows up twice, on its own among
    // the read failures and inside the "not replaced" text among the save failures. A refusal for
    // one file does not stop the other from being saved.
    const std::vector<SaveCase> cases = {
        {"both files there, their modes kept",
         false,
         [&](const std::string &d) {
             file(d + "/default.cfg", "mouse_sensitivity 3\n", 0640);
             file(d + "/fenlow-vorn.cfg", "fullscreen 0\n", 0604);
         },
         {},
         "",
         "",
         {"game/default.cfg", "game/fenlow-vorn.cfg"}},
        {"a link to a system file planted by another user",
         false,
         [&](const std::string &d) {
             // This passwd is a file in the scratch folder, one level above "game". It is not in
             // the case's saved list, so the snapshots check that the save did not write through
             // the link.
             file(d + "/../passwd", "root:x:0:0::/root:/bin/sh\n", 0644);
             ASSERT_EQ(symlink("../passwd", (d + "/default.cfg").c_str()), 0);
             give(d + "/default.cfg");
         },
         {},
         "",
         "$D/default.cfg\na symbolic link that belongs to another user\n",
         {"game/fenlow-vorn.cfg"}},
        {"-config naming a device",
         false,
         [](const std::string &) {},
         {"-config", "/dev/null"},
         "/dev/null\nnot a regular file\n",
         "/dev/null\n" + no_read + "not a regular file)\n",
         {"game/fenlow-vorn.cfg"}},
        {"-extraconfig naming a FIFO, which must not block",
         false,
         [](const std::string &d) { ASSERT_EQ(mkfifo((d + "/pipe").c_str(), 0644), 0); },
         {"-extraconfig", "$D/pipe"},
         "$D/pipe\nnot a regular file\n",
         "$D/pipe\n" + no_read + "not a regular file)\n",
         {"game/default.cfg"}},
        {"a link to a folder",
         false,
         [](const std::string &d) {
             ASSERT_EQ(mkdir((d + "/sub").c_str(), 0755), 0);
             ASSERT_EQ(symlink("sub", (d + "/default.cfg").c_str()), 0);
         },
         {},
         "$D/default.cfg\nIs a directory\n",
         "$D/default.cfg\n" + no_read + "Is a directory)\n",
         {"game/fenlow-vorn.cfg"}},
        {"a file the player may not read",
         true,
         [&](const std::string &d) {
             // Mode 0200 lets the owner write but not read. The folder is given to the same user,
             // so the child could make a new file and move it into place; the file stays because
             // the save decides so and not because the system refuses.
             file(d + "/default.cfg", "mouse_sensitivity 3\n", 0200);
             give(d + "/default.cfg");
             give(d);
         },
         {},
         "$D/default.cfg\nPermission denied\n",
         "$D/default.cfg\n" + no_read + "Permission denied)\n",
         {"game/fenlow-vorn.cfg"}},
        {"a folder that takes no new file, with files the player may write",
         true,
         [&](const std::string &d) {
             // With no new file possible in the folder, the usual way of writing beside the old
             // file and renaming is closed, yet the case expects both saves to succeed. Run as
             // root, the folder stays root's with mode 0755 and the child is another user; run as
             // an ordinary user, the 0555 below has the same effect.
             file(d + "/default.cfg", "mouse_sensitivity 3\n", 0644);
             file(d + "/fenlow-vorn.cfg", "fullscreen 0\n", 0644);
             give(d + "/default.cfg");
             give(d + "/fenlow-vorn.cfg");
             if (!root) {
                 ASSERT_EQ(chmod(d.c_str(), 0555), 0);
             }
         },
         {},
         "",
         "",
         {"game/default.cfg", "game/fenlow-vorn.cfg"}},
        {"a folder that takes no new file and has none",
         true,
         [&](const std::string &d) {
             if (!root) {
                 ASSERT_EQ(chmod(d.c_str(), 0555), 0);
             }
         },
         {},
         "",
         "$D/default.cfg\nPermission denied\n$D/fenlow-vorn.cfg\nPermission denied\n",
         {}},
        {"one file's folder missing: only that file is named",
         false,
         [](const std::string &) {},
         {"-config", "$D/missing/default.cfg"},
         "",
         "$D/missing/default.cfg\nNo such file or directory\n",
         {"game/fenlow-vorn.cfg"}},
    };

    for (const SaveCase &c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::TempDir scratch;
        // The unprivileged child must be able to pass through the scratch folder to reach "game".
        ASSERT_EQ(chmod(scratch.path().c_str(), 0755), 0);
        const std::string dir = scratch.file("game");
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
        c.setup(dir);
        if (HasFatalFailure()) {
            return;
        }
        std::vector<std::string> arguments = {dir + "/fenlow-setup", "-nogui"};
        for (const std::string &option : c.options) {
            arguments.push_back(Expand(option, dir));
        }
        // Taken after setup, so that what the case itself created counts as the old state.
        auto before = fixtures::Snapshot(scratch.path());

        std::string text;
        int status = SaveInChild(arguments, c.unprivileged, nullptr, &text);

        // The save returns 1 when both files were written and 0 when either one failed, so the
        // expected status follows from whether a failure text is expected.
        EXPECT_EQ(status, c.save_failures.empty() ? 1 : 0);
        EXPECT_EQ(text, Expand(c.read_failures + "|" + c.save_failures, dir));
        // Every entry is as it was, but for the saved files, which hold the whole new text with
        // the old permissions and owner; nothing else appeared (no temporary file).
        chmod(dir.c_str(), 0755);
        auto after = fixtures::Snapshot(scratch.path());
        // An entry that was not there before is compared with "none", which fails and prints its
        // path: that is how a leftover temporary file shows up. For a saved file the last 16
        // characters of the entry are the digest of its contents, and the first 14 are the part
        // that must match the old entry.
        for (const auto &[path, entry] : after) {
            if (c.saved.count(path) == 0) {
                EXPECT_EQ(entry, before.count(path) ? before[path] : "none") << path;
                continue;
            }
            const std::string &expected = path == "game/default.cfg" ? kSavedMain : kSavedExtra;
            EXPECT_EQ(entry.substr(entry.size() - 16), fixtures::Digest(expected)) << path;
            if (before.count(path)) {
                EXPECT_EQ(entry.substr(0, 14), before[path].substr(0, 14)) << path;
            }
        }
        // The loop above walks the later snapshot and so cannot notice a file that vanished. These
        // two loops look from the other side.
        for (const auto &[path, entry] : before) {
            EXPECT_EQ(after.count(path), 1u) << path << " is gone";
        }
        for (const std::string &path : c.saved) {
            EXPECT_EQ(after.count(path), 1u) << path << " was not saved";
        }
    }
    // One case names /dev/null as the configuration file. Run as root, a careless rename would
    // have replaced the device for the whole system.
    struct stat info;
    ASSERT_EQ(stat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode)) << "the device is still a device";
}

// The step the next save in a child fails at, and how (set before the child starts).
int fault_step = 0;
// SaveInChild takes a plain function pointer, which cannot carry captured values, so step and mode
// travel in globals. The child gets its own copy when it is forked, and InjectFault reads them
// there.
int fault_kill = 0;
void InjectFault(void)
{
    PL_SetSaveFailureForTest(fault_step, EIO, fault_kill);
}

TEST(ConfigSaveFaults, AFailureOrAKillAtAnyStepLeavesEachFileOldOrWholeAndReportsTheError)
{
    // Indexed by the step number, so the names have to stay in the order of the PL_SAVE_STEP
    // values.
    const char *step_names[PL_SAVE_STEP_COUNT] = {"create", "write",  "flush",
                                                  "close",  "rename", "folder flush"};
    const std::string old_main = "mouse_sensitivity 3\n", old_extra = "fullscreen 0\n";
    for (int step = 0; step < PL_SAVE_STEP_COUNT; ++step) {
        for (int kill = 0; kill < 2; ++kill) {
            SCOPED_TRACE(std::string(kill ? "killed before " : "I/O error at ") + step_names[step]);
            fixtures::TempDir dir;
            ASSERT_TRUE(WriteFile(dir.file("default.cfg"), old_main));
            ASSERT_TRUE(WriteFile(dir.file("fenlow-vorn.cfg"), old_extra));
            fault_step = step;
            fault_kill = kill;
            std::string text;
            int status =
                SaveInChild({dir.file("fenlow-setup"), "-nogui"}, false, InjectFault, &text);

            std::string main = ReadFile(dir.file("default.cfg"));
            std::string extra = ReadFile(dir.file("fenlow-vorn.cfg"));
            // Before looking at the particular step, the rule for all of them: each file is
            // entirely old or entirely new. An empty or half-written file matches neither.
            EXPECT_TRUE(main == old_main || main == kSavedMain) << main;
            EXPECT_TRUE(extra == old_extra || extra == kSavedExtra) << extra;
            if (kill) {
                EXPECT_EQ(status, -1) << "the save was cut short";
                // At most the file the killed save was writing is left, and the next save of the
                // same files takes it away.
                EXPECT_LE(fixtures::Snapshot(dir.path()).size(), 3u);
                // No step has the number -1, so the same helper now saves without a fault.
                fault_step = -1;
                EXPECT_EQ(
                    SaveInChild({dir.file("fenlow-setup"), "-nogui"}, false, InjectFault, &text),
                    1);
                EXPECT_EQ(fixtures::Snapshot(dir.path()).size(), 2u)
                    << "the next save removed what the killed one left";
                // The checks below are for a save that met an error and went on; a killed one has
                // no report to compare.
                continue;
            }
            // Up to the move the old files stay; a failed folder flush comes after it.
            bool moved = step == PL_SAVE_STEP_FOLDER_FLUSH;
            // When the folder flush fails, the rename has already been done: the new text is in
            // place although the save returns 0 and names the file.
            EXPECT_EQ(main, moved ? kSavedMain : old_main);
            EXPECT_EQ(extra, moved ? kSavedExtra : old_extra);
            EXPECT_EQ(status, 0) << "the program went on and reported the failure";
            const std::string reason = strerror(EIO);
            // The text before the bar is empty, as both files were read without trouble. Both
            // files are listed after it, so the injected error hits the second save as well and
            // the first failure does not stop it.
            EXPECT_EQ(text, "|" + dir.file("default.cfg") + "\n" + reason + "\n" +
                                dir.file("fenlow-vorn.cfg") + "\n" + reason + "\n");
            EXPECT_EQ(fixtures::Snapshot(dir.path()).size(), 2u) << "no temporary file is left";
        }
    }
}

// Whether strace can trace a program here (it is installed, and ptrace is allowed).
bool CanTrace(void)
{
    // Tries strace on a trivial program rather than looking for it, since it may be installed and
    // still be refused the right to trace, as in some containers.
    return system("strace -qq -o /dev/null true >/dev/null 2>&1") == 0;
}

// The lines of an strace log.
std::vector<std::string> TraceLines(const std::string &path)
{
    std::vector<std::string> lines;
    std::string text = ReadFile(path);
    for (size_t start = 0, end; start < text.size(); start = end + 1) {
        // A last line without a line end makes find return npos; the smaller of the two is then
        // the text size, and the loop ends after that line.
        end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

// The file descriptor a traced call returned ("... = 5"), or -1.
int ResultFd(const std::string &line)
{
    // The last " = " is used because an argument may contain one as well. A failed call ends in "=
    // -1" and an error name, from which atoi also gives -1.
    size_t equals = line.rfind(" = ");
    return equals == std::string::npos ? -1 : atoi(line.c_str() + equals + 3);
}

TEST(ConfigSaveTrace, EachFileReachesTheDiskBeforeItTakesTheOldOnesPlaceAndTheFolderAfter)
{
    if (!CanTrace()) {
        GTEST_SKIP() << "strace cannot trace here";
    }
    fixtures::TempDir dir;
    ASSERT_TRUE(WriteFile(dir.file("default.cfg"), "mouse_sensitivity 3\n"));
    ASSERT_TRUE(WriteFile(dir.file("fenlow-vorn.cfg"), "fullscreen 0\n"));
    std::string log = dir.file("trace.log");
    // -f follows the processes the helper starts. The log holds just the calls that create, flush,
    // close and move files, so their order can be compared by index.
    std::string command = "strace -qq -f -o " + log +
                          " -e trace=openat,open,fsync,fdatasync,close,rename,renameat,renameat2 " +
                          FENLOW_SAVE_HELPER_PATH + " " + dir.path() + " >/dev/null 2>&1";
    ASSERT_EQ(system(command.c_str()), 0) << command;
    std::vector<std::string> trace = TraceLines(log);

    for (const char *name : {"default.cfg", "fenlow-vorn.cfg"}) {
        SCOPED_TRACE(name);
        const std::string target = dir.file(name);
        // The new file is named after its target with ".new-" and a varying ending. The opening
        // quote in front makes the match begin at the start of the path.
        const std::string temporary_prefix = "\"" + target + ".new-";
        // trace.size() stands for "not found" in all the indexes here. It is larger than each real
        // index, so a missing event makes one of the order checks fail without a separate test.
        size_t created = trace.size(), renamed = trace.size();
        int fd = -1;
        for (size_t i = 0; i < trace.size(); ++i) {
            if (trace[i].find("open") != std::string::npos &&
                trace[i].find(temporary_prefix) != std::string::npos && created == trace.size()) {
                created = i;
                fd = ResultFd(trace[i]);
            }
            // The comma before the quoted path picks a rename whose destination is the target; a
            // call that names it first does not match.
            if (trace[i].find("rename") != std::string::npos &&
                trace[i].find(", \"" + target + "\"") != std::string::npos) {
                renamed = i;
            }
        }
        ASSERT_LT(created, renamed) << "the new file is made, then moved";
        ASSERT_LT(renamed, trace.size());
        ASSERT_GE(fd, 0);
        // Between the creation and the move: fsync of the new file before it is closed.
        const std::string fsync_call = "fsync(" + std::to_string(fd) + ")";
        const std::string close_call = "close(" + std::to_string(fd) + ")";
        // The search stays between creation and move because descriptor numbers are used again
        // after a close, and the same number later on may be another file. The call must be fsync
        // itself: fdatasync is traced too, but its text does not contain "fsync(".
        size_t synced = trace.size(), closed = trace.size();
        for (size_t i = created + 1; i < renamed; ++i) {
            if (synced == trace.size() && trace[i].find(fsync_call) != std::string::npos)
                synced = i;
            if (closed == trace.size() && trace[i].find(close_call) != std::string::npos)
                closed = i;
        }
        EXPECT_LT(synced, closed) << "flushed while open, before the move";
        EXPECT_LT(closed, renamed);
        // After the move: the folder opened and flushed.
        size_t folder = trace.size();
        // The rename is an entry in the folder, and flushing the file does not make that entry
        // lasting. So the folder has to be opened after the move, and the fsync looked for below
        // has to use that descriptor.
        int folder_fd = -1;
        for (size_t i = renamed + 1; i < trace.size() && folder == trace.size(); ++i) {
            if (trace[i].find("\"" + dir.path() + "\"") != std::string::npos &&
                trace[i].find("O_DIRECTORY") != std::string::npos) {
                folder = i;
                folder_fd = ResultFd(trace[i]);
            }
        }
        ASSERT_LT(folder, trace.size()) << "the folder is opened after the move";
        bool folder_synced = false;
        for (size_t i = folder + 1; i < trace.size() && !folder_synced; ++i) {
            folder_synced =
                trace[i].find("fsync(" + std::to_string(folder_fd) + ")") != std::string::npos;
        }
        EXPECT_TRUE(folder_synced) << "and flushed";
    }
    EXPECT_EQ(ReadFile(dir.file("default.cfg")), kSavedMain);
}

#endif

TEST_F(ConfigTest, WriteConfigFilesTo_WritesCopiesAndKeepsTheNormalPaths)
{
    int sensitivity = 1, fullscreen = 0;
    M_LinkIntVariable("mouse_sensitivity", &sensitivity);
    M_LinkIntVariable("fullscreen", &fullscreen);
    // Just the main file is written, so the extra file does not exist and a stray save to the
    // normal path can be noticed below.
    Load("mouse_sensitivity 3\n");

    const std::string copy_main = dir_.file("tmp.cfg"), copy_extra = dir_.file("extratmp.cfg");
#if FENLOW_TESTS_POSIX
    // A link planted at a scratch path is replaced, and what it pointed at is left alone.
    const std::string victim = dir_.file("victim.txt");
    ASSERT_TRUE(WriteFile(victim, "keep me"));
    ASSERT_EQ(symlink(victim.c_str(), copy_main.c_str()), 0);
#endif

    sensitivity = 7;
    M_WriteConfigFilesTo(copy_main.c_str(), copy_extra.c_str());
    EXPECT_EQ(ReadTextFile(copy_main), Line("mouse_sensitivity", "7"));
    EXPECT_EQ(ReadTextFile(copy_extra), Line("fullscreen", "0") + kAutoload);
#if FENLOW_TESTS_POSIX
    // The opposite of the normal save, which keeps a link and writes to its target: here the link
    // itself gives way to a plain file.
    EXPECT_FALSE(std::filesystem::is_symlink(copy_main));
    EXPECT_EQ(ReadTextFile(victim), "keep me");
#endif
    EXPECT_EQ(ReadTextFile(MainPath()), "mouse_sensitivity 3\n");
    EXPECT_FALSE(fixtures::FileExists(ExtraPath()));

    // A second save without new paths goes to the usual places, so the call above must have put
    // both paths back.
    M_WriteConfigFiles();
    EXPECT_EQ(ReadTextFile(MainPath()), Line("mouse_sensitivity", "7"));
    EXPECT_EQ(ReadTextFile(ExtraPath()), Line("fullscreen", "0") + kAutoload);
}

// --- Hostile input --------------------------------------------------------------------------

// Binds every row of both tables to storage of its kind.
struct AllRows {
    // The vectors get their full size at once and must not grow, because the rows keep pointers to
    // the elements. n runs on across both tables, so each row has an index of its own in whichever
    // vector suits its kind: 86 + 252 = 338 are used, and 400 has to be raised before the tables
    // outgrow it.
    std::vector<int> ints;
    std::vector<float> floats;
    std::vector<char *> strings;
    AllRows() : ints(400, 0), floats(400, 1.0f), strings(400, nullptr)
    {
        int n = 0;
        for (ConfigFile *file : {&config_main, &config_extra}) {
            for (int i = 0; i < file->count; ++i, ++n) {
                ConfigVariable *variable = &file->variables[i];
                switch (variable->kind) {
                case DEFAULT_STRING:
                    M_LinkStringVariable(variable->name, &strings[n]);
                    break;
                case DEFAULT_FLOAT:
                    M_LinkFloatVariable(variable->name, &floats[n]);
                    break;
                // Plain, hex and key rows all store an int.
                default:
                    M_LinkIntVariable(variable->name, &ints[n]);
                    break;
                }
            }
        }
    }
};

bool AllDigits(const std::string &text, size_t from, size_t to, bool hex)
{
    // An empty range is no number, so a lone "-" or a missing fraction fails. Capital hex digits
    // fail too, as the writer uses lower case.
    if (from >= to) {
        return false;
    }
    for (size_t i = from; i < to; ++i) {
        char c = text[i];
        if (!((c >= '0' && c <= '9') || (hex && c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

// The value as the writer formats the kind: "%i", "0x%x", "%f" or a quoted line.
bool HasFormatOf(int kind, const std::string &value)
{
    // Decimal and float values may begin with a minus sign. Hex values may not: a negative one is
    // written as its bits, such as 0xffffffff.
    size_t start = (!value.empty() && value[0] == '-') ? 1 : 0;
    switch (kind) {
    case DEFAULT_INT_HEX:
        return value.compare(0, 2, "0x") == 0 && AllDigits(value, 2, value.size(), true);
    case DEFAULT_FLOAT: {
        size_t point = value.find('.');
        // The point plus six decimals take seven characters: in "2.000000" the point is at 1 and
        // the size is 8. Words such as "nan" or "inf" have no point and fail.
        return point != std::string::npos && value.size() == point + 7 &&
               AllDigits(value, start, point, false) &&
               AllDigits(value, point + 1, value.size(), false);
    }
    case DEFAULT_STRING:
        // The length check comes first so that a single quote does not count as both the first and
        // the last character.
        return value.size() >= 2 && value.front() == '"' && value.back() == '"' &&
               value.find('\n') == std::string::npos;
    default:
        return AllDigits(value, start, value.size(), false);
    }
}

// Every line is a row of file in table order, once, laid out and formatted by its kind. Sets
// *fits to false when a value is too long to be read back whole.
void ExpectWellFormed(const ConfigFile *file, const std::string &text, bool *fits)
{
    size_t position = 0;
    int row = 0;
    while (position < text.size()) {
        size_t end = text.find('\n', position);
        ASSERT_NE(end, std::string::npos) << "unterminated last line";
        std::string line = text.substr(position, end - position);
        position = end + 1;
        size_t blank = line.find(' ');
        ASSERT_NE(blank, std::string::npos) << line;
        std::string name = line.substr(0, blank);
        // row moves forward and does not go back. A line that is out of order, repeated or unknown
        // therefore runs to the end of the table and fails the check below.
        while (row < file->count && name != file->variables[row].name) {
            ++row;
        }
        ASSERT_LT(row, file->count) << "not a row, or out of order: " << line;
        const ConfigVariable *variable = &file->variables[row++];
        ASSERT_TRUE(variable->bound) << line;
        // 30 characters of name and blanks and at least one of value. The next check wants the
        // first non-blank after the name at offset 30, so it holds for names of up to 29
        // characters.
        ASSERT_GE(line.size(), 31u) << line;
        ASSERT_EQ(line.find_first_not_of(' ', blank), 30u) << line;
        std::string value = line.substr(30);
        EXPECT_TRUE(HasFormatOf(variable->kind, value)) << line;
        // The reader's value field takes 99 characters, and the quotes count: a string of 97
        // characters makes 99 and still fits, one of 98 makes 100 and would be cut when read back.
        if (value.size() > 99) {
            *fits = false;
        }
    }
}

TEST_F(ConfigTest, Load_RandomAndMutatedFilesNeverBreakTheFormat)
{
    // Declared in the test so that the storage outlives each load and save in the loop. The rows
    // are not reset between rounds, so a row that a file does not set keeps its value from the
    // round before.
    AllRows rows;
    std::string sample;
    for (const ConfigFile *file : {&config_main, &config_extra}) {
        for (int i = 0; i < file->count; ++i) {
            // Both tables go into one sample, which is used for both files, so each file also
            // holds the names of the other.
            sample += std::string(file->variables[i].name) + " " +
                      (file->variables[i].kind == DEFAULT_STRING ? "\"text\"" : "12") + "\n";
        }
    }
    // A fixed seed, and a generator whose numbers the C++ standard defines, give the same files in
    // each run. The round number in a failure message is enough to find the input again.
    std::mt19937 random(20261220);
    // Made of the characters that mean something to the reader, with a key name among them. The
    // zero byte inside is part of the choice; taking one off sizeof leaves out just the final
    // terminator.
    const char alphabet[] = "key_up mouse\"0x9,.-+\r\n\t\0 ";
    for (int round = 0; round < 120; ++round) {
        std::string main_text, extra_text;
        for (std::string *text : {&main_text, &extra_text}) {
            // Even rounds use noise, about a third of it arbitrary bytes and the rest from the
            // alphabet. Odd rounds start from valid text and damage it 40 times, which gets
            // further into the parser than noise does.
            if (round % 2 == 0) {
                size_t length = random() % 3000;
                for (size_t i = 0; i < length; ++i) {
                    *text += (random() % 3 == 0) ? static_cast<char>(random() % 256)
                                                 : alphabet[random() % (sizeof(alphabet) - 1)];
                }
            } else {
                *text = sample;
                // Forty erasures take at most 40 * 19 = 760 characters from a sample of 338 lines,
                // so the text cannot become empty and the remainder below does not divide by zero.
                for (int edits = 0; edits < 40; ++edits) {
                    size_t at = random() % text->size();
                    switch (random() % 4) {
                    case 0:
                        (*text)[at] = static_cast<char>(random() % 256);
                        break;
                    case 1:
                        text->erase(at, random() % 20);
                        break;
                    case 2:
                        // Up to 149 characters, enough to overrun the name and value fields.
                        text->insert(at, std::string(random() % 150, 'x'));
                        break;
                    default:
                        // Copies 40 characters from elsewhere in the text, which repeats entries
                        // and joins parts of different ones.
                        text->insert(at, text->substr(random() % text->size(), 40));
                        break;
                    }
                }
            }
        }
        // Written directly because a noise text can have length 0, and Load would then leave the
        // file from the round before in place.
        ASSERT_TRUE(WriteFile(MainPath(), main_text));
        ASSERT_TRUE(WriteFile(ExtraPath(), extra_text));
        Load("");
        // One save writes both files, so the second is read without saving again.
        std::string saved_main = SaveMain(), saved_extra = ReadTextFile(ExtraPath());
        SCOPED_TRACE(round);
        bool fits = true;
        ExpectWellFormed(&config_main, saved_main, &fits);
        ExpectWellFormed(&config_extra, saved_extra, &fits);
        if (!fits) {
            continue; // a string that outgrew the value field cannot read back whole
        }

        // What was saved reads back to the same values and saves to the same bytes.
        Load("");
        // This catches a value that is written in a form the reader takes differently, which the
        // format check alone would let through.
        ASSERT_EQ(SaveMain(), saved_main);
        ASSERT_EQ(ReadTextFile(ExtraPath()), saved_extra);
    }
}

// --- Directories ----------------------------------------------------------------------------

TEST_F(ConfigTest, UseConfigDirectory_AnnouncesAndCreatesAnotherDirectory)
{
    const std::string other = dir_.file("profile/");
    testing::internal::CaptureStdout();
    M_UseConfigDirectory(other.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Using " + other + " for configuration and saves\n");
    EXPECT_TRUE(std::filesystem::is_directory(other));

    testing::internal::CaptureStdout();
    // Going back to the executable's directory prints nothing.
    M_UseConfigDirectory(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// Text mode on Windows: each line of both files ends in a carriage return and a line feed, and
// such a file reads back as it was written.
TEST_F(ConfigTest, Write_EndsLinesAsTheSystemsTextFilesDo)
{
    // Other tests read saved files through ReadTextFile. This one compares the raw bytes, the one
    // place where the line ends themselves are checked. The input has carriage returns on each
    // system, and they must not end up in the values.
    int sensitivity = 1, fullscreen = 0;
    M_LinkIntVariable("mouse_sensitivity", &sensitivity);
    M_LinkIntVariable("fullscreen", &fullscreen);
    Load("mouse_sensitivity 6\r\n", "fullscreen 1\r\n");
    M_WriteConfigFiles();
    EXPECT_EQ(fixtures::ReadFile(MainPath()),
              fixtures::SystemLineEnds(Line("mouse_sensitivity", "6")));
    EXPECT_EQ(fixtures::ReadFile(ExtraPath()),
              fixtures::SystemLineEnds(Line("fullscreen", "1") + kAutoload));
}

TEST_F(ConfigTest, SavegameDirectory_FollowsOptionsAndTheConfigDirectory)
{
    // Configuration directory equal to the executable's: the engine's default place.
    char *result = M_SavegameDirectory("quolm.wad");
    EXPECT_STREQ(result, "");
    // Each result belongs to the caller and is released with free.
    free(result);

    const std::string other = dir_.file("profile/");
    testing::internal::CaptureStdout();
    M_UseConfigDirectory(other.c_str());
    testing::internal::GetCapturedStdout();
    result = M_SavegameDirectory("quolm.wad");
    const char sep = PL_DirSeparator();
    // other already ends in a slash, so a separator is added after each of the two folder names
    // but not in front of "savegames".
    EXPECT_EQ(std::string(result), other + "savegames" + sep + "quolm.wad" + sep);
    EXPECT_TRUE(std::filesystem::is_directory(other + "savegames/quolm.wad"));
    free(result);

    // With -cdrom the configuration directory itself is the answer, without the two folders below
    // it. The next case keeps -cdrom and adds -savedir, which wins.
    SetArguments({"-cdrom"});
    result = M_SavegameDirectory("quolm.wad");
    EXPECT_EQ(std::string(result), other);
    free(result);

    const std::string chosen = dir_.file("saves");
    SetArguments({"-cdrom", "-savedir", chosen});
    testing::internal::CaptureStdout();
    result = M_SavegameDirectory("quolm.wad");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Save directory changed to " + chosen + sep + ".\n");
    EXPECT_EQ(std::string(result), chosen + sep);
    EXPECT_TRUE(std::filesystem::is_directory(chosen));
    free(result);
}

TEST_F(ConfigTest, SetMusicPackDir_WritesTheReadmeAndSetsTheBoundPath)
{
    // Has to be set before the folder is chosen: on POSIX systems SDL builds its preference path
    // from this variable, and the test must not write to the real user's data folder.
    fixtures::ScopedEnv data_home("XDG_DATA_HOME", dir_.file("data").c_str());
    char *music_pack_path = nullptr;
    M_LinkStringVariable("music_pack_path", &music_pack_path);
    M_SetMusicPackDir();

#if FENLOW_TESTS_WIN32
    // SDL's preference folder on Windows is below the user's application data folder.
    std::unique_ptr<char, decltype(&free)> appdata(PL_GetEnvironment("APPDATA"), free);
    // Checked before use, since building a std::string from a null pointer is undefined.
    ASSERT_NE(appdata, nullptr);
    const std::string folder = std::string(appdata.get()) + "\\fenlow-vorn\\music-packs";
#else
    const std::string folder = dir_.file("data/fenlow-vorn/music-packs");
#endif
    ASSERT_NE(music_pack_path, nullptr);
    EXPECT_EQ(std::string(music_pack_path), folder);
    EXPECT_EQ(ReadTextFile(folder + "/README.txt"),
              "Extract music packs into this directory in .flac or .ogg format;\n"
              "they will be automatically loaded based on filename to replace the\n"
              "in-game music with high quality versions.\n"
              "\n"
              "For more information check here:\n"
              "\n"
              "  <https://www.fenlow-engine.net/wiki/index.php/Digital_music_packs>\n"
              "\n");
}

TEST_F(ConfigTest, SetMusicPackDir_LeavesAChosenFolderAlone)
{
    fixtures::ScopedEnv data_home("XDG_DATA_HOME", dir_.file("data").c_str());
    char chosen[] = "/music/of/my/own";
    char *music_pack_path = chosen;
    M_LinkStringVariable("music_pack_path", &music_pack_path);
    M_SetMusicPackDir();
    // Compares the pointers and not the text: the call must leave the variable alone, not replace
    // it with an equal copy. The check below shows that it did not create the default folder
    // either.
    EXPECT_EQ(music_pack_path, chosen);
    EXPECT_FALSE(fixtures::FileExists(dir_.file("data")));
}

} // namespace

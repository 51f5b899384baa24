// Reordering of dropped files into option groups. Each file gets a group number; an option is
// inserted just before each group that occurred, and the list is sorted by group, keeping the
// command-line order inside a group.
#include "gamedata/m_loosefiles.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/i_system.h"
#include "core/m_argv.h"
#include "core/m_misc.h"
#include "gamedata/d_mission.h"
#include "platform/platform.h"

namespace
{

enum LooseGroup : int {
    GROUP_OTHER = 0,
    GROUP_IWAD_OPTION = 1,
    GROUP_IWAD = 2,
    GROUP_MERGE_OPTION = 3,
    GROUP_MERGE = 4,
    GROUP_DEH_OPTION = 7,
    GROUP_DEH = 8,
    GROUP_DEMO_OPTION = 15,
    GROUP_DEMO = 16,
};

struct LooseItem {
    char *argument; // not copied: it moves into the new list
    int group;
    int position; // in the command line; 0 for an inserted option
};

// Kept for the whole run, as the game would see a second drop in the same run.
int data_file_taken = 0;
int demo_taken = 0;

constexpr size_t DEMO_HEADER_BYTES = 12;

// A path as Windows hands over a dropped file: a drive path or a network path; where '/' is the
// separator, a path from the root as well.
bool IsAbsoluteFilePath(const char *arg)
{
    if (arg[0] == '\0' || arg[1] == '\0' || arg[2] == '\0') {
        return false; // 2 bytes or shorter
    }
    if (arg[0] == '-' || arg[0] == '@') {
        return false;
    }
    const unsigned char first = static_cast<unsigned char>(arg[0]);
    if (first < 0x80 && std::isalpha(first) && arg[1] == ':' && arg[2] == '\\') {
        return true;
    }
    if (arg[0] == '\\' && arg[1] == '\\') {
        return true;
    }
    return PL_DirSeparator() == '/' && arg[0] == '/';
}

// Header of a recorded demo: the old format starts with the skill level, the newer ones with
// the version byte.
bool IsDemoHeader(const unsigned char *b)
{
    if (b[0] <= 4) {
        return b[1] <= 9 && b[2] <= 99;
    }
    switch (b[0]) {
    case 104:
    case 105:
    case 106:
    case 107:
    case 108:
    case 109:
    case 111:
        return b[1] <= 5 && b[2] <= 9 && b[3] <= 99;
    default:
        return false;
    }
}

bool FileIsDemo(const char *path)
{
    FILE *stream = M_OpenFile(path, "rb");
    if (stream == nullptr) {
        return false;
    }
    unsigned char header[DEMO_HEADER_BYTES];
    const size_t read = fread(header, 1, sizeof(header), stream);
    fclose(stream);
    return read == sizeof(header) && IsDemoHeader(header);
}

int Classify(const char *path)
{
    char *name = M_DupString(M_PathFileName(path));
    M_LowerCaseInPlace(name);
    int group = GROUP_OTHER;
    if (!data_file_taken && D_IsDataFileName(name)) {
        group = GROUP_IWAD;
        data_file_taken = 1;
    } else if (M_HasSuffix(name, ".wad")) {
        group = GROUP_MERGE;
    } else if (M_HasSuffix(name, ".lmp")) {
        group = GROUP_MERGE;
        if (!demo_taken && FileIsDemo(path)) {
            group = GROUP_DEMO;
            demo_taken = 1;
        }
    } else if (M_HasSuffix(name, ".deh") || M_HasSuffix(name, ".bex") ||
               M_HasSuffix(name, ".hhe") || M_HasSuffix(name, ".seh")) {
        group = GROUP_DEH;
    }
    free(name);
    return group;
}

} // namespace

void M_ReorderLooseFiles(void)
{
    if (myargv_count < 2) {
        return;
    }
    // Every argument must qualify before any is classified, so a command line that is left
    // alone leaves the marks alone too.
    for (int i = 1; i < myargv_count; ++i) {
        if (myargv[i] == nullptr || !IsAbsoluteFilePath(myargv[i])) {
            return;
        }
    }

    std::vector<LooseItem> items;
    items.reserve(static_cast<size_t>(myargv_count) + 4);
    bool occurred[GROUP_DEMO + 1] = {};
    for (int i = 1; i < myargv_count; ++i) {
        const int group = Classify(myargv[i]);
        items.push_back({myargv[i], group, i});
        occurred[group] = true;
    }

    const struct {
        int group;
        const char *option;
    } options[] = {
        {GROUP_IWAD, "-iwad"},
        {GROUP_MERGE, "-merge"},
        {GROUP_DEH, "-deh"},
        {GROUP_DEMO, "-playdemo"},
    };
    for (const auto &opt : options) {
        if (occurred[opt.group]) {
            items.push_back({M_DupString(opt.option), opt.group - 1, 0});
        }
    }

    std::sort(items.begin(), items.end(), [](const LooseItem &a, const LooseItem &b) {
        return a.group != b.group ? a.group < b.group : a.position < b.position;
    });

    const int count = 1 + static_cast<int>(items.size());
    auto **list =
        static_cast<char **>(I_Realloc(nullptr, (static_cast<size_t>(count) + 1) * sizeof(char *)));
    list[0] = myargv[0];
    for (size_t i = 0; i < items.size(); ++i) {
        list[i + 1] = items[i].argument;
    }
    list[count] = nullptr;

    free(myargv);
    myargv = list;
    myargv_count = count;
}

int M_ResponseFileCanHold(const char *arg)
{
    return strpbrk(arg, "\"\n\r") == nullptr ? 1 : 0;
}

int M_ResponseFileCanHoldValue(const char *arg)
{
    if (!M_ResponseFileCanHold(arg))
        return 0;
    return arg[0] != '@' && !M_StringEqualIgnoringCase(arg, "-response") ? 1 : 0;
}

// The name on one line, its line breaks written out.
static std::string ShownName(const char *arg)
{
    std::string shown;
    for (const char *p = arg; *p != '\0'; ++p) {
        shown += *p == '\n'   ? std::string("\\n")
                 : *p == '\r' ? std::string("\\r")
                              : std::string(1, *p);
    }
    return shown;
}

std::string M_ResponseFileRefusal(const char *arg)
{
    if (M_ResponseFileCanHoldValue(arg))
        return "";
    std::string text = "The name '" + ShownName(arg) + "' cannot be passed on to the game: ";
    if (!M_ResponseFileCanHold(arg))
        return text + "a double quote or a line break does not survive its response file.";
    return text + "the game would read it as the name of another response file.";
}

void M_RefuseArgumentsNoResponseFileCanHold(void)
{
    for (int i = 1; i < myargv_count; ++i) {
        if (myargv[i] == nullptr || M_ResponseFileCanHold(myargv[i])) {
            continue;
        }
        I_Error("%s Rename the file and try again.", M_ResponseFileRefusal(myargv[i]).c_str());
    }
}

void M_ResetLooseFileMarksForTest(void)
{
    data_file_taken = 0;
    demo_taken = 0;
}

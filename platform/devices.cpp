// The device queries of platform.h: the system's answers (system_queries.h), unless a test has
// fixed them. Shared by both systems.
#include "platform/platform.h"
#include "platform/system_queries.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace
{

// A device without a name is one that does not answer.
std::vector<std::optional<std::string>> midi_test_names;
// A flag of its own, because an empty midi_test_names can also be a test's list of no devices.
bool midi_test_list = false;

// The three values below count only while this is true; a reset clears the flag alone and leaves
// them stale.
bool display_size_fixed = false;
int display_size_ok = 0;
int display_width = 0;
int display_height = 0;

bool usable_size_fixed = false;
int usable_size_ok = 0;
int usable_width = 0;
int usable_height = 0;

bool display_dpi_fixed = false;
int display_dpi_ok = 0;
float display_dpi = 0.0f;

} // namespace

int PL_MidiOutputCount(void)
{
    if (midi_test_list) {
        return static_cast<int>(midi_test_names.size());
    }
    return PL_SystemMidiOutputCount();
}

char *PL_MidiOutputName(int index)
{
    if (!midi_test_list) {
        return PL_SystemMidiOutputName(index);
    }
    // With two names, 0 and 1 pass and 2 gives null; an empty list refuses every index.
    if (index < 0 || index >= static_cast<int>(midi_test_names.size())) {
        return nullptr;
    }
    const std::optional<std::string> &entry = midi_test_names[static_cast<size_t>(index)];
    // Such a device still counts in PL_MidiOutputCount and keeps its index, so the names after it
    // do not shift.
    if (!entry) {
        return nullptr;
    }
    const std::string &name = *entry;
    // Allocated with malloc because the caller releases it with free(); the extra byte holds the
    // terminator. A failed allocation returns null.
    auto *copy = static_cast<char *>(malloc(name.size() + 1));
    if (copy != nullptr) {
        memcpy(copy, name.c_str(), name.size() + 1);
    }
    return copy;
}

void PL_SetMidiOutputsForTest(const char *const *names, int count)
{
    midi_test_names.clear();
    for (int i = 0; i < count; ++i) {
        midi_test_names.push_back(names[i] != nullptr ? std::optional<std::string>(names[i])
                                                      : std::nullopt);
    }
    // The pointer decides, not the count: a non-null names with count 0 puts an empty list in
    // force.
    midi_test_list = names != nullptr;
}

int PL_DisplaySize(int *width, int *height)
{
    if (!display_size_fixed) {
        return PL_SystemDisplaySize(width, height);
    }
    // On a fixed failure the caller's width and height stay untouched.
    if (display_size_ok) {
        *width = display_width;
        *height = display_height;
    }
    return display_size_ok;
}

void PL_SetDisplaySizeForTest(int ok, int width, int height)
{
    display_size_fixed = true;
    // Any nonzero ok becomes 1, so 5 is reported as 1.
    display_size_ok = ok ? 1 : 0;
    display_width = width;
    display_height = height;
}

void PL_ResetDisplaySizeForTest(void)
{
    // This also ends the fallback in PL_DisplayUsableSize, which uses the same flag.
    display_size_fixed = false;
}

int PL_DisplayUsableSize(int *width, int *height)
{
    // This function's own override wins, then a fixed display size, then the system. After
    // PL_SetDisplaySizeForTest(1, 800, 600) alone the answer is 800 by 600; with ok 0 it fails
    // here too.
    if (!usable_size_fixed) {
        // A test that fixed the display alone means a display without panels.
        return display_size_fixed ? PL_DisplaySize(width, height)
                                  : PL_SystemDisplayUsableSize(width, height);
    }
    if (usable_size_ok) {
        *width = usable_width;
        *height = usable_height;
    }
    return usable_size_ok;
}

void PL_SetDisplayUsableSizeForTest(int ok, int width, int height)
{
    usable_size_fixed = true;
    usable_size_ok = ok ? 1 : 0;
    usable_width = width;
    usable_height = height;
}

void PL_ResetDisplayUsableSizeForTest(void)
{
    // If the display size is still fixed, that answers next, not the system.
    usable_size_fixed = false;
}

int PL_DisplayDpi(float *dpi)
{
    if (!display_dpi_fixed) {
        return PL_SystemDisplayDpi(dpi);
    }
    // As with the sizes, *dpi is written only on success.
    if (display_dpi_ok) {
        *dpi = display_dpi;
    }
    return display_dpi_ok;
}

void PL_SetDisplayDpiForTest(int ok, float dpi)
{
    display_dpi_fixed = true;
    display_dpi_ok = ok ? 1 : 0;
    display_dpi = dpi;
}

void PL_ResetDisplayDpiForTest(void)
{
    display_dpi_fixed = false;
}

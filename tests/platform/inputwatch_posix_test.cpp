// The POSIX input watch: a device node coming into the input folder wakes the caller (and again
// after 250 ms and 1 s), input on a watched device file wakes it once it is there, and a stopped
// watch wakes nobody. A FIFO stands in for a device file; the folder is the test's own.
#include "platform/platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "tests/support/fixtures.h"

namespace
{

std::atomic<int> wakes;
void CountWake(void)
{
    ++wakes;
}

// Waits (bounded) until the count of wake-ups reaches at least n; true when it did.
bool WakesReach(int n, int ms = 3000)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (wakes < n && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return wakes >= n;
}

class InputWatchTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        PL_SetInputFolderForTest(dir.path().c_str());
        wakes = 0;
        ASSERT_EQ(PL_StartInputWatch(CountWake), 1);
    }
    void TearDown() override
    {
        PL_StopInputWatch();
        PL_SetInputFolderForTest(nullptr);
    }
    fixtures::TempDir dir;
};

TEST_F(InputWatchTest, ADeviceComingIntoTheFolderWakesNowAndTwiceMore)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(wakes, 0) << "nothing happened yet";
    auto start = std::chrono::steady_clock::now();
    std::ofstream(dir.file("event7")) << "";
    ASSERT_TRUE(WakesReach(3));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(950));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(wakes, 3) << "then it rests";
}

TEST_F(InputWatchTest, InputOnAWatchedFileWakesAndAStoppedWatchDoesNot)
{
    std::string fifo = dir.file("pad");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The writer stays open, as a device's driver does.
    int writer = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ASSERT_TRUE(WakesReach(3)) << "the FIFO's arrival and its two follow-ups";
    std::string missing = dir.file("missing");
    const char *paths[] = {fifo.c_str(), missing.c_str()};
    PL_WatchInputFiles(paths, 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    int before = wakes;
    for (int i = 1; i <= 3; ++i) {
        ASSERT_EQ(write(writer, "x", 1), 1);
        ASSERT_TRUE(WakesReach(before + i)) << "input " << i;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(wakes, before + i) << "once per input: the watch drained its handle";
    }

    PL_StopInputWatch();
    int stopped = wakes;
    ASSERT_EQ(write(writer, "x", 1), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(wakes, stopped);
    close(writer);
}

} // namespace

/*
 * Exercises the PL_ platform layer on a POSIX system: paths, file opening and saving, per-user
 * folders, environment, registry emulation, processes, devices and socket errors. The file tests
 * build their entries in a fixtures::TempDir, call the layer, then compare its result, errno and
 * what is left on disk. Strings handed out by the layer mostly pass through Take, which frees them
 * and gives null a printable form. Environment variables, the umask and the ForTest overrides
 * belong to the whole process, so they are scoped or put back. Some checks need root, since only
 * root can give a file to another user.
 */
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <SDL.h>

#include "tests/setup/xsession.h"
#include "tests/support/fixtures.h"

namespace
{

// Lets a unique_ptr release memory with free. The string realpath allocates comes from malloc, so
// the default deleter, which uses delete, would be wrong for it.
struct FreeDeleter {
    void operator()(void *p) const { free(p); }
};

std::string Take(char *s)
{
    std::unique_ptr<char, FreeDeleter> owned(s);
    return s != nullptr ? std::string(s) : std::string("<none>");
}

TEST(PlatformPaths, SeparatorSuffixAndExecutablePath)
{
    EXPECT_EQ(PL_DirSeparator(), '/');
    EXPECT_STREQ(PL_ExeSuffix(), "");
    std::string exe = Take(PL_ExecutablePath());
    // /proc/self/exe is the kernel's link to the running program. With a null buffer realpath
    // allocates the result itself, which is why it can go through Take below.
    char *real = realpath("/proc/self/exe", nullptr);
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(exe, Take(real));
    // Ties the test to the name of its own binary: building it under a name without this text
    // makes the check fail.
    EXPECT_NE(exe.find("platform_posix_test"), std::string::npos) << exe;
}

TEST(PlatformFiles, OpenRemoveAndMakeDirectory)
{
    fixtures::TempDir dir;
    std::string a = dir.file("a.cfg");
    FILE *f = PL_OpenFile(a.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("new", f);
    fclose(f);
    // Mode "a" must keep the three bytes already written, so "new" and "er" read back as "newer";
    // a truncating open would leave just "er".
    f = PL_OpenFile(a.c_str(), "a");
    ASSERT_NE(f, nullptr);
    fputs("er", f);
    fclose(f);
    EXPECT_EQ(fixtures::ReadFile(a), "newer");

    EXPECT_EQ(PL_MakeDirectory(dir.file("sub").c_str()), 0);
    EXPECT_EQ(PL_MakeDirectory(dir.file("sub").c_str()), -1);
    // errno is looked at straight after the call that failed, as a later library call may change
    // it.
    EXPECT_EQ(errno, EEXIST);

    EXPECT_EQ(PL_RemoveFile(a.c_str()), 0);
    EXPECT_EQ(PL_RemoveFile(a.c_str()), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST(PlatformFiles, OpenRefusesAnythingButARegularFileWithoutBlocking)
{
    fixtures::TempDir dir;
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    struct Case {
        std::string path;
        int error;
    } cases[] = {
        {dir.file("missing"), ENOENT},      {dir.file("sub"), EISDIR},
        {dir.file("fifo"), PL_ENOTREGULAR}, // would block an ordinary open for want of a writer
        {"/dev/zero", PL_ENOTREGULAR},      // would never end
        {"/dev/null", PL_ENOTREGULAR},
    };
    // Five paths with four modes make 20 pairs; the two left out below leave 18 opens, and each
    // must return at once with the error of its row.
    for (const Case &c : cases) {
        for (const char *mode : {"r", "rb", "w", "a"}) {
            // Opening a missing file with "w" or "a" creates it, so ENOENT can be expected only of
            // the two reading modes.
            if (c.error == ENOENT && mode[0] != 'r') {
                continue;
            }
            // Clears what the previous round left, so that an old value cannot pass for the error
            // of this call.
            errno = 0;
            FILE *f = PL_OpenFile(c.path.c_str(), mode);
            EXPECT_EQ(f, nullptr) << c.path << " " << mode;
            EXPECT_EQ(errno, c.error) << c.path << " " << mode;
            if (f != nullptr) {
                fclose(f);
            }
        }
    }
    // PL_ENOTREGULAR is the layer's own code and has its own text; an ordinary errno value gets
    // the system's wording.
    EXPECT_STREQ(PL_ErrorText(PL_ENOTREGULAR), "not a regular file");
    EXPECT_STREQ(PL_ErrorText(ENOENT), strerror(ENOENT));
}

// What a save did to the folder: every entry that changed, appeared or went away, as
// "path: before => after".
std::vector<std::string> Changes(const std::map<std::string, std::string> &before,
                                 const std::map<std::string, std::string> &after)
{
    // Works in two passes because neither map alone shows everything: the first finds new and
    // altered entries, the second those that went away. Each pass runs in path order, so an
    // expected list must name new and altered paths first, sorted, then the removed ones.
    std::vector<std::string> changes;
    for (const auto &[path, text] : after) {
        auto old = before.find(path);
        if (old == before.end() || old->second != text)
            changes.push_back(path + ": " + (old == before.end() ? "none" : old->second) + " => " +
                              text);
    }
    for (const auto &[path, text] : before) {
        if (after.count(path) == 0)
            changes.push_back(path + ": " + text + " => none");
    }
    return changes;
}

TEST(PlatformSave, SettingsFollowOnlyOwnLinksToRegularOrMissingFiles)
{
    fixtures::TempDir dir;
    ASSERT_EQ(mkdir(dir.file("real").c_str(), 0755), 0);
    ASSERT_TRUE(fixtures::WriteFile(dir.file("real/shared.cfg"), "old\n"));
    ASSERT_EQ(chmod(dir.file("real/shared.cfg").c_str(), 0644), 0);
    // A relative link text is resolved from the folder that holds the link, not from the working
    // folder, so this leads to real/shared.cfg inside the test's folder.
    ASSERT_EQ(symlink("real/shared.cfg", dir.file("own").c_str()), 0);
    ASSERT_EQ(symlink("own", dir.file("chain").c_str()), 0);
    ASSERT_EQ(symlink("real/fresh.cfg", dir.file("dangling").c_str()), 0);
    ASSERT_EQ(symlink("real", dir.file("to-folder").c_str()), 0);
    ASSERT_EQ(symlink("/dev/null", dir.file("to-device").c_str()), 0);
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0644), 0);
    // The two links name each other, so following them never arrives at a file and the save has to
    // give up with ELOOP.
    ASSERT_EQ(symlink("loop2", dir.file("loop1").c_str()), 0);
    ASSERT_EQ(symlink("loop1", dir.file("loop2").c_str()), 0);
    bool root = geteuid() == 0;
    if (root) {
        // Planted by another user in a shared folder.
        ASSERT_EQ(symlink("real/shared.cfg", dir.file("foreign").c_str()), 0);
        ASSERT_EQ(lchown(dir.file("foreign").c_str(), 65534, 65534), 0);
    }
    // With this umask a new file of 0666 becomes 0644, the mode written into the expected text
    // below. Without it the result for "dangling" would depend on the user's shell settings.
    mode_t old_mask = umask(022);
    // The start of a snapshot entry for a regular file of this user: kind, mode, then user and
    // group. The digest of the contents is added to it.
    const std::string mine =
        "file 0644 " + std::to_string(geteuid()) + ":" + std::to_string(getegid()) + " ";
    struct Case {
        const char *name;
        int error; // 0: saved
        std::vector<std::string> changes;
    } cases[] = {
        {"own",
         0,
         {"real/shared.cfg: " + mine + fixtures::Digest("old\n") + " => " + mine +
          fixtures::Digest("new\n")}},
        {"chain", 0, {}}, // the same file again, and the same bytes
        {"dangling", 0, {"real/fresh.cfg: none => " + mine + fixtures::Digest("new\n")}},
        {"to-folder", EISDIR, {}},
        {"to-device", PL_ENOTREGULAR, {}},
        {"fifo", PL_ENOTREGULAR, {}},
        {"loop1", ELOOP, {}},
        {"foreign", PL_EFOREIGNLINK, {}},
    };
    // The order of the rows matters. "own" turns shared.cfg from "old\n" into "new\n", so "chain",
    // which reaches the same file through two links, changes nothing; run the other way round, the
    // change would be reported for "chain".
    for (const Case &c : cases) {
        // The foreign link was made only for root. For another user the name does not exist, and a
        // save to it would simply be a new file.
        if (!root && strcmp(c.name, "foreign") == 0)
            continue;
        auto before = fixtures::Snapshot(dir.path());
        errno = 0;
        int result = PL_SaveFile(dir.file(c.name).c_str(), "new\n", 4, PL_SAVE_SETTINGS);
        EXPECT_EQ(result, c.error == 0 ? 0 : -1) << c.name;
        if (c.error != 0) {
            EXPECT_EQ(errno, c.error) << c.name << ": " << PL_ErrorText(errno);
        }
        // Comparing whole snapshots catches side effects as well: a temporary file left behind, or
        // a link replaced by a file, would appear as an extra change.
        EXPECT_EQ(Changes(before, fixtures::Snapshot(dir.path())), c.changes) << c.name;
    }
    EXPECT_EQ(fixtures::ReadFile(dir.file("real/shared.cfg")), "new\n");
    umask(old_mask);
}

TEST(PlatformSave, SettingsKeepModeAndOwnerWhileNewAndScratchFilesGetTheirOwn)
{
    fixtures::TempDir dir;
    std::string kept = dir.file("kept.cfg");
    ASSERT_TRUE(fixtures::WriteFile(kept, "old"));
    ASSERT_EQ(chmod(kept.c_str(), 0640), 0);
    // Root gives the file away first, so the save has to preserve an owner other than the one
    // running it. An ordinary user cannot do that and just expects to remain the owner.
    unsigned owner = geteuid() == 0 ? 65534 : geteuid();
    if (geteuid() == 0) {
        ASSERT_EQ(chown(kept.c_str(), 65534, 65534), 0); // a player's file, saved through sudo
    }
    mode_t old_mask = umask(027);
    ASSERT_EQ(PL_SaveFile(kept.c_str(), "abc\n", 4, PL_SAVE_SETTINGS), 0);
    struct stat info;
    ASSERT_EQ(stat(kept.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(info.st_uid, owner);
    EXPECT_EQ(fixtures::ReadFile(kept), "abc\n");

    std::string fresh = dir.file("fresh.cfg");
    // Saving zero bytes still has to create the file. Its mode comes from 0666 with the bits of
    // 027 cleared: 6 stays 6 for the owner, 6 without 2 is 4 for the group, 6 without 7 is 0 for
    // others, hence 0640.
    ASSERT_EQ(PL_SaveFile(fresh.c_str(), "", 0, PL_SAVE_SETTINGS), 0);
    ASSERT_EQ(stat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u) << "0666 less the umask";
    umask(old_mask);

    // A scratch copy replaces a link planted at its name and stays private.
    std::string victim = dir.file("victim");
    ASSERT_TRUE(fixtures::WriteFile(victim, "precious"));
    std::string scratch = dir.file("tmp.cfg");
    ASSERT_EQ(symlink(victim.c_str(), scratch.c_str()), 0);
    ASSERT_EQ(PL_SaveFile(scratch.c_str(), "x\n", 2, PL_SAVE_SCRATCH), 0);
    // lstat describes the entry itself. Had the link survived, stat would follow it and report
    // victim, a regular file too, and the next check would prove nothing.
    ASSERT_EQ(lstat(scratch.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(fixtures::ReadFile(victim), "precious");
    // The four entries are kept.cfg, fresh.cfg, victim and tmp.cfg; a fifth could only be
    // something a save left lying there.
    EXPECT_EQ(fixtures::Snapshot(dir.path()).size(), 4u) << "no temporary file is left";
}

// What killed saves left beside a file goes at its next save: only the save's own pattern, only
// regular files of this user, and never the file another save is still writing (it holds it
// locked until its move).
TEST(PlatformSave, NextSaveRemovesOnlyTheStaleTemporaryFilesOfKilledSaves)
{
    fixtures::TempDir dir;
    const std::string target = dir.file("quolm.cfg");
    // An ASSERT returns from the function it stands in, so the makers must return void. A failure
    // inside one ends that lambda but not the test, which goes on and is reported as failed.
    auto plain = [&](const std::string &name) {
        ASSERT_TRUE(fixtures::WriteFile(dir.file(name), "half"));
    };
    struct Case {
        const char *name;
        std::function<void(const std::string &)> make;
        bool removed;
    } cases[] = {
        {"quolm.cfg.new-a1B2c3", plain, true},
        {"quolm.cfg.new-000000", plain, true},
        {"quolm.cfg.new-a1B2c", plain, false},   // not the six characters of the pattern
        {"quolm.cfg.new-a1B2c34", plain, false}, // nor seven
        {"quolm.cfg.new-a1.2c3", plain, false},  // a character the pattern never makes
        {"other.cfg.new-a1B2c3", plain, false},  // another file's
        {"xquolm.cfg.new-a1B2c3", plain, false}, // a longer name's
        {"quolm.cfg.new-link01",
         [&](const std::string &name) {
             // The name fits the pattern, but the entry is a link and not a regular file, so it
             // has to stay, as must the target it leads to.
             ASSERT_EQ(symlink(target.c_str(), dir.file(name).c_str()), 0);
         },
         false},
        {"quolm.cfg.new-fifo01",
         [&](const std::string &name) { ASSERT_EQ(mkfifo(dir.file(name).c_str(), 0600), 0); },
         false},
        {"quolm.cfg.new-dir001",
         [&](const std::string &name) { ASSERT_EQ(mkdir(dir.file(name).c_str(), 0700), 0); },
         false},
    };
    for (const Case &c : cases)
        c.make(c.name);
    if (geteuid() == 0) { // another user's file is not this user's to remove
        // "nobody" has six letters and so fits the pattern; only the owner of the file keeps it
        // from being removed.
        plain("quolm.cfg.new-nobody");
        ASSERT_EQ(chown(dir.file("quolm.cfg.new-nobody").c_str(), 65534, 65534), 0);
    }
    // A save in progress in another process holds its file locked: the child says so on one
    // pipe and ends when the other one closes.
    plain("quolm.cfg.new-inUse1");
    // Two pipes order the processes. The child writes a byte to locked once it has the lock, and
    // then blocks reading done until the parent closes its end, so the first save below surely
    // runs while the lock is held.
    int locked[2], done[2];
    ASSERT_EQ(pipe(locked), 0);
    ASSERT_EQ(pipe(done), 0);
    pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        // The child inherits both ends of done. If it kept this writing end, its own read would
        // never see the end of the pipe, even after the parent closed its copy.
        close(done[1]);
        alarm(20); // never outlives a test that went wrong
        int fd = open(dir.file("quolm.cfg.new-inUse1").c_str(), O_RDWR);
        char byte;
        // The && chain sets the order: open, lock, report, wait. A read of 0 bytes is the expected
        // end, when the parent closes the pipe. _exit leaves without running the test program's
        // exit handlers or flushing buffers copied by fork.
        _exit(fd >= 0 && flock(fd, LOCK_EX) == 0 && write(locked[1], "l", 1) == 1 &&
                      read(done[0], &byte, 1) >= 0
                  ? 0
                  : 1);
    }
    // The parent gives up its copy of the writing end, so if the child dies before reporting, the
    // read below returns 0 and the test fails instead of hanging.
    close(locked[1]);
    close(done[0]);
    char byte = 0;
    ASSERT_EQ(read(locked[0], &byte, 1), 1) << "the writer holds its lock";
    close(locked[0]);

    ASSERT_EQ(PL_SaveFile(target.c_str(), "x\n", 2, PL_SAVE_SETTINGS), 0);
    for (const Case &c : cases) {
        struct stat info;
        // The left side is true when the entry is gone. lstat does not follow links, so the link
        // row is judged by the link itself and not by its target.
        EXPECT_EQ(lstat(dir.file(c.name).c_str(), &info) != 0, c.removed) << c.name;
    }
    EXPECT_TRUE(fixtures::FileExists(dir.file("quolm.cfg.new-inUse1"))) << "still being written";
    if (geteuid() == 0) {
        EXPECT_TRUE(fixtures::FileExists(dir.file("quolm.cfg.new-nobody")));
    }
    EXPECT_EQ(fixtures::ReadFile(target), "x\n");

    // Once its writer is gone (killed, as far as the file is concerned) the next save takes it.
    close(done[1]);
    int status = 0;
    // Waiting until the child has ended makes sure that its descriptor is closed and the lock
    // dropped. A save started earlier could still find the file locked and rightly leave it.
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    ASSERT_EQ(PL_SaveFile(target.c_str(), "y\n", 2, PL_SAVE_SETTINGS), 0);
    EXPECT_FALSE(fixtures::FileExists(dir.file("quolm.cfg.new-inUse1")));
}

TEST(PlatformSave, FolderThatTakesNoNewFileHasTheFileRewrittenInPlace)
{
    fixtures::TempDir dir;
    std::string folder = dir.file("games");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    std::string path = folder + "/quolm.cfg";
    ASSERT_TRUE(fixtures::WriteFile(path, "old contents that are longer\n"));
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    // Another user must be able to pass through the outer folder to reach the file, so it is
    // opened for searching by all.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    if (geteuid() == 0) {
        // The file goes to the unprivileged user while the folder stays root's with mode 0755.
        // That user may then write the file but cannot put a temporary one beside it.
        ASSERT_EQ(chown(path.c_str(), fixtures::kUnprivilegedId, fixtures::kUnprivilegedId), 0);
    } else {
        ASSERT_EQ(chmod(folder.c_str(), 0555), 0); // the folder is not the player's to write
    }
    // Folds the outcome into one number, 0 or the errno, because an errno set in a child process
    // is not visible in the parent.
    auto save = [&] {
        errno = 0;
        return PL_SaveFile(path.c_str(), "new\n", 4, PL_SAVE_SETTINGS) == 0 ? 0 : errno;
    };

    // A write that fails puts the old contents back.
    PL_SetSaveFailureForTest(PL_SAVE_STEP_WRITE, ENOSPC, 0);
    EXPECT_EQ(fixtures::RunInChild(save), ENOSPC);
    // The failure was set in this process, before the child started, so it has to be taken back
    // here too or the next save would meet it again.
    PL_SetSaveFailureForTest(-1, 0, 0);
    EXPECT_EQ(fixtures::ReadFile(path), "old contents that are longer\n");

    EXPECT_EQ(fixtures::RunInChild(save), 0);
    // The old text has 29 bytes and the new one 4. A rewrite in place that did not cut the file
    // would leave 25 old bytes after "new\n".
    EXPECT_EQ(fixtures::ReadFile(path), "new\n");
    // Nothing can be deleted from a folder without write permission, so the 0555 set for an
    // ordinary user is lifted again.
    chmod(folder.c_str(), 0755);
    EXPECT_EQ(fixtures::Snapshot(folder).size(), 1u) << "no temporary file";
}

TEST(PlatformFiles, PrivateFileIsUserOnlyTruncatedAndNeverFollowsALink)
{
    fixtures::TempDir dir;
    std::string path = dir.file("tallowin.rsp");
    ASSERT_TRUE(fixtures::WriteFile(path, "old and longer contents"));
    // Starts with a file everyone may write, to show that the mode is tightened on an existing
    // file and not just chosen when a new one is created.
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);

    FILE *f = PL_CreatePrivateFile(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("-warp 1\n", f);
    fclose(f);
    EXPECT_EQ(fixtures::ReadFile(path), "-warp 1\n");
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    std::string fresh = dir.file("tmp.cfg");
    f = PL_CreatePrivateFile(fresh.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fclose(f);
    ASSERT_EQ(stat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A link planted at the name is refused and its target left untouched.
    std::string victim = dir.file("victim");
    ASSERT_TRUE(fixtures::WriteFile(victim, "precious"));
    std::string planted = dir.file("extratmp.cfg");
    ASSERT_EQ(symlink(victim.c_str(), planted.c_str()), 0);
    errno = 0;
    EXPECT_EQ(PL_CreatePrivateFile(planted.c_str(), "w"), nullptr);
    EXPECT_EQ(errno, ELOOP);
    EXPECT_EQ(fixtures::ReadFile(victim), "precious");

    errno = 0;
    // No file has this name, yet the reason given is EINVAL and not ENOENT: a mode that only reads
    // is refused as an argument.
    EXPECT_EQ(PL_CreatePrivateFile(dir.file("r").c_str(), "r"), nullptr);
    EXPECT_EQ(errno, EINVAL);
}

TEST(PlatformFiles, PrivateFileRefusesAnotherUsersFileAndNonFiles)
{
    fixtures::TempDir dir;
    std::string fifo = dir.file("tallowin.rsp");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // An ordinary open of a FIFO for writing waits until a reader comes. There is none here, so
    // getting an answer at all is part of the check.
    EXPECT_EQ(PL_CreatePrivateFile(fifo.c_str(), "w"), nullptr) << "and did not block";

    // A hard link to one of the user's own files is refused and the file left as it was.
    std::string own = dir.file("settings");
    ASSERT_TRUE(fixtures::WriteFile(own, "keep me"));
    std::string hard = dir.file("extratmp.cfg");
    // A hard link is a second name for the same file, so lstat would show a regular file of this
    // user. Emptying it under this name would empty "settings" too.
    ASSERT_EQ(link(own.c_str(), hard.c_str()), 0);
    errno = 0;
    EXPECT_EQ(PL_CreatePrivateFile(hard.c_str(), "w"), nullptr);
    EXPECT_EQ(errno, EPERM);
    EXPECT_EQ(fixtures::ReadFile(own), "keep me");

    // Placed after the checks that any user can make, so that those have run before the rest is
    // skipped.
    if (geteuid() != 0) {
        GTEST_SKIP() << "only the superuser can give a file away";
    }
    std::string foreign = dir.file("tmp.cfg");
    ASSERT_TRUE(fixtures::WriteFile(foreign, "someone else's"));
    ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
    errno = 0;
    EXPECT_EQ(PL_CreatePrivateFile(foreign.c_str(), "w"), nullptr);
    EXPECT_EQ(errno, EPERM);
    EXPECT_EQ(fixtures::ReadFile(foreign), "someone else's") << "not emptied";
}

TEST(PlatformFolders, PerUserConfigFolderOnlyWhenTheProgramsFolderCannotBeWritten)
{
    char *exe = PL_ExecutablePath();
    ASSERT_NE(exe, nullptr);
    std::string own = Take(exe);
    // Cuts the path at its last slash, dropping the slash and the program's name: "/a/b/prog"
    // becomes "/a/b".
    own.resize(own.rfind('/'));
    fixtures::TempDir home;
    // The child may run as a user other than the owner of this folder, and has to create .config
    // and the answer file in it.
    ASSERT_EQ(chmod(home.path().c_str(), 0777), 0);
    fixtures::ScopedEnv config_home("XDG_CONFIG_HOME", nullptr);
    fixtures::ScopedEnv home_env("HOME", home.path().c_str());
    if (access(own.c_str(), W_OK) == 0) {
        EXPECT_EQ(Take(PL_UserConfigFolder("fenlow-quolm")), "<none>") << "beside the program";
    }

    // As a player who may not write the program's folder (this test's, owned by its builder).
    struct stat info;
    ASSERT_EQ(stat(own.c_str(), &info), 0);
    // The child must be someone who cannot write the program's folder. That is impossible if this
    // process is not root and cannot change user, if the folder belongs to the very user it would
    // become, or if bit 0002 lets everybody write.
    if (geteuid() != 0 || info.st_uid == fixtures::kUnprivilegedId || (info.st_mode & 0002)) {
        GTEST_SKIP() << "the program's folder is writable by every user this test can be";
    }
    // Builds the function to run in the child for one value of XDG_CONFIG_HOME; null leaves the
    // variable unset. Only the pointer is captured, so the string behind it must live until the
    // child has run.
    auto folder_as_player = [](const char *xdg) {
        return [xdg] {
            if (xdg != nullptr)
                setenv("XDG_CONFIG_HOME", xdg, 1);
            std::string folder = Take(PL_UserConfigFolder("fenlow-quolm"));
            struct stat made;
            // The folder ends in a slash, so the search starts at the character before it and
            // finds the slash in front of the last name: "/h/.config/fenlow-quolm/" gives
            // "/h/.config".
            std::string parent = folder.substr(0, folder.rfind('/', folder.size() - 2));
            bool parent_made = stat(parent.c_str(), &made) == 0 && S_ISDIR(made.st_mode);
            // The child returns just an int, so the folder's name goes back through a file in
            // HOME, followed by 1 if its parent exists and 0 if not.
            FILE *out = fopen((std::string(getenv("HOME")) + "/answer").c_str(), "w");
            if (out == nullptr)
                return 1;
            fprintf(out, "%s %d", folder.c_str(), parent_made ? 1 : 0);
            fclose(out);
            return 0;
        };
    };
    ASSERT_EQ(fixtures::RunInChild(folder_as_player(nullptr)), 0);
    EXPECT_EQ(fixtures::ReadFile(home.file("answer")), home.path() + "/.config/fenlow-quolm/ 1")
        << "~/.config made for it";
    std::string xdg = home.path() + "/cfg";
    // Here the parent is cfg itself, which nothing has created so far, so the final 1 shows that
    // the call made it.
    ASSERT_EQ(fixtures::RunInChild(folder_as_player(xdg.c_str())), 0);
    EXPECT_EQ(fixtures::ReadFile(home.file("answer")), xdg + "/fenlow-quolm/ 1");
    ASSERT_EQ(fixtures::RunInChild(folder_as_player("relative/cfg")), 0);
    EXPECT_EQ(fixtures::ReadFile(home.file("answer")), home.path() + "/.config/fenlow-quolm/ 1")
        << "a relative XDG_CONFIG_HOME is no folder";
}

TEST(PlatformFolders, DefaultTempFolderIsAnAbsoluteTmpdirElseTmp)
{
    // Each pair holds a value for TMPDIR, with null meaning unset, and the folder expected for it.
    // Empty and relative values count as no answer.
    const char *cases[][2] = {
        {nullptr, "/tmp"}, {"/var/tmp/p", "/var/tmp/p"}, {"", "/tmp"}, {"rel", "/tmp"}};
    for (const auto &c : cases) {
        fixtures::ScopedEnv tmpdir("TMPDIR", c[0]);
        EXPECT_STREQ(PL_DefaultTempFolder(), c[1]) << (c[0] ? c[0] : "unset");
    }
}

// The user's runtime folder serves only when nobody else can reach it; otherwise a folder of
// mode 0700 is made in TMPDIR, for the caller to remove.
TEST(PlatformFolders, PrivateTempFolderIsTheUsersOwnRuntimeFolderElseAFreshOne)
{
    fixtures::TempDir dir;
    fixtures::ScopedEnv tmpdir("TMPDIR", dir.path().c_str());
    auto folder = [&](const char *name, mode_t mode, bool foreign) {
        std::string path = dir.file(name);
        EXPECT_EQ(mkdir(path.c_str(), mode), 0);
        // mkdir takes the umask off the mode it is given; chmod sets exactly these bits, which the
        // 0750 row depends on.
        EXPECT_EQ(chmod(path.c_str(), mode), 0);
        if (foreign) {
            EXPECT_EQ(chown(path.c_str(), 65534, 65534), 0);
        }
        return path;
    };
    const std::string own = folder("own", 0700, false);
    // The flag says whether the runtime folder is to be used. Both spellings of own must give the
    // same answer with a single slash at its end.
    std::vector<std::pair<std::string, bool>> cases = {
        {own, true}, {own + "/", true},     {folder("group", 0750, false), false},
        {"", false}, {"run/user/1", false}, {dir.file("missing"), false}};
    if (geteuid() == 0) {
        cases.push_back({folder("foreign", 0700, true), false});
    }
    for (const auto &[runtime, used] : cases) {
        SCOPED_TRACE(runtime);
        fixtures::ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.c_str());
        // -1 is neither of the two answers, so a call that forgot to set the flag would be
        // noticed.
        int made = -1;
        std::string got = Take(PL_PrivateTempFolder(&made));
        if (used) {
            EXPECT_EQ(got, own + "/");
            EXPECT_EQ(made, 0);
            continue;
        }
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix; the characters after it are left open.
        EXPECT_EQ(got.rfind(dir.path() + "/fenlow-setup-", 0), 0u) << got;
        EXPECT_EQ(got.back(), '/');
        EXPECT_EQ(made, 1);
        struct stat info;
        ASSERT_EQ(lstat(got.c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 07777, 0700u);
        EXPECT_EQ(info.st_uid, geteuid());
        // made was 1, so removing the folder is the caller's task. The second attempt fails with
        // ENOENT, which proves the first one really removed it.
        EXPECT_EQ(PL_RemoveFolder(got.c_str()), 0);
        EXPECT_EQ(PL_RemoveFolder(got.c_str()), -1);
        EXPECT_EQ(errno, ENOENT);
    }
    EXPECT_STREQ(PL_PathListSeparators(), ";:");
}

TEST(PlatformEnvironment, GetAndSetWithCaseInsensitiveFallback)
{
    // The lower-case name has to be unset, or the lookups below could find it in place of the
    // upper-case one.
    fixtures::ScopedEnv clear_lower("fenlow_probe_var", nullptr);
    fixtures::ScopedEnv probe("FENLOW_PROBE_VAR", "upper");
    EXPECT_EQ(Take(PL_GetEnvironment("FENLOW_PROBE_VAR")), "upper");
    EXPECT_EQ(Take(PL_GetEnvironment("Fenlow_Probe_Var")), "upper");
    {
        fixtures::ScopedEnv exact("fenlow_probe_var", "lower");
        EXPECT_EQ(Take(PL_GetEnvironment("fenlow_probe_var")), "lower") << "exact match wins";
    }
    // Unsets the name for the check below and also covers the direct changes that follow, as the
    // old state is put back when this object goes.
    fixtures::ScopedEnv absent("FENLOW_PROBE_ABSENT", nullptr);
    EXPECT_EQ(Take(PL_GetEnvironment("FENLOW_PROBE_ABSENT")), "<none>");

    EXPECT_EQ(PL_SetEnvironment("FENLOW_PROBE_ABSENT", "set now"), 0);
    EXPECT_STREQ(getenv("FENLOW_PROBE_ABSENT"), "set now");
    EXPECT_EQ(PL_SetEnvironment("FENLOW_PROBE_ABSENT", ""), 0);
    // A variable set to nothing still exists: the answer is an empty string and not the null that
    // a missing one gives.
    EXPECT_EQ(Take(PL_GetEnvironment("FENLOW_PROBE_ABSENT")), "");
}

// Gives each registry test an empty HOME, so that no Steam folder of the real user is found, and
// starts without an emulation file. The order of the members counts: dir must exist before home is
// initialised from its path.
class PlatformRegistry : public ::testing::Test
{
  protected:
    fixtures::TempDir dir;
    fixtures::ScopedEnv home{"HOME", dir.path().c_str()};
    fixtures::ScopedEnv file{"FENLOW_REGISTRY_FILE", nullptr};

    void UseFile(const std::string &contents)
    {
        ASSERT_TRUE(fixtures::WriteFile(dir.file("registry.txt"), contents));
        setenv("FENLOW_REGISTRY_FILE", dir.file("registry.txt").c_str(), 1);
    }
};

TEST_F(PlatformRegistry, AnswersFromTheEmulationFileIgnoringKeyCase)
{
    // A line is split at its first two bars, so the second one gives key software\other, name Path
    // and value "/srv/other|with bar". A carriage return before the line's end is not part of the
    // value, the first of two equal entries wins, and a last line without a newline counts.
    UseFile("Software\\Fenlow Works\\Vorn|InstallPath|C:\\Games\\Vorn\r\n"
            "software\\other|Path|/srv/other|with bar\n"
            "malformed line without separators\n"
            "Software\\Dup|Path|first\n"
            "Software\\Dup|Path|second\n"
            "Software\\Last|Name|no newline at end");
    struct Case {
        const char *key, *name, *value;
    } cases[] = {
        {"Software\\Fenlow Works\\Vorn", "InstallPath", "C:\\Games\\Vorn"},
        {"SOFTWARE\\FENLOW WORKS\\VORN", "installpath", "C:\\Games\\Vorn"},
        {"Software\\Other", "Path", "/srv/other|with bar"},
        {"Software\\Dup", "Path", "first"},
        {"Software\\Last", "Name", "no newline at end"},
        {"Software\\Fenlow Works\\Vorn", "Missing", "<none>"},
        {"Software\\Fenlow Works", "InstallPath", "<none>"},
        {"Software/Fenlow Works/Vorn", "InstallPath", "<none>"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Take(PL_ReadRegistryString(c.key, c.name)), c.value) << c.key << " " << c.name;
    }
    // The same key was answered a moment ago, so this shows that the variable is consulted again
    // and that a file which cannot be found means no answer.
    setenv("FENLOW_REGISTRY_FILE", dir.file("no-such-file").c_str(), 1);
    EXPECT_EQ(Take(PL_ReadRegistryString("Software\\Dup", "Path")), "<none>");
}

TEST_F(PlatformRegistry, SteamPathComesFromTheUsersSteamFolderUnlessTheFileHasIt)
{
    const char *key = "Software\\Valve\\Steam";
    EXPECT_EQ(Take(PL_ReadRegistryString(key, "InstallPath")), "<none>") << "no Steam folder";

    ASSERT_EQ(mkdir(dir.file(".steam").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(dir.file(".steam/steam").c_str(), 0700), 0);
    EXPECT_EQ(Take(PL_ReadRegistryString(key, "InstallPath")), dir.file(".steam/steam"));

    ASSERT_EQ(mkdir(dir.file(".local").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(dir.file(".local/share").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(dir.file(".local/share/Steam").c_str(), 0700), 0);
    // Both Steam folders exist by now, so this also fixes their order: .local/share/Steam comes
    // before .steam/steam.
    EXPECT_EQ(Take(PL_ReadRegistryString("software\\valve\\steam", "InstallPath")),
              dir.file(".local/share/Steam"));
    EXPECT_EQ(Take(PL_ReadRegistryString(key, "SteamExe")), "<none>");

    UseFile("Software\\Valve\\Steam|InstallPath|/opt/steam\n");
    EXPECT_EQ(Take(PL_ReadRegistryString(key, "InstallPath")), "/opt/steam");
}

std::vector<std::string> DataFolders(int max)
{
    // One slot more than the function is told about. It starts as null and must still be null
    // afterwards, which reveals a write beyond max.
    std::vector<char *> out(static_cast<size_t>(max) + 1, nullptr);
    int count = PL_DataFolders(out.data(), max);
    std::vector<std::string> result;
    for (int i = 0; i < count; ++i) {
        result.push_back(Take(out[static_cast<size_t>(i)]));
    }
    EXPECT_EQ(out[static_cast<size_t>(max)], nullptr) << "wrote past max";
    return result;
}

TEST(PlatformDataFolders, FollowTheXdgVariablesThenTheGamesFolders)
{
    using List = std::vector<std::string>;
    {
        fixtures::ScopedEnv home("HOME", "/home/player");
        fixtures::ScopedEnv data_home("XDG_DATA_HOME", nullptr);
        fixtures::ScopedEnv data_dirs("XDG_DATA_DIRS", nullptr);
        EXPECT_EQ(DataFolders(10),
                  (List{"/home/player/.local/share", "/usr/local/share", "/usr/share",
                        "/usr/share/games", "/usr/local/share/games"}));
        // The full list has five folders; with room for two the call stops after the first two and
        // returns 2.
        EXPECT_EQ(DataFolders(2), (List{"/home/player/.local/share", "/usr/local/share"}));
    }
    {
        fixtures::ScopedEnv home("HOME", "/home/player");
        fixtures::ScopedEnv data_home("XDG_DATA_HOME", "/data/home");
        // Four entries, of which two fall away: the empty one between the colons and the relative
        // one. /opt/a and /opt/c remain, in their order.
        fixtures::ScopedEnv data_dirs("XDG_DATA_DIRS", "/opt/a::relative/b:/opt/c");
        EXPECT_EQ(DataFolders(10), (List{"/data/home", "/opt/a", "/opt/c", "/usr/share/games",
                                         "/usr/local/share/games"}));
    }
    {
        fixtures::ScopedEnv home("HOME", nullptr);
        // Without HOME there is no default to fall back on, and a relative value is not accepted,
        // so the list has no folder of the user's at all.
        fixtures::ScopedEnv data_home("XDG_DATA_HOME", "relative");
        fixtures::ScopedEnv data_dirs("XDG_DATA_DIRS", "/only");
        EXPECT_EQ(DataFolders(10), (List{"/only", "/usr/share/games", "/usr/local/share/games"}));
    }
}

class PlatformProcesses : public ::testing::Test
{
  protected:
    fixtures::TempDir dir;

    // A small program that records its arguments, one per line, and exits with status.
    std::string Script(const std::string &name, int status)
    {
        std::string path = dir.file(name);
        std::string record = dir.file(name + ".args");
        // The redirection covers the whole loop, so each run replaces the record of the one
        // before. The quoted "$@" keeps an argument with spaces on one line.
        EXPECT_TRUE(fixtures::WriteFile(path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' "
                                              "\"$a\"; done > '" +
                                                  record + "'\nexit " + std::to_string(status) +
                                                  "\n"));
        EXPECT_EQ(chmod(path.c_str(), 0700), 0);
        return path;
    }
};

TEST_F(PlatformProcesses, RunAndWaitPassesOneArgumentVerbatimAndReturnsTheExitCode)
{
    std::string game = Script("fake-game", 7);
    // Spaces, a semicolon, a variable and backquotes: a shell on the way would split or expand
    // these. One unchanged line in the record shows that the program got a single argument,
    // directly.
    const char *argument = "@/tmp/dir with space/tallowin.rsp; echo $HOME `id`";
    EXPECT_EQ(PL_RunAndWait(game.c_str(), argument), 7);
    EXPECT_EQ(fixtures::ReadFile(game + ".args"), std::string(argument) + "\n");

    std::string ok = Script("ok-game", 0);
    EXPECT_EQ(PL_RunAndWait(ok.c_str(), "x"), 0);

    EXPECT_EQ(PL_RunAndWait(dir.file("missing-game").c_str(), "x"), -1);

    // The script kills its own shell, so it has no exit code to report; the answer is -1, the same
    // as for a program that could not be started.
    std::string killed = dir.file("killed");
    ASSERT_TRUE(fixtures::WriteFile(killed, "#!/bin/sh\nkill -9 $$\n"));
    ASSERT_EQ(chmod(killed.c_str(), 0700), 0);
    EXPECT_EQ(PL_RunAndWait(killed.c_str(), "x"), -1);
}

TEST_F(PlatformProcesses, CheckRunnableAcceptsOnlyARegularFileThisUserMayRun)
{
    std::string game = Script("game", 0);
    std::string plain = dir.file("plain");
    ASSERT_TRUE(fixtures::WriteFile(plain, "#!/bin/sh\n"));
    ASSERT_EQ(chmod(plain.c_str(), 0644), 0);
    ASSERT_EQ(symlink(game.c_str(), dir.file("link").c_str()), 0);
    ASSERT_EQ(symlink(dir.file("gone").c_str(), dir.file("dangling").c_str()), 0);
    // The folder and the FIFO carry execute bits on purpose, so it is their kind and not their
    // permissions that gets them refused.
    ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0755), 0);
    struct Case {
        const char *name;
        int error; // 0: may be run
    } cases[] = {
        {"game", 0},          {"link", 0},        {"plain", EACCES},        {"missing", ENOENT},
        {"dangling", ENOENT}, {"folder", EISDIR}, {"fifo", PL_ENOTREGULAR},
    };
    for (const Case &c : cases) {
        errno = 0;
        EXPECT_EQ(PL_CheckRunnable(dir.file(c.name).c_str()), c.error == 0 ? 0 : -1) << c.name;
        if (c.error != 0) {
            EXPECT_EQ(errno, c.error) << c.name;
        }
    }
    EXPECT_EQ(PL_CommandLineForTest(game.c_str(), "x"), nullptr) << "no command line to build";
}

TEST_F(PlatformProcesses, OpenWithShellRunsTheDesktopOpenerWithTheAddressAlone)
{
    std::string opener = Script("xdg-open", 0);
    // PATH holds nothing but the test's folder, so the script above is the opener that gets found.
    // It names /bin/sh in full and needs no other program.
    fixtures::ScopedEnv path("PATH", dir.path().c_str());
    const char *address = "https://docs.fenlow.example/setup-display?a=1&b=2";
    EXPECT_EQ(PL_OpenWithShell(address), 1);
    EXPECT_EQ(fixtures::ReadFile(opener + ".args"), std::string(address) + "\n");

    // A relative path that looks like an option reaches the opener as a path.
    EXPECT_EQ(PL_OpenWithShell("--manual"), 1);
    EXPECT_EQ(fixtures::ReadFile(opener + ".args"), "./--manual\n");
    EXPECT_EQ(PL_OpenWithShell("-"), 1);
    EXPECT_EQ(fixtures::ReadFile(opener + ".args"), "./-\n");
    EXPECT_EQ(PL_OpenWithShell("music/-packs"), 1);
    EXPECT_EQ(fixtures::ReadFile(opener + ".args"), "music/-packs\n") << "only a leading dash";

    // Writes the same script again with exit status 3. The call can answer 0 only if it waits for
    // the opener and looks at its status.
    Script("xdg-open", 3);
    EXPECT_EQ(PL_OpenWithShell(address), 0) << "a failing opener is a failure";

    fixtures::TempDir empty;
    setenv("PATH", empty.path().c_str(), 1);
    EXPECT_EQ(PL_OpenWithShell(address), 0) << "no opener installed";
}

TEST(PlatformDevices, MidiListOfAMachineWithoutASequencerIsEmptyAndSilent)
{
    if (access("/dev/snd/seq", F_OK) == 0)
        GTEST_SKIP() << "this machine has a sequencer; its ports are the list";
    // Both streams are captured before the question is asked, since a sound library may print its
    // own complaint when the device is missing.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    int count = PL_MidiOutputCount();
    std::string said = testing::internal::GetCapturedStderr();
    said += testing::internal::GetCapturedStdout();
    EXPECT_EQ(count, 0);
    EXPECT_EQ(said, "");
    EXPECT_EQ(Take(PL_MidiOutputName(0)), "<none>");
}

TEST(PlatformDevices, MidiListCanBeFixedByTests)
{
    const char *names[] = {"Synth One", nullptr, "Port C"};
    PL_SetMidiOutputsForTest(names, 3);
    EXPECT_EQ(PL_MidiOutputCount(), 3);
    EXPECT_EQ(Take(PL_MidiOutputName(0)), "Synth One");
    EXPECT_EQ(Take(PL_MidiOutputName(1)), "<none>") << "a device that does not answer";
    EXPECT_EQ(Take(PL_MidiOutputName(2)), "Port C");
    EXPECT_EQ(Take(PL_MidiOutputName(3)), "<none>");
    EXPECT_EQ(Take(PL_MidiOutputName(-1)), "<none>");
    // A list that is given but has length 0 fixes the answer at no devices, while the null list
    // further down removes the override and lets the system answer again.
    PL_SetMidiOutputsForTest(names, 0);
    EXPECT_EQ(PL_MidiOutputCount(), 0) << "an empty list, whatever the system has";
    EXPECT_EQ(Take(PL_MidiOutputName(0)), "<none>");
    PL_SetMidiOutputsForTest(nullptr, 0);
    if (access("/dev/snd/seq", F_OK) != 0) {
        EXPECT_EQ(PL_MidiOutputCount(), 0) << "the system's list again";
    }
}

TEST(PlatformDevices, DisplaySizeAndDpiAskSdlUnlessATestFixesThem)
{
    // The later checks that video is stopped again mean something only if it was not running at
    // the start.
    ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    int width = 0, height = 0;
    ASSERT_EQ(PL_DisplaySize(&width, &height), 1) << "the dummy driver has a mode";
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
    float dpi = -1.0f;
    int dpi_ok = PL_DisplayDpi(&dpi);
    // A driver need not know its DPI, so a refusal is accepted; an answer, though, must be
    // positive and not the -1 put there before.
    EXPECT_TRUE(dpi_ok == 0 || dpi > 0.0f);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "video stopped again after the question";

    PL_SetDisplaySizeForTest(1, 3840, 2160);
    PL_SetDisplayDpiForTest(1, 192.0f);
    ASSERT_EQ(PL_DisplaySize(&width, &height), 1);
    EXPECT_EQ(width, 3840);
    EXPECT_EQ(height, 2160);
    ASSERT_EQ(PL_DisplayDpi(&dpi), 1);
    EXPECT_EQ(dpi, 192.0f);

    PL_SetDisplaySizeForTest(0, 0, 0);
    PL_SetDisplayDpiForTest(0, 0.0f);
    // A recognisable value: when the question fails, the caller's variable has to stay as it was.
    width = 5;
    EXPECT_EQ(PL_DisplaySize(&width, &height), 0);
    EXPECT_EQ(width, 5);
    EXPECT_EQ(PL_DisplayDpi(&dpi), 0);

    // Resetting differs from fixing a failure with 0 as above: the override is gone and SDL is
    // asked again, so 3840 must not come back.
    PL_ResetDisplaySizeForTest();
    PL_ResetDisplayDpiForTest();
    ASSERT_EQ(PL_DisplaySize(&width, &height), 1);
    EXPECT_NE(width, 3840);

    // With video already running the layer leaves it running.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    EXPECT_EQ(PL_DisplaySize(&width, &height), 1);
    EXPECT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// The usable area as the font choice asks for it, with nothing fixed by a test: on SDL's dummy
// driver and on a real X server's (Xvfb, whose one screen is 1024 x 768).
TEST(PlatformDevices, UsableSizeAsksSdlAndLiesWithinTheDisplay)
{
    PL_ResetDisplaySizeForTest();
    PL_ResetDisplayUsableSizeForTest();
    // Compares the usable area with the whole display and with limits from the caller. Video must
    // be off at the start and end of each run, because SDL picks its driver when video starts;
    // otherwise the second run would still ask the first driver. An ASSERT in here leaves only the
    // lambda.
    auto within_display = [](int max_w, int max_h) {
        ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
        int display_w = 0, display_h = 0, usable_w = 0, usable_h = 0;
        ASSERT_EQ(PL_DisplaySize(&display_w, &display_h), 1);
        ASSERT_EQ(PL_DisplayUsableSize(&usable_w, &usable_h), 1);
        EXPECT_GT(usable_w, 0);
        EXPECT_GT(usable_h, 0);
        EXPECT_LE(usable_w, display_w);
        EXPECT_LE(usable_h, display_h);
        EXPECT_LE(usable_w, max_w);
        EXPECT_LE(usable_h, max_h);
        EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "video stopped again after the question";
    };
    {
        SCOPED_TRACE("dummy driver");
        within_display(INT_MAX, INT_MAX);
    }
    xsession::XServer x;
    ASSERT_TRUE(x.Start()) << "Xvfb did not start";
    {
        SCOPED_TRACE("Xvfb");
        // Both variables hold just for this block, so they are back to their old values before the
        // server is stopped.
        fixtures::ScopedEnv display("DISPLAY", x.display().c_str());
        fixtures::ScopedEnv driver("SDL_VIDEODRIVER", "x11");
        within_display(1024, 768);
    }
    x.Stop();
}

TEST(PlatformNetwork, SocketErrorTextIsTheSystemsReasonUntilCleared)
{
    PL_ClearSocketError();
    EXPECT_EQ(PL_SocketErrorText(), nullptr);
    // Stands in for a failed network call: the text is drawn from errno, so it must be read before
    // anything else changes that. Clearing makes the answer null again, which means there is no
    // error to report.
    errno = ENETUNREACH;
    std::unique_ptr<char, decltype(&free)> text(PL_SocketErrorText(), free);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text.get(), strerror(ENETUNREACH));
    PL_ClearSocketError();
    EXPECT_EQ(PL_SocketErrorText(), nullptr);
}

} // namespace

/*
 * Tests the dosfs replacement sequence. CreateReplacing opens a Replacement for a target path, the
 * new contents go through Write on its file, and CommitReplace puts them in place. Calling
 * AbandonReplace, or letting the Replacement go out of scope, leaves the target as it was. The
 * fixture works in a temporary directory from TempDirTest and lists its names to show whether an
 * extra file stays behind. The cases cover a name given in another letter case, a kept mode, a new
 * file, a symlink, a missing directory and a write stopped by the file size limit.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>

#include "platform/dosfs.h"
#include "tests/unit/support.h"

namespace dosfs = platform::dosfs;

namespace {

class Replacement : public testsupport::TempDirTest {
  protected:
    // Lists the bare entry names in the root or in the subdirectory rel. With the default empty
    // rel the path ends in a slash, which still names the root itself.
    std::set<std::string> Names(const std::string& rel = "") {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(Root() + "/" + rel))
            names.insert(e.path().filename().string());
        return names;
    }
    // True only when Write reports every byte written, so a short or negative count, as in the
    // size-limit test, gives false.
    static bool WriteText(dosfs::Replacement& rep, const std::string& text) {
        return dosfs::Write(rep.file, text.data(), text.size()) ==
               static_cast<int64_t>(text.size());
    }
};

TEST_F(Replacement, TheTargetChangesOnlyAtTheCommit) {
    WriteFile("TAGLIST.RA", "old");
    chmod((Root() + "/TAGLIST.RA").c_str(), 0640);
    dosfs::Replacement rep;
    // The lower-case name must find the upper-case file that is already there, as the name check
    // after the commit shows.
    ASSERT_TRUE(dosfs::CreateReplacing(rep, "taglist.ra"));
    ASSERT_TRUE(WriteText(rep, "new contents"));
    // The new text has been written, but before the commit the target still holds the old text.
    EXPECT_EQ(ReadFile("TAGLIST.RA"), "old");
    ASSERT_TRUE(dosfs::CommitReplace(rep));
    // The name of another case is reused, the file's mode kept, nothing else left.
    EXPECT_EQ(ReadFile("TAGLIST.RA"), "new contents");
    EXPECT_EQ(Names(), std::set<std::string>{"TAGLIST.RA"});
    struct stat st;
    ASSERT_EQ(stat((Root() + "/TAGLIST.RA").c_str(), &st), 0);
    // Only the permission bits are compared, against the 0640 set before the replacement was
    // created.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(Replacement, AbandonedOrDroppedReplacementsLeaveTheTarget) {
    WriteFile("EXITINFO.BBS", "old");
    {
        dosfs::Replacement rep;
        ASSERT_TRUE(dosfs::CreateReplacing(rep, "EXITINFO.BBS"));
        ASSERT_TRUE(WriteText(rep, "half"));
        // While a replacement is open, a second entry sits beside the target. Once the block ends,
        // that entry must be gone and the target unchanged.
        EXPECT_EQ(Names().size(), 2u);
    }
    dosfs::Replacement rep;
    ASSERT_TRUE(dosfs::CreateReplacing(rep, "EXITINFO.BBS"));
    dosfs::AbandonReplace(rep);
    // A commit after an abandon fails, so an abandoned Replacement cannot be committed later.
    EXPECT_FALSE(dosfs::CommitReplace(rep));
    EXPECT_EQ(ReadFile("EXITINFO.BBS"), "old");
    EXPECT_EQ(Names(), std::set<std::string>{"EXITINFO.BBS"});
}

TEST_F(Replacement, ANewFileAndALinkedOne) {
    MakeDir("node");
    dosfs::Replacement rep;
    // The target does not exist yet, so the commit creates it inside the existing directory.
    ASSERT_TRUE(dosfs::CreateReplacing(rep, "node/BBSTAGFL.1"));
    ASSERT_TRUE(WriteText(rep, "x"));
    ASSERT_TRUE(dosfs::CommitReplace(rep));
    EXPECT_EQ(ReadFile("node/BBSTAGFL.1"), "x");

    // A link stays a link to the file that gets the new contents.
    WriteFile("real.ra", "old");
    ASSERT_EQ(symlink((Root() + "/real.ra").c_str(), (Root() + "/node/LINK.RA").c_str()), 0);
    ASSERT_TRUE(dosfs::CreateReplacing(rep, "node/LINK.RA"));
    ASSERT_TRUE(WriteText(rep, "new"));
    ASSERT_TRUE(dosfs::CommitReplace(rep));
    EXPECT_TRUE(std::filesystem::is_symlink(Root() + "/node/LINK.RA"));
    EXPECT_EQ(ReadFile("real.ra"), "new");

    // A parent directory that does not exist makes creation fail.
    EXPECT_FALSE(dosfs::CreateReplacing(rep, "missing/X.RA"));
}

TEST_F(Replacement, AWriteBeyondTheFileSizeLimitKeepsTheOldFile) {
    WriteFile("TAGLIST.RA", "old");
    // The limit is set only in a child process, so the test process keeps its own file size limit.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Ignoring SIGXFSZ makes the write past the limit fail with a short count instead of
        // killing the child.
        signal(SIGXFSZ, SIG_IGN);
        // A 10-byte soft and hard limit, so the 100-byte text cannot be written in full.
        struct rlimit limit = {10, 10};
        setrlimit(RLIMIT_FSIZE, &limit);
        dosfs::Replacement rep;
        std::string text(100, 'n');
        bool created = dosfs::CreateReplacing(rep, "TAGLIST.RA");
        bool written = created && WriteText(rep, text);
        dosfs::AbandonReplace(rep);  // _exit runs no destructor
        // Exit status 0 means creation worked and the write failed, which is the one outcome the
        // parent accepts.
        _exit(created && !written ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFile("TAGLIST.RA"), "old");
    // The child's abandon removed its temporary entry, so only the old target remains.
    EXPECT_EQ(Names(), std::set<std::string>{"TAGLIST.RA"});
}

}  // namespace

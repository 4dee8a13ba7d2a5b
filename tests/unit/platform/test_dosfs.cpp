/*
 * Tests the layer that maps DOS-style paths (drive letters, either separator, any letter case)
 * onto real host files and does DOS-like file work on them. The DosFsTest fixture builds files
 * under a temporary root and points per-drive environment variables at its directories; each test
 * then calls a dosfs function and compares the host path, listing or contents it yields. Covered
 * in turn are path resolution, move-only file handles, opens through a held directory, wildcard
 * searches with attribute filters, hidden and system bits kept in the user.DOSATTRIB extended
 * attribute, fixed-size record files, DOS text lines, free disk space, and in-memory files that
 * shadow disk files. Several tests change the working directory, the drive variables or the
 * process-wide record mode, so each sets what it relies on first.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dosfs.h"
#include "platform/env.h"
#include "tests/unit/support.h"

namespace dosfs = platform::dosfs;

namespace {

class DosFsTest : public testsupport::TempDirTest {
  protected:
    // Joins as written with no case folding, so an expected path must carry the exact case of the
    // file on disk.
    std::string Host(const std::string& rel) const { return Root() + "/" + rel; }

    // Names found by a search, in order.
    static std::vector<std::string> Names(const std::vector<dosfs::DirEntry>& entries) {
        std::vector<std::string> names;
        for (const auto& e : entries) names.push_back(e.name);
        return names;
    }

    // Puts a raw user.DOSATTRIB value on a file; false when the file system refuses xattrs.
    bool SetDosAttrib(const std::string& rel, const std::string& value) {
        // Flags 0 creates or replaces the attribute; a file system without user xattrs makes it
        // fail, which the tests use as a probe before skipping.
        return setxattr(Host(rel).c_str(), "user.DOSATTRIB", value.data(), value.size(), 0) == 0;
    }

    // A DOS path and the host file it is to lead to, relative to Root(); none where it
    // leads nowhere.
    struct PathCase {
        const char* path;
        std::optional<std::string> host;
    };
    // A row without a host path becomes nullopt, so a row compares directly with the optional that
    // MapExisting or HostPath returns.
    std::optional<std::string> HostOf(const PathCase& c) const {
        if (!c.host) return std::nullopt;
        return Host(*c.host);
    }
};

// An empty value still counts as set, while Get returns "" both for an empty and for an unset
// variable, so only IsSet tells the two apart.
TEST_F(DosFsTest, EnvGetAndIsSet) {
    SetEnv("ZOVUVARA_TEST_VAR", "value");
    EXPECT_EQ(platform::env::Get("ZOVUVARA_TEST_VAR"), "value");
    EXPECT_TRUE(platform::env::IsSet("ZOVUVARA_TEST_VAR"));
    SetEnv("ZOVUVARA_TEST_VAR", "");
    EXPECT_TRUE(platform::env::IsSet("ZOVUVARA_TEST_VAR"));
    SetEnv("ZOVUVARA_TEST_VAR", nullptr);
    EXPECT_EQ(platform::env::Get("ZOVUVARA_TEST_VAR"), "");
    EXPECT_FALSE(platform::env::IsSet("ZOVUVARA_TEST_VAR"));
}

TEST_F(DosFsTest, DrivePathsMapToTheDriveDirectory) {
    WriteFile("c/BBS/FILES/AREA1.TXT", "x");
    WriteFile("c/ROOT.DAT", "x");
    SetEnv("ZOVUVARA_DRIVE_C", Host("c").c_str());
    SetEnv("ZOVUVARA_DRIVE_D", nullptr);

    // Drive letter and names match in any case, "/" and "\\" both separate, repeated separators
    // collapse, and "." and ".." are resolved. A trailing separator is accepted after a directory
    // but not after a file. An unset drive or an empty path leads nowhere.
    const std::vector<PathCase> cases = {
        {"C:\\BBS\\FILES\\AREA1.TXT", "c/BBS/FILES/AREA1.TXT"},
        {"c:\\bbs\\files\\area1.txt", "c/BBS/FILES/AREA1.TXT"},
        {"C:/BBS/FILES/AREA1.TXT", "c/BBS/FILES/AREA1.TXT"},
        {"C:\\BBS/files\\\\Area1.Txt", "c/BBS/FILES/AREA1.TXT"},
        {"C:\\BBS\\.\\..\\BBS\\FILES\\AREA1.TXT", "c/BBS/FILES/AREA1.TXT"},
        // ".." stops at the drive's root, as on DOS.
        {"C:\\..\\..\\ROOT.DAT", "c/ROOT.DAT"},
        {"C:\\BBS\\FILES\\", "c/BBS/FILES"},
        {"C:\\", "c"},
        {"C:\\BBS\\FILES\\AREA1.TXT\\", std::nullopt},
        {"C:\\BBS\\FILES\\MISSING.TXT", std::nullopt},
        {"C:\\BBS\\NOPE\\AREA1.TXT", std::nullopt},
        {"D:\\BBS\\FILES\\AREA1.TXT", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(dosfs::MapExisting(c.path), HostOf(c)) << c.path;
}

// The drive letter in a path may be lower case, but it is looked up only under an upper-case
// variable name, so with just the lower-case variable set "e:" maps to nothing.
TEST_F(DosFsTest, DriveVariableTakesUpperCaseLetterOnly) {
    WriteFile("e/X.DAT", "x");
    SetEnv("ZOVUVARA_DRIVE_E", nullptr);
    SetEnv("ZOVUVARA_DRIVE_e", Host("e").c_str());
    EXPECT_EQ(dosfs::MapExisting("e:\\X.DAT"), std::nullopt);
    SetEnv("ZOVUVARA_DRIVE_E", Host("e").c_str());
    EXPECT_EQ(dosfs::MapExisting("e:\\X.DAT"), Host("e/X.DAT"));
}

// The cwd Root/c/RA lies inside both C (Root/c) and D (Root); C wins because its directory is the
// longer one. A path starting with a backslash then begins at C's root, so OUTER.DAT, which sits
// in Root, is not found until the cwd moves to Root, where only D holds it.
TEST_F(DosFsTest, CurrentDriveIsTheLongestMappedDirectoryHoldingTheCwd) {
    WriteFile("c/RA/CONFIG.RA", "x");
    WriteFile("c/TOP.DAT", "x");
    WriteFile("outer.dat", "x");
    SetEnv("ZOVUVARA_DRIVE_C", Host("c").c_str());
    SetEnv("ZOVUVARA_DRIVE_D", Root().c_str());
    ASSERT_EQ(chdir(Host("c/RA").c_str()), 0);

    EXPECT_EQ(dosfs::CurrentDrive(), 'C');
    EXPECT_EQ(dosfs::MapExisting("\\TOP.DAT"), Host("c/TOP.DAT"));
    EXPECT_EQ(dosfs::MapExisting("\\ra\\config.ra"), Host("c/RA/CONFIG.RA"));
    EXPECT_EQ(dosfs::MapExisting("\\OUTER.DAT"), std::nullopt);

    ASSERT_EQ(chdir(Root().c_str()), 0);
    EXPECT_EQ(dosfs::CurrentDrive(), 'D');
    EXPECT_EQ(dosfs::MapExisting("\\OUTER.DAT"), Host("outer.dat"));
}

// With every drive variable cleared there is no current drive, so a backslash path is read as an
// absolute host path, still matched case-insensitively per component.
TEST_F(DosFsTest, WithoutCurrentDriveBackslashPathsStartAtTheRoot) {
    WriteFile("sub/File.Txt", "x");
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        SetEnv(std::string("ZOVUVARA_DRIVE_") + letter, nullptr);
    EXPECT_EQ(dosfs::CurrentDrive(), 0);

    std::string dosPath = Root() + "/SUB/FILE.TXT";
    std::replace(dosPath.begin(), dosPath.end(), '/', '\\');
    EXPECT_EQ(dosfs::MapExisting(dosPath), Host("sub/File.Txt"));
}

// "C:" with a relative rest starts at the cwd only while the cwd lies inside C's directory.
// Root/cx shares the text of Root/c as a prefix, yet the lookup falls back to C's root, so
// containment is judged by whole path components and not by string prefix.
TEST_F(DosFsTest, DriveWithRelativeRestFollowsTheCwdOnlyInsideThatDrive) {
    WriteFile("c/WORK/NOTE.TXT", "in work");
    WriteFile("c/NOTE.TXT", "in root");
    // Shares the drive directory's name as a prefix but lies outside it.
    WriteFile("cx/NOTE.TXT", "beside");
    SetEnv("ZOVUVARA_DRIVE_C", Host("c").c_str());

    ASSERT_EQ(chdir(Host("c/WORK").c_str()), 0);
    EXPECT_EQ(dosfs::MapExisting("C:NOTE.TXT"), Host("c/WORK/NOTE.TXT"));
    EXPECT_EQ(dosfs::MapExisting("C:..\\NOTE.TXT"), Host("c/NOTE.TXT"));
    EXPECT_EQ(dosfs::MapExisting("C:"), Host("c/WORK"));

    ASSERT_EQ(chdir(Host("cx").c_str()), 0);
    EXPECT_EQ(dosfs::MapExisting("C:NOTE.TXT"), Host("c/NOTE.TXT"));
    EXPECT_EQ(dosfs::MapExisting("C:work\\note.txt"), Host("c/WORK/NOTE.TXT"));
}

// Absolute and relative host paths are folded per component; ".." after "Deeper" steps back to
// "lower", and "." must give Root(), the working directory this test expects.
TEST_F(DosFsTest, PosixAndRelativePathsMatchCaseInsensitively) {
    WriteFile("UPPER/lower/MiXeD.Txt", "x");
    MakeDir("UPPER/lower/deeper");

    struct Case {
        std::string path;
        std::string expected;  // relative to Root()
    };
    const std::vector<Case> cases = {
        {Root() + "/upper/LOWER/mixed.TXT", "UPPER/lower/MiXeD.Txt"},
        {Root() + "/UPPER/lower/MiXeD.Txt", "UPPER/lower/MiXeD.Txt"},
        {"upper\\LOWER\\mixed.txt", "UPPER/lower/MiXeD.Txt"},
        {"./Upper/Lower/Deeper/../MIXED.TXT", "UPPER/lower/MiXeD.Txt"},
        {".\\UPPER\\LOWER\\DEEPER\\", "UPPER/lower/deeper"},
        {".", ""},
    };
    for (const auto& c : cases) {
        // An empty expected path stands for Root() itself.
        std::string expected = c.expected.empty() ? Root() : Host(c.expected);
        EXPECT_EQ(dosfs::MapExisting(c.path), expected) << c.path;
    }
    // A file used as a directory ends the lookup with nothing.
    EXPECT_EQ(dosfs::MapExisting("UPPER/lower/MiXeD.Txt/x"), std::nullopt);
    // Only ASCII letters fold: an accented name is matched byte for byte.
    WriteFile("\xc3\xa9t\xc3\xa9.txt", "x");
    EXPECT_EQ(dosfs::MapExisting("\xc3\xa9T\xc3\xa9.TXT"), Host("\xc3\xa9t\xc3\xa9.txt"));
    // Only the ASCII letters here differ in case; the non-ASCII bytes differ too, and they are not
    // folded, so nothing matches.
    EXPECT_EQ(dosfs::MapExisting("\xc3\x89T\xc3\x89.TXT"), std::nullopt);
}

// When several entries differ only in case, an exact match wins; otherwise the byte-wise smallest
// name is taken. For "Readme.Txt" the candidates are "README.TXT", "ReadMe.txt" and "readme.txt",
// and 'E' (0x45) sorts before 'e' (0x65).
TEST_F(DosFsTest, ExactNameIsPreferredElseFirstInSortedOrder) {
    WriteFile("dir/readme.txt", "lower");
    WriteFile("dir/README.TXT", "upper");
    WriteFile("dir/ReadMe.txt", "mixed");
    MakeDir("DIR");

    EXPECT_EQ(dosfs::MapExisting("dir/readme.txt"), Host("dir/readme.txt"));
    EXPECT_EQ(dosfs::MapExisting("dir/README.TXT"), Host("dir/README.TXT"));
    EXPECT_EQ(dosfs::MapExisting("dir/ReadMe.txt"), Host("dir/ReadMe.txt"));
    // "README.TXT" < "ReadMe.txt" < "readme.txt" byte for byte.
    EXPECT_EQ(dosfs::MapExisting("dir/Readme.Txt"), Host("dir/README.TXT"));
    // Same for directories: "Dir" is neither, "DIR" sorts before "dir".
    EXPECT_EQ(dosfs::MapExisting("Dir"), Host("DIR"));
    EXPECT_EQ(dosfs::MapExisting("dir"), Host("dir"));
}

// Existing directories are matched case-insensitively, and a new last name keeps the case it was
// written in. An existing entry of any case is reused. Creation fails for a missing parent, a
// trailing separator, ".." as the last part, or a file used as a parent.
TEST_F(DosFsTest, MapForCreateKeepsCaseOrReusesExistingEntry) {
    MakeDir("Files/Area");
    WriteFile("Files/taglist.ra", "old");

    EXPECT_EQ(dosfs::MapForCreate("FILES\\AREA\\NewFile.Txt"), Host("Files/Area/NewFile.Txt"));
    EXPECT_EQ(dosfs::MapForCreate("files/TAGLIST.RA"), Host("Files/taglist.ra"));
    EXPECT_EQ(dosfs::MapForCreate("files/missing/X.DAT"), std::nullopt);
    EXPECT_EQ(dosfs::MapForCreate("files/"), std::nullopt);
    EXPECT_EQ(dosfs::MapForCreate("files/.."), std::nullopt);
    EXPECT_EQ(dosfs::MapForCreate("files/taglist.ra/X"), std::nullopt);
}

// What another program is given: the real path also of a file or directory that is not
// there, found as far as it exists and kept as written from there on.
TEST_F(DosFsTest, HostPathOfPresentAndMissingFiles) {
    WriteFile("c/Files/Uploads/new.zip", "PK");
    SetEnv("ZOVUVARA_DRIVE_C", Host("c").c_str());
    SetEnv("ZOVUVARA_DRIVE_D", nullptr);
    // The path is resolved as far as entries exist, and the rest is kept as written. For
    // "C:\\FILES\\GONE\\SUB\\B.ZIP", FILES matches Files, GONE is missing, so "GONE/SUB/B.ZIP"
    // follows unchanged. A trailing separator is kept. Going on past a file still yields a path;
    // only an unmapped drive gives nothing.
    const std::vector<PathCase> cases = {
        {"C:\\FILES\\UPLOADS\\NEW.ZIP", "c/Files/Uploads/new.zip"},
        {"C:\\FILES\\UPLOADS\\B.ZIP", "c/Files/Uploads/B.ZIP"},
        {"C:\\FILES\\GONE\\SUB\\B.ZIP", "c/Files/GONE/SUB/B.ZIP"},
        {"C:\\FILES\\UPLOADS\\", "c/Files/Uploads/"},
        {"C:\\FILES\\PROG\\C\\", "c/Files/PROG/C/"},
        {"c/files/uploads/new.zip/x", "c/Files/Uploads/new.zip/x"},
        {"D:\\FILES\\B.ZIP", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(dosfs::HostPath(c.path), HostOf(c)) << c.path;
    // Absolute host paths are resolved the same way, and their trailing slash is kept.
    EXPECT_EQ(dosfs::HostPath(Host("c") + "/files/uploads/"), Host("c/Files/Uploads/"));
}

// Create opens an existing entry of another case and truncates it, so no second file appears; with
// no match, the file is made under the name as typed.
TEST_F(DosFsTest, CreateReplacesAnEntryOfAnotherCase) {
    WriteFile("taglist.ra", "old contents");
    {
        dosfs::File f;
        ASSERT_TRUE(dosfs::Create(f, "TAGLIST.RA"));
        EXPECT_EQ(dosfs::Write(f, "new", 3), 3);
    }
    // Twelve old bytes shrink to the three new ones, so Create truncates.
    EXPECT_EQ(ReadFile("taglist.ra"), "new");
    EXPECT_FALSE(Exists("TAGLIST.RA"));

    {
        dosfs::File f;
        ASSERT_TRUE(dosfs::Create(f, "Fresh.Dat"));
    }
    EXPECT_TRUE(Exists("Fresh.Dat"));
    EXPECT_FALSE(Exists("FRESH.DAT"));
}

// The first pass creates LOG.TXT; the second writes after the existing bytes instead of over them.
TEST_F(DosFsTest, OpenAppendCreatesThenAppends) {
    for (const char* part : {"one ", "two!"}) {
        dosfs::File f;
        ASSERT_TRUE(dosfs::OpenAppend(f, "LOG.TXT"));
        EXPECT_EQ(dosfs::Write(f, part, 4), 4);
        EXPECT_TRUE(dosfs::Flush(f));
    }
    EXPECT_EQ(ReadFile("LOG.TXT"), "one two!");
}

// A move hands the descriptor over and leaves -1 behind, so only one File ever closes it; the
// descriptor is close-on-exec, and leaving the scope closes it.
TEST_F(DosFsTest, FileMovesItsDescriptorAndClosesIt) {
    WriteFile("DATA.BIN", "abcdef");
    int fd = -1;
    {
        dosfs::File a;
        ASSERT_TRUE(dosfs::OpenRead(a, "data.bin"));
        fd = a.fd;
        dosfs::File b(std::move(a));
        EXPECT_EQ(a.fd, -1);
        EXPECT_EQ(b.fd, fd);
        dosfs::File c;
        c = std::move(b);
        EXPECT_EQ(b.fd, -1);
        EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
        char buf[3];
        // Seeking to 2 reads "cde"; Size reports the whole 6 bytes whatever the position, and the
        // next read at 5 gets only the 1 byte left.
        EXPECT_TRUE(dosfs::Seek(c, 2));
        EXPECT_EQ(dosfs::Read(c, buf, 3), 3);
        EXPECT_EQ(std::string(buf, 3), "cde");
        EXPECT_EQ(dosfs::Size(c), 6);
        EXPECT_EQ(dosfs::Read(c, buf, 3), 1);
        // Reading at an offset leaves the position alone.
        EXPECT_TRUE(dosfs::Seek(c, 1));
        // ReadAt at 3 gives "def" and leaves the position at 1, so the later Read still returns
        // "bc". At 5 one byte is left, at 6 (the end) none, and a negative offset gives -1.
        EXPECT_EQ(dosfs::ReadAt(c, buf, 3, 3), 3);
        EXPECT_EQ(std::string(buf, 3), "def");
        EXPECT_EQ(dosfs::ReadAt(c, buf, 3, 5), 1);
        EXPECT_EQ(dosfs::ReadAt(c, buf, 3, 6), 0);
        EXPECT_EQ(dosfs::ReadAt(c, buf, 3, -1), -1);
        EXPECT_EQ(dosfs::Read(c, buf, 2), 2);
        EXPECT_EQ(std::string(buf, 2), "bc");
    }
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
}

// Directories are refused like missing files, and after each failure the handle holds no
// descriptor.
TEST_F(DosFsTest, OpenFailsForMissingFilesAndDirectories) {
    MakeDir("SUB");
    dosfs::File f;
    EXPECT_FALSE(dosfs::OpenRead(f, "NOPE.DAT"));
    EXPECT_FALSE(dosfs::OpenRead(f, "sub"));
    EXPECT_FALSE(dosfs::OpenReadWrite(f, "sub"));
    EXPECT_EQ(f.fd, -1);
}

// Opening through a held directory finds what opening the whole path finds, also after
// the directory's files changed.
TEST_F(DosFsTest, OpenReadInFindsWhatOpenReadFinds) {
    // The setup gives FDB3 two entries that differ only in case, makes FDB9.HDR a directory, and
    // puts a dangling link DANGLE.HDR beside a real dangle.hdr.
    WriteFile("c/FDB/HDR/FDB1.HDR", "exact");
    WriteFile("c/FDB/HDR/fdb2.hdr", "lower");
    WriteFile("c/FDB/HDR/FDB3.HDR", "upper");
    WriteFile("c/FDB/HDR/Fdb3.hdr", "mixed");
    WriteFile("c/FDB/HDR/GONE.HDR", "soon removed");
    WriteFile("c/FDB/HDR/OLD.HDR", "soon renamed");
    MakeDir("c/FDB/HDR/FDB9.HDR");
    WriteFile("c/FDB/TXT/FDB1.TXT", "elsewhere");
    ASSERT_EQ(symlink("NOWHERE", Host("c/FDB/HDR/DANGLE.HDR").c_str()), 0);
    WriteFile("c/FDB/HDR/dangle.hdr", "not taken: the exact name is a link to nothing");
    SetEnv("ZOVUVARA_DRIVE_C", Host("c").c_str());

    dosfs::Directory dir;
    // The directory is resolved once, case-insensitively; its hostPath has no trailing separator,
    // and its descriptor is held for the later opens.
    ASSERT_TRUE(dosfs::OpenDirectory(dir, "C:\\fdb\\hdr\\"));
    EXPECT_EQ(dir.hostPath, Host("c/FDB/HDR"));
    // Changes after the directory was looked up.
    WriteFile("c/FDB/HDR/NEW.HDR", "created later");
    WriteFile("c/FDB/HDR/late.hdr", "created later, lower case");
    ASSERT_EQ(std::remove(Host("c/FDB/HDR/GONE.HDR").c_str()), 0);
    ASSERT_EQ(std::rename(Host("c/FDB/HDR/OLD.HDR").c_str(), Host("c/FDB/HDR/old.hdr").c_str()), 0);

    // Names in the directory and the files they find.
    const std::vector<PathCase> cases = {
        {"FDB1.HDR", "c/FDB/HDR/FDB1.HDR"},
        {"FDB2.HDR", "c/FDB/HDR/fdb2.hdr"},
        {"fdb3.HDR", "c/FDB/HDR/FDB3.HDR"},
        {"Fdb3.hdr", "c/FDB/HDR/Fdb3.hdr"},
        {"NEW.HDR", "c/FDB/HDR/NEW.HDR"},
        {"LATE.HDR", "c/FDB/HDR/late.hdr"},
        {"OLD.HDR", "c/FDB/HDR/old.hdr"},
        {"GONE.HDR", std::nullopt},
        {"MISSING.HDR", std::nullopt},
        {"FDB9.HDR", std::nullopt},
        {"DANGLE.HDR", std::nullopt},
        {"..\\TXT\\FDB1.TXT", "c/FDB/TXT/FDB1.TXT"},
        {".", std::nullopt},
        {"", std::nullopt},
    };
    // Both routes must agree for each name. "FDB2.HDR" finds the lower-case file. "fdb3.HDR" has
    // no exact match and takes "FDB3.HDR", which sorts first. Entries created, removed or renamed
    // after OpenDirectory are seen. DANGLE.HDR matches exactly but points nowhere, so the open
    // fails instead of falling back to dangle.hdr. A directory, ".", "" and missing names fail,
    // while "..\\TXT" leaves the held directory.
    for (const auto& c : cases) {
        dosfs::File viaDir, viaPath;
        bool opened = dosfs::OpenReadIn(viaDir, dir, c.path);
        EXPECT_EQ(opened, dosfs::OpenRead(viaPath, std::string("C:\\fdb\\hdr\\") + c.path))
            << c.path;
        EXPECT_EQ(opened, c.host.has_value()) << c.path;
        if (!c.host || !opened) continue;
        EXPECT_EQ(viaDir.hostPath, Host(*c.host)) << c.path;
        EXPECT_EQ(viaPath.hostPath, Host(*c.host)) << c.path;
        // Files opened through the directory are close-on-exec as well.
        EXPECT_NE(fcntl(viaDir.fd, F_GETFD) & FD_CLOEXEC, 0);
        char buf[64];
        // Read may return -1; clamping it to 0 keeps the string length valid so the comparison
        // fails cleanly.
        int64_t n = dosfs::Read(viaDir, buf, sizeof buf);
        EXPECT_EQ(std::string(buf, static_cast<size_t>(std::max<int64_t>(n, 0))),
                  ReadFile(*c.host));
    }
    // The held descriptor goes with the directory.
    int fd = dir.fd;
    // Closing resets the descriptor to -1 and closes the held one.
    dosfs::CloseDirectory(dir);
    EXPECT_EQ(dir.fd, -1);
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
}

// A directory that is not there yet: opens look the whole path up, and find what is
// created later.
TEST_F(DosFsTest, OpenReadInThroughAMissingDirectoryLooksUpTheWholePath) {
    // When the directory cannot be opened, the Directory keeps no descriptor, and each OpenReadIn
    // looks up the whole path again, so a file created later, even in other case, is found.
    SetEnv("ZOVUVARA_DRIVE_C", Host("c").c_str());
    MakeDir("c");
    dosfs::Directory dir;
    EXPECT_FALSE(dosfs::OpenDirectory(dir, "C:\\FDB\\TXT\\"));
    EXPECT_EQ(dir.fd, -1);
    dosfs::File f;
    EXPECT_FALSE(dosfs::OpenReadIn(f, dir, "FDB1.TXT"));
    WriteFile("c/fdb/txt/fdb1.txt", "now there");
    ASSERT_TRUE(dosfs::OpenReadIn(f, dir, "FDB1.TXT"));
    EXPECT_EQ(f.hostPath, Host("c/fdb/txt/fdb1.txt"));
}

// Delete matches case-insensitively, fails once the file is gone, and refuses directories.
TEST_F(DosFsTest, DeleteFindsTheFileCaseInsensitively) {
    WriteFile("USERDOES.1", "x");
    MakeDir("KEEP");
    EXPECT_TRUE(dosfs::Delete("userdoes.1"));
    EXPECT_FALSE(Exists("USERDOES.1"));
    EXPECT_FALSE(dosfs::Delete("userdoes.1"));
    EXPECT_FALSE(dosfs::Delete("keep"));
    EXPECT_TRUE(Exists("KEEP"));
}

TEST_F(DosFsTest, FindFilesWildcards) {
    for (const char* name : {"A.TXT", "b.txt", "AB.TXT", "NODOT", "FILE", "FILE.BAK", "x.tar.gz"})
        WriteFile(std::string("w/") + name, "x");

    struct Case {
        const char* pattern;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"w\\*.*", {"A.TXT", "AB.TXT", "FILE", "FILE.BAK", "NODOT", "b.txt", "x.tar.gz"}},
        {"w\\*", {"A.TXT", "AB.TXT", "FILE", "FILE.BAK", "NODOT", "b.txt", "x.tar.gz"}},
        {"w\\*.txt", {"A.TXT", "AB.TXT", "b.txt"}},
        {"w\\?.TXT", {"A.TXT", "b.txt"}},
        {"w\\A*", {"A.TXT", "AB.TXT"}},
        {"w\\*.t?t", {"A.TXT", "AB.TXT", "b.txt"}},
        {"w\\file.*", {"FILE", "FILE.BAK"}},
        {"w\\*.gz", {"x.tar.gz"}},
        {"w\\*B*", {"AB.TXT", "FILE.BAK", "b.txt"}},
        {"w\\??", {}},
        {"w\\b.TXT", {"b.txt"}},
        {"w\\NoSuch.*", {}},
        {"nodir\\*.*", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Names(dosfs::FindFiles(c.pattern, dosfs::kAnyFile)), c.expected) << c.pattern;
}

// Directories are listed only when kDirectory is asked for. A read-only file is still listed under
// kArchive. "." and ".." are never returned. A directory's own name found with kArchive alone
// gives nothing.
TEST_F(DosFsTest, FindFilesDirectoryRulesAndEntryFacts) {
    WriteFile("area/FILE.ZIP", "12345");
    WriteFile("area/RO.TXT", "x");
    MakeDir("area/SUBDIR");
    // Mode 0444 is what GetAttributes reports as kReadOnly below.
    ASSERT_EQ(chmod(Host("area/RO.TXT").c_str(), 0444), 0);

    EXPECT_EQ(Names(dosfs::FindFiles("AREA\\*.*", dosfs::kArchive)),
              (std::vector<std::string>{"FILE.ZIP", "RO.TXT"}));
    EXPECT_EQ(Names(dosfs::FindFiles("AREA\\*.*", dosfs::kArchive | dosfs::kDirectory)),
              (std::vector<std::string>{"FILE.ZIP", "RO.TXT", "SUBDIR"}));
    EXPECT_EQ(dosfs::FindFirst("area\\subdir", dosfs::kArchive), std::nullopt);
    ASSERT_TRUE(dosfs::FindFirst("area\\subdir", dosfs::kDirectory).has_value());
    EXPECT_EQ(dosfs::FindFiles("area\\.", dosfs::kAnyFile).size(), 0u);
    EXPECT_EQ(dosfs::FindFiles("area\\..", dosfs::kAnyFile).size(), 0u);

    // The entry carries the name as stored on disk and the resolved host path, whatever case was
    // searched for.
    auto zip = dosfs::FindFirst("area\\file.zip", dosfs::kArchive);
    ASSERT_TRUE(zip.has_value());
    EXPECT_EQ(zip->name, "FILE.ZIP");
    EXPECT_EQ(zip->hostPath, Host("area/FILE.ZIP"));
    EXPECT_EQ(zip->size, 5);
    EXPECT_EQ(zip->attr & (dosfs::kDirectory | dosfs::kReadOnly | dosfs::kHidden), 0);

    EXPECT_EQ(dosfs::GetAttributes("area/ro.txt").value_or(0) & dosfs::kReadOnly, dosfs::kReadOnly);
    EXPECT_EQ(dosfs::GetAttributes("area/subdir").value_or(0) & dosfs::kDirectory,
              dosfs::kDirectory);
    EXPECT_EQ(dosfs::GetAttributes("area/none"), std::nullopt);
}

// The file's modification time is set from a local broken-down time, and FindFirst must give back
// the packed DOS date and time of that same local time.
TEST_F(DosFsTest, FindFilesStampsLocalTimeInDosForm) {
    WriteFile("STAMP.DAT", "x");
    struct tm tm = {};
    tm.tm_year = 2021 - 1900;
    tm.tm_mon = 2;  // March
    tm.tm_mday = 14;
    tm.tm_hour = 15;
    tm.tm_min = 26;
    tm.tm_sec = 59;
    tm.tm_isdst = -1;
    time_t t = mktime(&tm);
    ASSERT_NE(t, -1);
    struct timespec times[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, Host("STAMP.DAT").c_str(), times, 0), 0);

    auto entry = dosfs::FindFirst("STAMP.DAT", dosfs::kArchive);
    ASSERT_TRUE(entry.has_value());
    // Date: 2021 - 1980 = 41 from bit 9, month 3 from bit 5, day 14. Time: hour 15 from bit 11,
    // minute 26 from bit 5, and seconds halved, 59 / 2 = 29. The date fills the upper 16 bits.
    uint32_t date = (41u << 9) | (3u << 5) | 14u;
    uint32_t time = (15u << 11) | (26u << 5) | 29u;
    EXPECT_EQ(entry->dosTime, (date << 16) | time);
}

TEST_F(DosFsTest, HiddenAndSystemComeFromSambaAttribute) {
    WriteFile("probe", "x");
    // The first write doubles as a probe; on file systems without user xattrs the whole test is
    // skipped.
    if (!SetDosAttrib("probe", std::string("0x0\0", 4)))
        GTEST_SKIP() << "file system refuses user xattrs";

    // Builds a binary attribute value: the version as a byte at offsets 0 and 2, and the 32-bit
    // attribute little-endian at the given offset, inside offset + 8 bytes.
    auto ndr = [](uint16_t version, size_t offset, uint32_t attr) {
        std::string blob(offset + 8, '\0');
        blob[0] = blob[2] = static_cast<char>(version);
        for (int i = 0; i < 4; ++i) blob[offset + i] = static_cast<char>(attr >> (8 * i));
        return blob;
    };
    struct Case {
        const char* name;
        std::string value;
        uint8_t expected;  // hidden, system and archive bits
    };
    // Text values are read as hex with or without a trailing NUL: "0x22" gives hidden and archive,
    // "0x4" system. Binary versions 1 and 3 keep the attribute at offset 4, versions 4 and 5 at
    // offset 8. Version 9, or a second version field that disagrees with the first (NDRMIX), is
    // ignored and gives 0, as does having no attribute at all.
    const std::vector<Case> cases = {
        {"TEXTH", std::string("0x22\0", 5), dosfs::kHidden | dosfs::kArchive},
        {"TEXTS", "0x4", dosfs::kSystem},
        {"TEXT0", std::string("0x20\0", 5), dosfs::kArchive},
        {"NDR1", ndr(1, 4, 0x02), dosfs::kHidden},
        {"NDR3", ndr(3, 4, 0x24), dosfs::kSystem | dosfs::kArchive},
        {"NDR4", ndr(4, 8, 0x06), dosfs::kHidden | dosfs::kSystem},
        {"NDR5", ndr(5, 8, 0x02), dosfs::kHidden},
        {"NDRBAD", ndr(9, 4, 0x02), 0},
        {"NDRMIX", ndr(1, 4, 0x02).replace(2, 1, 1, '\x03'), 0},
        {"PLAIN", "", 0},
    };
    for (const auto& c : cases) {
        WriteFile(std::string("s/") + c.name, "x");
        if (!c.value.empty()) {
            ASSERT_TRUE(SetDosAttrib(std::string("s/") + c.name, c.value));
        }
    }
    for (const auto& c : cases) {
        auto attr = dosfs::GetAttributes(std::string("s/") + c.name);
        ASSERT_TRUE(attr.has_value()) << c.name;
        EXPECT_EQ(*attr & (dosfs::kHidden | dosfs::kSystem | dosfs::kArchive), c.expected)
            << c.name;
    }

    // kArchive lists plain files but leaves out any with hidden or system set. Adding kHidden
    // admits hidden-only files, not those with system (TEXTS, NDR3, NDR4). Asking for both lists
    // all ten, plain ones included.
    EXPECT_EQ(Names(dosfs::FindFiles("S\\*.*", dosfs::kArchive)),
              (std::vector<std::string>{"NDRBAD", "NDRMIX", "PLAIN", "TEXT0"}));
    EXPECT_EQ(
        Names(dosfs::FindFiles("S\\*.*", dosfs::kArchive | dosfs::kHidden)),
        (std::vector<std::string>{"NDR1", "NDR5", "NDRBAD", "NDRMIX", "PLAIN", "TEXT0", "TEXTH"}));
    std::vector<std::string> all;
    for (const auto& c : cases) all.push_back(c.name);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(Names(dosfs::FindFiles("S\\*.*", dosfs::kHidden | dosfs::kSystem)), all);
    // A hidden file stays invisible to FindFirst under its exact name unless kHidden is asked for.
    EXPECT_EQ(dosfs::FindFirst("s\\texth", dosfs::kArchive), std::nullopt);
}

// The file is found in any case, and the bits are stored in the text form with a trailing NUL, the
// same form read in the test above.
TEST_F(DosFsTest, SetAttributesWritesSambaTextForm) {
    WriteFile("probe", "x");
    if (!SetDosAttrib("probe", std::string("0x0\0", 4)))
        GTEST_SKIP() << "file system refuses user xattrs";

    WriteFile("Secret.Dat", "x");
    ASSERT_TRUE(dosfs::SetAttributes("SECRET.DAT", dosfs::kHidden | dosfs::kArchive));
    char buf[16] = {};
    ssize_t n = getxattr(Host("Secret.Dat").c_str(), "user.DOSATTRIB", buf, sizeof buf);
    // getxattr returns -1 on failure, so n is clamped before it is used as a length.
    EXPECT_EQ(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0), std::string("0x22\0", 5));
    EXPECT_EQ(dosfs::FindFirst("secret.dat", dosfs::kArchive), std::nullopt);
    EXPECT_TRUE(dosfs::FindFirst("secret.dat", dosfs::kHidden).has_value());

    // Clearing the bits makes the file visible to a kArchive search again; a missing file cannot
    // take attributes.
    ASSERT_TRUE(dosfs::SetAttributes("secret.dat", 0));
    EXPECT_TRUE(dosfs::FindFirst("secret.dat", dosfs::kArchive).has_value());
    EXPECT_FALSE(dosfs::SetAttributes("missing.dat", dosfs::kHidden));
}

// 14 bytes of 4-byte records make 3 whole records; the 2 trailing bytes count as none.
// ReadNextRecord continues after the last record read. Indices at or past the count, or negative,
// fail.
TEST_F(DosFsTest, RecordFileReadsWholeRecordsOnly) {
    WriteFile("REC.DAT", std::string("AAAABBBBCCCCDD"));
    dosfs::RecordFile rf;
    ASSERT_TRUE(dosfs::OpenRecordFile(rf, "rec.dat", 4));
    EXPECT_EQ(dosfs::RecordCount(rf), 3);

    std::vector<uint8_t> out;
    ASSERT_TRUE(dosfs::ReadRecord(rf, 1, out));
    EXPECT_EQ(std::string(out.begin(), out.end()), "BBBB");
    ASSERT_TRUE(dosfs::ReadNextRecord(rf, out));
    EXPECT_EQ(std::string(out.begin(), out.end()), "CCCC");
    EXPECT_FALSE(dosfs::ReadNextRecord(rf, out));  // "DD" is short
    EXPECT_FALSE(dosfs::ReadRecord(rf, 3, out));
    EXPECT_FALSE(dosfs::ReadRecord(rf, 4, out));
    EXPECT_FALSE(dosfs::ReadRecord(rf, -1, out));
    ASSERT_TRUE(dosfs::ReadRecord(rf, 0, out));
    EXPECT_EQ(std::string(out.begin(), out.end()), "AAAA");

    dosfs::RecordFile missing;
    EXPECT_FALSE(dosfs::OpenRecordFile(missing, "none.dat", 4));
}

// The record mode is process-wide, so the old value is saved and restored. Under ReadShared the
// file is opened read-only and writes fail; under ReadWrite a record is written at the current
// position, and a record of the wrong length is refused.
TEST_F(DosFsTest, RecordModeDecidesWhetherRecordsCanBeWritten) {
    WriteFile("rec.dat", "AAAABBBB");
    const std::vector<uint8_t> record = {'Z', 'Z', 'Z', 'Z'};
    dosfs::RecordMode saved = dosfs::GetRecordMode();

    dosfs::SetRecordMode(dosfs::RecordMode::ReadShared);
    EXPECT_EQ(dosfs::GetRecordMode(), dosfs::RecordMode::ReadShared);
    {
        dosfs::RecordFile rf;
        ASSERT_TRUE(dosfs::OpenRecordFile(rf, "REC.DAT", 4));
        EXPECT_EQ(fcntl(rf.file.fd, F_GETFL) & O_ACCMODE, O_RDONLY);
        EXPECT_FALSE(dosfs::WriteRecord(rf, record));
    }
    dosfs::SetRecordMode(dosfs::RecordMode::ReadWrite);
    {
        dosfs::RecordFile rf;
        ASSERT_TRUE(dosfs::OpenRecordFile(rf, "REC.DAT", 4));
        // Byte 4 is the start of record 1, so the write replaces "BBBB".
        ASSERT_TRUE(dosfs::Seek(rf.file, 4));
        EXPECT_TRUE(dosfs::WriteRecord(rf, record));
        EXPECT_FALSE(dosfs::WriteRecord(rf, {'s', 'h'}));
    }
    dosfs::SetRecordMode(saved);
    EXPECT_EQ(ReadFile("rec.dat"), "AAAAZZZZ");

    {
        dosfs::RecordFile rf;
        // Records written one after another to a new file follow each other, and RecordCount
        // counts them.
        ASSERT_TRUE(dosfs::CreateRecordFile(rf, "NEW.DAT", 2));
        EXPECT_TRUE(dosfs::WriteRecord(rf, {'a', 'b'}));
        EXPECT_TRUE(dosfs::WriteRecord(rf, {'c', 'd'}));
        EXPECT_EQ(dosfs::RecordCount(rf), 2);
    }
    EXPECT_EQ(ReadFile("NEW.DAT"), "abcd");
}

// CR, LF and CRLF each end a line; "\n\r\n" is two endings, hence the empty line. Ctrl-Z ends the
// file even mid-line. A line longer than 255 bytes is cut to 255 and its rest dropped. A last line
// without an ending is still returned, and an empty file gives no lines. Bytes above 0x7F pass
// through unchanged.
TEST_F(DosFsTest, TextFileLines) {
    const std::string longLine(300, 'x');
    const std::string huge(10000, 'y');
    struct Case {
        const char* label;
        std::string content;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"crlf", "one\r\ntwo\r\n", {"one", "two"}},
        {"lf", "one\ntwo\n", {"one", "two"}},
        {"lone cr", "one\rtwo\r\rthree", {"one", "two", "", "three"}},
        {"mixed", "a\r\n\nb\n\r\nc", {"a", "", "b", "", "c"}},
        {"no final end", "last", {"last"}},
        {"empty", "", {}},
        {"only line end", "\r\n", {""}},
        {"ctrl-z",
         "one\r\ntwo\x1A"
         "three\r\n",
         {"one", "two"}},
        {"ctrl-z at line start", "one\n\x1A\n", {"one"}},
        {"cut at 255", longLine + "\r\nnext\n", {std::string(255, 'x'), "next"}},
        {"exactly 255", std::string(255, 'q') + "\n", {std::string(255, 'q')}},
        {"beyond buffer", huge + "\nend", {std::string(255, 'y'), "end"}},
        // CR as the last byte of one read and LF as the first of the next.
        {"split crlf", std::string(4095, 'p') + "\r\nafter", {std::string(255, 'p'), "after"}},
        {"high bytes", "\xe9\xc4\xb3\n", {"\xe9\xc4\xb3"}},
    };
    for (const auto& c : cases) {
        WriteFile("TEXT.TXT", c.content);
        dosfs::TextFile tf;
        ASSERT_TRUE(dosfs::OpenText(tf, "text.txt")) << c.label;
        std::vector<std::string> lines;
        std::string line;
        while (dosfs::ReadLine(tf, line)) lines.push_back(line);
        EXPECT_EQ(lines, c.expected) << c.label;
        // Once the end is reached, reading again keeps returning false.
        EXPECT_FALSE(dosfs::ReadLine(tf, line)) << c.label;
    }
    dosfs::TextFile missing;
    EXPECT_FALSE(dosfs::OpenText(missing, "absent.txt"));
}

// C is mapped to a directory that exists, Q is not mapped, and R is mapped to a directory that
// does not exist.
TEST_F(DosFsTest, DiskFreeOfMappedAndCurrentDrive) {
    MakeDir("c");
    SetEnv("ZOVUVARA_DRIVE_C", Host("c").c_str());
    SetEnv("ZOVUVARA_DRIVE_Q", nullptr);
    SetEnv("ZOVUVARA_DRIVE_R", Host("no-such-dir").c_str());

    std::error_code ec;
    auto space = std::filesystem::space(Root(), ec);
    ASSERT_FALSE(ec);
    const int64_t expected = static_cast<int64_t>(space.available);
    // 256 MiB of slack absorbs changes in free space made by other processes between the two
    // measurements.
    const int64_t slack = int64_t{256} << 20;  // other processes write meanwhile

    int64_t c = dosfs::DiskFree('C');
    EXPECT_GT(c, 0);
    EXPECT_LT(std::abs(c - expected), slack);
    EXPECT_LT(std::abs(dosfs::DiskFree('c') - expected), slack);
    // Upper- and lower-case letters and 0, for the current drive, all report the available bytes
    // of the file system holding the temporary root; an unmapped drive, a missing directory or a
    // non-letter gives -1.
    EXPECT_LT(std::abs(dosfs::DiskFree(0) - expected), slack);
    EXPECT_EQ(dosfs::DiskFree('Q'), -1);
    EXPECT_EQ(dosfs::DiskFree('R'), -1);
    EXPECT_EQ(dosfs::DiskFree('1'), -1);
}

}  // namespace

class MemoryFileTest : public DosFsTest {
  protected:
    // Memory files outlive a single test, so they are cleared before the base fixture tears down,
    // keeping later tests from seeing them.
    void TearDown() override {
        dosfs::ClearMemoryFiles();
        DosFsTest::TearDown();
    }
};

// A memory file put at a host path hides the disk file there, and one may also stand where nothing
// is on disk. Both are found case-insensitively, listed by FindFiles with their own size,
// attribute 0 and the lowest DOS time, and read through record and text files. They are never
// written, and a put does not change a handle already open. Deleting one uncovers the disk file it
// hid.
TEST_F(MemoryFileTest, FoundOpenedAndReadLikeAFileOnDisk) {
    MakeDir("BBS");
    WriteFile("BBS/OTHER.RA", "on disk");
    WriteFile("BBS/FILES.RA", "hidden by the memory file");
    dosfs::PutMemoryFile(Host("BBS/FILES.RA"), std::string("0123456789", 10));
    dosfs::PutMemoryFile(Host("BBS/LIMITS.RA"), "limits");
    SetEnv("ZOVUVARA_DRIVE_C", Root().c_str());

    EXPECT_EQ(dosfs::MapExisting("C:\\bbs\\files.ra"), Host("BBS/FILES.RA"));
    EXPECT_EQ(dosfs::MapExisting("bbs/Limits.Ra"), Host("BBS/LIMITS.RA"));
    EXPECT_FALSE(dosfs::MapExisting("bbs/limits.ra/"));
    EXPECT_FALSE(dosfs::MapExisting("bbs/nothing.ra"));
    auto found = dosfs::FindFiles("C:\\BBS\\*.RA", dosfs::kArchive);
    EXPECT_EQ(Names(found), (std::vector<std::string>{"FILES.RA", "LIMITS.RA", "OTHER.RA"}));
    // The listed size is that of the memory bytes (10), not of the 25-byte disk file beneath.
    EXPECT_EQ(found[0].size, 10);
    EXPECT_EQ(found[0].attr, 0);
    // Year offset 0, month 1, day 1 and time 0: the lowest date the DOS form can hold.
    EXPECT_EQ(found[0].dosTime, (uint32_t{(0 << 9) | (1 << 5) | 1} << 16));
    EXPECT_EQ(dosfs::GetAttributes("bbs/files.ra"), uint8_t{0});

    dosfs::RecordFile rf;
    dosfs::SetRecordMode(dosfs::RecordMode::ReadWrite);
    ASSERT_TRUE(dosfs::OpenRecordFile(rf, "bbs\\files.ra", 4));
    // 10 bytes in 4-byte records give 2, with "89" left over.
    EXPECT_EQ(dosfs::RecordCount(rf), 2);
    std::vector<uint8_t> record;
    ASSERT_TRUE(dosfs::ReadRecord(rf, 1, record));
    EXPECT_EQ(std::string(record.begin(), record.end()), "4567");
    EXPECT_FALSE(dosfs::ReadNextRecord(rf, record)) << "a record cut short is no record";
    EXPECT_FALSE(dosfs::WriteRecord(rf, {1, 2, 3, 4})) << "memory files are never written";
    // Seeking past the end succeeds, and reading there returns 0 bytes.
    EXPECT_TRUE(dosfs::Seek(rf.file, 100));
    char byte;
    EXPECT_EQ(dosfs::Read(rf.file, &byte, 1), 0);

    // An open file keeps its bytes when the file is put again.
    dosfs::PutMemoryFile(Host("BBS/FILES.RA"), "new");
    ASSERT_TRUE(dosfs::Seek(rf.file, 0));
    char text[10];
    // All 10 old bytes are still read after the file was put again as "new", while a fresh open
    // sees the 3 new bytes.
    EXPECT_EQ(dosfs::Read(rf.file, text, sizeof text), 10);
    dosfs::File now;
    ASSERT_TRUE(dosfs::OpenRead(now, "bbs/files.ra"));
    EXPECT_EQ(dosfs::Size(now), 3);

    dosfs::File created;
    // Create and OpenAppend both refuse a memory file.
    EXPECT_FALSE(dosfs::Create(created, "bbs/files.ra"));
    EXPECT_FALSE(dosfs::OpenAppend(created, "bbs/files.ra"));

    dosfs::TextFile tf;
    dosfs::PutMemoryFile(Host("ZOVUVARA.CFG"), "ONE\r\nTWO\x1AGONE");
    ASSERT_TRUE(dosfs::OpenText(tf, "zovuvara.cfg"));
    std::string line;
    std::vector<std::string> lines;
    while (dosfs::ReadLine(tf, line)) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"ONE", "TWO"}));

    // Deleting removes the memory file; the disk file it hid is there again.
    EXPECT_TRUE(dosfs::Delete("BBS/FILES.RA"));
    ASSERT_TRUE(dosfs::OpenRead(now, "bbs/files.ra"));
    // The disk file's text is 25 bytes long, so its size shows the disk file answered the open.
    EXPECT_EQ(dosfs::Size(now), 25);
    EXPECT_TRUE(dosfs::Delete("bbs/limits.ra"));
    EXPECT_FALSE(dosfs::MapExisting("bbs/limits.ra"));
    // Delete removed only the memory entry; the file on disk is still there.
    EXPECT_TRUE(Exists("BBS/FILES.RA"));
}

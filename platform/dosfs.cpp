/*
 * Maps DOS-style paths (drive letters, either separator, any letter case) onto host files and
 * offers DOS-like file services on them. Parse takes a path apart lexically, using drive roots
 * from ZOVUVARA_DRIVE_<letter> variables and the current directory; Walk and MatchName then match
 * each remaining component on disk ignoring case, and MapExisting, MapForCreate and HostPath build
 * on that. A process-wide map of memory files is looked up before the disk and can be found,
 * listed and read but never written. File wraps either a descriptor or shared memory bytes, and
 * RecordFile, TextFile and Replacement add fixed-size records, line reading and replace-by-rename
 * on top of it.
 */
#include "platform/dosfs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>

#include "platform/env.h"

namespace platform::dosfs {

namespace {

// Where Samba keeps the DOS attributes; sharing it lets both see the same hidden files.
constexpr const char* kDosAttribName = "user.DOSATTRIB";
// Only these bits live in the extended attribute; directory and read-only are worked out from stat
// each time.
constexpr uint8_t kStoredBits = kHidden | kSystem | kArchive;
// ReadLine keeps at most this many characters of a line, but still consumes the rest up to the
// line end.
constexpr size_t kMaxLine = 255;
constexpr size_t kTextBufferSize = 4096;

// DOS's default file mode is read/write; start-up switches to shared reading.
RecordMode g_recordMode = RecordMode::ReadWrite;

// Memory files by host path.
std::map<std::string, std::shared_ptr<const std::string>, std::less<>> g_memoryFiles;

// The result is shared, so a File opened on it keeps its bytes even after the entry is removed or
// replaced.
std::shared_ptr<const std::string> MemoryFile(const std::string& host) {
    if (g_memoryFiles.empty()) return nullptr;
    auto it = g_memoryFiles.find(host);
    return it == g_memoryFiles.end() ? nullptr : it->second;
}

// The names of the memory files in a directory.
std::vector<std::string> MemoryNamesIn(const std::string& dir) {
    std::vector<std::string> names;
    if (g_memoryFiles.empty()) return names;
    std::string prefix = dir;
    if (prefix.empty() || prefix.back() != '/') prefix += '/';
    // The map is sorted, so every key under the prefix lies together from lower_bound on; for dir
    // "/bbs" a key "/bbs/a/b" yields "a/b" and is skipped as not a direct child.
    for (auto it = g_memoryFiles.lower_bound(prefix);
         it != g_memoryFiles.end() && it->first.starts_with(prefix); ++it) {
        std::string_view name = std::string_view(it->first).substr(prefix.size());
        if (!name.empty() && name.find('/') == std::string_view::npos) names.emplace_back(name);
    }
    return names;
}

bool IsSep(char c) {
    return c == '\\' || c == '/';
}
bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
bool HasDrive(std::string_view path) {
    return path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':';
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// Empty components are dropped, so "a//b\" and "/a/b" both give {"a", "b"}.
std::vector<std::string> Components(std::string_view path) {
    std::vector<std::string> comps;
    size_t i = 0;
    while (i < path.size()) {
        size_t j = i;
        while (j < path.size() && !IsSep(path[j])) ++j;
        if (j > i) comps.emplace_back(path.substr(i, j - i));
        i = j + 1;
    }
    return comps;
}

// Adds exactly one '/': Join("/", "x") is "/x", Join("/bbs", "x") is "/bbs/x".
std::string Join(const std::string& dir, std::string_view name) {
    std::string path = dir;
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    return path;
}

std::optional<std::string> CurrentDir() {
    char buf[PATH_MAX];
    if (!getcwd(buf, sizeof buf)) return std::nullopt;
    return std::string(buf);
}

// Host directory of a drive letter, resolved so that it compares with getcwd().
std::optional<std::string> DriveRoot(char letter) {
    letter = Upper(letter);
    if (letter < 'A' || letter > 'Z') return std::nullopt;
    std::string dir = env::Get(std::string("ZOVUVARA_DRIVE_") + letter);
    if (dir.empty()) return std::nullopt;
    char real[PATH_MAX];
    if (!realpath(dir.c_str(), real)) return std::nullopt;
    return std::string(real);
}

// Matches on component boundaries: root "/bbs" holds "/bbs" and "/bbs/x" but not "/bbsold". "/"
// needs its own case because the character after it is never a '/'.
bool Contains(const std::string& root, const std::string& dir) {
    if (root == "/") return true;
    return dir.starts_with(root) && (dir.size() == root.size() || dir[root.size()] == '/');
}

// A path taken apart lexically: host components from "/", of which the first `exact` come
// from a drive root or the current directory and are used as they are; the others are
// matched against the disk.
struct Lexical {
    std::vector<std::string> comps;
    size_t exact = 0;
    bool dirOnly = false;  // written with a trailing separator
};

// Example: with ZOVUVARA_DRIVE_C=/bbs and current directory /bbs/files, "C:..\..\x" starts from
// {bbs, files} with floor size 1; the first ".." gives {bbs}, the second is held at the floor, and
// x gives {bbs, x} with exact 1.
std::optional<Lexical> Parse(std::string_view path) {
    // An embedded NUL is refused, since every later c_str() would cut the path there.
    if (path.empty() || path.find('\0') != std::string_view::npos) return std::nullopt;
    // A POSIX path starts at the file system's root, and ".." never climbs above the floor.
    std::string base = "/";
    std::string floor = "/";
    std::string_view rest = path;
    if (HasDrive(path)) {
        auto root = DriveRoot(path[0]);
        if (!root) return std::nullopt;
        // rest is empty for a bare "C:", which then stands for the drive's current directory.
        rest = path.substr(2);
        auto cwd = CurrentDir();
        // DOS keeps a current directory per drive; ours is the process's when it is on
        // that drive, else the drive's root.
        if (!rest.empty() && IsSep(rest[0]))
            base = *root;
        else
            base = (cwd && Contains(*root, *cwd)) ? *cwd : *root;
        floor = *root;
    } else if (path[0] == '\\') {
        // The current drive's root, or the file system's when no mapped drive holds the
        // current directory.
        char drive = CurrentDrive();
        // When no mapped drive holds the current directory, base and floor both stay "/".
        if (auto root = drive ? DriveRoot(drive) : std::nullopt) base = floor = *root;
    } else if (path[0] != '/') {
        auto cwd = CurrentDir();
        if (!cwd) return std::nullopt;
        base = *cwd;
    }

    Lexical lx;
    lx.comps = Components(base);
    // The base components are real host names already, so they are never matched again.
    lx.exact = lx.comps.size();
    size_t floorSize = Components(floor).size();
    for (std::string& comp : Components(rest)) {
        if (comp == ".") continue;
        if (comp == "..") {
            if (lx.comps.size() > floorSize) lx.comps.pop_back();
            // A ".." that climbs into the base shrinks exact, so a component pushed later at that
            // depth is matched on disk like any other.
            lx.exact = std::min(lx.exact, lx.comps.size());
            continue;
        }
        lx.comps.push_back(std::move(comp));
    }
    lx.dirOnly = IsSep(path.back());
    return lx;
}

// The first name of an open directory, in sorted order, that differs from `name` only in
// letter case; closes d.
std::optional<std::string> MatchIgnoringCase(DIR* d, std::string_view name) {
    // The smallest name in byte order wins, so the result does not depend on readdir's order. d is
    // closed whatever is found.
    std::optional<std::string> best;
    while (const dirent* e = readdir(d)) {
        std::string_view entry = e->d_name;
        if (SameIgnoringCase(entry, name) && (!best || entry < *best)) best = std::string(entry);
    }
    closedir(d);
    return best;
}

// The name in dir that stands for `name`: the exact one if present, else the first that
// differs only in letter case (files copied from DOS are upper case, Linux tools write
// lower case).
std::optional<std::string> MatchName(const std::string& dir, const std::string& name) {
    struct stat st;
    // lstat makes a dangling link count as the exact name, so it is not passed over for another
    // case.
    if (MemoryFile(Join(dir, name)) || lstat(Join(dir, name).c_str(), &st) == 0) return name;
    std::optional<std::string> best;
    for (const std::string& entry : MemoryNamesIn(dir))
        if (SameIgnoringCase(entry, name) && (!best || entry < *best)) best = entry;
    DIR* d = opendir(dir.c_str());
    if (!d) return best;
    std::optional<std::string> onDisk = MatchIgnoringCase(d, name);
    // Memory and disk candidates compete on the same byte-order rule.
    if (onDisk && (!best || *onDisk < *best)) best = onDisk;
    return best;
}

// Host path of the first `count` components, each matched on disk.
std::optional<std::string> Walk(const Lexical& lx, size_t count) {
    // count may be below comps.size(): MapForCreate walks only the parent. Any component without a
    // match makes the whole walk fail.
    std::string host = "/";
    for (size_t i = 0; i < lx.exact && i < count; ++i) host = Join(host, lx.comps[i]);
    for (size_t i = lx.exact; i < count; ++i) {
        auto name = MatchName(host, lx.comps[i]);
        if (!name) return std::nullopt;
        host = Join(host, *name);
    }
    return host;
}

// The last component as written: after the last separator or the drive.
std::string_view NamePart(std::string_view path) {
    // Examples: "C:\DIR\FILE.TXT" gives "FILE.TXT", "C:FILE" gives "FILE", and "DIR\" gives an
    // empty name.
    size_t start = HasDrive(path) ? 2 : 0;
    for (size_t i = path.size(); i > start; --i)
        if (IsSep(path[i - 1])) return path.substr(i);
    return path.substr(start);
}

// Backtracking match: '*' takes any run, '?' exactly one character (so "AB?" does not find "AB"),
// letters compare without ASCII case. For "A*C" against "ABBC", 'C' fails on both B's; each
// failure moves mark one on until 'C' meets the last character.
bool Glob(std::string_view pattern, std::string_view name) {
    size_t p = 0, n = 0;
    size_t star = std::string_view::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || Lower(pattern[p]) == Lower(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool WildMatch(std::string_view pattern, std::string_view name) {
    if (Glob(pattern, name)) return true;
    // As on DOS, "NAME.*" also finds a NAME without an extension, so "*.*" finds everything.
    if (pattern.ends_with(".*") && name.find('.') == std::string_view::npos)
        return Glob(pattern.substr(0, pattern.size() - 2), name);
    return false;
}

uint16_t Le16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t Le32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Attribute word out of user.DOSATTRIB: Samba's old hex text ("0x22") or its NDR blob.
uint32_t ReadDosAttrib(const std::string& host) {
    unsigned char buf[256];
    ssize_t n = getxattr(host.c_str(), kDosAttribName, buf, sizeof buf);
    if (n < 0) return 0;
    size_t len = static_cast<size_t>(n);
    if (len >= 2 && buf[0] == '0' && (buf[1] == 'x' || buf[1] == 'X')) {
        uint32_t value = 0;
        for (size_t i = 2; i < len; ++i) {
            unsigned char c = buf[i];
            int digit = (c >= '0' && c <= '9')   ? c - '0'
                        : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                        : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                 : -1;
            if (digit < 0) break;
            value = value * 16 + static_cast<uint32_t>(digit);
        }
        return value;
    }
    if (len < 4) return 0;
    uint16_t version = Le16(buf);
    if (Le16(buf + 2) != version) return 0;
    if (version >= 1 && version <= 3 && len >= 8) return Le32(buf + 4);
    if (version >= 4 && version <= 5 && len >= 12) return Le32(buf + 8);
    return 0;
}

// Read-only follows only the owner's write bit, not the group's or others'.
uint8_t AttributesOf(const std::string& host, const struct stat& st) {
    uint8_t attr = static_cast<uint8_t>(ReadDosAttrib(host) & kStoredBits);
    if (S_ISDIR(st.st_mode))
        attr |= kDirectory;
    else if (!S_ISREG(st.st_mode))
        attr |= kSystem;  // pipes and devices would hang or fail a reader: keep them out of sight
    if (!(st.st_mode & S_IWUSR)) attr |= kReadOnly;
    return attr;
}

// Date in the high 16 bits (year-1980 in bits 9-15, month 5-8, day 0-4), time in the low (hour
// 11-15, minute 5-10, second/2 0-4), so second 31 is stored as 15 and reads back as 30.
uint32_t PackDosTime(int year, int month, int day, int hour, int minute, int second) {
    uint32_t date = static_cast<uint32_t>(((year - 1980) << 9) | (month << 5) | day);
    uint32_t time = static_cast<uint32_t>((hour << 11) | (minute << 5) | (second / 2));
    return (date << 16) | time;
}

uint32_t DosTime(time_t t) {
    struct tm tm;
    // Local time, as DOS kept it; a time localtime_r cannot convert gives 0.
    if (!localtime_r(&t, &tm)) return 0;
    int year = tm.tm_year + 1900;
    // DOS dates run from 1980 to 2107; clamp rather than wrap.
    if (year < 1980) return PackDosTime(1980, 1, 1, 0, 0, 0);
    if (year > 2107) return PackDosTime(2107, 12, 31, 23, 59, 58);
    return PackDosTime(year, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

// A memory file gets the earliest DOS time and its byte count. stat follows links, so a dangling
// link has no entry and drops out of a listing; a directory's size is given as 0.
std::optional<DirEntry> MakeEntry(const std::string& dir, const std::string& name) {
    DirEntry entry;
    entry.name = name;
    entry.hostPath = Join(dir, name);
    if (auto bytes = MemoryFile(entry.hostPath)) {
        entry.size = static_cast<int64_t>(bytes->size());
        entry.dosTime = PackDosTime(1980, 1, 1, 0, 0, 0);
        return entry;
    }
    struct stat st;
    if (stat(entry.hostPath.c_str(), &st) != 0) return std::nullopt;
    entry.attr = AttributesOf(entry.hostPath, st);
    entry.size = S_ISDIR(st.st_mode) ? 0 : static_cast<int64_t>(st.st_size);
    entry.dosTime = DosTime(st.st_mtime);
    return entry;
}

// DOS's search rule: hidden, system and directory entries need their bit in the search
// attribute; the volume label is never found by a file search.
bool PassesSearch(uint8_t attr, uint8_t searchAttr) {
    if (attr & kVolumeId) return false;
    return (attr & (kHidden | kSystem | kDirectory) & ~searchAttr) == 0;
}

// Opens `name` relative to the directory descriptor at (AT_FDCWD: an absolute host path).
bool OpenHostAt(File& file, int at, const std::string& name, const std::string& host, int flags) {
    // Whatever the File held before is closed first, so reusing one never leaks a descriptor.
    Close(file);
    if (auto bytes = MemoryFile(host)) {
        if (flags & (O_CREAT | O_TRUNC | O_APPEND)) return false;
        file.memory = std::move(bytes);
        file.memoryPos = 0;
        file.hostPath = host;
        return true;
    }
    int fd;
    do {
        fd = openat(at, name.c_str(), flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    // O_RDONLY opens a directory too; DOS never does.
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        return false;
    }
    file.fd = fd;
    file.hostPath = host;
    return true;
}

bool OpenHost(File& file, const std::string& host, int flags) {
    return OpenHostAt(file, AT_FDCWD, host, host, flags);
}

// Next character of a text file without taking it when `take` is false; -1 at the end of
// the file or at a Ctrl-Z.
int NextChar(TextFile& tf, bool take) {
    if (tf.atEof) return -1;
    if (tf.pos == tf.end) {
        if (tf.buffer.empty()) tf.buffer.resize(kTextBufferSize);
        int64_t n = Read(tf.file, tf.buffer.data(), tf.buffer.size());
        if (n <= 0) {
            tf.atEof = true;
            return -1;
        }
        tf.pos = 0;
        tf.end = static_cast<size_t>(n);
    }
    unsigned char c = static_cast<unsigned char>(tf.buffer[tf.pos]);
    if (c == 0x1A) {
        tf.atEof = true;
        return -1;
    }
    if (take) ++tf.pos;
    return c;
}

}  // namespace

// Every component must exist. A trailing separator demands a directory, which a memory file never
// is.
std::optional<std::string> MapExisting(std::string_view path) {
    auto lx = Parse(path);
    if (!lx) return std::nullopt;
    auto host = Walk(*lx, lx->comps.size());
    if (!host) return std::nullopt;
    if (MemoryFile(*host)) return lx->dirOnly ? std::nullopt : host;
    struct stat st;
    if (stat(host->c_str(), &st) != 0) return std::nullopt;
    if (lx->dirOnly && !S_ISDIR(st.st_mode)) return std::nullopt;
    return host;
}

// Only the parent must exist and be a directory; the last name may be new. The check on the name
// as written refuses "DIR\", "." and "x\..", which would name no file.
std::optional<std::string> MapForCreate(std::string_view path) {
    std::string_view name = NamePart(path);
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    auto lx = Parse(path);
    if (!lx) return std::nullopt;
    auto dir = Walk(*lx, lx->comps.size() - 1);
    if (!dir) return std::nullopt;
    struct stat st;
    if (stat(dir->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    // Reusing an entry of another case keeps one file per DOS name (TAGLIST.RA replaces
    // taglist.ra instead of standing beside it).
    auto existing = MatchName(*dir, lx->comps.back());
    return Join(*dir, existing ? *existing : lx->comps.back());
}

// Never fails once Parse succeeds. Example: with C: at /bbs and no NEW there, "C:\NEW\File" gives
// "/bbs/NEW/File", keeping the unmatched tail's case and any trailing separator.
std::optional<std::string> HostPath(std::string_view path) {
    auto lx = Parse(path);
    if (!lx) return std::nullopt;
    std::string host = "/";
    // Below a missing component nothing can be matched: the rest stays as written.
    bool matching = true;
    for (size_t i = 0; i < lx->comps.size(); ++i) {
        const std::string& comp = lx->comps[i];
        if (i >= lx->exact && matching) {
            if (auto name = MatchName(host, comp)) {
                host = Join(host, *name);
                continue;
            }
            matching = false;
        }
        host = Join(host, comp);
    }
    if (lx->dirOnly && host.back() != '/') host += '/';
    return host;
}

// The longest root holding the current directory wins: with A at /bbs and B at /bbs/files, a
// current directory /bbs/files/x is on B. A tie stays with the earlier letter, and 0 means no
// mapped drive.
char CurrentDrive() {
    auto cwd = CurrentDir();
    if (!cwd) return 0;
    char best = 0;
    size_t bestLength = 0;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        auto root = DriveRoot(letter);
        if (root && Contains(*root, *cwd) && (best == 0 || root->size() > bestLength)) {
            best = letter;
            bestLength = root->size();
        }
    }
    return best;
}

std::vector<DirEntry> FindFiles(std::string_view pattern, uint8_t searchAttr) {
    std::vector<DirEntry> found;
    std::string_view name = NamePart(pattern);
    if (name.empty() || name == "." || name == "..") return found;
    // dirPart keeps its trailing separator, so MapExisting requires a directory there; "C:*.TXT"
    // leaves "C:", the drive's current directory, and an empty part means the process's.
    std::string_view dirPart = pattern.substr(0, pattern.size() - name.size());
    auto dir = MapExisting(dirPart.empty() ? std::string_view(".") : dirPart);
    if (!dir) return found;

    // Without wildcards the name is looked up once, ignoring case, like any path.
    if (name.find_first_of("*?") == std::string_view::npos) {
        auto match = MatchName(*dir, std::string(name));
        auto entry = match ? MakeEntry(*dir, *match) : std::nullopt;
        if (entry && PassesSearch(entry->attr, searchAttr)) found.push_back(std::move(*entry));
        return found;
    }

    // Memory files first: they hide files of the same name on disk.
    std::vector<std::string> inMemory = MemoryNamesIn(*dir);
    for (const std::string& entryName : inMemory) {
        if (!WildMatch(name, entryName)) continue;
        auto entry = MakeEntry(*dir, entryName);
        if (entry && PassesSearch(entry->attr, searchAttr)) found.push_back(std::move(*entry));
    }
    DIR* d = opendir(dir->c_str());
    if (!d) return found;
    while (const dirent* e = readdir(d)) {
        std::string_view entryName = e->d_name;
        if (entryName == "." || entryName == ".." || !WildMatch(name, entryName)) continue;
        // Only names equal byte for byte are hidden; a disk name differing from a memory name in
        // case is still listed.
        if (std::find(inMemory.begin(), inMemory.end(), entryName) != inMemory.end()) continue;
        auto entry = MakeEntry(*dir, std::string(entryName));
        if (entry && PassesSearch(entry->attr, searchAttr)) found.push_back(std::move(*entry));
    }
    closedir(d);
    // Results come back in byte order of name, whatever the order of memory and disk.
    std::sort(found.begin(), found.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return found;
}

// The whole list is built; the first by name is returned.
std::optional<DirEntry> FindFirst(std::string_view pattern, uint8_t searchAttr) {
    auto found = FindFiles(pattern, searchAttr);
    if (found.empty()) return std::nullopt;
    return std::move(found.front());
}

std::optional<uint8_t> GetAttributes(std::string_view path) {
    auto host = MapExisting(path);
    if (!host) return std::nullopt;
    if (MemoryFile(*host)) return uint8_t{0};
    struct stat st;
    if (stat(host->c_str(), &st) != 0) return std::nullopt;
    return AttributesOf(*host, st);
}

// Only hidden, system and archive are written; the directory and read-only bits are ignored. "0x"
// plus at most two hex digits and the NUL fits text.
bool SetAttributes(std::string_view path, uint8_t attr) {
    auto host = MapExisting(path);
    if (!host) return false;
    if (MemoryFile(*host)) return true;  // an ordinary file stays one
    // Samba's legacy form: hex text with its NUL.
    char text[8];
    int length = std::snprintf(text, sizeof text, "0x%x", attr & kStoredBits);
    if (setxattr(host->c_str(), kDosAttribName, text, static_cast<size_t>(length) + 1, 0) == 0)
        return true;
    // Without user xattrs every file stays ordinary.
    return errno == ENOTSUP || errno == EOPNOTSUPP;
}

// Drive 0 means the current directory. f_bavail counts the blocks free to unprivileged users, in
// f_frsize units; an unmapped drive or failing statvfs gives -1.
int64_t DiskFree(char drive) {
    std::string dir = ".";
    if (drive != 0) {
        auto root = DriveRoot(drive);
        if (!root) return -1;
        dir = *root;
    }
    struct statvfs vfs;
    if (statvfs(dir.c_str(), &vfs) != 0) return -1;
    return static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
}

// A memory file is removed from the map only, leaving any disk file of the same path. unlink does
// not remove directories, so deleting one fails.
bool Delete(std::string_view path) {
    auto host = MapExisting(path);
    if (host && MemoryFile(*host)) {
        g_memoryFiles.erase(*host);
        return true;
    }
    return host && unlink(host->c_str()) == 0;
}

// Read only when OpenRecordFile runs; files already open keep their mode.
void SetRecordMode(RecordMode mode) {
    g_recordMode = mode;
}
RecordMode GetRecordMode() {
    return g_recordMode;
}

// The moved-from File is left closed, so its destructor closes nothing.
File::File(File&& other) noexcept
    : fd(other.fd),
      hostPath(std::move(other.hostPath)),
      memory(std::move(other.memory)),
      memoryPos(other.memoryPos) {
    other.fd = -1;
    other.hostPath.clear();
    other.memory.reset();
}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        Close(*this);
        fd = other.fd;
        hostPath = std::move(other.hostPath);
        memory = std::move(other.memory);
        memoryPos = other.memoryPos;
        other.fd = -1;
        other.hostPath.clear();
        other.memory.reset();
    }
    return *this;
}

File::~File() {
    Close(*this);
}

bool OpenRead(File& file, std::string_view path) {
    auto host = MapExisting(path);
    return host && OpenHost(file, *host, O_RDONLY);
}

Directory::~Directory() {
    CloseDirectory(*this);
}

// path is stored even on failure. OpenReadIn appends a name to it directly, so that fallback
// resolves as meant only when the path ends with a separator.
bool OpenDirectory(Directory& dir, std::string_view path) {
    CloseDirectory(dir);
    dir.path = path;
    auto host = MapExisting(path);
    if (!host) return false;
    int fd;
    do {
        fd = open(host->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    dir.fd = fd;
    dir.hostPath = *host;
    return true;
}

void CloseDirectory(Directory& dir) {
    if (dir.fd >= 0) close(dir.fd);
    dir.fd = -1;
    dir.hostPath.clear();
}

// The name is opened relative to the held descriptor, so the directory is not resolved again.
// Names with a separator or NUL, or "." and "..", skip straight to the whole-path route.
bool OpenReadIn(File& file, const Directory& dir, std::string_view name) {
    bool plainName = !name.empty() && name != "." && name != ".." &&
                     name.find_first_of(std::string_view("\\/\0", 3)) == std::string_view::npos;
    if (dir.fd >= 0 && plainName) {
        std::string exact(name);
        if (OpenHostAt(file, dir.fd, exact, Join(dir.hostPath, exact), O_RDONLY)) return true;
        // Nothing of that exact name, not even a dangling link: the name in another case.
        struct stat st;
        if (errno == ENOENT && fstatat(dir.fd, exact.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 &&
            errno == ENOENT) {
            // fdopendir takes over the descriptor and MatchIgnoringCase closes it, so a duplicate
            // is handed over and dir.fd stays open.
            int listing = dup(dir.fd);
            DIR* d = listing >= 0 ? fdopendir(listing) : nullptr;
            // When fdopendir fails the duplicate is still ours to close.
            if (!d && listing >= 0) close(listing);
            if (d) {
                // The duplicate shares the reading position: start from the first entry.
                rewinddir(d);
                auto other = MatchIgnoringCase(d, name);
                if (other && OpenHostAt(file, dir.fd, *other, Join(dir.hostPath, *other), O_RDONLY))
                    return true;
            }
        }
    }
    // Whatever the held directory cannot settle, the whole path settles as it always did.
    return OpenRead(file, dir.path + std::string(name));
}

bool OpenReadWrite(File& file, std::string_view path) {
    auto host = MapExisting(path);
    return host && OpenHost(file, *host, O_RDWR);
}

bool Create(File& file, std::string_view path) {
    auto host = MapForCreate(path);
    return host && OpenHost(file, *host, O_RDWR | O_CREAT | O_TRUNC);
}

bool OpenAppend(File& file, std::string_view path) {
    auto host = MapForCreate(path);
    return host && OpenHost(file, *host, O_WRONLY | O_CREAT | O_APPEND);
}

// Loops until count bytes or the end, so a short count means the end was reached; -1 for an error
// or a closed File. Both kinds of file advance their position.
int64_t Read(File& file, void* buffer, size_t count) {
    if (file.memory) {
        auto size = static_cast<int64_t>(file.memory->size());
        if (file.memoryPos >= size) return 0;
        size_t n = std::min(count, static_cast<size_t>(size - file.memoryPos));
        std::copy_n(file.memory->data() + file.memoryPos, n, static_cast<char*>(buffer));
        file.memoryPos += static_cast<int64_t>(n);
        return static_cast<int64_t>(n);
    }
    if (file.fd < 0) return -1;
    char* p = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < count) {
        ssize_t n = read(file.fd, p + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
}

// Loops until everything is written; an error after a partial write still gives -1.
int64_t Write(File& file, const void* buffer, size_t count) {
    if (file.fd < 0) return -1;
    const char* p = static_cast<const char*>(buffer);
    size_t done = 0;
    while (done < count) {
        ssize_t n = write(file.fd, p + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
}

// Leaves the position alone: pread for a disk file, memoryPos untouched for a memory file.
int64_t ReadAt(File& file, void* buffer, size_t count, int64_t offset) {
    if (file.memory && offset >= 0) {
        auto size = static_cast<int64_t>(file.memory->size());
        if (offset >= size) return 0;
        size_t n = std::min(count, static_cast<size_t>(size - offset));
        std::copy_n(file.memory->data() + offset, n, static_cast<char*>(buffer));
        return static_cast<int64_t>(n);
    }
    if (file.fd < 0 || offset < 0) return -1;
    char* p = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < count) {
        ssize_t n = pread(file.fd, p + done, count - done,
                          static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
}

// A memory file accepts a position past its end; reads there return 0.
bool Seek(File& file, int64_t offset) {
    if (file.memory && offset >= 0) {
        file.memoryPos = offset;
        return true;
    }
    return file.fd >= 0 && offset >= 0 && lseek(file.fd, offset, SEEK_SET) == offset;
}

int64_t Size(File& file) {
    if (file.memory) return static_cast<int64_t>(file.memory->size());
    struct stat st;
    if (file.fd < 0 || fstat(file.fd, &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

// fsync waits until the data is on the disk.
bool Flush(File& file) {
    if (file.memory) return true;  // nothing was written
    return file.fd >= 0 && fsync(file.fd) == 0;
}

void Close(File& file) {
    if (file.fd >= 0) close(file.fd);
    file.fd = -1;
    file.hostPath.clear();
    file.memory.reset();
    file.memoryPos = 0;
}

// The file must exist; nothing is created. In ReadShared mode it is opened read-only, so record
// writes then fail. recordSize is stored even when opening fails.
bool OpenRecordFile(RecordFile& rf, std::string_view path, size_t recordSize) {
    Close(rf.file);
    rf.recordSize = recordSize;
    if (recordSize == 0) return false;
    if (g_recordMode == RecordMode::ReadShared) return OpenRead(rf.file, path);
    return OpenReadWrite(rf.file, path);
}

bool CreateRecordFile(RecordFile& rf, std::string_view path, size_t recordSize) {
    Close(rf.file);
    rf.recordSize = recordSize;
    return recordSize != 0 && Create(rf.file, path);
}

// A partial record at the end is not counted: 1000 bytes of 128-byte records give 7.
int64_t RecordCount(RecordFile& rf) {
    int64_t size = Size(rf.file);
    if (size < 0 || rf.recordSize == 0) return -1;
    return size / static_cast<int64_t>(rf.recordSize);
}

bool ReadRecord(RecordFile& rf, int64_t k, std::vector<uint8_t>& out) {
    if (k < 0 || rf.recordSize == 0) return false;
    int64_t size = static_cast<int64_t>(rf.recordSize);
    // Checked before multiplying, so k * size cannot overflow int64_t.
    if (k > INT64_MAX / size) return false;
    return Seek(rf.file, k * size) && ReadNextRecord(rf, out);
}

// Reads at the current position; a short final record gives false.
bool ReadNextRecord(RecordFile& rf, std::vector<uint8_t>& out) {
    if (rf.recordSize == 0) return false;
    out.resize(rf.recordSize);
    return Read(rf.file, out.data(), out.size()) == static_cast<int64_t>(rf.recordSize);
}

// Writes at the current position; the record must be exactly recordSize bytes.
bool WriteRecord(RecordFile& rf, const std::vector<uint8_t>& record) {
    if (rf.recordSize == 0 || record.size() != rf.recordSize) return false;
    return Write(rf.file, record.data(), record.size()) == static_cast<int64_t>(record.size());
}

Replacement::~Replacement() {
    AbandonReplace(*this);
}

// The temporary file sits in the target's directory, so the rename in CommitReplace stays within
// one file system. An existing target that is not a regular file, after following links, is
// refused.
bool CreateReplacing(Replacement& rep, std::string_view path) {
    AbandonReplace(rep);
    auto target = MapForCreate(path);
    if (!target) return false;
    // A link stays a link: the file it points to is the one replaced.
    char real[PATH_MAX];
    struct stat st;
    bool exists = lstat(target->c_str(), &st) == 0;
    if (exists && S_ISLNK(st.st_mode)) {
        if (!realpath(target->c_str(), real)) return false;
        *target = real;
        exists = stat(target->c_str(), &st) == 0;
    }
    if (exists && !S_ISREG(st.st_mode)) return false;

    size_t slash = target->rfind('/');
    std::string dir = target->substr(0, slash + 1);
    // Hidden and unlike any DOS name, so that no search of the host's finds it.
    std::string temp = dir + ".zv-" + target->substr(slash + 1) + ".XXXXXX";
    // mkostemp fills in the X's and creates the file with mode 0600, hence the explicit fchmod
    // below.
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    mode_t mode;
    if (exists) {
        mode = st.st_mode & 07777;
        // The owner is kept where we may (as root for another user's BBS); elsewhere the
        // new file is ours, as a newly created one would be.
        int kept = fchown(fd, st.st_uid, st.st_gid);
        (void)kept;
    } else {
        // umask can only be read by setting it, so it is set and at once restored.
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    if (fchmod(fd, mode) != 0) {
        close(fd);
        unlink(temp.c_str());
        return false;
    }
    rep.file.fd = fd;
    rep.file.hostPath = temp;
    rep.targetHost = *target;
    return true;
}

// The target is replaced by rename only after the data is flushed and closed; on any failure the
// temporary file is removed and the target is left as it was. Either way targetHost is cleared, so
// the destructor's AbandonReplace finds nothing to undo.
bool CommitReplace(Replacement& rep) {
    if (rep.file.fd < 0) return false;
    std::string temp = rep.file.hostPath;
    bool ok = Flush(rep.file);
    // The descriptor is closed even when the flush failed, so it never leaks.
    ok = close(rep.file.fd) == 0 && ok;
    rep.file.fd = -1;
    rep.file.hostPath.clear();
    if (ok) ok = rename(temp.c_str(), rep.targetHost.c_str()) == 0;
    if (!ok) {
        unlink(temp.c_str());
        rep.targetHost.clear();
        return false;
    }
    // The rename itself must survive a crash too.
    std::string dir = rep.targetHost.substr(0, rep.targetHost.rfind('/') + 1);
    int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    rep.targetHost.clear();
    return true;
}

// Only the temporary file is removed; the target is never touched.
void AbandonReplace(Replacement& rep) {
    if (rep.file.fd >= 0) {
        std::string temp = rep.file.hostPath;
        Close(rep.file);
        unlink(temp.c_str());
    }
    rep.targetHost.clear();
}

// The key must be a host path in the form Join builds, such as "/dir/name", to be found. The bytes
// are copied into a new string, so Files already open keep the old contents.
void PutMemoryFile(const std::string& hostPath, std::string_view bytes) {
    g_memoryFiles[hostPath] = std::make_shared<const std::string>(bytes);
}

void RemoveMemoryFile(const std::string& hostPath) {
    g_memoryFiles.erase(hostPath);
}

void ClearMemoryFiles() {
    g_memoryFiles.clear();
}

// All buffer state is reset, so one TextFile can be reused across files.
bool OpenText(TextFile& tf, std::string_view path) {
    tf.buffer.assign(kTextBufferSize, 0);
    tf.pos = 0;
    tf.end = 0;
    tf.atEof = false;
    return OpenRead(tf.file, path);
}

// CR, LF and CRLF each end a line. False only when nothing is left at the start of a call:
// "AB\r\nCD" then Ctrl-Z gives "AB", "CD", then false.
bool ReadLine(TextFile& tf, std::string& line) {
    line.clear();
    int c = NextChar(tf, true);
    if (c < 0) return false;
    for (; c >= 0; c = NextChar(tf, true)) {
        if (c == '\n') return true;
        if (c == '\r') {
            // Peeks after a CR, so a lone CR does not consume the first character of the next
            // line.
            if (NextChar(tf, false) == '\n') NextChar(tf, true);
            return true;
        }
        if (line.size() < kMaxLine) line.push_back(static_cast<char>(c));
    }
    return true;  // a last line without a line end
}

}  // namespace platform::dosfs

/*
 * Gives the fuzz targets a shared scratch directory and a fake caller's line. Scratch makes the
 * directory once and registers its removal at exit. PutScratchFile keeps each file as a dosfs
 * memory file under that path, so only its subdirectories touch the disk. InScratch makes the
 * directory current for one input and restores the old one afterwards, which is why
 * KeepArtifactsHere makes artifact paths absolute first. The fake driver appends whatever is sent
 * to Line and hands keys out from it.
 */
#include "tests/fuzz/scratch.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/dosfs.h"

namespace fuzzsupport {
namespace {

std::vector<std::string> madeDirectories;  // below the scratch directory, made in order
int home = -1;

void RemoveScratch() {
    platform::dosfs::ClearMemoryFiles();
    // Removed in reverse order of making, so a child goes before its parent; rmdir fails on a
    // directory that still holds entries.
    for (auto it = madeDirectories.rbegin(); it != madeDirectories.rend(); ++it) rmdir(it->c_str());
    rmdir(Scratch().c_str());
}

}  // namespace

const std::string& Scratch() {
    static const std::string dir = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zv-fuzz.XXXXXX";
        // mkdtemp rewrites the XXXXXX in place, so the pattern's own buffer is passed.
        if (!mkdtemp(pattern.data())) abort();
        char real[PATH_MAX];
        if (!realpath(pattern.c_str(), real)) abort();
        return std::string(real);
    }();
    // A function-local static, so the exit handler is registered only once per process.
    static const bool cleanup = std::atexit(RemoveScratch) == 0;
    (void)cleanup;
    return dir;
}

std::string PutScratchFile(const std::string& name, const uint8_t* data, size_t size) {
    std::string host = Scratch();
    size_t start = 0;
    for (size_t slash; (slash = name.find('/', start)) != std::string::npos; start = slash + 1) {
        host += "/" + name.substr(start, slash - start);
        // For "HDR/FDB1.HDR", scratch/HDR is made and the file stored as scratch/HDR/FDB1.HDR. A
        // mkdir that fails, for instance because the directory exists, is not recorded.
        if (mkdir(host.c_str(), 0700) == 0) madeDirectories.push_back(host);
    }
    host += "/" + name.substr(start);
    platform::dosfs::PutMemoryFile(
        host, std::string_view(reinterpret_cast<const char*>(data), data ? size : 0));
    return host;
}

InScratch::InScratch() {
    // The descriptor is opened once and kept for every later input.
    if (home < 0) home = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (home < 0 || chdir(Scratch().c_str()) != 0) abort();
}

InScratch::~InScratch() {
    if (fchdir(home) != 0) abort();
}

void KeepArtifactsHere(int* argc, char*** argv) {
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) abort();
    // The arguments as given, a relative artifact path made absolute, and the prefix
    // added when none was given.
    static std::vector<std::string> texts;
    // Static, because *argv still points into these after the call returns.
    static std::vector<char*> args;
    texts.assign(*argv, *argv + *argc);
    bool given = false;
    for (std::string& arg : texts) {
        for (std::string_view flag : {"-artifact_prefix=", "-exact_artifact_path="}) {
            if (!arg.starts_with(flag)) continue;
            given = true;
            std::string value = arg.substr(flag.size());
            // Run from /work, "-artifact_prefix=crashes/" becomes
            // "-artifact_prefix=/work/crashes/".
            if (!value.empty() && value[0] != '/') arg = std::string(flag) + cwd + "/" + value;
        }
    }
    if (!given) texts.push_back(std::string("-artifact_prefix=") + cwd + "/");
    args.clear();
    for (std::string& text : texts) args.push_back(text.data());
    args.push_back(nullptr);
    *argc = static_cast<int>(texts.size());
    *argv = args.data();
}

void ShortenRepeats(std::string& text) {
    constexpr uint8_t kAvatarLead = 0x16;
    constexpr uint8_t kAvatarRepeat = 0x19;
    constexpr uint8_t kMaxRepeatCount = 3;
    for (size_t i = 0; i < text.size(); ++i) {
        if (static_cast<uint8_t>(text[i]) != kAvatarRepeat) continue;
        bool withPattern = i > 0 && static_cast<uint8_t>(text[i - 1]) == kAvatarLead;
        // Without the lead, the count is two bytes after 0x19; with it, the pattern length is
        // skipped too. For 16 19 02 41 42 09, the count sits at index 5 and 09 & 3 gives 1.
        size_t count =
            withPattern && i + 1 < text.size() ? i + 2 + static_cast<uint8_t>(text[i + 1]) : i + 2;
        if (count < text.size()) text[count] = static_cast<char>(text[count] & kMaxRepeatCount);
    }
}

FakeLine Line;

namespace {

bool Detect() {
    return false;
}
bool InitPort(uint16_t) {
    return true;
}
void OpenPort(uint16_t, uint16_t, uint8_t, char, uint8_t) {}
void SendText(std::string_view text) {
    Line.sent += text;
}
uint8_t ReceiveChar() {
    // Each read while keysWaiting returns nextKey and then increments it; otherwise it returns 0.
    return Line.keysWaiting ? Line.nextKey++ : 0;
}
bool CharWaiting() {
    return Line.keysWaiting;
}
bool CarrierDetect() {
    return true;
}
void PurgeInput() {}
void HangUp() {}
uint16_t PortNumber() {
    return 1;
}

}  // namespace

// Positional initialisation: the order must match comms::Driver's fields.
const comms::Driver kFakeLineDriver = {Detect,      InitPort,    OpenPort,      SendText,
                                       ReceiveChar, CharWaiting, CarrierDetect, PurgeInput,
                                       HangUp,      PortNumber};

}  // namespace fuzzsupport

// Running another program while the caller waits. On DOS the lister gave the free top
// of its heap back first; here the program is a child process that gets the sysop's
// console and nothing else of ours.
#include <errno.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "door/keys.h"
#include "platform/console.h"
#include "platform/dosfs.h"

namespace door {
namespace {

// DOS's errors of a program start.
constexpr uint16_t kDosAccessDenied = 5;
constexpr uint16_t kDosNoMemory = 8;
constexpr uint16_t kDosBadFormat = 11;
// The child could not be started; its parent is told why through a pipe.
constexpr int kExecFailed = 127;
// Where close_range is missing, descriptors up to this are marked by hand.
constexpr int kMaxDescriptors = 65536;

uint16_t DosError(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
        case ELOOP:
        case ENAMETOOLONG:
            return kDosFileNotFound;
        case ENOEXEC:
            return kDosBadFormat;
        case ENOMEM:
        case E2BIG:
            return kDosNoMemory;
        default:
            return kDosAccessDenied;
    }
}

// The arguments of a command line: separated by blanks, with "..." holding blanks in one
// argument. No shell ever sees the line.
std::vector<std::string> SplitArguments(const std::string& line) {
    std::vector<std::string> args;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            inArgument = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inArgument) args.push_back(current);
            current.clear();
            inArgument = false;
        } else {
            current.push_back(c);
            inArgument = true;
        }
    }
    if (inArgument) args.push_back(current);
    return args;
}

// Marks every descriptor above standard error to close at exec: the caller's line and
// the files of the lister stay ours.
void CloseOthersOnExec() {
    if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
    struct rlimit limit {};
    int highest = kMaxDescriptors;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < static_cast<rlim_t>(highest))
        highest = static_cast<int>(limit.rlim_cur);
    for (int fd = 3; fd < highest; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// In the child after fork: only async-signal-safe calls.
[[noreturn]] void StartChild(const char* path, char* const* argv, int inFd, int outFd,
                             int errorPipe) {
    int nullFd = -1;
    if (inFd < 0 || outFd < 0) nullFd = open("/dev/null", O_RDWR);
    dup2(inFd >= 0 ? inFd : nullFd, STDIN_FILENO);
    dup2(outFd >= 0 ? outFd : nullFd, STDOUT_FILENO);
    dup2(outFd >= 0 ? outFd : nullFd, STDERR_FILENO);
    CloseOthersOnExec();
    for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGHUP, SIGTERM}) signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execv(path, argv);
    int error = errno;
    ssize_t written = write(errorPipe, &error, sizeof error);
    (void)written;
    _exit(kExecFailed);
}

uint16_t RunChild(const std::string& path, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    int errorPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) != 0) return kDosNoMemory;
    int inFd = platform::console::InputFd();
    int outFd = platform::console::OutputFd();
    platform::console::Suspend();
    // Ctrl-C and Ctrl-\ at the console are the child's while it has the terminal, as
    // system() does it.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction oldInt {};
    struct sigaction oldQuit {};
    sigaction(SIGINT, &ignore, &oldInt);
    sigaction(SIGQUIT, &ignore, &oldQuit);

    pid_t pid = fork();
    if (pid == 0) StartChild(path.c_str(), argv.data(), inFd, outFd, errorPipe[1]);
    close(errorPipe[1]);
    std::optional<int> startError;
    if (pid < 0) {
        startError = errno;
    } else {
        int error = 0;
        ssize_t n;
        do {
            n = read(errorPipe[0], &error, sizeof error);
        } while (n < 0 && errno == EINTR);
        if (n == static_cast<ssize_t>(sizeof error)) startError = error;
    }
    close(errorPipe[0]);
    int status = 0;
    if (pid > 0)
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }

    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    platform::console::Resume();

    if (startError) return DosError(*startError);
    if (WIFEXITED(status)) return static_cast<uint16_t>(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return static_cast<uint16_t>(128 + WTERMSIG(status));
    return 0;
}

}  // namespace

uint16_t RunWithHeapShrunk(const std::string& program, const std::string& commandLine) {
    // Found by the rules of every other file: drive letters, either separator, names in
    // any letter case, relative to the current directory; no search of a path.
    std::optional<std::string> host = platform::dosfs::MapExisting(program);
    if (program.empty() || !host) return kDosFileNotFound;
    return RunChild(*host, SplitArguments(commandLine));
}

}  // namespace door

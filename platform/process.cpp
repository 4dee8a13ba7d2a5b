#include "platform/process.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <optional>

#include "platform/console.h"
#include "platform/line.h"
#include "platform/pc_hardware.h"

namespace platform::process {
namespace {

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

// The lister keeps the caller's line without blocking; a child reads and writes it as any
// program does. Opened anew, the line gets a description of the child's own, so the
// lister's flags stay as they are; a socket cannot be opened anew and is handed as it is.
int OwnDescription(const char* path, int fd, int mode) {
    if (!path) return fd;
    int fresh = open(path, mode | O_NOCTTY);
    return fresh >= 0 ? fresh : fd;
}

// A terminal that is not ours (the sysop's console in a remote call) becomes the
// controlling terminal of a session of the child's own, so that a shell has job control
// there. The session is led by a small process of ours that lets the terminal go before
// it ends: a session leader that ends with its terminal would hang up every terminal but
// a pseudo-terminal, the console under the lister's feet included. The program itself
// goes on in the caller's process; the leader returns its exit code. In the child after
// fork: only async-signal-safe calls.
void LeadSessionOn(int ttyFd, int errorPipe) {
    if (setsid() < 0) return;
    // Refused when it leads another session: the program runs without job control.
    ioctl(ttyFd, TIOCSCTTY, 0);
    pid_t program = fork();
    if (program <= 0) return;  // the program, or no second process: it goes on here
    close(errorPipe);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGHUP, &ignore, nullptr);
    int status = 0;
    while (waitpid(program, &status, 0) < 0 && errno == EINTR) {
    }
    ioctl(ttyFd, TIOCNOTTY);
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

// In the child after fork: only async-signal-safe calls.
[[noreturn]] void StartChild(const char* path, char* const* argv, int inFd, int outFd,
                             const char* inPath, const char* outPath, bool ownSession,
                             int errorPipe) {
    int nullFd = -1;
    if (inFd < 0 || outFd < 0) nullFd = open("/dev/null", O_RDWR);
    inFd = OwnDescription(inPath, inFd, O_RDONLY);
    outFd = OwnDescription(outPath, outFd, O_WRONLY);
    dup2(inFd >= 0 ? inFd : nullFd, STDIN_FILENO);
    dup2(outFd >= 0 ? outFd : nullFd, STDOUT_FILENO);
    dup2(outFd >= 0 ? outFd : nullFd, STDERR_FILENO);
    CloseOthersOnExec();
    if (ownSession) LeadSessionOn(STDIN_FILENO, errorPipe);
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

// True when the descriptor is our controlling terminal.
bool IsOurTerminal(int fd) {
    return fd >= 0 && isatty(fd) && tcgetsid(fd) == getsid(0);
}

// A child that took our controlling terminal's foreground and could not give it back
// (killed) would leave us in the background, where setting the terminal's modes stops
// the program: the foreground comes back to us.
void TakeForegroundBack(int fd) {
    pid_t ours = getpgrp();
    if (tcgetpgrp(fd) == ours) return;
    sigset_t ttou;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigset_t old;
    pthread_sigmask(SIG_BLOCK, &ttou, &old);
    tcsetpgrp(fd, ours);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace

ChildResult Run(const std::string& hostPath, const std::vector<std::string>& args, int inFd,
                int outFd) {
    ChildResult result;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(hostPath.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    int errorPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) != 0) {
        result.dosError = kDosNoMemory;
        return result;
    }
    bool console = inFd < 0 && outFd < 0;
    if (console) {
        inFd = console::InputFd();
        outFd = console::OutputFd();
    }
    // Paths are built before fork: the child may only make async-signal-safe calls.
    std::string inPath = "/proc/self/fd/" + std::to_string(inFd);
    std::string outPath = "/proc/self/fd/" + std::to_string(outFd);
    // On the console: a terminal of ours stays in our session (the child may take its
    // foreground and gives it back); any other gets a session of the child's own.
    bool ourTerminal = console && IsOurTerminal(inFd);
    bool foreground = ourTerminal && tcgetpgrp(inFd) == getpgrp();
    bool ownSession = console && inFd >= 0 && isatty(inFd) && !ourTerminal;
    console::Suspend();
    // What the lister sent comes before what the child sends.
    if (!console) line::FinishAll();
    // A child on the caller's line reads the caller's keys itself: the serial hardware
    // stops taking bytes off the line until it ends, and a terminal line is as the
    // caller's terminal programs expect it.
    if (!console) {
        pc::HoldReception(true);
        line::LendToProgram(true);
    }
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
    if (pid == 0)
        StartChild(hostPath.c_str(), argv.data(), inFd, outFd, console ? nullptr : inPath.c_str(),
                   console ? nullptr : outPath.c_str(), ownSession, errorPipe[1]);
    close(errorPipe[1]);
    std::optional<int> startError;
    int status = 0;
    if (pid < 0) {
        startError = errno;
    } else {
        int error = 0;
        ssize_t n;
        do {
            n = read(errorPipe[0], &error, sizeof error);
        } while (n < 0 && errno == EINTR);
        if (n == static_cast<ssize_t>(sizeof error)) startError = error;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    close(errorPipe[0]);
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    if (foreground) TakeForegroundBack(inFd);
    if (!console) {
        line::LendToProgram(false);
        pc::HoldReception(false);
    }
    console::Resume();

    if (startError) {
        result.dosError = DosError(*startError);
        return result;
    }
    result.started = true;
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.exitCode = 128 + WTERMSIG(status);
    return result;
}

}  // namespace platform::process

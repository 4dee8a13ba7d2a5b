#include "platform/exit.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/console.h"

namespace platform::exitpath {
namespace {

struct ExitState {
    std::vector<Step> steps;
    Step hangUpHandler = nullptr;
    bool ending = false;
};
ExitState state;

// Set by the handlers; acted on at the next wait, where ending the program is safe.
volatile sig_atomic_t pendingHangUp = 0;
volatile sig_atomic_t pendingTerminate = 0;

void OnHangUp(int) {
    pendingHangUp = 1;
}
void OnTerminate(int) {
    pendingTerminate = 1;
}

void Install(int sig, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
}

}  // namespace

void RegisterStep(Step step) {
    state.steps.push_back(step);
}

void EndProgram(int code) {
    if (state.ending) {
        // A step tried to end the program again: the remaining steps are skipped, the
        // console is still given back.
        console::Restore();
        std::fflush(nullptr);
        _exit(code);
    }
    state.ending = true;
    while (!state.steps.empty()) {
        Step step = state.steps.back();
        state.steps.pop_back();
        step();
    }
    console::Restore();
    std::exit(code);
}

void SetHangUpHandler(Step handler) {
    state.hangUpHandler = handler;
}

void InstallSignalHandlers() {
    Install(SIGHUP, OnHangUp);
    Install(SIGTERM, OnTerminate);
    Install(SIGINT, OnTerminate);
    Install(SIGPIPE, SIG_IGN);
}

void PollSignals() {
    if (state.ending) return;
    if (pendingTerminate) {
        pendingTerminate = 0;
        EndProgram(kTerminatedExitCode);
    }
    if (pendingHangUp) {
        pendingHangUp = 0;
        if (state.hangUpHandler) state.hangUpHandler();
        EndProgram(2);
    }
}

}  // namespace platform::exitpath

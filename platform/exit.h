// The one way the program ends.
#pragma once

namespace platform::exitpath {

using Step = void (*)();

// Registers a step that runs when the program ends, however it ends. Steps run in the
// reverse order of registration.
void RegisterStep(Step step);

// Runs the registered steps, restores the local console (video mode, cursor, terminal
// settings) and ends the process with the exit code.
[[noreturn]] void EndProgram(int code);

// What SIGHUP does: by default the program ends with exit code 2 (the caller is gone).
// The door kit installs its own loss-of-carrier handling here.
void SetHangUpHandler(Step handler);

// Exit code used when SIGTERM (or SIGINT) ends the program.
constexpr int kTerminatedExitCode = 143;

// Installs the signal handlers (SIGHUP, SIGTERM, SIGINT, SIGPIPE ignored).
void InstallSignalHandlers();
// Acts on a signal that arrived since the last call. Called by every wait of the
// platform layer.
void PollSignals();

}  // namespace platform::exitpath

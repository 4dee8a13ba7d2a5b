// --help and --version: what a sysop types at a shell prompt, answered before anything
// of a call is read.
#pragma once

namespace app {

// When an argument is exactly "--help" or "--version" (the first one given decides),
// writes the usage or the version to standard output and returns true; the program then
// ends with exit code 0. Any other argument, "--HELP" included, is a DOS-style option and
// left to the command line. Takes main's arguments as they are: nothing is allocated
// before the arena is reserved.
bool AnswerInfoOption(int argc, const char* const* argv);

}  // namespace app

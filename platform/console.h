// The sysop's console: the terminal on which the local screen is drawn and from which
// the local keyboard is read.
//
// In a local call it is the terminal on standard input/output. In a remote call it is
// the terminal named by ZOVUVARA_CONSOLE (a tty path, or "none"), else the controlling
// terminal /dev/tty when there is one and it is not the caller's line, else there is
// none and the screen is kept headless. Until the kind of call is known nothing is
// drawn; when the program ends before that, the screen is drawn once on the terminal
// named by ZOVUVARA_CONSOLE, else on standard input/output when that is a terminal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::console {

// Rows of the terminal that will probably serve as console, for the screen's size at
// start (25 when there is none).
int ProbableRows();

// Chooses the console once the call is known. callerFd is the descriptor of the caller's
// line when it is a terminal or device the program has open (-1 when none), so that the
// controlling terminal is not taken when it is the caller's line.
void AttachForCall(bool localCall, int callerFd);
// Attaches a given terminal (tests; ZOVUVARA_CONSOLE).
void AttachFds(int inFd, int outFd);
bool Attached();
// The descriptor the console reads keys from, -1 when none (and while suspended).
int InputFd();
// The descriptor the console draws on, -1 when none: a child program that is handed the
// console writes there.
int OutputFd();

// Hands the terminal to a child program: what is pending is drawn, the terminal gets its
// own settings back, and nothing is drawn or read until Resume.
void Suspend();
// Takes the terminal back after the child: raw mode again and a full repaint.
void Resume();

// Draws what changed on the local screen and reads waiting keys into the keyboard
// buffer. Called by every wait of the platform layer.
void Pump();

// Draws the screen a last time and gives the terminal back as it was found.
void Restore();

// A message for the sysop that is written on the local screen (errors, notices). Where no
// console shows the screen (none attached, or none found when the program ends before the
// call is known) it goes to standard error instead, one line each, unless standard error
// is the caller's line. Until the console is chosen the messages wait for the choice.
void SysopMessage(std::string_view text);

// Rings the console terminal's bell; nothing when no console is attached.
void Bell();

// Decoding of terminal input into PC keys (exposed for tests): feeds bytes; complete
// keys go to the keyboard buffer. A lone ESC is held until FlushPendingEscape().
void FeedInput(const uint8_t* bytes, size_t count);
void FlushPendingEscape();

// The character set of the console: "UTF-8" where the locale says so (LC_ALL, LC_CTYPE,
// LANG, as the C library reads them; a locale that is not installed by the set its name
// gives), otherwise the locale's own set as iconv names it.
std::string LocaleCharset();
// Shows the screen in the given set from now on (tests); the locale's set is taken when
// none was given.
void UseCharset(const std::string& charset);
const std::string& Charset();
// The bytes that show one code page 437 character on the console: its glyph in the
// console's set, or a plain one-column stand-in ("-" for a line, "+" for a corner, "#" for
// a block, "?" at last) where the set lacks it.
std::string ConsoleGlyph(uint8_t c);

}  // namespace platform::console

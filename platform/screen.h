// The local text screen: an emulated PC colour text screen of character and attribute
// cells, with a window, a cursor and a current attribute, as the sysop sees it. The
// console (console.h) draws it on the sysop's terminal; tests read the cells directly.
//
// Coordinates given to and returned by the window functions are 1-based and relative to
// the window, as on the PC; Cell() and the corners are 0-based screen positions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::screen {

struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = 0x07;
};

// Sets up an empty screen of 80 columns and the given rows (1 to 255), cleared in
// light grey on black, window = whole screen, cursor top left. Called once at start.
void Init(int rows);
int Width();
int Height();

// The attribute of the next character written (bits 0-3 foreground, 4-6 background,
// 7 blink).
uint8_t& TextAttr();

// Sets the window (1-based screen columns and rows, inclusive); ignored when the corners
// are off the screen or crossed. Moves the cursor to the window's top left.
void Window(int x1, int y1, int x2, int y2);
// Window corners, 0-based: column in the low byte, row in the high byte.
uint16_t WindowMin();
uint16_t WindowMax();

// Cursor within the window; a target outside the window leaves the cursor where it is.
void GotoXY(int x, int y);
int WhereX();
int WhereY();

// Clears the window in the current attribute and homes the cursor.
void ClrScr();
// Clears from the cursor to the window's right edge in the current attribute.
void ClrEol();
// Writes one character at the cursor in the current attribute and advances, wrapping at
// the window's right edge and scrolling the window at its bottom. CR goes to the window's
// left edge, LF one row down (scrolling at the bottom), BS one column left within the
// row, BEL sounds the speaker; every other byte is stored as its glyph.
void WriteChar(uint8_t c);
void Write(const std::string& text);

// The cell at a 0-based screen position.
const Cell& CellAt(int col, int row);
// The characters of one screen row (0-based), for tests and for logging.
std::string RowText(int row);

// The screen memory as the PC keeps it: width x height x 2 bytes, character then
// attribute, row by row.
std::vector<uint8_t> ReadVideo();
void WriteVideo(const std::vector<uint8_t>& bytes);

// Video mode: noted at start and given back at the end: full-screen window, light grey
// on black, cleared, cursor top left.
void RestoreVideoMode();

// Changes since the console last drew the screen.
bool Dirty();
void ClearDirty();
// 0-based cursor position on the screen.
int CursorCol();
int CursorRow();

}  // namespace platform::screen

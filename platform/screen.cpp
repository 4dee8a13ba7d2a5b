/*
 * Keeps the emulated text screen in one file-level state: a row-major vector of cells, always 80
 * columns wide. Every public call except Dirty and ClearDirty first runs EnsureInit, so a screen
 * used before Init gets 25 rows. Init, and RestoreVideoMode through it, resets the whole state.
 * Text goes through WriteChar, which stores glyphs at the cursor and lets LineFeed wrap and scroll
 * only the window's rows. Each change sets the dirty flag, which the console reads with Dirty and
 * clears with ClearDirty after drawing.
 */
#include "platform/screen.h"

#include <algorithm>

#include "platform/speaker.h"

namespace platform::screen {
namespace {

constexpr int kColumns = 80;
// The PC's rows, for a screen used before Init.
constexpr int kDefaultRows = 25;
// Window corners are kept in a byte each.
constexpr int kMaxRows = 255;
constexpr uint8_t kNormalAttr = 0x07;

struct ScreenState {
    int width = 0;
    int height = 0;
    std::vector<Cell> cells;
    uint8_t attr = kNormalAttr;
    // Window, 0-based screen positions, inclusive.
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    // Cursor, 0-based screen position; always inside the window.
    int col = 0;
    int row = 0;
    // Starts true so that the console draws the first screen.
    bool dirty = true;
};
ScreenState state;

// Tests and early callers may use the screen before Init: they get the headless size.
void EnsureInit() {
    if (state.cells.empty()) Init(kDefaultRows);
}

// No bounds check: callers pass on-screen positions. For example, column 5, row 2 is index 2 * 80
// + 5 = 165.
Cell& At(int col, int row) {
    return state.cells[static_cast<size_t>(row * state.width + col)];
}

// Inclusive of both ends; nothing is filled when from passes to.
void FillRow(int row, int from, int to, uint8_t attr) {
    if (from > to) return;
    std::fill_n(&At(from, row), to - from + 1, Cell{' ', attr});
}

// Each window row takes the row below it, then the bottom row is blanked in the current attribute;
// a one-row window is only cleared.
void ScrollWindowUp() {
    // Row by row: the window may be narrower than the screen.
    for (int r = state.top; r < state.bottom; ++r)
        std::copy_n(&At(state.left, r + 1), state.right - state.left + 1, &At(state.left, r));
    FillRow(state.bottom, state.left, state.right, state.attr);
}

// Keeps the cursor inside the window: at the bottom row the window scrolls instead of the cursor
// moving.
void LineFeed() {
    if (state.row < state.bottom)
        ++state.row;
    else
        ScrollWindowUp();
}

}  // namespace

void Init(int rows) {
    state.width = kColumns;
    // Rows are clamped to 1..255, so 0 gives 1 and 300 gives 255, keeping every row number within
    // WindowMax's high byte.
    state.height = std::clamp(rows, 1, kMaxRows);
    state.cells.assign(static_cast<size_t>(state.width * state.height), Cell{' ', kNormalAttr});
    state.attr = kNormalAttr;
    state.left = 0;
    state.top = 0;
    state.right = state.width - 1;
    state.bottom = state.height - 1;
    state.col = 0;
    state.row = 0;
    state.dirty = true;
}

int Width() {
    EnsureInit();
    return state.width;
}

int Height() {
    EnsureInit();
    return state.height;
}

uint8_t& TextAttr() {
    EnsureInit();
    return state.attr;
}

void Window(int x1, int y1, int x2, int y2) {
    EnsureInit();
    // A rejected window leaves the window and cursor as they were.
    if (x1 < 1 || y1 < 1 || x2 > state.width || y2 > state.height || x1 > x2 || y1 > y2) return;
    state.left = x1 - 1;
    state.top = y1 - 1;
    state.right = x2 - 1;
    state.bottom = y2 - 1;
    state.col = state.left;
    state.row = state.top;
    state.dirty = true;
}

uint16_t WindowMin() {
    EnsureInit();
    // For example, Window(10, 5, ...) gives top 4, left 9, so 0x0409.
    return static_cast<uint16_t>(state.top << 8 | state.left);
}

uint16_t WindowMax() {
    EnsureInit();
    return static_cast<uint16_t>(state.bottom << 8 | state.right);
}

void GotoXY(int x, int y) {
    EnsureInit();
    // For example, with the window's left at column 9 (0-based), GotoXY(3, 1) puts the cursor at
    // screen column 11.
    int col = state.left + x - 1;
    int row = state.top + y - 1;
    if (x < 1 || y < 1 || col > state.right || row > state.bottom) return;
    state.col = col;
    state.row = row;
    state.dirty = true;
}

int WhereX() {
    EnsureInit();
    return state.col - state.left + 1;
}

int WhereY() {
    EnsureInit();
    return state.row - state.top + 1;
}

void ClrScr() {
    EnsureInit();
    for (int r = state.top; r <= state.bottom; ++r) FillRow(r, state.left, state.right, state.attr);
    state.col = state.left;
    state.row = state.top;
    state.dirty = true;
}

void ClrEol() {
    EnsureInit();
    FillRow(state.row, state.col, state.right, state.attr);
    state.dirty = true;
}

void WriteChar(uint8_t c) {
    EnsureInit();
    switch (c) {
        case 7:
            speaker::Tone(800, 50);
            return;
        case 8:
            // Moves the cursor only; nothing is erased, and it stops at the window's left edge.
            if (state.col > state.left) --state.col;
            break;
        case 10:
            LineFeed();
            break;
        case 13:
            state.col = state.left;
            break;
        default:
            At(state.col, state.row) = Cell{c, state.attr};
            // The glyph is stored before wrapping, so the right edge fills, and only then does the
            // cursor go to the next row, scrolling at the bottom right.
            if (state.col < state.right) {
                ++state.col;
            } else {
                state.col = state.left;
                LineFeed();
            }
            break;
    }
    // Every case but BEL marks the screen changed.
    state.dirty = true;
}

void Write(const std::string& text) {
    for (char c : text) WriteChar(static_cast<uint8_t>(c));
}

const Cell& CellAt(int col, int row) {
    EnsureInit();
    // Positions off the screen read as a blank in light grey on black.
    static const Cell outside;
    if (col < 0 || row < 0 || col >= state.width || row >= state.height) return outside;
    return At(col, row);
}

std::string RowText(int row) {
    EnsureInit();
    std::string text;
    if (row < 0 || row >= state.height) return text;
    text.reserve(static_cast<size_t>(state.width));
    for (int c = 0; c < state.width; ++c) text.push_back(static_cast<char>(At(c, row).ch));
    return text;
}

std::vector<uint8_t> ReadVideo() {
    EnsureInit();
    std::vector<uint8_t> bytes;
    bytes.reserve(state.cells.size() * 2);
    for (const Cell& cell : state.cells) {
        bytes.push_back(cell.ch);
        bytes.push_back(cell.attr);
    }
    return bytes;
}

void WriteVideo(const std::vector<uint8_t>& bytes) {
    EnsureInit();
    // A copy of another size (never made by ReadVideo) fills what it covers.
    size_t count = std::min(bytes.size() / 2, state.cells.size());
    for (size_t i = 0; i < count; ++i) state.cells[i] = Cell{bytes[2 * i], bytes[2 * i + 1]};
    state.dirty = true;
}

void RestoreVideoMode() {
    EnsureInit();
    // The text mode never changes here, so giving it back means what setting the mode
    // did on the PC: full screen, normal colour, cleared, cursor home.
    Init(state.height);
}

bool Dirty() {
    return state.dirty;
}

void ClearDirty() {
    state.dirty = false;
}

int CursorCol() {
    EnsureInit();
    return state.col;
}

int CursorRow() {
    EnsureInit();
    return state.row;
}

}  // namespace platform::screen

#include <vector>

#include "door/keys.h"
#include "door/terminal.h"
#include "platform/screen.h"

namespace door {

namespace screen = platform::screen;

void SaveScreen(SavedScreen& saved) {
    saved.column = static_cast<uint8_t>(screen::WhereX());
    saved.row = static_cast<uint8_t>(screen::WhereY());
    saved.attribute = CurrentAttribute();
    saved.windowMin = screen::WindowMin();
    saved.windowMax = screen::WindowMax();
    saved.copy = screen::ReadVideo();
}

void RestoreScreen(SavedScreen& saved) {
    if (!saved.copy.empty()) screen::WriteVideo(saved.copy);
    // The window first: the saved cursor is relative to it, and setting a window homes
    // the cursor.
    screen::Window((saved.windowMin & 0xFF) + 1, (saved.windowMin >> 8) + 1,
                   (saved.windowMax & 0xFF) + 1, (saved.windowMax >> 8) + 1);
    screen::GotoXY(saved.column, saved.row);
    CurrentAttribute() = saved.attribute;
    std::vector<uint8_t>().swap(saved.copy);
}

}  // namespace door

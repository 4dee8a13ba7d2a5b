/*
 * Runs an editable one-line prompt over the key and output layers. LineInput stuffs the initial
 * text as keys, then reads one key at a time until Enter and returns the text. Editing keys that
 * span several characters are reassembled by ReadSequence, looked up in the local, ANSI and AVATAR
 * tables, and applied by CarryOut; Backspace, Ctrl-Y and printable keys have their own helpers.
 * Each helper changes the Editor and echoes the matching moves and redraws, so the terminal cursor
 * stays on Editor.cursor's column.
 */
#include "door/line_input.h"

#include <array>
#include <string>
#include <string_view>

#include "door/keys.h"
#include "door/terminal.h"

namespace door {
namespace {

constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kEnter = 0x0D;
constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kAvatarLead = 0x16;
constexpr uint8_t kCtrlY = 0x19;
constexpr uint8_t kDelete = 0x7F;
constexpr char kFill = ' ';

enum class Action { Home, End, Left, Right, Insert, Delete };

struct KeyForm {
    Action action;
    std::string_view keys;  // empty: this keyboard has no such key
};

using KeyTable = std::array<KeyForm, 6>;

// The same editing keys as a local keyboard, an ANSI terminal and an AVATAR terminal
// send them; matched in this order.
const KeyTable kLocalKeys = {{{Action::Home, std::string_view("\0\x47", 2)},
                              {Action::End, std::string_view("\0\x4F", 2)},
                              {Action::Left, std::string_view("\0\x4B", 2)},
                              {Action::Right, std::string_view("\0\x4D", 2)},
                              {Action::Insert, std::string_view("\0\x52", 2)},
                              {Action::Delete, std::string_view("\0\x53", 2)}}};
const KeyTable kAnsiKeys = {{{Action::Home, "\x1b[H"},
                             {Action::End, "\x1b[K"},
                             {Action::Left, "\x1b[D"},
                             {Action::Right, "\x1b[C"},
                             {Action::Insert, "\x16\x09"},
                             {Action::Delete, "\x7f"}}};
const KeyTable kAvatarKeys = {{{Action::Home, std::string_view("\x16\0", 2)},
                               {Action::End, ""},
                               {Action::Left, "\x16\x05"},
                               {Action::Right, "\x16\x06"},
                               {Action::Insert, "\x16\x09"},
                               {Action::Delete, "\x7f"}}};

// cursor is 1-based: 1 is before the first character and length + 1 is past the last. With insert
// set, a typed character pushes the tail right; with it clear, the character overwrites.
struct Editor {
    uint8_t maxLength = 0;
    bool masked = false;
    std::string text;
    size_t cursor = 1;  // 1 to length + 1
    bool insert = true;
};

std::string Chr(size_t value) {
    return std::string(1, static_cast<char>(static_cast<uint8_t>(value)));
}

// The rest of a key sequence that starts with the key given: as much of it as belongs to
// this key, so that a lone ESC never takes the keys typed after it.
std::string ReadSequence(uint8_t first) {
    std::string seq(1, static_cast<char>(first));
    // An extended local key (0) and an AVATAR lead bring one more character each, and ESC brings
    // two, enough for "ESC [ D". DEL stands alone. DropRestOfKey discards anything longer, so "ESC
    // [ 1 ~" becomes an unmatched "ESC [ 1" and does nothing.
    int more = first == 0 || first == kAvatarLead ? 1 : first == kEscape ? 2 : 0;
    for (int i = 0; i < more && KeyContinues(); ++i) seq.push_back(static_cast<char>(GetKey()));
    DropRestOfKey();
    return seq;
}

const KeyForm* Match(const std::string& seq) {
    // The tables are tried in order and the first equal form wins. The forms ANSI and AVATAR share
    // (Insert, Delete) give the same action either way.
    for (const KeyTable* table : {&kLocalKeys, &kAnsiKeys, &kAvatarKeys})
        for (const KeyForm& form : *table)
            if (!form.keys.empty() && form.keys == seq) return &form;
    return nullptr;
}

// Writes the text from the cursor to its end; masked text as dots, by the repeat code.
void RedrawTail(const Editor& e, bool withFill) {
    // withFill adds one blank after the tail, which wipes the character left over on screen when
    // the text has shrunk by one.
    std::string tail = e.text.substr(e.cursor - 1);
    std::string shown = e.masked ? std::string("\x19.") + Chr(tail.size()) : tail;
    if (withFill) shown += kFill;
    WriteText(shown);
}

void MoveLeft(size_t n) {
    // ESC [0D moves one column on an ANSI terminal: a move by nothing is not sent.
    if (n > 0) CursorLeft(static_cast<uint8_t>(n));
}

void CarryOut(Editor& e, Action action) {
    size_t length = e.text.size();
    switch (action) {
        case Action::Home:
            if (e.cursor != 1) MoveLeft(e.cursor - 1);
            e.cursor = 1;
            break;
        case Action::End:
            if (e.cursor != length + 1) CursorRight(static_cast<uint8_t>(length - e.cursor + 1));
            e.cursor = length + 1;
            break;
        case Action::Left:
            if (e.cursor != 1) {
                --e.cursor;
                CursorLeft(1);
            }
            break;
        case Action::Right:
            if (e.cursor < length + 1) {
                ++e.cursor;
                CursorRight(1);
            }
            break;
        case Action::Insert:
            e.insert = !e.insert;
            break;
        case Action::Delete:
            if (e.cursor <= length) {
                e.text.erase(e.cursor - 1, 1);
                RedrawTail(e, true);
                // For example, "abc" with cursor 2 becomes "ac". Writing "c" and a blank leaves
                // the screen at column 4, and moving left 2 - 2 + 2 = 2 returns it to column 2.
                MoveLeft(e.text.size() - e.cursor + 2);
            }
            break;
    }
}

void Backspace(Editor& e) {
    if (e.cursor == 1) return;
    if (e.cursor == e.text.size() + 1) {
        e.text.pop_back();
        // When the last character goes, BS steps back and the blank erases it, which leaves the
        // cursor one column right. The AVATAR cursor-left pair, collected by the output layer,
        // then steps back on either emulation.
        WriteText(std::string("\x08") + kFill + "\x16\x05");
        --e.cursor;
        return;
    }
    --e.cursor;
    e.text.erase(e.cursor - 1, 1);
    CursorLeft(1);
    RedrawTail(e, true);
    MoveLeft(e.text.size() - e.cursor + 2);
}

void ClearLine(Editor& e) {
    if (e.text.empty()) return;
    MoveLeft(e.cursor - 1);
    // An AVATAR repeat of the blank, once for each character of the text, which the output layer
    // draws locally and sends on.
    WriteText(std::string{'\x19', kFill} + Chr(e.text.size()));
    MoveLeft(e.text.size());
    e.text.clear();
    e.cursor = 1;
}

void Type(Editor& e, uint8_t c) {
    size_t length = e.text.size();
    // A full line refuses every key in insert mode, but in overwrite mode only at the end, so
    // overwriting inside a full line still works. A maxLength of 0 refuses every key.
    if (length >= e.maxLength && (e.insert || e.cursor - 1 == e.maxLength)) {
        WriteText("\x07");
        return;
    }
    std::string echo = e.masked ? "." : std::string(1, static_cast<char>(c));
    if (e.cursor == length + 1) {
        WriteText(echo);
        e.text.push_back(static_cast<char>(c));
    } else if (!e.insert) {
        WriteText(echo);
        e.text[e.cursor - 1] = static_cast<char>(c);
    } else {
        e.text.insert(e.cursor - 1, 1, static_cast<char>(c));
        RedrawTail(e, false);
        // For example, "ac" with cursor 2 plus "b" gives "abc". Writing "bc" leaves the screen at
        // column 4, moving left 3 - 2 = 1 puts it at column 3, and the cursor then becomes 3.
        MoveLeft(e.text.size() - e.cursor);
    }
    ++e.cursor;
}

bool IsPrintable(uint8_t c) {
    // DEL is left out because LineInput treats it as the Delete key; every byte from 0x80 up is
    // accepted.
    return (c >= 0x20 && c <= 0x7E) || c >= 0x80;
}

}  // namespace

std::string LineInput(uint8_t maxLength, bool masked, const std::string& initial, bool lineEnd) {
    Editor e;
    e.maxLength = maxLength;
    e.masked = masked;
    // Typed in like keys, so that it shows and can be edited.
    StuffKeys(initial);
    for (;;) {
        uint8_t key = GetKey();
        if (key == kEnter) break;
        // These four bytes can start an editing-key sequence; a sequence that matches no table is
        // ignored.
        if (key == 0 || key == kEscape || key == kAvatarLead || key == kDelete) {
            if (const KeyForm* form = Match(ReadSequence(key))) CarryOut(e, form->action);
        } else if (key == kBackspace) {
            Backspace(e);
        } else if (key == kCtrlY) {
            ClearLine(e);
        } else if (IsPrintable(key)) {
            Type(e, key);
        }
    }
    if (lineEnd) WriteLine("");
    return e.text;
}

uint8_t UpCaseChar(uint8_t c) {
    // ASCII letters drop by 0x20 to their capitals. From 0x80 up only the three listed bytes
    // change, and every other byte comes back unchanged.
    if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 0x20);
    switch (c) {
        case 0x86:  // å
            return 0x8F;
        case 0x84:  // ä
            return 0x8E;
        case 0x94:  // ö
            return 0x99;
        default:
            return c;
    }
}

std::string UpperCaseText(const std::string& s) {
    std::string upper = s;
    for (char& c : upper) c = static_cast<char>(UpCaseChar(static_cast<uint8_t>(c)));
    return upper;
}

}  // namespace door

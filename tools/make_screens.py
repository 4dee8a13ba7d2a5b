#!/usr/bin/env python3
"""Writes dist/ZOVUVARA.BBS, the lister's screen file: five screens in the display-file
language, one per selector, coloured with AVATAR codes.

Every line of a screen starts with the selector test (Ctrl-U, "&", the number, a space), so
that a screen's lines are shown only for its own selector. Inside the texts below, {NN}
sets the colour to the attribute NN (hexadecimal: background in the high digit, foreground
in the low one), {CLS} clears the screen, {NAME} writes the caller's name and {LEFT} the
caller's minutes left. Characters are code page 437.

Run it after changing a screen: python3 tools/make_screens.py
"""

import os
import re
import sys

CTRL_U = b"\x15"

# Code page 437 line drawing.
H2, V2 = "\xcd", "\xba"
TL2, TR2, BL2, BR2 = "\xc9", "\xbb", "\xc8", "\xbc"
H1 = "\xc4"
CHECK = "\xfb"


def box_top(width):
    return TL2 + H2 * (width - 2) + TR2


def box_bottom(width):
    return BL2 + H2 * (width - 2) + BR2


def code(markup):
    """The bytes of one line of markup."""
    out = bytearray()
    for part in re.split(r"(\{[^}]*\})", markup):
        if not part:
            continue
        if part == "{CLS}":
            out += b"\x0c"
        elif part == "{NAME}":
            out += CTRL_U + b"\x07"
        elif part == "{LEFT}":
            out += CTRL_U + b"\x0e"
        elif re.fullmatch(r"\{[0-9A-Fa-f]{2}\}", part):
            attr = int(part[1:3], 16)
            # Line-end and Ctrl-U bytes as the colour are kept out, so that no reader can take
            # them for a line end or a command.
            assert attr not in (0x0A, 0x0D, 0x15), part
            out += b"\x16\x01" + bytes([attr])
        else:
            out += part.encode("latin-1")
    return bytes(out)


def section(selector, lines):
    prefix = CTRL_U + b"&" + str(selector).encode() + b" "
    return b"".join(prefix + code(line) + b"\r\n" for line in lines)


W = 78  # width of the boxes, starting in column 2


def title_box(colour, text_colour, title):
    inner = W - 2
    return [
        " {%s}%s" % (colour, box_top(W)),
        " {%s}%s{%s}%s{%s}%s" % (colour, V2, text_colour, title.center(inner), colour, V2),
        " {%s}%s" % (colour, box_bottom(W)),
    ]


NEW_FILES = title_box("09", "0F", "Search for new files") + [
    "",
    " {07}Lists the files that arrived on this board in the last days, area by area.",
    " {07}Type the number of days to look back; {0E}Enter{07} takes the answer offered.",
]

FILE_NAME = title_box("09", "0F", "Search for a file name") + [
    "",
    " {07}Type the name of the file you are looking for. Two wild cards help when you",
    " {07}know only part of it:",
    "",
    "   {0E}?{07}  any one character               {0B}GAME?.ZIP{07}  finds GAME1.ZIP and GAME2.ZIP",
    "   {0E}*{07}  the rest of the name or of     {0B}*.GIF{07}      finds every GIF picture",
    "      the extension                  {0B}TERM*.*{07}    finds the names starting TERM",
    "",
    " {07}A name without a full stop looks at every extension: {0B}TERM{07} is read as {0B}TERM.*",
]

KEYWORD = title_box("09", "0F", "Search for a keyword") + [
    "",
    " {07}Finds the files whose name, keywords or description hold the word you type.",
    " {07}Letter case does not matter; {0E}*{07} and {0E}?{07} are searched for as they are.",
]


def keys(key, text, key2="", text2=""):
    line = "  {0E}%-24s{07}%-18s" % (key, text)
    if key2:
        line += "{0E}%-9s{07}%s" % (key2, text2)
    return line.rstrip()


HELP = ["{CLS}" + title_box("1F", "1E", "Keys of the file list")[0]] + \
    title_box("1F", "1E", "Keys of the file list")[1:] + [
    " {0B}Paging                                    Other keys",
    keys("Enter, Space, Down (2)", "next page", "H", "this help"),
    keys("Up (8)", "previous page", "Q, Esc", "back to the BBS"),
    keys("Home (7)", "first page", "N", "next area (searches only)"),
    keys("End (1)", "last page", "R", "start over, or search anew"),
    keys("PgDn, PgUp", "as Down and Up"),
    " {0B}Files",
    "  {0E}T{07}   tag files for download: a bar moves over the files of the page;",
    "      {0E}Up{07}/{0E}Down{07} move it, {0E}Enter{07}/{0E}Space{07} tag or untag a file, {0E}Esc{07}/{0E}Q{07} close it.",
    "  {0E}V{07}   view what an archive holds: move the bar to the file and press {0E}Enter{07}.",
    " {0B}Marks in the list",
    "  {0C}%s{07} tagged   {0E}*{07} new since your last call   {02}[012]{07} downloads   {09}Cost: 5{07} credits" % CHECK,
    "  {02}Free{07}, {02}No Ratio{07}: not counted against your ratio     {0C}PW{07}: asks for a password",
    "  {0C}UNAVAIL{07}: cannot be downloaded by you",
    " {08}%s" % (H1 * W),
    " {07}Tagged files go to your download list when you leave.  {0F}Press any key to go on.",
]

END = [
    "{CLS}",
    "",
    "",
    "      {09}%s" % (H2 * 66),
    "",
    "         {0F}Thank you for browsing our files!",
    "",
    "         {07}Goodbye, {0E}{NAME}{07}. You have {0E}{LEFT}{07} minutes left today.",
    "         {07}The files you tagged are waiting in your download list.",
    "",
    "      {09}%s" % (H2 * 66),
    "{07}",
]

HEADER = [
    "ZOVUVARA.BBS - the screens of the file lister. Selectors: 1 new files, 2 file name,",
    "3 keyword, 4 help of the file list, 5 end of the call. Made by tools/make_screens.py.",
]


def build():
    data = section(0, HEADER)
    for selector, lines in ((1, NEW_FILES), (2, FILE_NAME), (3, KEYWORD), (4, HELP), (5, END)):
        data += section(selector, lines)
    # A lone carriage return before a line feed would end a line in the middle of a code.
    assert data.count(b"\r") == data.count(b"\r\n")
    return data


def visible_width(line):
    text = re.sub(r"\{[^}]*\}", "", line)
    return len(text)


def main():
    for name, lines in (("new files", NEW_FILES), ("file name", FILE_NAME),
                        ("keyword", KEYWORD), ("help", HELP), ("end", END)):
        for line in lines:
            if visible_width(line) > 79:
                sys.exit("%s: line too wide (%d): %r" % (name, visible_width(line), line))
    here = os.path.dirname(os.path.abspath(__file__))
    target = os.path.join(here, "..", "dist", "ZOVUVARA.BBS")
    os.makedirs(os.path.dirname(target), exist_ok=True)
    with open(target, "wb") as f:
        f.write(build())


if __name__ == "__main__":
    main()

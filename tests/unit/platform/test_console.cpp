/*
 * Exercises a terminal console standing in for a PC text screen and keyboard. Terminal input bytes
 * reach it through console::FeedInput or are read by Pump and KeyPressed, and become PC keys (a
 * character, or 0 then a scan code) in the keyboard ring. The 80 by 25 screen buffer is painted to
 * the output descriptor as escape sequences: in full on the first Pump and as short updates after.
 * Output goes to a pipe or pseudo terminal whose other end the test reads without blocking.
 * ConsoleTest restores any attached console and empties pending escape state and keys before each
 * test. Further tests cover charset choice from the locale, raw terminal modes, bell tones, and
 * how a remote call picks its console.
 */
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/speaker.h"
#include "tests/unit/support.h"

namespace console = platform::console;
namespace keyboard = platform::keyboard;
namespace screen = platform::screen;

namespace {

using Key = std::pair<int, int>;  // (character, scan code)

// Keys are compared as (character, scan code) pairs; a plain character has scan code 0.
Key Ch(int c) {
    return {c, 0};
}
// An extended key has character 0, matching how ReadKey hands it out as a 0 followed by its scan
// code.
Key Ext(int scan) {
    return {0, scan};
}

// Everything in the keyboard buffer, extended keys as (0, scan).
std::vector<Key> DrainKeys() {
    std::vector<Key> keys;
    while (keyboard::KeyPressed()) {
        uint8_t c = keyboard::ReadKey();
        // A nonzero byte is a whole key; 0 starts an extended key whose scan code is the next byte
        // in the buffer.
        if (c != 0) {
            keys.push_back(Ch(c));
        } else if (keyboard::KeyPressed()) {
            keys.push_back(Ext(keyboard::ReadKey()));
        } else {
            keys.push_back(Ext(-1));  // a 0 without its scan code; reading on would wait
            break;
        }
    }
    return keys;
}

// Reads only while poll with a zero timeout reports data, so it never blocks; bytes still
// travelling through a pseudo terminal may arrive after it returns.
std::string ReadAvailable(int fd) {
    std::string data;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) break;
        char buffer[4096];
        ssize_t n = read(fd, buffer, sizeof buffer);
        // Zero is end of file and a negative count is an error; both stop the read.
        if (n <= 0) break;
        data.append(buffer, static_cast<size_t>(n));
    }
    return data;
}

// The pseudo terminal hands bytes over asynchronously.
bool WaitReadable(int fd) {
    pollfd p{fd, POLLIN, 0};
    // Waits at most five seconds on one descriptor and is true only when poll reports an event on
    // it.
    return poll(&p, 1, 5000) == 1;
}

// The text of a terminal output stream without its escape sequences.
std::string PlainText(const std::string& out) {
    // Treats each escape as ESC, one byte, then parameter bytes up to a final byte in 0x40..0x7E;
    // for ESC [0;93;44mX it skips through 'm' and keeps X.
    std::string text;
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] != '\x1b') {
            text.push_back(out[i]);
            continue;
        }
        ++i;  // '['
        while (i + 1 < out.size() && !(out[i + 1] >= 0x40 && out[i + 1] <= 0x7E)) ++i;
        ++i;
    }
    return text;
}

// Every cursor position "ESC [ row ; col H" in an output stream.
std::vector<std::pair<int, int>> CursorMoves(const std::string& out) {
    std::vector<std::pair<int, int>> moves;
    size_t pos = 0;
    while ((pos = out.find("\x1b[", pos)) != std::string::npos) {
        pos += 2;
        int row = 0;
        int col = 0;
        size_t end = pos;
        while (end < out.size() && out[end] >= '0' && out[end] <= '9')
            row = row * 10 + (out[end++] - '0');
        // Without both a row number and ';' the search resumes after the ESC [ just found;
        // sequences such as ESC [2J or ESC [0;37;40m are passed over for lacking ';' or the
        // closing 'H'.
        if (end >= out.size() || out[end] != ';' || end == pos) continue;
        size_t colStart = ++end;
        while (end < out.size() && out[end] >= '0' && out[end] <= '9')
            col = col * 10 + (out[end++] - '0');
        if (end < out.size() && out[end] == 'H' && end > colStart) moves.emplace_back(row, col);
    }
    return moves;
}

// Keeps each test's console, keyboard and decoder state its own.
class ConsoleTest : public testsupport::TempDirTest {
  protected:
    // Order matters: a console left attached is restored first, then a half-read escape is settled
    // and drained with any leftover keys, and only then is the 25-row screen set up and UTF-8
    // chosen, which most expected outputs assume.
    void SetUp() override {
        TempDirTest::SetUp();
        if (console::Attached()) console::Restore();
        console::FlushPendingEscape();
        DrainKeys();
        screen::Init(25);
        console::UseCharset("UTF-8");
    }
    void TearDown() override {
        // The console is restored before the descriptors it may still write to are closed.
        if (console::Attached()) console::Restore();
        for (int fd : fds_) close(fd);
        TempDirTest::TearDown();
    }
    // Records a descriptor so TearDown closes it, and passes it back unchanged.
    int Keep(int fd) {
        fds_.push_back(fd);
        return fd;
    }
    // A pipe standing for the console's output; returns the end the test reads.
    int AttachOutputPipe() {
        int p[2];
        EXPECT_EQ(pipe(p), 0);
        Keep(p[0]);
        Keep(p[1]);
        // Only the output side is attached; the input descriptor is -1.
        console::AttachFds(-1, p[1]);
        return p[0];
    }
    // A pseudo terminal of the given size; master and slave descriptors.
    std::pair<int, int> OpenPty(int cols, int rows, std::string* name = nullptr) {
        int master = -1;
        int slave = -1;
        char path[256] = {};
        winsize ws{};
        ws.ws_col = static_cast<unsigned short>(cols);
        ws.ws_row = static_cast<unsigned short>(rows);
        // The slave's path is written into path for tests that name the terminal, and the window
        // size given here is the size the console sees.
        EXPECT_EQ(openpty(&master, &slave, path, nullptr, &ws), 0);
        if (name) *name = path;
        return {Keep(master), Keep(slave)};
    }

  private:
    std::vector<int> fds_;
};

using KeyDecodingTest = ConsoleTest;

struct DecodeCase {
    std::vector<std::string> chunks;  // fed one after the other
    std::vector<Key> keys;
};

// Every chunk is fed in order, then the pending escape state is flushed so a trailing Esc or an
// unfinished sequence is settled before the keys are read.
std::vector<Key> Decode(const std::vector<std::string>& chunks) {
    for (const std::string& chunk : chunks)
        console::FeedInput(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size());
    console::FlushPendingEscape();
    return DrainKeys();
}

// Renders chunks for failure messages: ESC by name, printable bytes as themselves, others as two
// hex digits, with '|' after each chunk; {"\x1b[", "A"} gives "ESC [ | A | ".
std::string Show(const std::vector<std::string>& chunks) {
    std::string shown;
    for (const std::string& chunk : chunks) {
        for (char c : chunk) {
            auto b = static_cast<uint8_t>(c);
            char hex[8];
            std::snprintf(hex, sizeof hex, "%02X ", b);
            shown += b == 0x1B              ? std::string("ESC ")
                     : b > 0x20 && b < 0x7F ? std::string(1, c) + " "
                                            : hex;
        }
        shown += "| ";
    }
    return shown;
}

}  // namespace

TEST_F(KeyDecodingTest, TerminalInputBecomesPcKeys) {
    using namespace keyboard;
    // In the modifier cases, parameter 3 (Alt) moves F1..F10 from scan codes 0x3B..0x44 to
    // 0x68..0x71, as ESC [1;3P giving 0x68 shows. A leading extra Esc has the same effect on
    // function keys, but cursor keys stay plain.
    const std::vector<DecodeCase> cases = {
        // Plain characters and the PC's control keys.
        {{"a"}, {Ch('a')}},
        {{"Zq1 "}, {Ch('Z'), Ch('q'), Ch('1'), Ch(' ')}},
        {{"\r"}, {Ch(13)}},
        {{"\x7f"}, {Ch(8)}},
        {{"\x08"}, {Ch(8)}},
        {{"\x03"}, {Ch(3)}},
        {{"\t"}, {Ch(9)}},
        {{std::string(1, '\0')}, {Ext(0x03)}},
        // Cursor keys in their CSI and SS3 forms.
        {{"\x1b[A"}, {Ext(kUp)}},
        {{"\x1b[B"}, {Ext(kDown)}},
        {{"\x1b[C"}, {Ext(kRight)}},
        {{"\x1b[D"}, {Ext(kLeft)}},
        {{"\x1bOA"}, {Ext(kUp)}},
        {{"\x1bOB"}, {Ext(kDown)}},
        {{"\x1bOC"}, {Ext(kRight)}},
        {{"\x1bOD"}, {Ext(kLeft)}},
        {{"\x1b[H"}, {Ext(kHome)}},
        {{"\x1b[F"}, {Ext(kEnd)}},
        {{"\x1bOH"}, {Ext(kHome)}},
        {{"\x1bOF"}, {Ext(kEnd)}},
        // The VT and rxvt editing keys.
        {{"\x1b[1~"}, {Ext(kHome)}},
        {{"\x1b[2~"}, {Ext(kInsert)}},
        {{"\x1b[3~"}, {Ext(kDelete)}},
        {{"\x1b[4~"}, {Ext(kEnd)}},
        {{"\x1b[5~"}, {Ext(kPageUp)}},
        {{"\x1b[6~"}, {Ext(kPageDown)}},
        {{"\x1b[7~"}, {Ext(kHome)}},
        {{"\x1b[8~"}, {Ext(kEnd)}},
        {{"\x1b[3^"}, {Ext(kDelete)}},
        {{"\x1b[2$"}, {Ext(kInsert)}},
        // Function keys.
        {{"\x1bOP"}, {Ext(0x3B)}},
        {{"\x1bOQ"}, {Ext(0x3C)}},
        {{"\x1bOR"}, {Ext(0x3D)}},
        {{"\x1bOS"}, {Ext(0x3E)}},
        {{"\x1b[11~"}, {Ext(0x3B)}},
        {{"\x1b[12~"}, {Ext(0x3C)}},
        {{"\x1b[13~"}, {Ext(0x3D)}},
        {{"\x1b[14~"}, {Ext(0x3E)}},
        {{"\x1b[15~"}, {Ext(0x3F)}},
        {{"\x1b[17~"}, {Ext(0x40)}},
        {{"\x1b[18~"}, {Ext(0x41)}},
        {{"\x1b[19~"}, {Ext(0x42)}},
        {{"\x1b[20~"}, {Ext(0x43)}},
        {{"\x1b[21~"}, {Ext(0x44)}},
        {{"\x1b[[A"}, {Ext(0x3B)}},
        {{"\x1b[[B"}, {Ext(0x3C)}},
        {{"\x1b[[E"}, {Ext(0x3F)}},
        // Modifiers: Alt makes Alt-Fn, any other modifier gives the plain key.
        {{"\x1b[1;3P"}, {Ext(0x68)}},
        {{"\x1b[1;3S"}, {Ext(0x6B)}},
        {{"\x1b[15;3~"}, {Ext(0x6C)}},
        {{"\x1b[21;3~"}, {Ext(0x71)}},
        {{"\x1bO3Q"}, {Ext(0x69)}},
        {{"\x1b[1;5P"}, {Ext(0x3B)}},
        {{"\x1b[1;2R"}, {Ext(0x3D)}},
        {{"\x1b[18;5~"}, {Ext(0x41)}},
        {{"\x1b[11^"}, {Ext(0x3B)}},
        {{"\x1b[1;3A"}, {Ext(kUp)}},
        {{"\x1b[1;5D"}, {Ext(kLeft)}},
        {{"\x1b[3;3~"}, {Ext(kDelete)}},
        {{"\x1b\x1b[11~"}, {Ext(0x68)}},
        {{"\x1b\x1b[20~"}, {Ext(0x70)}},
        {{"\x1b\x1bOS"}, {Ext(0x6B)}},
        {{"\x1b\x1b[[C"}, {Ext(0x6A)}},
        {{"\x1b\x1b[A"}, {Ext(kUp)}},
        // Esc and a letter is Alt with the letter, a lone Esc is character 27.
        {{"\x1bq"}, {Ext(0x10)}},
        {{"\x1bp"}, {Ext(0x19)}},
        {{"\x1b"
          "a"},
         {Ext(0x1E)}},
        {{"\x1bL"}, {Ext(0x26)}},
        {{"\x1bz"}, {Ext(0x2C)}},
        {{"\x1bM"}, {Ext(0x32)}},
        {{"\x1bx"}, {Ext(0x2D)}},
        {{"\x1b"}, {Ch(27)}},
        {{"\x1b\x1b"}, {Ch(27), Ch(27)}},
        {{"\x1bO"}, {Ext(0x18)}},
        {{"\x1b\x1bO"}, {Ch(27), Ext(0x18)}},
        {{"\x1b"
          "1"},
         {Ch(27), Ch('1')}},
        {{"\x1b\r"}, {Ch(27), Ch(13)}},
        {{"\x1b\x1bh"}, {Ch(27), Ext(0x23)}},
        // Unknown sequences are dropped whole; broken-off ones up to the breaking byte.
        {{"\x1b[24~x"}, {Ch('x')}},
        {{"\x1b[?1;2cy"}, {Ch('y')}},
        {{"\x1b[5;10Rz"}, {Ch('z')}},
        {{"\x1b[200~hi\x1b[201~"}, {Ch('h'), Ch('i')}},
        {{"\x1bOxk"}, {Ch('k')}},
        {{"\x1b[[Zk"}, {Ch('k')}},
        {{"\x1b[1\r"}, {Ch(13)}},
        {{"\x1b[12"}, {}},
        {{"\x1b[" + std::string(40, '1') + "~w"}, {Ch('w')}},
        // Several keys at once, and keys split over several reads.
        {{"ab\x1b[Ac\x1bOPd"}, {Ch('a'), Ch('b'), Ext(kUp), Ch('c'), Ext(0x3B), Ch('d')}},
        {{"\x1b[", "A"}, {Ext(kUp)}},
        {{"\x1b", "[1", "5;3~"}, {Ext(0x6C)}},
        {{"\x1b", "x"}, {Ext(0x2D)}},
        {{"\xE2\x94", "\x80"}, {Ch(0xC4)}},
        // UTF-8 back to code page 437, unknown characters dropped.
        {{"\xC3\xBC"}, {Ch(0x81)}},
        {{"\xC3\xA9"}, {Ch(0x82)}},
        {{"\xE2\x94\x80"}, {Ch(0xC4)}},
        {{"\xE2\x96\x88"}, {Ch(0xDB)}},
        {{"\xE2\x88\x9A"}, {Ch(0xFB)}},
        {{"\xC2\xA3"}, {Ch(0x9C)}},
        {{"\xE2\x82\xAC"}, {}},
        {{"\xF0\x9F\x98\x80x"}, {Ch('x')}},
        {{"\xC3"}, {}},
        {{"\xC3"
          "a"},
         {Ch('a')}},
        {{"\x80\xFF"
          "b"},
         {Ch('b')}},
        {{"\xC3\x1b[B"}, {Ext(kDown)}},
    };
    for (const DecodeCase& c : cases) EXPECT_EQ(Decode(c.chunks), c.keys) << Show(c.chunks);
}

// Scan codes run on by one along each letter row (Q to P, A to L, Z to M); upper and lower case
// give the same code, and anything else gives 0.
TEST_F(KeyDecodingTest, AltLetterScanCodesFollowTheKeyboardRows) {
    const std::string letters = "QWERTYUIOPASDFGHJKLZXCVBNM";
    const uint8_t scans[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18,
                             0x19, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25,
                             0x26, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32};
    for (size_t i = 0; i < letters.size(); ++i) {
        EXPECT_EQ(keyboard::AltLetterScan(letters[i]), scans[i]) << letters[i];
        EXPECT_EQ(keyboard::AltLetterScan(static_cast<char>(letters[i] - 'A' + 'a')), scans[i]);
    }
    for (char c : {'1', '@', '[', '`', '{', ' '}) EXPECT_EQ(keyboard::AltLetterScan(c), 0) << c;
}

TEST_F(KeyDecodingTest, BufferHoldsSixtyFourKeysAndFlushEmptiesIt) {
    // Seventy keys go into a ring that holds 64: the first 64 are kept and the last six lost, so
    // the last key read is the 64th pushed, 'A' + 63 % 26 = 'L'.
    for (int i = 0; i < 70; ++i) keyboard::Push(static_cast<uint8_t>('A' + i % 26), 0);
    std::vector<Key> keys = DrainKeys();
    ASSERT_EQ(keys.size(), 64u);
    EXPECT_EQ(keys.front(), Ch('A'));
    EXPECT_EQ(keys.back(), Ch('A' + 63 % 26));

    keyboard::Push('x', 0);
    keyboard::Push(0, keyboard::kF1);
    ASSERT_TRUE(keyboard::KeyPressed());
    keyboard::Flush();
    EXPECT_FALSE(keyboard::KeyPressed());

    // Wrapping round the ring keeps the order.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 40; ++i) keyboard::Push(static_cast<uint8_t>('a' + i % 26), 0);
        keys = DrainKeys();
        ASSERT_EQ(keys.size(), 40u);
        for (int i = 0; i < 40; ++i) EXPECT_EQ(keys[i], Ch('a' + i % 26));
    }
}

TEST_F(KeyDecodingTest, ExtendedKeyReadsAsZeroThenScanCode) {
    keyboard::Push(0, keyboard::kPageDown);
    keyboard::Push('y', 0);
    // The first read yields the 0 of the extended key and leaves its scan code pending.
    EXPECT_EQ(keyboard::ReadKey(), 0);
    ASSERT_TRUE(keyboard::KeyPressed());
    // Emptying the buffer does not split a key already half read.
    keyboard::Flush();
    ASSERT_TRUE(keyboard::KeyPressed());
    EXPECT_EQ(keyboard::ReadKey(), keyboard::kPageDown);
    EXPECT_FALSE(keyboard::KeyPressed());
}

TEST_F(ConsoleTest, FirstPumpClearsAndPaintsEverything) {
    int out = AttachOutputPipe();
    screen::Write("Hello");
    console::Pump();
    std::string drawn = ReadAvailable(out);
    // rfind starting at 0 only matches at the front, so this checks the output begins with the
    // sequence.
    EXPECT_EQ(drawn.rfind("\x1b[?7l", 0), 0u) << "autowrap off first";
    EXPECT_NE(drawn.find("\x1b[2J"), std::string::npos);
    std::string text = PlainText(drawn);
    // Every one of the 80 by 25 cells is drawn, blanks included, so the plain text is exactly 2000
    // bytes.
    ASSERT_EQ(text.size(), 80u * 25u);
    EXPECT_EQ(text.substr(0, 7), "Hello  ");
    EXPECT_EQ(drawn.substr(drawn.size() - 6), "\x1b[1;6H");  // the cursor after "Hello"
    EXPECT_FALSE(screen::Dirty());

    console::Pump();
    EXPECT_EQ(ReadAvailable(out), "") << "nothing changed, nothing drawn";
}

TEST_F(ConsoleTest, ChangedCellIsAShortUpdate) {
    int out = AttachOutputPipe();
    console::Pump();
    ReadAvailable(out);

    // GotoXY takes column then row, while the escape sends row then column: (10, 5) goes out as
    // ESC [5;10H.
    screen::GotoXY(10, 5);
    screen::TextAttr() = 0x1E;
    screen::WriteChar('X');
    console::Pump();
    EXPECT_EQ(ReadAvailable(out), "\x1b[5;10H\x1b[0;93;44mX");

    // A cursor move alone only moves the terminal's cursor.
    screen::GotoXY(1, 20);
    console::Pump();
    EXPECT_EQ(ReadAvailable(out), "\x1b[20;1H");

    // Two changes close together go out as one run; far apart as two.
    screen::TextAttr() = 0x1E;
    screen::GotoXY(1, 2);
    screen::Write("a");
    screen::GotoXY(4, 2);
    screen::Write("b");
    screen::GotoXY(40, 2);
    screen::Write("c");
    console::Pump();
    std::string drawn = ReadAvailable(out);
    EXPECT_EQ(drawn.substr(0, drawn.find("c")),
              "\x1b[2;1Ha\x1b[0;37;40m  \x1b[0;93;44mb\x1b[2;40H");
    EXPECT_EQ(PlainText(drawn), "a  bc");
}

TEST_F(ConsoleTest, ColoursMapToSgr) {
    int out = AttachOutputPipe();
    console::Pump();
    ReadAvailable(out);
    // The low nibble picks the foreground, with 8..15 as the bright 90s. Background uses bits 4..6
    // only, as 40..47, and bit 7 adds ;5 (blink). So 0x8C gives 0;91;40;5.
    const std::vector<std::pair<uint8_t, std::string>> table = {
        {0x07, "0;37;40"}, {0x0F, "0;97;40"},   {0x01, "0;34;40"},   {0x02, "0;32;40"},
        {0x03, "0;36;40"}, {0x04, "0;31;40"},   {0x05, "0;35;40"},   {0x06, "0;33;40"},
        {0x08, "0;90;40"}, {0x09, "0;94;40"},   {0x0C, "0;91;40"},   {0x0E, "0;93;40"},
        {0x1E, "0;93;44"}, {0x4A, "0;92;41"},   {0x70, "0;30;47"},   {0x36, "0;33;46"},
        {0x59, "0;94;45"}, {0x8C, "0;91;40;5"}, {0xF0, "0;30;47;5"},
    };
    for (const auto& [attr, sgr] : table) {
        // The terminal is first told another colour, so this one has to be sent.
        screen::GotoXY(1, 1);
        // XOR with 0x77 flips the low three bits of both foreground and background, so the first
        // write always differs in colour from attr.
        screen::TextAttr() = attr ^ 0x77;
        screen::WriteChar('Y');
        console::Pump();
        ReadAvailable(out);
        screen::GotoXY(1, 1);
        screen::TextAttr() = attr;
        screen::WriteChar('X');
        console::Pump();
        EXPECT_NE(ReadAvailable(out).find("\x1b[" + sgr + "mX"), std::string::npos)
            << std::hex << int(attr);
    }
}

TEST_F(ConsoleTest, CellsAreShownInUtf8) {
    int out = AttachOutputPipe();
    console::Pump();
    ReadAvailable(out);
    // Cell 0x00 is shown as a space, 0x01 and 0x7F as their glyphs.
    for (uint8_t c : {0xC9, 0xC4, 0x01, 0x00, 0xFB, 0x7F}) screen::WriteChar(c);
    console::Pump();
    EXPECT_EQ(PlainText(ReadAvailable(out)), "╔─☺ √⌂");
}

struct LocaleCase {
    const char* lcAll;
    const char* lcCtype;
    const char* lang;
    std::string charset;
};

TEST_F(ConsoleTest, CharsetIsTheLocales) {
    // The name of plain ASCII, the answer whenever no usable set is named.
    const std::string ascii = "ANSI_X3.4-1968";
    const std::vector<LocaleCase> cases = {
        {nullptr, nullptr, "C.UTF-8", "UTF-8"},
        {nullptr, nullptr, "C", ascii},
        {nullptr, nullptr, nullptr, ascii},
        {"C", nullptr, "C.UTF-8", ascii},    // LC_ALL first
        {nullptr, "C.UTF-8", "C", "UTF-8"},  // then LC_CTYPE
        {"", "", "C.UTF-8", "UTF-8"},        // empty is unset
        // Locales that are not installed still name their set.
        {nullptr, nullptr, "xx_YY.UTF-8", "UTF-8"},
        {nullptr, nullptr, "xx_YY.utf8", "UTF-8"},
        {nullptr, nullptr, "xx_YY.ISO-8859-1", "ISO-8859-1"},
        {nullptr, nullptr, "xx_YY.ISO-8859-15@euro", "ISO-8859-15"},
        {nullptr, "xx_YY.KOI8-R", "C.UTF-8", "KOI8-R"},
        {nullptr, nullptr, "xx_YY.NO-SUCH-SET", ascii},
        {nullptr, nullptr, "xx_YY", ascii},
    };
    for (const LocaleCase& c : cases) {
        SetEnv("LC_ALL", c.lcAll);
        SetEnv("LC_CTYPE", c.lcCtype);
        SetEnv("LANG", c.lang);
        EXPECT_EQ(console::LocaleCharset(), c.charset)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcCtype ? c.lcCtype : "-") << " "
            << (c.lang ? c.lang : "-");
    }
    // Without a set given, the console takes the locale's.
    SetEnv("LC_ALL", "C.UTF-8");
    // An empty name makes the console use LocaleCharset, and the glyph for 0xC4 follows that set.
    console::UseCharset("");
    EXPECT_EQ(console::Charset(), "UTF-8");
    EXPECT_EQ(console::ConsoleGlyph(0xC4), "─");
    SetEnv("LC_ALL", "C");
    console::UseCharset("");
    EXPECT_EQ(console::Charset(), ascii);
    EXPECT_EQ(console::ConsoleGlyph(0xC4), "-");
}

TEST_F(ConsoleTest, GlyphsInASetOtherThanUtf8) {
    struct GlyphCase {
        const char* charset;
        uint8_t c;
        std::string shown;
    };
    const std::vector<GlyphCase> cases = {
        // What the set has is shown as itself.
        {"ISO-8859-1", 0x82, "\xE9"},  // é
        {"ISO-8859-1", 0x9B, "\xA2"},  // ¢
        {"ISO-8859-1", 0xE1, "\xDF"},  // ß
        {"ISO-8859-1", 0xF8, "\xB0"},  // °
        {"ISO-8859-1", 0xFF, "\xA0"},  // no-break space
        {"KOI8-R", 0xC4, "\x80"},      // ─ is in KOI8-R
        {"KOI8-R", 0xDB, "\x8D"},      // █ too
        // What it lacks gets one plain character.
        {"ISO-8859-1", 0xC4, "-"},
        {"ISO-8859-1", 0xCD, "="},
        {"ISO-8859-1", 0xB3, "|"},
        {"ISO-8859-1", 0xBA, "|"},
        {"ISO-8859-1", 0xC9, "+"},
        {"ISO-8859-1", 0xC5, "+"},
        {"ISO-8859-1", 0xDB, "#"},
        {"ISO-8859-1", 0xDD, "#"},
        {"ISO-8859-1", 0xB0, "."},
        {"ISO-8859-1", 0xFB, "x"},
        {"ISO-8859-1", 0x10, ">"},
        {"ISO-8859-1", 0x18, "^"},
        {"ANSI_X3.4-1968", 0x82, "e"},  // é
        {"ANSI_X3.4-1968", 0x9A, "U"},  // Ü
        {"ANSI_X3.4-1968", 0xE1, "?"},  // ß would take two columns
        {"ANSI_X3.4-1968", 0xC4, "-"},
        {"ANSI_X3.4-1968", 0x00, " "},
        {"ANSI_X3.4-1968", 'A', "A"},
        {"ANSI_X3.4-1968", '~', "~"},
        // The multi-byte sets show box lines two columns wide: a plain one instead.
        {"EUC-JP", 0xC4, "-"},
        {"EUC-JP", 0x82, "e"},
    };
    for (const GlyphCase& c : cases) {
        console::UseCharset(c.charset);
        EXPECT_EQ(console::ConsoleGlyph(c.c), c.shown) << c.charset << " " << int(c.c);
    }
    // Every glyph of a single-byte set is one byte, and never a control code.
    for (const char* charset : {"ISO-8859-1", "ANSI_X3.4-1968", "KOI8-R", "CP1252", "EUC-JP"}) {
        console::UseCharset(charset);
        for (int c = 0; c < 0x100; ++c) {
            std::string shown = console::ConsoleGlyph(static_cast<uint8_t>(c));
            ASSERT_EQ(shown.size(), 1u) << charset << " " << c;
            EXPECT_GE(static_cast<uint8_t>(shown[0]), 0x20) << charset << " " << c;
            EXPECT_NE(shown[0], '\x7F') << charset << " " << c;
        }
    }
}

TEST_F(ConsoleTest, ALatin1ConsoleIsDrawnAndReadInLatin1) {
    console::UseCharset("ISO-8859-1");
    int out = AttachOutputPipe();
    console::Pump();
    ReadAvailable(out);
    for (uint8_t c : {0xDA, 0xC4, 0x82, 0x81, 0xFB}) screen::WriteChar(c);
    console::Pump();
    EXPECT_EQ(PlainText(ReadAvailable(out)), "+-\xE9\xFCx");

    // Typed Latin-1 text becomes the code page 437 characters; what code page 437 lacks
    // is no key.
    const std::string typed = "a\xE9\xFC\xA4\xC4z";  // a é ü ¤ Ä z
    console::FeedInput(reinterpret_cast<const uint8_t*>(typed.data()), typed.size());
    // ¤ is not in code page 437 and yields no key, while Latin-1 Ä comes back as 0x8E.
    EXPECT_EQ(DrainKeys(), (std::vector<Key>{Ch('a'), Ch(0x82), Ch(0x81), Ch(0x8E), Ch('z')}));
}

TEST_F(ConsoleTest, RestoreGivesTheTerminalBack) {
    int out = AttachOutputPipe();
    screen::GotoXY(5, 3);
    console::Pump();
    ReadAvailable(out);

    screen::Write("z");
    console::Restore();
    std::string drawn = ReadAvailable(out);
    // The terminal's cursor and colour are where "z" goes already.
    EXPECT_EQ(drawn, "z\x1b[0m\x1b[?7h\x1b[?25h\r\n");
    EXPECT_FALSE(console::Attached());
    // Restore also gives up the input descriptor.
    EXPECT_EQ(console::InputFd(), -1);

    // Once restored, a Pump writes nothing more.
    screen::Write("more");
    console::Pump();
    console::Restore();
    EXPECT_EQ(ReadAvailable(out), "") << "nothing after the end";
}

TEST_F(ConsoleTest, RestoreAtColumnOneAddsNoLineEnd) {
    int out = AttachOutputPipe();
    screen::GotoXY(1, 7);
    console::Pump();
    ReadAvailable(out);
    console::Restore();
    // With the cursor already at the start of a line, no \r\n is added.
    EXPECT_EQ(ReadAvailable(out), "\x1b[0m\x1b[?7h\x1b[?25h");
}

TEST_F(ConsoleTest, DrawingIsClippedToASmallerTerminal) {
    auto [master, slave] = OpenPty(40, 10);
    console::AttachFds(slave, slave);
    // Character and attribute byte pairs, 80 per row for 25 rows, with row n filled by 'A' + n.
    std::vector<uint8_t> video;
    for (int row = 0; row < 25; ++row) {
        for (int col = 0; col < 80; ++col) {
            video.push_back(static_cast<uint8_t>('A' + row));
            video.push_back(0x07);
        }
    }
    screen::WriteVideo(video);
    screen::GotoXY(70, 20);
    console::Pump();
    std::string drawn = ReadAvailable(master);
    // Only 40 columns of 10 rows, 400 cells, fit the terminal.
    EXPECT_EQ(PlainText(drawn).size(), 400u);
    for (const auto& [row, col] : CursorMoves(drawn)) {
        EXPECT_LE(row, 10);
        EXPECT_LE(col, 40);
    }
    // The cursor at (70, 20) lies outside the terminal, so it is put on the terminal's last cell.
    EXPECT_EQ(drawn.substr(drawn.size() - 8), "\x1b[10;40H");
    EXPECT_EQ(PlainText(drawn).find('L'), std::string::npos) << "row 11 is not shown";

    // A larger terminal gets everything again.
    winsize ws{};
    ws.ws_col = 100;
    ws.ws_row = 30;
    // The next Pump sees the new window size and clears and repaints the whole screen.
    ioctl(master, TIOCSWINSZ, &ws);
    console::Pump();
    drawn = ReadAvailable(master);
    EXPECT_NE(drawn.find("\x1b[2J"), std::string::npos);
    EXPECT_EQ(PlainText(drawn).size(), 80u * 25u);
}

TEST_F(ConsoleTest, TerminalIsRawWhileAttached) {
    auto [master, slave] = OpenPty(80, 25);
    termios before{};
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    ASSERT_TRUE(before.c_lflag & ICANON);

    console::AttachFds(slave, slave);
    termios raw{};
    ASSERT_EQ(tcgetattr(slave, &raw), 0);
    EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN));
    EXPECT_FALSE(raw.c_iflag & (ICRNL | IXON));
    // Output processing may stay on as long as \n is not turned into \r\n.
    EXPECT_FALSE((raw.c_oflag & OPOST) && (raw.c_oflag & ONLCR)) << "\\n goes out unchanged";

    console::Restore();
    termios after{};
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    // Restore puts back the exact modes found before attaching.
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    ReadAvailable(master);
}

TEST_F(ConsoleTest, KeysTypedOnTheTerminalReachTheKeyboard) {
    auto [master, slave] = OpenPty(80, 25);
    console::AttachFds(slave, slave);
    EXPECT_EQ(console::InputFd(), slave);

    // Eight bytes: an up key in CSI form, q, Ctrl-C, Esc x for Alt-X, and Enter.
    ASSERT_EQ(write(master, "\x1b[Aq\x03\x1bx\r", 8), 8);
    ASSERT_TRUE(WaitReadable(slave));
    // KeyPressed finds the keys without a Pump, so checking the keyboard reads from the attached
    // input.
    EXPECT_TRUE(keyboard::KeyPressed());
    EXPECT_EQ(DrainKeys(),
              (std::vector<Key>{Ext(keyboard::kUp), Ch('q'), Ch(3), Ext(0x2D), Ch(13)}));

    // A lone Esc at the end of what arrived is the Esc key once nothing follows.
    ASSERT_EQ(write(master, "\x1b", 1), 1);
    ASSERT_TRUE(WaitReadable(slave));
    // A trailing lone Esc could still start a sequence; Pump settles it as the Esc key once
    // nothing follows.
    console::Pump();
    EXPECT_EQ(DrainKeys(), std::vector<Key>{Ch(27)});
    ReadAvailable(master);
}

TEST_F(ConsoleTest, AKeyTheConsoleHasReadyEndsAnIdleWaitOneAlreadyBufferedDoesNot) {
    // With the test clock an idle wait moves the clock by its length: a wait that ends at
    // once leaves it where it was.
    auto [master, slave] = OpenPty(80, 25);
    console::AttachFds(slave, slave);
    platform::clock::UseTestClock({2026, 12, 12, 10, 0, 0, 0});
    // A key already in the buffer does not end the idle wait.
    keyboard::Push('a', 0);
    uint64_t start = platform::clock::MonotonicMs();
    platform::clock::Idle(100);
    EXPECT_EQ(platform::clock::MonotonicMs() - start, 100u) << "a key from before";
    EXPECT_EQ(DrainKeys(), std::vector<Key>{Ch('a')});
    ASSERT_EQ(write(master, "b", 1), 1);
    ASSERT_TRUE(WaitReadable(slave));
    start = platform::clock::MonotonicMs();
    platform::clock::Idle(100);
    EXPECT_EQ(platform::clock::MonotonicMs() - start, 0u) << "a key typed";
    EXPECT_EQ(DrainKeys(), std::vector<Key>{Ch('b')});
    platform::clock::UseRealClock();
    ReadAvailable(master);
}

TEST_F(ConsoleTest, EndOfInputStopsReading) {
    int in[2];
    ASSERT_EQ(pipe(in), 0);
    Keep(in[0]);
    console::AttachFds(in[0], -1);
    ASSERT_EQ(write(in[1], "k", 1), 1);
    close(in[1]);
    console::Pump();
    EXPECT_EQ(DrainKeys(), std::vector<Key>{Ch('k')});
    // End of input drops the input descriptor, but the console stays attached.
    EXPECT_EQ(console::InputFd(), -1);
    EXPECT_TRUE(console::Attached());
}

TEST_F(ConsoleTest, VanishedOutputIsNotAnError) {
    struct sigaction ignore {};
    struct sigaction old {};
    ignore.sa_handler = SIG_IGN;
    // SIGPIPE is ignored so that writing to a pipe without a reader fails with an error instead of
    // ending the test process.
    sigaction(SIGPIPE, &ignore, &old);
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    Keep(p[1]);
    console::AttachFds(-1, p[1]);
    close(p[0]);
    screen::Write("gone");
    console::Pump();
    screen::Write("still gone");
    console::Pump();
    console::Restore();
    sigaction(SIGPIPE, &old, nullptr);
    EXPECT_FALSE(console::Attached());
}

namespace {
// Filled by RecordTone, the observer the speaker calls with each tone's frequency and length.
std::vector<std::pair<uint16_t, uint16_t>> tones;
void RecordTone(uint16_t hz, uint16_t ms) {
    tones.emplace_back(hz, ms);
}
}  // namespace

TEST_F(ConsoleTest, ToneRingsTheConsoleBellAndWaits) {
    // Under the test clock the wait inside Tone advances the clock by exactly the tone's length.
    platform::clock::UseTestClock(platform::clock::DateTime{});
    tones.clear();
    platform::speaker::SetToneObserver(RecordTone);

    platform::speaker::Tone(1500, 150);  // no console: only the observer hears it
    int out = AttachOutputPipe();
    console::Pump();
    ReadAvailable(out);
    uint64_t start = platform::clock::MonotonicMs();
    platform::speaker::Tone(2000, 50);
    uint64_t waited = platform::clock::MonotonicMs() - start;

    platform::speaker::SetToneObserver(nullptr);
    platform::clock::UseRealClock();
    // The console only gets a BEL byte; pitch and length reach the observer alone.
    EXPECT_EQ(ReadAvailable(out), "\a");
    EXPECT_EQ(waited, 50u);
    EXPECT_EQ(tones, (std::vector<std::pair<uint16_t, uint16_t>>{{1500, 150}, {2000, 50}}));
}

TEST_F(ConsoleTest, NamedConsoleServesARemoteCall) {
    std::string name;
    auto [master, slave] = OpenPty(80, 25, &name);
    // ZOVUVARA_CONSOLE names the terminal that AttachForCall opens.
    SetEnv("ZOVUVARA_CONSOLE", name.c_str());
    console::AttachForCall(false, -1);
    ASSERT_TRUE(console::Attached());
    EXPECT_GE(console::InputFd(), 0);
    screen::Write("remote");
    console::Pump();
    EXPECT_NE(PlainText(ReadAvailable(master)).find("remote"), std::string::npos);

    // The named terminal is left as it was found.
    termios settings{};
    console::Restore();
    ASSERT_EQ(tcgetattr(slave, &settings), 0);
    EXPECT_TRUE(settings.c_lflag & ICANON);
}

TEST_F(ConsoleTest, NamedNoneMeansHeadless) {
    SetEnv("ZOVUVARA_CONSOLE", "none");
    console::AttachForCall(false, -1);
    EXPECT_FALSE(console::Attached());
    EXPECT_EQ(console::InputFd(), -1);
    // With no terminal to ask, the row count falls back to 25.
    EXPECT_EQ(console::ProbableRows(), 25);
    console::Pump();  // headless: nothing to do, nothing breaks
    console::Restore();
}

TEST_F(ConsoleTest, ProbableRowsComeFromTheNamedTerminal) {
    std::string tall;
    std::string small;
    OpenPty(80, 40, &tall);
    OpenPty(80, 20, &small);
    SetEnv("ZOVUVARA_CONSOLE", tall.c_str());
    EXPECT_EQ(console::ProbableRows(), 40);
    // A short console gives a short screen, not a cut one.
    SetEnv("ZOVUVARA_CONSOLE", small.c_str());
    EXPECT_EQ(console::ProbableRows(), 20);
    // A path that does not exist also falls back to 25 rows.
    SetEnv("ZOVUVARA_CONSOLE", (Root() + "/no-such-tty").c_str());
    EXPECT_EQ(console::ProbableRows(), 25);
}

// Runs a remote call's choice in a child process whose controlling terminal is a fresh
// pseudo terminal; the exit code tells whether a console was attached (1) or not (0).
int ChooseWithControllingTerminal(bool callerIsTheTerminal, bool stdioIsTheTerminal,
                                  bool callerFdKnown) {
    int master = -1;
    int slave = -1;
    // -1 tells the caller the pseudo terminal could not be opened.
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        // setsid leaves the child in a new session without a terminal, so TIOCSCTTY can make the
        // slave its controlling terminal; exit code 9 marks that this failed.
        setsid();
        if (ioctl(slave, TIOCSCTTY, 0) != 0) _exit(9);
        // With the variable removed, the choice rests only on the controlling terminal and the
        // descriptors.
        unsetenv("ZOVUVARA_CONSOLE");
        int devNull = open("/dev/null", O_RDWR);
        dup2(stdioIsTheTerminal ? slave : devNull, STDIN_FILENO);
        dup2(stdioIsTheTerminal ? slave : devNull, STDOUT_FILENO);
        int caller = callerIsTheTerminal ? slave : devNull;
        console::AttachForCall(false, callerFdKnown ? caller : -1);
        bool attached = console::Attached();
        console::Restore();
        // _exit leaves the forked copy without running exit handlers or flushing stdio buffers
        // shared with the parent.
        _exit(attached ? 1 : 0);
    }
    close(slave);
    int status = 0;
    // Drain what the child draws so that it never blocks on a full terminal.
    for (;;) {
        char buffer[4096];
        pollfd p{master, POLLIN, 0};
        // Reading goes on while output arrives within 100 ms; only a round with nothing read
        // checks whether the child has ended.
        if (poll(&p, 1, 100) > 0 && read(master, buffer, sizeof buffer) > 0) continue;
        if (waitpid(pid, &status, WNOHANG) == pid) break;
    }
    close(master);
    // A child ended by a signal is reported as -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(ConsoleTest, ControllingTerminalIsUsedUnlessItIsTheCallersLine) {
    EXPECT_EQ(ChooseWithControllingTerminal(true, false, true), 0) << "the caller's line";
    EXPECT_EQ(ChooseWithControllingTerminal(false, true, true), 1) << "caller elsewhere";
    EXPECT_EQ(ChooseWithControllingTerminal(false, true, false), 0) << "caller on stdio";
    EXPECT_EQ(ChooseWithControllingTerminal(false, false, false), 1) << "stdio elsewhere";
}

// In a process whose console is still undecided: 0 when the screen waits for the call
// and is then drawn once, at the end, on the terminal named by ZOVUVARA_CONSOLE.
int EndBeforeTheCallIsKnown() {
    int master = -1;
    int slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return 2;
    setenv("ZOVUVARA_CONSOLE", name, 1);
    screen::Write("Cannot start");
    console::Pump();
    // While the console is undecided, Pump draws nothing.
    bool heldBack = ReadAvailable(master).empty();
    // Restore draws the held-back screen once and gives the terminal back with autowrap on again
    // (ESC [?7h).
    console::Restore();
    std::string drawn = ReadAvailable(master);
    bool shown = PlainText(drawn).find("Cannot start") != std::string::npos &&
                 drawn.find("\x1b[?7h") != std::string::npos;
    return heldBack && shown && !console::Attached() ? 0 : 1;
}

TEST_F(ConsoleTest, EndBeforeTheCallIsKnownDrawsOnceOnTheNamedTerminal) {
    // A freshly started process, where the console has not been chosen yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The function's result becomes the child's exit code, and the matcher requires 0.
    EXPECT_EXIT(std::exit(EndBeforeTheCallIsKnown()), ::testing::ExitedWithCode(0), "");
}

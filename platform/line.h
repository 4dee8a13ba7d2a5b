// Lines: where the bytes of a COM port really go.
//
// COM port n uses the line named by the environment variable ZOVUVARA_COM<n>:
//   stdio        the caller is on standard input and output (the default when unset),
//                as Unix BBSes run their doors;
//   a device     a path such as /dev/ttyS0: raw mode, speed and framing as programmed,
//                carrier from the modem's DCD, DTR driven through the modem-control lines;
//   fd:N         a socket or terminal the BBS left open as descriptor N;
//   fd:N,M       input from descriptor N, output to descriptor M (two pipes).
// On stdio and descriptors the carrier is present while the peer is connected: end of
// file or a hang-up on the input side, or a broken output, is loss of carrier, and
// lowering DTR hangs the connection up. A device without modem lines (a pseudo-terminal)
// has its carrier the same way, and no DTR to drop.
//
// With ZOVUVARA_TELNET=1 the caller's connection speaks telnet, whatever carries it:
// opening sends the negotiation, Read gives only the caller's keys (the client's commands
// answered and taken out) and Write doubles every 0xFF (platform/telnet.h).
//
// The drivers hand output over a byte at a time, as a UART and a FOSSIL take it; the line
// (after telnet's doubling) gathers it into bursts and writes a burst to the descriptor
// when the program waits (every wait of the platform flushes first), when the burst fills
// its buffer, and a few milliseconds after the burst's first byte otherwise (a thread of
// the line's own does that, and sends what a full descriptor could not take as soon as it
// takes more). The order of the bytes is kept; at the end of the program, and when a line
// is let go, what is gathered is written out first (a peer that takes nothing for a
// second loses it).
//
// A terminal line is put in raw mode while it is open and given back as it was found by
// an end-of-program step. Reading is done by one thread at a time; writing may come from
// any thread; the modem-control functions may be called from another thread when the
// caller serialises them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform::line {

// Highest port number a line can be opened for.
constexpr int kMaxPort = 255;

// The connection a BBS handed over outside the environment (a drop file naming an open
// descriptor), in the forms ZOVUVARA_COM<n> takes; used for port n only while
// ZOVUVARA_COM<n> is unset, so the sysop's own setting always wins. telnet: the connection
// speaks telnet unless ZOVUVARA_TELNET says otherwise. Set before the line opens.
void SetHandedOver(int port, std::string_view spec, bool telnet);
// True when the connection of port n was set by SetHandedOver to speak telnet.
bool HandedOverTelnet(int port);

// The caller's terminal shows UTF-8 (on) or code page 437 (off, the default): the
// program's bytes go out as their UTF-8 glyphs and typed UTF-8 comes back as code page 437.
// Kept across Open and Close.
void SetUtf8(int port, bool on);

// Opens the line of COM port n (1 to kMaxPort) as configured; true when it is open, also
// when it was open already. The sysop's console is chosen when a line opens.
bool Open(int port);
bool IsOpen(int port);
// Lets the line go: terminal settings given back, descriptors opened here closed. The
// descriptors the program was given stay open.
void Close(int port);
// Gives every open line's terminal settings and descriptor flags back (end of program).
void RestoreAll();

// Another program runs on the caller's line (true) or has ended (false). While it runs, a
// terminal line has the modes it had when it was opened (cooked input, echo, CR LF for a
// line end: what any program expects of a terminal), with the speed and framing kept as
// programmed; afterwards the line's own modes are set again. Sockets and pipes are not
// touched.
void LendToProgram(bool running);

// The descriptor input is read from (-1 when the line is not open), for waits.
int InputFd(int port);
// The descriptor output is written to (-1 when the line is not open), for waits.
int OutputFd(int port);

// Speed and framing (parity 'N', 'O', 'E', 'M' or 'S'); only a device has them.
void Configure(int port, uint32_t bitsPerSecond, int dataBits, char parity, int stopBits);

// Input that is there now, without waiting: the bytes read, 0 when none. End of file or
// a read failure is noted as loss of carrier.
size_t Read(int port, uint8_t* buffer, size_t size);
// Output without waiting: the bytes the line took into its burst, 0 when the burst is
// full and the descriptor takes nothing now. A line that is gone (no carrier, hung up, not
// open) takes every byte and drops it, as a dead modem line does.
size_t Write(int port, const uint8_t* data, size_t size);
// Writes every line's gathered output now, as far as the descriptors take it without
// waiting: done before every wait for input, so that the caller sees what he answers.
void FlushAll();
// Writes every line's gathered output out, waiting while the peers take it (a peer that
// takes nothing for a second loses the rest): before another program writes to the line.
void FinishAll();
// Waits up to ms milliseconds until the line can take output (true), for a writer that
// got 0 from Write. True at once when the line is gone.
bool WaitWritable(int port, int ms);
// WaitWritable for a driver that waits for room in the middle of its output: signals and
// the local console are served meanwhile, and while the line has taken nothing for a
// second or more (a client that stopped reading), the stall checks run, once a second.
// Whatever is written while they run is dropped, so that a check that ends the call
// (the idle or time limit) hands the caller back without waiting on the line again.
bool WaitForRoom(int port, int ms);
using StallCheck = void (*)();
// Adds a stall check (a few at most; one added twice runs once). A check may end the
// program.
void AddStallCheck(StallCheck check);
// Waits up to ms milliseconds until input or a change of the connection is there; the
// line's gathered output goes out first.
bool WaitReadable(int port, int ms);

struct ModemInputs {
    bool cts = false;
    bool dsr = false;
    bool ri = false;
    bool dcd = false;
};
// True once the line's input has ended or its connection is gone for good (end of file,
// a failure, a hang-up); also when it is not open.
bool Ended(int port);

// The modem's status lines; on a connection, CTS, DSR and DCD follow the carrier.
ModemInputs Inputs(int port);
bool Carrier(int port);

// DTR and RTS. Lowering DTR on a connection hangs it up (the peer sees the end); raising
// it again does not call anyone back.
void SetDtr(int port, bool raised);
void SetRts(int port, bool raised);

}  // namespace platform::line

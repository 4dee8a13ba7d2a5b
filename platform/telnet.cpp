// Written here rather than on Debian's libtelnet (0.21), which does not fit a door that
// faces an untrusted caller: a client's IAC SB COMPRESS2 IAC SE switches its input to zlib
// inflation although the option was never agreed (the input can then grow without bound,
// and a bad stream drops keys); a subnegotiation longer than its 16 KB buffer spills the
// rest as data, which would become keys; and it parses ZMP, TTYPE, ENVIRON and MSSP
// subnegotiations for options we refuse. A door needs none of that: the parser below
// keeps no subnegotiation bytes at all, and the option answers follow RFC 1143's rule of
// answering only requests that change an option.
#include "platform/telnet.h"

namespace platform::telnet {
namespace {

bool WeDo(uint8_t option) {
    return option == kOptionEcho || option == kOptionSuppressGoAhead || option == kOptionBinary;
}

bool TheyMay(uint8_t option) {
    return option == kOptionSuppressGoAhead || option == kOptionBinary;
}

void Queue(Filter& filter, uint8_t verb, uint8_t option) {
    if (filter.pending.size() + 3 > kMaxPending) return;
    filter.pending.insert(filter.pending.end(), {kIac, verb, option});
}

// The client's WILL, WONT, DO or DONT for an option.
void Negotiate(Filter& filter, uint8_t verb, uint8_t option) {
    bool aboutUs = verb == kDo || verb == kDont;
    bool wanted = verb == kDo || verb == kWill;
    Option& state = aboutUs ? filter.ours[option] : filter.theirs[option];
    uint8_t yes = aboutUs ? kWill : kDo;
    uint8_t no = aboutUs ? kWont : kDont;
    if (wanted) {
        if (state == Option::On) return;  // already so: no answer
        if (!(aboutUs ? WeDo(option) : TheyMay(option))) {
            Queue(filter, no, option);
            return;
        }
        // Agreed; when we had asked for it, this was the answer and needs none.
        if (state == Option::Off) Queue(filter, yes, option);
        state = Option::On;
        return;
    }
    if (state == Option::Off) return;
    // Switched off: acknowledged, unless it refused our own request.
    if (state == Option::On) Queue(filter, no, option);
    state = Option::Off;
}

// A byte of the caller's data; true when it is a key.
bool Key(Filter& filter, uint8_t c) {
    if (filter.afterCr && (c == '\0' || c == '\n')) {
        filter.afterCr = false;
        return false;
    }
    filter.afterCr = c == '\r';
    return true;
}

// The byte after an IAC (also one that ends a subnegotiation without its SE).
void Command(Filter& filter, uint8_t c) {
    if (c == kWill || c == kWont || c == kDo || c == kDont) {
        filter.verb = c;
        filter.parse = Filter::Parse::Option;
    } else if (c == kSb) {
        filter.parse = Filter::Parse::Sub;
    } else {
        // NOP, DM, BRK, IP, AO, AYT, EC, EL, GA, a stray SE: nothing a lister acts on.
        filter.parse = Filter::Parse::Data;
    }
}

// What the line can take of bytes; the rest is left in the vector.
void WriteSome(std::vector<uint8_t>& bytes, const Writer& write) {
    size_t done = 0;
    while (done < bytes.size()) {
        size_t n = write(bytes.data() + done, bytes.size() - done);
        if (n == 0) break;
        done += n;
    }
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(done));
}

}  // namespace

void Start(Filter& filter) {
    filter = Filter{};
    filter.ours[kOptionEcho] = Option::Asked;
    filter.ours[kOptionSuppressGoAhead] = Option::Asked;
    filter.ours[kOptionBinary] = Option::Asked;
    filter.theirs[kOptionBinary] = Option::Asked;
    filter.theirs[kOptionSuppressGoAhead] = Option::Asked;
    Queue(filter, kWill, kOptionEcho);
    Queue(filter, kWill, kOptionSuppressGoAhead);
    Queue(filter, kWill, kOptionBinary);
    Queue(filter, kDo, kOptionBinary);
    Queue(filter, kDo, kOptionSuppressGoAhead);
}

size_t Receive(Filter& filter, uint8_t* bytes, size_t size) {
    using Parse = Filter::Parse;
    size_t keys = 0;
    for (size_t i = 0; i < size; ++i) {
        uint8_t c = bytes[i];
        switch (filter.parse) {
            case Parse::Data:
                if (c == kIac) {
                    filter.parse = Parse::Command;
                } else if (Key(filter, c)) {
                    bytes[keys++] = c;
                }
                break;
            case Parse::Command:
                if (c == kIac) {
                    filter.parse = Parse::Data;
                    if (Key(filter, c)) bytes[keys++] = c;
                } else {
                    Command(filter, c);
                }
                break;
            case Parse::Option:
                Negotiate(filter, filter.verb, c);
                filter.parse = Parse::Data;
                break;
            case Parse::Sub:
                if (c == kIac) filter.parse = Parse::SubCommand;
                break;
            case Parse::SubCommand:
                if (c == kSe) {
                    filter.parse = Parse::Data;
                } else if (c == kIac) {
                    filter.parse = Parse::Sub;  // a doubled 0xFF inside the subnegotiation
                } else {
                    // A client that forgot the SE: the subnegotiation ends here and the
                    // command is taken, rather than every later key being lost in it.
                    Command(filter, c);
                }
                break;
        }
    }
    return keys;
}

bool Flush(Filter& filter, const Writer& write) {
    WriteSome(filter.pending, write);
    return filter.pending.empty();
}

size_t Send(Filter& filter, const uint8_t* data, size_t size, const Writer& write) {
    if (size == 0 || !Flush(filter, write)) return 0;
    // A plain network terminal takes a bare CR only as CR NUL.
    bool crNul = filter.ours[kOptionBinary] == Option::Off;
    auto second = [&](uint8_t c) -> int {
        if (c == kIac) return kIac;
        if (c == '\r' && crNul) return '\0';
        return -1;
    };
    std::vector<uint8_t>& wire = filter.wire;
    wire.clear();
    for (size_t i = 0; i < size; ++i) {
        wire.push_back(data[i]);
        if (int extra = second(data[i]); extra >= 0) wire.push_back(static_cast<uint8_t>(extra));
    }
    size_t written = 0;
    while (written < wire.size()) {
        size_t n = write(wire.data() + written, wire.size() - written);
        if (n == 0) break;
        written += n;
    }
    // The program's bytes whose encoding went out; one whose first half went out is on
    // its way too, its second half waits.
    size_t taken = 0;
    size_t pos = 0;
    for (; taken < size && pos < written; ++taken) {
        int extra = second(data[taken]);
        size_t length = extra >= 0 ? 2 : 1;
        if (pos + length > written) filter.pending.push_back(static_cast<uint8_t>(extra));
        pos += length;
    }
    return taken;
}

}  // namespace platform::telnet

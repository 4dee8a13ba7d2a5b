// The telnet filter on the caller's line: keys out of what the client sends, answers to
// its requests, and the program's bytes made into a telnet stream.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/telnet.h"

namespace telnet = platform::telnet;

namespace {

using Bytes = std::vector<uint8_t>;

// Telnet command bytes and option codes, used to build the client's side of the stream.
constexpr uint8_t IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
constexpr uint8_t NOP = 241, AYT = 246, GA = 249;
constexpr uint8_t BINARY = 0, ECHO_ = 1, SGA = 3, TTYPE = 24, NAWS = 31, LINEMODE = 34;
constexpr uint8_t COMPRESS2 = 86;

// What Start queues: the server offers echo, suppress go ahead and binary, then asks the client to
// do binary and suppress go ahead.
const Bytes kOpening = {IAC,    WILL, ECHO_, IAC,    WILL, SGA, IAC, WILL,
                        BINARY, IAC,  DO,    BINARY, IAC,  DO,  SGA};

// A filter whose opening has gone out.
telnet::Filter Opened() {
    telnet::Filter filter;
    telnet::Start(filter);
    // Clearing pending means the answers a test sees are only the ones caused by its own input.
    filter.pending.clear();
    return filter;
}

// A filter after the client agreed to everything asked.
telnet::Filter Agreed() {
    telnet::Filter filter = Opened();
    // The client accepts each of the five offers and requests, and the filter must queue nothing
    // in reply.
    Bytes yes = {IAC, DO, ECHO_, IAC, DO, SGA, IAC, DO, BINARY, IAC, WILL, BINARY, IAC, WILL, SGA};
    telnet::Receive(filter, yes.data(), yes.size());
    EXPECT_TRUE(filter.pending.empty());
    return filter;
}

struct Result {
    Bytes keys;
    Bytes answers;
};

// The input fed in pieces that end at the given offsets.
Result Feed(telnet::Filter filter, const Bytes& input, const std::vector<size_t>& cuts) {
    Result result;
    size_t start = 0;
    std::vector<size_t> ends = cuts;
    // The last piece always runs to the end of the input, so an empty cuts list means the whole
    // input goes in one piece.
    ends.push_back(input.size());
    for (size_t end : ends) {
        // A cut at 0 or at the end produces an empty piece, which Receive must accept without
        // effect.
        Bytes piece(input.begin() + static_cast<std::ptrdiff_t>(start),
                    input.begin() + static_cast<std::ptrdiff_t>(end));
        size_t n = telnet::Receive(filter, piece.data(), piece.size());
        EXPECT_LE(n, piece.size());
        result.keys.insert(result.keys.end(), piece.begin(),
                           piece.begin() + static_cast<std::ptrdiff_t>(n));
        start = end;
    }
    result.answers = filter.pending;
    return result;
}

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(Telnet, StartSendsTheOpeningNegotiation) {
    telnet::Filter filter;
    telnet::Start(filter);
    EXPECT_EQ(filter.pending, kOpening);
}

struct Case {
    const char* name;
    Bytes input;
    Bytes keys;
    Bytes answers;
    bool agreed = false;  // the client has agreed to the opening already
};

// Each case feeds its input to a filter from Opened, or from Agreed when agreed is set, and
// expects its keys and answers. The same table is checked whole and split, so any state between
// pieces must carry over.
std::vector<Case> Cases() {
    return {
        {"plain keys pass", Text("abc\x1b[A"), Text("abc\x1b[A"), {}},
        {"IAC IAC is one 0xFF key",
         {'a', IAC, IAC, 'b', IAC, IAC, IAC, IAC},
         {'a', 0xFF, 'b', 0xFF, 0xFF},
         {}},
        {"CR NUL is one Enter", {'x', '\r', 0, 'y'}, {'x', '\r', 'y'}, {}},
        {"CR LF is one Enter", {'\r', '\n', 'z'}, {'\r', 'z'}, {}},
        {"CR CR NUL is two Enters", {'\r', '\r', 0}, {'\r', '\r'}, {}},
        {"LF alone and NUL alone stay", {'\n', 0, '\r', '\n', '\n'}, {'\n', 0, '\r', '\n'}, {}},
        {"a 0xFF key ends the CR", {'\r', IAC, IAC, '\n'}, {'\r', 0xFF, '\n'}, {}},
        {"a command between CR and NUL keeps the pair", {'\r', IAC, NOP, 0, 'a'}, {'\r', 'a'}, {}},
        {"NOP, AYT, GA between keys vanish",
         {'a', IAC, NOP, 'b', IAC, AYT, IAC, GA, 'c'},
         Text("abc"),
         {}},
        {"an unknown command byte vanishes with its IAC", {'a', IAC, 17, 'b'}, Text("ab"), {}},
        {"a NAWS report between keys vanishes",
         {'j', IAC, SB, NAWS, 0, 80, 0, 24, IAC, SE, 'k'},
         Text("jk"),
         {}},
        {"a window size of 255 columns is doubled inside the report",
         {IAC, SB, NAWS, 0, IAC, IAC, 0, IAC, IAC, IAC, SE, 'q'},
         Text("q"),
         {}},
        {"a terminal type report vanishes",
         Cat({{IAC, SB, TTYPE, 0}, Text("XTERM-256COLOR"), {IAC, SE}, Text("n")}),
         Text("n"),
         {}},
        {"a compression marker is only removed",
         {IAC, SB, COMPRESS2, IAC, SE, 'h', 'i'},
         Text("hi"),
         {}},
        {"a subnegotiation without SE ends at the next command",
         {IAC, SB, NAWS, 0, 80, IAC, WILL, NAWS, 'x'},
         Text("x"),
         {IAC, DONT, NAWS}},
        {"CR and LF inside a subnegotiation are no keys",
         {IAC, SB, TTYPE, '\r', '\n', IAC, SE},
         {},
         {}},
        {"the client agreeing to the opening gets no answer",
         {IAC, DO, ECHO_, IAC, DO, SGA, IAC, DO, BINARY, IAC, WILL, BINARY, IAC, WILL, SGA, 'a'},
         Text("a"),
         {}},
        {"agreed requests asked again get no answer",
         {IAC, DO, ECHO_, IAC, DO, ECHO_, IAC, WILL, SGA, IAC, WILL, SGA},
         {},
         {},
         true},
        {"options we do not do are refused",
         {IAC, DO, NAWS, IAC, DO, LINEMODE, IAC, WILL, NAWS, IAC, WILL, TTYPE},
         {},
         {IAC, WONT, NAWS, IAC, WONT, LINEMODE, IAC, DONT, NAWS, IAC, DONT, TTYPE}},
        {"the client's echo is refused", {IAC, WILL, ECHO_}, {}, {IAC, DONT, ECHO_}},
        {"each request is answered once, refusals of refusals never",
         {IAC, WILL, NAWS, IAC, WONT, NAWS, IAC, DONT, NAWS, IAC, WILL, NAWS},
         {},
         {IAC, DONT, NAWS, IAC, DONT, NAWS}},
        {"the client refusing what we asked gets no answer",
         {IAC, DONT, ECHO_, IAC, WONT, BINARY, IAC, DONT, ECHO_},
         {},
         {}},
        {"switching off what was agreed is acknowledged once",
         {IAC, DONT, ECHO_, IAC, DONT, ECHO_, IAC, WONT, BINARY, IAC, WONT, BINARY},
         {},
         {IAC, WONT, ECHO_, IAC, DONT, BINARY},
         true},
        {"switched off and asked again: agreed again",
         {IAC, DONT, ECHO_, IAC, DO, ECHO_, IAC, DO, ECHO_},
         {},
         {IAC, WONT, ECHO_, IAC, WILL, ECHO_},
         true},
        {"an IAC at the very end waits for its command", {'a', IAC}, Text("a"), {}},
    };
}

TEST(Telnet, InputTable) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        telnet::Filter start = c.agreed ? Agreed() : Opened();
        Result whole = Feed(start, c.input, {});
        EXPECT_EQ(whole.keys, c.keys);
        EXPECT_EQ(whole.answers, c.answers);
    }
}

// Every cut position from 0 to the input size is tried, then a run with one byte per piece.
TEST(Telnet, EveryCaseSplitAtEveryByteBoundaryGivesTheSame) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        telnet::Filter start = c.agreed ? Agreed() : Opened();
        for (size_t cut = 0; cut <= c.input.size(); ++cut) {
            SCOPED_TRACE(cut);
            Result split = Feed(start, c.input, {cut});
            EXPECT_EQ(split.keys, c.keys);
            EXPECT_EQ(split.answers, c.answers);
        }
        std::vector<size_t> everyByte;
        for (size_t i = 1; i < c.input.size(); ++i) everyByte.push_back(i);
        Result bytewise = Feed(start, c.input, everyByte);
        EXPECT_EQ(bytewise.keys, c.keys);
        EXPECT_EQ(bytewise.answers, c.answers);
    }
}

TEST(Telnet, AnswersToAClientThatNeverReadsAreBounded) {
    telnet::Filter filter = Opened();
    Bytes flood;
    // Sends 30000 bytes of repeated WILL NAWS, each of which could earn a refusal, followed by one
    // key.
    for (int i = 0; i < 10000; ++i) flood.insert(flood.end(), {IAC, WILL, NAWS});
    flood.push_back('k');
    Result result = Feed(filter, flood, {});
    EXPECT_EQ(result.keys, Text("k"));
    // However many answers are owed, pending stays within kMaxPending, yet some answer is kept and
    // the key still comes through.
    EXPECT_LE(result.answers.size(), telnet::kMaxPending);
    EXPECT_GT(result.answers.size(), 0u);
}

TEST(Telnet, LongSubnegotiationsNeverBecomeKeys) {
    // IAC SB NAWS, 100000 bytes, IAC SE, and a key.
    Bytes input(3 + 100000 + 3, 'a');
    input[0] = IAC;
    input[1] = SB;
    input[2] = NAWS;
    input[input.size() - 3] = IAC;
    input[input.size() - 2] = SE;
    input[input.size() - 1] = 'b';
    EXPECT_EQ(Feed(Opened(), input, {}).keys, Text("b"));
}

// A line that takes up to `room` bytes in all, then nothing.
struct Line {
    size_t room;
    Bytes got;
    // Each call takes at most room bytes and returns the count taken. Once room reaches 0, every
    // write takes nothing.
    telnet::Writer writer() {
        return [this](const uint8_t* data, size_t size) {
            size_t n = std::min(size, room);
            got.insert(got.end(), data, data + n);
            room -= n;
            return n;
        };
    }
};

TEST(Telnet, SendDoublesEvery0xFF) {
    telnet::Filter filter = Agreed();
    Line line{1000, {}};
    Bytes data = {'a', 0xFF, 'b', 0xFF, 0xFF, '\r', '\n', 0};
    // Send returns the count of program bytes it took, 8 here, while 11 bytes went out on the
    // line.
    EXPECT_EQ(telnet::Send(filter, data.data(), data.size(), line.writer()), data.size());
    EXPECT_EQ(line.got, (Bytes{'a', IAC, IAC, 'b', IAC, IAC, IAC, IAC, '\r', '\n', 0}));
}

TEST(Telnet, OpeningAndAnswersGoBeforeTheProgramsBytes) {
    telnet::Filter filter;
    telnet::Start(filter);
    Bytes request = {IAC, DO, NAWS};
    telnet::Receive(filter, request.data(), request.size());
    Line line{1000, {}};
    Bytes data = {'x'};
    EXPECT_EQ(telnet::Send(filter, data.data(), 1, line.writer()), 1u);
    // The opening queued by Start goes out first, then the refusal of NAWS, and only then the
    // program's byte.
    EXPECT_EQ(line.got, Cat({kOpening, {IAC, WONT, NAWS, 'x'}}));
}

// Whatever the line takes at a time, the stream that arrives in the end is the doubled
// text, every byte once, in order, and the sender is told the truth about what went.
TEST(Telnet, SendOnAFullLineAtEveryRoomKeepsTheStreamWhole) {
    Bytes data = {0xFF, 'a', 0xFF, 0xFF, 'b', '\r', 0xFF};
    // Seven bytes double to eleven. The CR gets no NUL after it because binary was agreed.
    Bytes expected = {IAC, IAC, 'a', IAC, IAC, IAC, IAC, 'b', '\r', IAC, IAC};
    // Tries every room from 0 to 11 bytes. Each time Send takes nothing, the line frees one more
    // byte.
    for (size_t room = 0; room <= expected.size(); ++room) {
        SCOPED_TRACE(room);
        telnet::Filter filter = Agreed();
        Line line{room, {}};
        size_t sent = 0;
        // The cap of 100 rounds keeps a Send that never takes anything from looping forever.
        for (int round = 0; round < 100 && sent < data.size(); ++round) {
            size_t n = telnet::Send(filter, data.data() + sent, data.size() - sent, line.writer());
            sent += n;
            if (n == 0) line.room += 1;  // the line drains a little
        }
        ASSERT_EQ(sent, data.size());
        while (!telnet::Flush(filter, line.writer())) line.room += 1;
        EXPECT_EQ(line.got, expected);
    }
}

TEST(Telnet, HalfAPairWaitingMeansNothingMoreIsTaken) {
    telnet::Filter filter = Agreed();
    Line line{1, {}};
    Bytes ff = {0xFF};
    // With room for 1 byte, only the first IAC of the pair goes out, yet the 0xFF counts as taken
    // and the second IAC waits.
    EXPECT_EQ(telnet::Send(filter, ff.data(), 1, line.writer()), 1u);
    Bytes more = {'m'};
    // While half a pair is waiting, Send takes no new byte.
    EXPECT_EQ(telnet::Send(filter, more.data(), 1, line.writer()), 0u);
    line.room = 10;
    // Given room, the waiting IAC goes out first and then 'm'.
    EXPECT_EQ(telnet::Send(filter, more.data(), 1, line.writer()), 1u);
    EXPECT_EQ(line.got, (Bytes{IAC, IAC, 'm'}));
}

TEST(Telnet, ClientRefusingBinaryGetsCrNul) {
    telnet::Filter filter = Opened();
    Bytes refuse = {IAC, DONT, BINARY};
    // With binary refused, every CR gets a NUL after it, even one followed by LF, and LF passes
    // unchanged.
    telnet::Receive(filter, refuse.data(), refuse.size());
    Line line{100, {}};
    Bytes data = {'a', '\r', '\n', 'b', '\r'};
    EXPECT_EQ(telnet::Send(filter, data.data(), data.size(), line.writer()), data.size());
    EXPECT_EQ(line.got, (Bytes{'a', '\r', 0, '\n', 'b', '\r', 0}));
}

}  // namespace

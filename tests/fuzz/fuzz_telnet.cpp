// What a telnet client sends, of any content and cut anywhere: the same keys and answers
// however the bytes are split into reads, never more keys than bytes, answers only whole
// and bounded; and the program's bytes sent through one filter, on a line that takes a
// few bytes at a time, come out of another's input unchanged.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/telnet.h"

namespace telnet = platform::telnet;

namespace {

using Bytes = std::vector<uint8_t>;

struct Result {
    Bytes keys;
    Bytes answers;
};

Result Feed(const uint8_t* data, size_t size, size_t piece) {
    telnet::Filter filter;
    telnet::Start(filter);
    filter.pending.clear();
    Result result;
    for (size_t at = 0; at < size; at += piece) {
        size_t n = size - at < piece ? size - at : piece;
        Bytes buffer(data + at, data + at + n);
        size_t keys = telnet::Receive(filter, buffer.data(), buffer.size());
        if (keys > n) __builtin_trap();
        result.keys.insert(result.keys.end(), buffer.begin(),
                           buffer.begin() + static_cast<std::ptrdiff_t>(keys));
    }
    result.answers = filter.pending;
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte says how the rest is cut into reads.
    size_t piece = data[0] % 17 + 1;
    ++data;
    --size;

    Result whole = Feed(data, size, size > 0 ? size : 1);
    for (size_t cut : {size_t{1}, piece}) {
        Result split = Feed(data, size, cut);
        if (split.keys != whole.keys || split.answers != whole.answers) __builtin_trap();
    }
    if (whole.answers.size() > telnet::kMaxPending || whole.answers.size() % 3 != 0)
        __builtin_trap();
    for (size_t i = 0; i < whole.answers.size(); i += 3) {
        uint8_t verb = whole.answers[i + 1];
        if (whole.answers[i] != telnet::kIac || verb < telnet::kWill) __builtin_trap();
    }

    // Sent by the program (no CR, which the input makes into one Enter with what follows)
    // through a line that takes `piece` bytes at a time: read back, the same bytes.
    Bytes text(data, data + size);
    for (uint8_t& c : text)
        if (c == '\r') c = 'r';
    telnet::Filter sender;
    telnet::Start(sender);
    Bytes wire;
    auto write = [&](const uint8_t* bytes, size_t n) {
        size_t taken = n < piece ? n : piece;
        wire.insert(wire.end(), bytes, bytes + taken);
        return taken;
    };
    size_t sent = 0;
    while (sent < text.size())
        sent += telnet::Send(sender, text.data() + sent, text.size() - sent, write);
    telnet::Flush(sender, write);
    Result back = Feed(wire.data(), wire.size(), piece);
    if (back.keys != text) __builtin_trap();
    return 0;
}

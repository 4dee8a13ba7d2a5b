// What the fuzz targets share: a scratch directory whose files are memory files (the
// file layer reads them without the disk), the fuzzer's own directory kept for its corpus
// and crash files, short repeats, and a caller's line in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "comms/port.h"

namespace fuzzsupport {

// The scratch directory (absolute, no trailing slash): made on first use, removed at the
// end when empty.
const std::string& Scratch();

// Puts bytes into the scratch directory as a memory file (name relative to it, its
// directories made on disk); returns the file's host path.
std::string PutScratchFile(const std::string& name, const uint8_t* data, size_t size);

// While one exists, the current directory is the scratch directory, so that the names an
// input gives resolve there and nowhere else; the fuzzer's own current directory (where a
// relative corpus lies) is given back afterwards.
class InScratch {
  public:
    InScratch();
    ~InScratch();
    InScratch(const InScratch&) = delete;
    InScratch& operator=(const InScratch&) = delete;
};

// Crash files go where they would without the scratch directory, even for a crash inside
// an InScratch: a relative -artifact_prefix (or -exact_artifact_path) is made absolute,
// and without one the prefix is the directory the fuzzer was started in. Called by
// LLVMFuzzerInitialize with its arguments.
void KeepArtifactsHere(int* argc, char*** argv);

// Keeps AVATAR repeat counts in a text small (0 to 3): a repeat inside a repeat of a clear
// screen is millions of cells, the same few lines of code over and over, and the fuzzer
// would run a few inputs a second. The count follows ^Y char count and ^V ^Y length
// pattern count; a byte taken for a count by mistake does no harm.
void ShortenRepeats(std::string& text);

// A caller's line in memory that never loses its carrier: what is sent is kept in `sent`;
// with `keysWaiting` a key is always waiting, each the byte after the one before.
struct FakeLine {
    std::string sent;
    bool keysWaiting = false;
    uint8_t nextKey = 0;
};
extern FakeLine Line;

// The driver that serves Line, for comms::InstallDrivers.
extern const comms::Driver kFakeLineDriver;

}  // namespace fuzzsupport

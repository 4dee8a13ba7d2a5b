#include "platform/pc_hardware.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/exit.h"
#include "platform/line.h"

namespace platform::pc {
namespace {

// UART registers, as offsets from the base address.
enum : uint16_t {
    kData = 0,  // receive buffer / transmit holding; divisor latch low while DLAB is set
    kIer = 1,   // divisor latch high while DLAB is set
    kIir = 2,
    kLcr = 3,
    kMcr = 4,
    kLsr = 5,
    kMsr = 6,
    kScratch = 7,
};

enum : uint8_t {
    kLcrDlab = 0x80,
    kMcrDtr = 0x01,
    kMcrRts = 0x02,
    kMcrOut2 = 0x08,
    kIerReceive = 0x01,
    kIerTransmit = 0x02,
    kIirNone = 0x01,
    kIirTransmit = 0x02,
    kIirReceive = 0x04,
    kLsrDataReady = 0x01,
    kLsrThre = 0x20,
    kLsrTemt = 0x40,
    kMsrCts = 0x10,
    kMsrDsr = 0x20,
    kMsrRi = 0x40,
    kMsrDcd = 0x80,
};

constexpr int kUarts = 4;
constexpr uint16_t kBases[kUarts] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
constexpr int kIrqs[kUarts] = {4, 3, 4, 3};
// IRQ 3, 4, 5 and 7 masked, as a PC leaves its BIOS.
constexpr uint8_t kPowerOnMask = 0xB8;
// As the host BBS leaves a line it hands over: DTR, RTS and OUT2 raised, 8N1 at 9600.
constexpr uint8_t kHandedOverMcr = kMcrDtr | kMcrRts | kMcrOut2;
constexpr uint8_t kHandedOverLcr = 0x03;
constexpr uint8_t kHandedOverDivisor = 12;
constexpr uint32_t kUartClock = 115200;  // 1.8432 MHz / 16
// How long one status read gives a busy transmitter to get rid of its byte. With a
// driver's bound of 1000 reads, a peer must stall for about ten seconds before a
// character is dropped.
constexpr int kTransmitWaitMs = 10;
// What the end of the program gives the last held bytes: as long as the line gives its
// own last output (a peer that takes nothing for a second loses it).
constexpr int kFinalFlushMs = 1000;
constexpr int kFlushSliceMs = 50;
constexpr size_t kReadChunk = 256;
constexpr size_t kBiosBytes = 256;

struct Uart {
    int port = 0;  // COM port number, 1 to 4
    uint16_t base = 0;
    int irq = 0;

    uint8_t rbr = 0;
    bool dataReady = false;
    uint8_t ier = 0;
    uint8_t lcr = kHandedOverLcr;
    uint8_t mcr = kHandedOverMcr;
    uint8_t scratch = 0;
    uint8_t dll = kHandedOverDivisor;
    uint8_t dlm = 0;
    bool transmitInterrupt = false;  // the THR-empty interrupt condition
    uint8_t lastInputs = 0;          // MSR bits 4-7 at the last read, for the delta bits
    bool intr = false;               // the interrupt output after the OUT2 gate

    bool powered = false;  // accessed once: its line has been opened (or tried)
    bool lineUp = false;
    // Bytes taken off the line and not yet in the receive buffer register: the next
    // arrives only when the register has been read, so nothing is overrun.
    std::vector<uint8_t> arrived;
    size_t next = 0;
    bool inputEnded = false;
    // The transmit holding register holds a byte the line could not take yet.
    bool holding = false;
    uint8_t held = 0;
};

struct Machine {
    std::mutex mutex;
    // Signalled when an interrupt routine ends.
    std::condition_variable routineEnded;
    std::array<Uart, kUarts> uarts;
    uint8_t imr = kPowerOnMask;
    uint8_t irr = 0;
    uint8_t isr = 0;
    bool readIsr = false;  // OCW3: what a read of port 20h returns
    bool interruptsEnabled = true;
    bool inInterrupt = false;
    std::array<InterruptRoutine, 256> vectors{};
    std::array<uint8_t, kBiosBytes> bios{};

    std::thread context;
    int wakeFd = -1;
    // Signalled by the context when an interrupt routine has run or a line's input ended:
    // the program's wait for a key wakes up, as a halted processor does on an interrupt.
    int haltWakeFd = -1;
    // Set while a child program has the caller's line; read by the context unlocked.
    std::atomic<bool> receptionHeld{false};
    bool running = false;
    bool stopping = false;
    bool shutDown = false;
    bool stepRegistered = false;
};

// The BIOS's routine for an interrupt nobody claimed: mask the line, end the interrupt.
template <int Irq>
void UnexpectedInterrupt() {
    OutPort(kPicMask, static_cast<uint8_t>(InPort(kPicMask) | (1 << Irq)));
    OutPort(kPicCommand, kEndOfInterrupt);
}

void PowerOnState(Machine& m) {
    for (int i = 0; i < kUarts; ++i) {
        m.uarts[i] = Uart{};
        m.uarts[i].port = i + 1;
        m.uarts[i].base = kBases[i];
        m.uarts[i].irq = kIrqs[i];
    }
    m.imr = kPowerOnMask;
    m.irr = 0;
    m.isr = 0;
    m.readIsr = false;
    m.interruptsEnabled = true;
    m.inInterrupt = false;
    m.vectors.fill(nullptr);
    const InterruptRoutine unexpected[8] = {UnexpectedInterrupt<0>, UnexpectedInterrupt<1>,
                                            UnexpectedInterrupt<2>, UnexpectedInterrupt<3>,
                                            UnexpectedInterrupt<4>, UnexpectedInterrupt<5>,
                                            UnexpectedInterrupt<6>, UnexpectedInterrupt<7>};
    for (int irq = 0; irq < 8; ++irq) m.vectors[8 + irq] = unexpected[irq];
    m.bios.fill(0);
    for (int i = 0; i < kUarts; ++i) {
        m.bios[2 * i] = static_cast<uint8_t>(kBases[i] & 0xFF);
        m.bios[2 * i + 1] = static_cast<uint8_t>(kBases[i] >> 8);
    }
}

struct MachineHolder {
    Machine m;
    MachineHolder() { PowerOnState(m); }
};
MachineHolder holder;
Machine& machine = holder.m;

thread_local bool onInterruptContext = false;

void StopContext();

// A test program ends by returning from main: the interrupt context stops before the
// machine it works on goes away.
struct ContextGuard {
    ~ContextGuard() { StopContext(); }
};
ContextGuard guard;

// Wakes the interrupt context out of its wait.
void Kick() {
    if (machine.wakeFd < 0 || onInterruptContext) return;
    uint64_t one = 1;
    if (write(machine.wakeFd, &one, sizeof one) < 0) {
        // The counter is already non-zero; the context will wake anyway.
    }
}

uint8_t InterruptId(const Uart& u) {
    if ((u.ier & kIerReceive) && u.dataReady) return kIirReceive;
    if ((u.ier & kIerTransmit) && u.transmitInterrupt) return kIirTransmit;
    return kIirNone;
}

// The 8259 latches a request on the rising edge of the UART's interrupt output.
void UpdateIrq(Uart& u) {
    bool level = InterruptId(u) != kIirNone && (u.mcr & kMcrOut2);
    if (level && !u.intr) machine.irr = static_cast<uint8_t>(machine.irr | (1 << u.irq));
    u.intr = level;
}

void TransmitterEmpty(Uart& u) {
    if (u.ier & kIerTransmit) u.transmitInterrupt = true;
    UpdateIrq(u);
}

void WakeProgram() {
    if (machine.haltWakeFd < 0) return;
    uint64_t one = 1;
    if (write(machine.haltWakeFd, &one, sizeof one) < 0) {
        // The counter is already non-zero; the program wakes anyway.
    }
}

void FlushHeld(Uart& u) {
    if (!u.holding) return;
    if (line::Write(u.port, &u.held, 1) == 1) {
        u.holding = false;
        TransmitterEmpty(u);
    }
}

void ContextMain();

void StartContext() {
    if (machine.running || machine.shutDown) return;
    machine.wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (machine.wakeFd < 0) return;
    machine.haltWakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (machine.haltWakeFd >= 0) clock::WatchWakeUp(machine.haltWakeFd);
    machine.stopping = false;
    machine.running = true;
    // Signals are for the program's own thread, where its waits act on them.
    sigset_t all;
    sigset_t old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    machine.context = std::thread(ContextMain);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (!machine.stepRegistered) {
        machine.stepRegistered = true;
        exitpath::RegisterStep(Shutdown);
    }
}

void StopContext() {
    std::unique_lock<std::mutex> lk(machine.mutex);
    if (!machine.running || onInterruptContext) return;
    machine.stopping = true;
    uint64_t one = 1;
    if (write(machine.wakeFd, &one, sizeof one) < 0) {
        // Cannot fail with a counter this far from its limit.
    }
    lk.unlock();
    machine.context.join();
    lk.lock();
    machine.running = false;
    close(machine.wakeFd);
    machine.wakeFd = -1;
    if (machine.haltWakeFd >= 0) {
        clock::UnwatchWakeUp(machine.haltWakeFd);
        close(machine.haltWakeFd);
        machine.haltWakeFd = -1;
    }
}

// The first access to a UART connects it to its line.
void PowerUp(Uart& u) {
    if (u.powered) return;
    u.powered = true;
    u.lineUp = line::Open(u.port);
    if (!u.lineUp) return;
    line::ModemInputs in = line::Inputs(u.port);
    u.lastInputs = static_cast<uint8_t>((in.cts ? kMsrCts : 0) | (in.dsr ? kMsrDsr : 0) |
                                        (in.ri ? kMsrRi : 0) | (in.dcd ? kMsrDcd : 0));
    StartContext();
}

void ApplyLineSettings(Uart& u) {
    unsigned divisor = static_cast<unsigned>(u.dlm) << 8 | u.dll;
    if (!u.lineUp || divisor == 0) return;
    char parity = 'N';
    if (u.lcr & 0x08) {
        static constexpr char kParity[4] = {'O', 'E', 'M', 'S'};
        parity = kParity[(u.lcr >> 4) & 0x03];
    }
    line::Configure(u.port, kUartClock / divisor, (u.lcr & 0x03) + 5, parity,
                    (u.lcr & 0x04) ? 2 : 1);
}

void Transmit(Uart& u, uint8_t value) {
    u.transmitInterrupt = false;
    UpdateIrq(u);
    if (!u.lineUp) {
        // Nothing is connected: the byte is shifted out into nowhere.
        TransmitterEmpty(u);
        return;
    }
    // A byte still held is overwritten, as on a UART written without waiting for THRE.
    u.held = value;
    u.holding = true;
    FlushHeld(u);
    if (u.holding) Kick();
}

uint8_t LineStatus(std::unique_lock<std::mutex>& lk, Uart& u) {
    FlushHeld(u);
    if (u.holding && !onInterruptContext) {
        // The transmitter is busy while the line cannot take the byte; give it a moment,
        // serving signals, the console and the line's stall checks as the line does.
        lk.unlock();
        line::WaitForRoom(u.port, kTransmitWaitMs);
        lk.lock();
        FlushHeld(u);
    }
    uint8_t status = u.dataReady ? kLsrDataReady : 0;
    if (!u.holding) status |= kLsrThre | kLsrTemt;
    return status;
}

uint8_t ModemStatus(Uart& u) {
    uint8_t now = 0;
    if (u.lineUp) {
        line::ModemInputs in = line::Inputs(u.port);
        now = static_cast<uint8_t>((in.cts ? kMsrCts : 0) | (in.dsr ? kMsrDsr : 0) |
                                   (in.ri ? kMsrRi : 0) | (in.dcd ? kMsrDcd : 0));
    }
    uint8_t changed = now ^ u.lastInputs;
    uint8_t delta = static_cast<uint8_t>(
        ((changed & kMsrCts) ? 0x01 : 0) | ((changed & kMsrDsr) ? 0x02 : 0) |
        ((u.lastInputs & kMsrRi) && !(now & kMsrRi) ? 0x04 : 0) | ((changed & kMsrDcd) ? 0x08 : 0));
    u.lastInputs = now;
    return now | delta;
}

uint8_t ReadUart(std::unique_lock<std::mutex>& lk, Uart& u, uint16_t reg) {
    PowerUp(u);
    bool dlab = u.lcr & kLcrDlab;
    switch (reg) {
        case kData: {
            if (dlab) return u.dll;
            if (u.dataReady) {
                u.dataReady = false;
                UpdateIrq(u);
                Kick();
            }
            return u.rbr;
        }
        case kIer:
            return dlab ? u.dlm : u.ier;
        case kIir: {
            uint8_t id = InterruptId(u);
            if (id == kIirTransmit) {
                u.transmitInterrupt = false;
                UpdateIrq(u);
            }
            return id;
        }
        case kLcr:
            return u.lcr;
        case kMcr:
            return u.mcr;
        case kLsr:
            return LineStatus(lk, u);
        case kMsr:
            return ModemStatus(u);
        default:
            return u.scratch;
    }
}

void WriteUart(Uart& u, uint16_t reg, uint8_t value) {
    PowerUp(u);
    bool dlab = u.lcr & kLcrDlab;
    switch (reg) {
        case kData:
            if (dlab)
                u.dll = value;
            else
                Transmit(u, value);
            break;
        case kIer: {
            if (dlab) {
                u.dlm = value;
                break;
            }
            bool transmitNewlyOn = (value & kIerTransmit) && !(u.ier & kIerTransmit);
            u.ier = value & 0x0F;
            if (transmitNewlyOn && !u.holding) u.transmitInterrupt = true;
            UpdateIrq(u);
            Kick();
            break;
        }
        case kLcr: {
            uint8_t old = u.lcr;
            u.lcr = value;
            if (!(value & kLcrDlab) && old != value) ApplyLineSettings(u);
            break;
        }
        case kMcr: {
            uint8_t old = u.mcr;
            u.mcr = value & 0x1F;
            uint8_t changed = old ^ u.mcr;
            if (changed & kMcrDtr) line::SetDtr(u.port, u.mcr & kMcrDtr);
            if (changed & kMcrRts) line::SetRts(u.port, u.mcr & kMcrRts);
            UpdateIrq(u);
            Kick();
            break;
        }
        case kScratch:
            u.scratch = value;
            break;
        default:
            // FIFO control (a 16550's), and the line and modem status registers that
            // only a factory test writes: nothing on an 8250.
            break;
    }
}

Uart* UartAt(uint16_t port, uint16_t& reg) {
    for (Uart& u : machine.uarts) {
        if (port >= u.base && port < u.base + 8) {
            reg = static_cast<uint16_t>(port - u.base);
            return &u;
        }
    }
    return nullptr;
}

// The lowest interrupt line that is requested, not masked, and not blocked by a line of
// the same or higher priority in service; -1 when none may be delivered now.
int NextInterrupt() {
    if (!machine.interruptsEnabled || machine.inInterrupt) return -1;
    unsigned pending = machine.irr & ~machine.imr & 0xFFu;
    for (int irq = 0; irq < 8; ++irq) {
        unsigned bit = 1u << irq;
        if (machine.isr & ((bit << 1) - 1)) return -1;
        if (pending & bit) return irq;
    }
    return -1;
}

void RunInterrupt(std::unique_lock<std::mutex>& lk, int irq) {
    auto bit = static_cast<uint8_t>(1 << irq);
    machine.irr = static_cast<uint8_t>(machine.irr & ~bit);
    machine.isr = static_cast<uint8_t>(machine.isr | bit);
    machine.inInterrupt = true;
    InterruptRoutine routine = machine.vectors[8 + irq];
    lk.unlock();
    if (routine) routine();
    lk.lock();
    // Without a routine nobody would end the interrupt.
    if (!routine) machine.isr = static_cast<uint8_t>(machine.isr & ~bit);
    machine.inInterrupt = false;
    machine.routineEnded.notify_all();
    WakeProgram();
}

// Moves the next arrived byte into each empty receive buffer register.
bool FeedReceivers() {
    bool fed = false;
    for (Uart& u : machine.uarts) {
        if (!u.lineUp || u.dataReady || u.next >= u.arrived.size()) continue;
        u.rbr = u.arrived[u.next++];
        u.dataReady = true;
        UpdateIrq(u);
        fed = true;
    }
    return fed;
}

// The interrupt context: delivers interrupts, moves received bytes into the UARTs and
// sends the bytes their lines could not take at once.
void ContextMain() {
    onInterruptContext = true;
    std::unique_lock<std::mutex> lk(machine.mutex);
    struct Watch {
        Uart* uart;
        bool input;
    };
    std::vector<pollfd> fds;
    std::vector<Watch> watches;
    while (!machine.stopping) {
        int irq = NextInterrupt();
        if (irq >= 0) {
            RunInterrupt(lk, irq);
            continue;
        }
        if (FeedReceivers()) continue;

        fds.assign(1, pollfd{machine.wakeFd, POLLIN, 0});
        watches.clear();
        for (Uart& u : machine.uarts) {
            if (!u.lineUp) continue;
            if (u.next >= u.arrived.size() && !u.inputEnded && !machine.receptionHeld) {
                fds.push_back({line::InputFd(u.port), POLLIN | POLLRDHUP, 0});
                watches.push_back({&u, true});
            }
            if (u.holding) {
                fds.push_back({line::OutputFd(u.port), POLLOUT, 0});
                watches.push_back({&u, false});
            }
        }
        lk.unlock();
        poll(fds.data(), fds.size(), -1);
        if (fds[0].revents & POLLIN) {
            uint64_t count = 0;
            if (read(machine.wakeFd, &count, sizeof count) < 0) {
                // Already drained.
            }
        }
        // Only this thread reads the lines of powered UARTs, so reading needs no lock.
        std::vector<std::vector<uint8_t>> received(watches.size());
        for (size_t i = 0; i < watches.size(); ++i) {
            if (!watches[i].input || fds[i + 1].revents == 0 || machine.receptionHeld) continue;
            uint8_t buffer[kReadChunk];
            size_t n = line::Read(watches[i].uart->port, buffer, sizeof buffer);
            received[i].assign(buffer, buffer + n);
        }
        lk.lock();
        for (size_t i = 0; i < watches.size(); ++i) {
            Uart& u = *watches[i].uart;
            if (fds[i + 1].revents == 0) continue;
            if (!watches[i].input) {
                FlushHeld(u);
            } else if (!received[i].empty()) {
                u.arrived = std::move(received[i]);
                u.next = 0;
            } else if (line::Ended(u.port)) {
                u.inputEnded = true;
                WakeProgram();
            }
        }
    }
}

void FlushHeldBytes(int budgetMs) {
    std::unique_lock<std::mutex> lk(machine.mutex);
    for (Uart& u : machine.uarts) {
        for (int waited = 0; u.holding && waited < budgetMs; waited += kFlushSliceMs) {
            FlushHeld(u);
            if (!u.holding) break;
            lk.unlock();
            line::WaitWritable(u.port, kFlushSliceMs);
            lk.lock();
        }
    }
}

}  // namespace

uint8_t InPort(uint16_t port) {
    std::unique_lock<std::mutex> lk(machine.mutex);
    if (port == kPicMask) return machine.imr;
    if (port == kPicCommand) return machine.readIsr ? machine.isr : machine.irr;
    uint16_t reg = 0;
    if (Uart* u = UartAt(port, reg)) return ReadUart(lk, *u, reg);
    return 0xFF;  // nothing answers there: the bus floats high
}

void OutPort(uint16_t port, uint8_t value) {
    std::unique_lock<std::mutex> lk(machine.mutex);
    if (port == kPicMask) {
        machine.imr = value;
        Kick();
        return;
    }
    if (port == kPicCommand) {
        if ((value & 0xE0) == 0x20) {
            // Non-specific end of interrupt: the highest-priority line in service.
            machine.isr = static_cast<uint8_t>(machine.isr & (machine.isr - 1));
            Kick();
        } else if ((value & 0xE0) == 0x60) {
            machine.isr = static_cast<uint8_t>(machine.isr & ~(1 << (value & 0x07)));
            Kick();
        } else if ((value & 0x98) == 0x08 && (value & 0x02)) {
            machine.readIsr = value & 0x01;
        }
        return;
    }
    uint16_t reg = 0;
    if (Uart* u = UartAt(port, reg)) WriteUart(*u, reg, value);
}

InterruptRoutine GetVector(uint8_t number) {
    std::lock_guard<std::mutex> lk(machine.mutex);
    return machine.vectors[number];
}

void SetVector(uint8_t number, InterruptRoutine routine) {
    std::lock_guard<std::mutex> lk(machine.mutex);
    machine.vectors[number] = routine;
}

void DisableInterrupts() {
    std::unique_lock<std::mutex> lk(machine.mutex);
    if (!onInterruptContext) machine.routineEnded.wait(lk, [] { return !machine.inInterrupt; });
    machine.interruptsEnabled = false;
}

void EnableInterrupts() {
    std::lock_guard<std::mutex> lk(machine.mutex);
    machine.interruptsEnabled = true;
    Kick();
}

uint16_t ReadBiosWord(uint16_t offset) {
    std::lock_guard<std::mutex> lk(machine.mutex);
    if (offset + 1u >= kBiosBytes) return 0;
    return static_cast<uint16_t>(machine.bios[offset] | machine.bios[offset + 1] << 8);
}

void WriteBiosWord(uint16_t offset, uint16_t value) {
    std::lock_guard<std::mutex> lk(machine.mutex);
    if (offset + 1u >= kBiosBytes) return;
    machine.bios[offset] = static_cast<uint8_t>(value & 0xFF);
    machine.bios[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void HoldReception(bool held) {
    machine.receptionHeld = held;
    // The context waits on the lines' input without the flag in view: wake it to look.
    Kick();
}

void Shutdown() {
    FlushHeldBytes(kFinalFlushMs);
    StopContext();
    std::lock_guard<std::mutex> lk(machine.mutex);
    machine.shutDown = true;
}

void Reset() {
    StopContext();
    std::lock_guard<std::mutex> lk(machine.mutex);
    for (Uart& u : machine.uarts)
        if (u.lineUp) line::Close(u.port);
    PowerOnState(machine);
    machine.shutDown = false;
}

}  // namespace platform::pc

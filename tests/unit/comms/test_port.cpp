// The port layer with the real drivers: the start-up choice and where operations go.
#include <string>

#include "comms/fossil.h"
#include "comms/port.h"
#include "comms/uart.h"
#include "platform/line.h"
#include "platform/pc_hardware.h"
#include "tests/unit/comms/comms_fixture.h"

namespace pc = platform::pc;

namespace {

using commstest::ReadBytes;
using commstest::WaitFor;
using commstest::WriteAll;

// Stands for a host's routine in vector 0x0B, IRQ 3, which COM2 uses; test 377 checks that the
// FOSSIL path leaves it there.
void HostRoutine() {
    pc::OutPort(pc::kPicCommand, pc::kEndOfInterrupt);
}

class PortLayerTest : public commstest::CommsTest {
  protected:
    void SetUp() override {
        CommsTest::SetUp();
        pc::SetVector(0x0B, HostRoutine);
        comms::InstallDrivers(&comms::fossil::kDriver, &comms::uart::kDriver);
        // Paired with CloseUartDriver in TearDown, which gives back the vectors and masks that
        // OpenPort took.
        comms::uart::PrepareUartDriver();
    }
    void TearDown() override {
        comms::uart::CloseUartDriver();
        CommsTest::TearDown();
    }

    // One exchange each way through the port layer.
    void Exchange(int peer) {
        WriteAll(peer, "key");
        std::string got;
        ASSERT_TRUE(WaitFor([&] {
            while (comms::CharWaiting()) got.push_back(static_cast<char>(comms::ReceiveChar()));
            return got.size() >= 3;
        }));
        EXPECT_EQ(got, "key");
        comms::SendText("screen");
        EXPECT_EQ(ReadBytes(peer, 6), "screen");
    }
};

TEST_F(PortLayerTest, WithoutFossilTheInternalDriverTakesEveryOperation) {
    int peer = SocketLine(2);
    // ZOVUVARA_FOSSIL is not set, so detection fails and the internal UART driver serves every
    // call.
    EXPECT_FALSE(comms::DetectFossil());
    EXPECT_FALSE(comms::FossilPresent());
    // The internal driver needs no preparation, for any port number.
    EXPECT_TRUE(comms::InitPort(2));
    EXPECT_TRUE(comms::InitPort(77));
    comms::OpenPort(2, 9600, 8, 'N', 1);
    // OpenPort on port 2 put the UART driver's receive routine in IRQ 3's vector.
    EXPECT_EQ(pc::GetVector(0x0B), comms::uart::ReceiveInterrupt);
    EXPECT_TRUE(comms::CarrierDetect());
    EXPECT_EQ(comms::PortNumber(), 2);
    Exchange(peer);
}

TEST_F(PortLayerTest, WithFossilLoadedEveryOperationGoesToIt) {
    SetEnv("ZOVUVARA_FOSSIL", "1");
    int peer = SocketLine(2);
    // The mask is recorded before the FOSSIL takes port 2, to show at the end that the 8259 was
    // never touched.
    uint8_t mask = pc::InPort(pc::kPicMask);
    EXPECT_TRUE(comms::DetectFossil());
    EXPECT_TRUE(comms::FossilPresent());
    // COM3 is named by descriptor 987, which the test never opens, and the FOSSIL's InitPort
    // reports the failure.
    SetEnv("ZOVUVARA_COM3", "fd:987");
    EXPECT_FALSE(comms::InitPort(3));
    ASSERT_TRUE(comms::InitPort(2));
    comms::OpenPort(2, 9600, 8, 'N', 1);
    EXPECT_TRUE(comms::CarrierDetect());
    EXPECT_EQ(comms::PortNumber(), 2);
    Exchange(peer);
    // The UART was left alone although the internal driver is there.
    EXPECT_EQ(pc::GetVector(0x0B), HostRoutine);
    EXPECT_EQ(pc::InPort(pc::kPicMask), mask);
}

}  // namespace

// The USB path through its seam: which device a usb:// queue reaches, and its device id, writes and
// reads as the library's entries give them.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <deque>
#include <optional>

#include "library.h"
#include "platform/clock.h"
#include "result.h"
#include "temp_machine_root.h"
#include "usb_printer.h"
#include "xbapi_fixture.h"

namespace xbapi32 {
namespace {

using test_support::AddQueue;
using test_support::Bytes;

TEST(UsbMatchTest, DeviceIdAgainstQueueUri) {
    const char* id = "MFG:ORVEX;CMD:KOPRL2,BDC;MDL:Lumino 7100;CLS:PRINTER;SN:A1B2C3;";
    struct Case {
        const char* uri;
        bool matches;
    };
    const Case cases[] = {
        {"usb://ORVEX/Lumino%207100", true},
        {"usb://orvex/LUMINO%207100?serial=A1B2C3", true},
        {"usb://ORVEX/ORVEX%20Lumino%207100", false},
        {"usb://ORVEX/Lumino%207100?serial=A1B2C4", false},
        {"usb://ORVEX/Lumino%207100?interface=0&serial=A1B2C3", true},
        {"usb://ORVEX/Lumino%209900", false},
        {"usb://Other/Lumino%207100", false},
        {"usb://ORVEX", false},
        {"socket://ORVEX/Lumino%207100", false},
    };
    for (const Case& c : cases) EXPECT_EQ(DeviceIdMatchesUri(id, c.uri), c.matches) << c.uri;
    // Long key names, and a model that repeats the make.
    EXPECT_TRUE(DeviceIdMatchesUri("MANUFACTURER:ORVEX;MODEL:ORVEX Lumino 7100;", "usb://ORVEX/Lumino%207100"));
    EXPECT_TRUE(DeviceIdMatchesUri("MANUFACTURER:ORVEX;MODEL:ORVEX Lumino 7100;", "usb://ORVEX/ORVEX+Lumino+7100"));
    EXPECT_FALSE(DeviceIdMatchesUri("CMD:KOPRL2;MDL:Lumino 7100;", "usb://ORVEX/Lumino%207100")) << "no maker";
}

TEST(UsbMatchTest, DeviceIdBlockIsBoundedByItsLengthAndTheBytes) {
    struct Case {
        const char* name;
        Bytes block;
        std::optional<std::string> id;
    };
    const Case cases[] = {
        {"length high byte first", {0x00, 0x07, 'M', 'F', 'G', ':', 'X', 'x', 'x'}, "MFG:X"},
        {"length bytes swapped", {0x07, 0x00, 'M', 'F', 'G', ':', 'X', 'x', 'x'}, "MFG:X"},
        {"longer than the bytes either way", {0x00, 0x0A, 'M', 'F', 'G'}, std::nullopt},
        {"shorter than the length itself", {0x00, 0x01, 'M'}, std::nullopt},
        {"a zero ends the text", {0x00, 0x06, 'A', 0x00, 'B', 'C'}, "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string id;
        ASSERT_EQ(DeviceIdFromBlock(c.block, id), c.id.has_value());
        if (c.id) {
            EXPECT_EQ(id, *c.id);
        }
    }
}

// A USB printer whose reads hand out what the test queued, in the pieces it queued them. Like the
// kernel's printer driver it allows one opener at a time.
struct FakeUsbState {
    std::string id;
    Bytes written;
    std::deque<Bytes> reads;
    uint8_t portStatus = 0x18;  // selected, no error
    int openers = 0;            // open now
    int opens = 0;              // ever opened
    bool unplugged = false;     // every transfer of an opened device fails
};

class FakeUsbDevice : public UsbPrinterDevice {
public:
    explicit FakeUsbDevice(std::shared_ptr<FakeUsbState> state) : state_(std::move(state)) {
        ++state_->openers;
        ++state_->opens;
    }
    ~FakeUsbDevice() override { --state_->openers; }
    int32_t GetDeviceId(std::string& id) override {
        id = state_->id;
        return 0;
    }
    int32_t Write(const uint8_t* bytes, size_t count) override {
        if (state_->unplugged) return kTransferFailed;
        state_->written.insert(state_->written.end(), bytes, bytes + count);
        return 0;
    }
    int32_t Read(uint8_t* buffer, size_t room, uint32_t) override {
        if (state_->reads.empty()) return 0;
        Bytes next = std::move(state_->reads.front());
        state_->reads.pop_front();
        const size_t count = std::min(room, next.size());
        std::copy_n(next.begin(), count, buffer);
        return static_cast<int32_t>(count);
    }
    int32_t GetPortStatus(uint8_t& status) override {
        status = state_->portStatus;
        return 0;
    }

private:
    std::shared_ptr<FakeUsbState> state_;
};

class FakeUsbCandidate : public UsbPrinterCandidate {
public:
    explicit FakeUsbCandidate(std::shared_ptr<FakeUsbState> state) : state_(std::move(state)) {}
    int32_t GetDeviceId(std::string& id) override {
        id = state_->id;
        return 0;
    }
    std::unique_ptr<UsbPrinterDevice> Open(int32_t& result) override {
        result = state_->openers == 0 ? 0 : -2;
        return result == 0 ? std::make_unique<FakeUsbDevice>(state_) : nullptr;
    }

private:
    std::shared_ptr<FakeUsbState> state_;
};

class FakeUsbBus : public UsbPrinterBus {
public:
    std::vector<std::shared_ptr<FakeUsbState>> printers;
    std::vector<std::unique_ptr<UsbPrinterCandidate>> Enumerate() override {
        std::vector<std::unique_ptr<UsbPrinterCandidate>> candidates;
        for (const auto& printer : printers)
            candidates.push_back(std::make_unique<FakeUsbCandidate>(printer));
        return candidates;
    }
};

class UsbChannelTest : public platform::test_support::TempMachineRootTest {
protected:
    void SetUp() override {
        other_->id = "MFG:ORVEX;MDL:Lumino 9900;SN:ZZZ;";
        ours_->id = "MFG:ORVEX;CMD:KOPRL2,BDC;MDL:Lumino 7100;CLS:PRINTER;SN:A1B2C3;";
        bus_->printers = {other_, ours_};
        AddQueue("usb", "usb://ORVEX/Lumino%207100?serial=A1B2C3");
        ASSERT_EQ(library_.Initialize(), 0);
    }
    void TearDown() override { library_.Release(); }

    std::shared_ptr<FakeUsbBus> bus_ = std::make_shared<FakeUsbBus>();
    std::shared_ptr<FakeUsbState> other_ = std::make_shared<FakeUsbState>();
    std::shared_ptr<FakeUsbState> ours_ = std::make_shared<FakeUsbState>();
    bool spoolerJob_ = false;  // the spooler has a job for the queue
    int jobQueries_ = 0;       // how often the spooler was asked
    platform::TestClock clock_;
    platform::ScopedClock clockInstalled_{clock_};
    Library library_{bus_, [this](const std::string& printer) {
                         ++jobQueries_;
                         return printer == "usb" && spoolerJob_;
                     }};
};

TEST_F(UsbChannelTest, DeviceIdWritesAndReadsReachTheMatchingPrinter) {
    char id[512];
    uint32_t size = sizeof id;
    ASSERT_EQ(library_.GetDeviceId(1, "usb", id, &size), 0);
    EXPECT_EQ(std::string(id, size), ours_->id);
    EXPECT_EQ(id[size], '\0');

    const int32_t first = library_.OpenChannel(1, "usb", kLocalChannel);
    const int32_t second = library_.OpenChannel(1, "usb", kLocalChannel);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    const uint8_t command[] = {0x1B, 0x40, 'S', 'N', 0x02, 0x00, 0x01, 0x01};
    EXPECT_EQ(library_.Send(first, command, sizeof command), static_cast<int32_t>(sizeof command));
    EXPECT_EQ(library_.Send(second, command, 2), 2);
    EXPECT_EQ(ours_->written.size(), sizeof command + 2);
    EXPECT_EQ(ours_->opens, 1) << "two channels share the one opener";
    EXPECT_EQ(other_->opens, 0) << "finding the printer opens no other";

    ours_->reads = {Bytes{'@', 'B', 'D', 'C', ' ', 'P', 'S'}};
    uint8_t buffer[4];
    uint32_t room = sizeof buffer;
    EXPECT_EQ(library_.Receive(first, buffer, &room, 1000), 4);
    EXPECT_EQ(library_.Receive(first, buffer, &room, 1000), 3) << "the rest of the read comes next";
    EXPECT_EQ(std::string(buffer, buffer + 3), " PS");
    int32_t result = 0;
    while ((result = library_.Receive(first, buffer, &room, 30)) == 0) {
    }
    EXPECT_EQ(result, -9);

    // The port status becomes the status answer: its status value, error code and named cause (3: not
    // selected is offline), and the id's serial.
    struct Case {
        uint8_t port;
        uint8_t status, error, cause;
    };
    for (const Case c :
         {Case{0x18, 4, 0, 0}, Case{0x38, 0, 6, 0}, Case{0x08, 0, 0, 3}, Case{0x10, 0, 0, 0}}) {
        ours_->portStatus = c.port;
        uint8_t answer[256];
        size = sizeof answer;
        ASSERT_GT(library_.GetStatus(first, answer, &size), 0);
        const Bytes expected = {'@',     'B', 'D', 'C', ' ',      'S', 'T', '2',     '\r', '\n',
                                17,      0,   1,   1,   c.status, 2,   1,   c.error, 0x70, 1,
                                c.cause, 31,  6,   'A', '1',      'B', '2', 'C',     '3'};
        EXPECT_EQ(Bytes(answer, answer + size), expected) << int{c.port};
    }
    EXPECT_EQ(library_.CloseChannel(first), 0);
    EXPECT_EQ(library_.CloseChannel(second), 0);
}

TEST_F(UsbChannelTest, NoMatchingPrinterIsNotConnected) {
    bus_->printers = {other_};
    EXPECT_EQ(MapLibraryError(library_.OpenChannel(1, "usb", kLocalChannel)), 3);
    EXPECT_EQ(library_.OpenChannel(1, "usb", kNetworkChannel), -8);
    EXPECT_EQ(library_.OpenChannel(2, "usb", kLocalChannel), -1) << "the leading constant is 1";
}

TEST_F(UsbChannelTest, ThePrinterIsLetGoWhileTheSpoolerHasAJobForIt) {
    const int32_t channel = library_.OpenChannel(1, "usb", kLocalChannel);
    ASSERT_GT(channel, 0);
    uint8_t answer[256];
    uint32_t size = sizeof answer;
    ASSERT_GT(library_.GetStatus(channel, answer, &size), 0);
    EXPECT_EQ(answer[14], 4) << "ready";
    EXPECT_EQ(ours_->openers, 1);

    // A job for the queue: the channel lets go, so that the spooler's back-end can open the printer.
    spoolerJob_ = true;
    clock_.Advance(kJobQueryIntervalMs);
    size = sizeof answer;
    ASSERT_GT(library_.GetStatus(channel, answer, &size), 0);
    EXPECT_EQ(answer[14], 2) << "busy with the job";
    EXPECT_EQ(ours_->openers, 0);
    int32_t result = 0;
    auto backEnd = FakeUsbCandidate(ours_).Open(result);
    ASSERT_NE(backEnd, nullptr) << "the spooler's back-end gets the printer";
    uint32_t room = sizeof answer;
    EXPECT_EQ(library_.Receive(channel, answer, &room, 1000), 0) << "nothing comes meanwhile";
    const uint8_t command[] = {0x1B, 0x40};
    EXPECT_EQ(MapLibraryError(library_.Send(channel, command, sizeof command)), 3);
    EXPECT_EQ(ours_->openers, 1);

    // The job has left the queue: the channel takes the printer again.
    backEnd.reset();
    spoolerJob_ = false;
    clock_.Advance(kJobQueryIntervalMs);
    size = sizeof answer;
    ASSERT_GT(library_.GetStatus(channel, answer, &size), 0);
    EXPECT_EQ(answer[14], 4);
    EXPECT_EQ(ours_->openers, 1);
    EXPECT_EQ(other_->opens, 0);
    EXPECT_EQ(library_.CloseChannel(channel), 0);
    EXPECT_EQ(ours_->openers, 0);
}

// A status loop asks the spooler about the queue's jobs at most once per interval, however often it
// reads the printer.
TEST_F(UsbChannelTest, TheSpoolerIsAskedAtMostOncePerInterval) {
    const int32_t channel = library_.OpenChannel(1, "usb", kLocalChannel);
    ASSERT_GT(channel, 0);
    jobQueries_ = 0;
    constexpr uint32_t kStepMs = 25;
    constexpr uint32_t kLoopMs = 1000;
    for (uint32_t at = 0; at < kLoopMs; at += kStepMs) {
        uint8_t answer[256];
        uint32_t size = sizeof answer;
        ASSERT_GT(library_.GetStatus(channel, answer, &size), 0);
        clock_.Advance(kStepMs);
    }
    EXPECT_LE(jobQueries_, static_cast<int>(kLoopMs / kJobQueryIntervalMs) + 1);
    EXPECT_GE(jobQueries_, static_cast<int>(kLoopMs / kJobQueryIntervalMs));
    EXPECT_EQ(library_.CloseChannel(channel), 0);
}

// A printer unplugged (or switched off and on) fails its transfer: the device is let go, and the
// next call finds the printer on the bus again.
TEST_F(UsbChannelTest, AFailedDeviceIsLetGoAndFoundAgainOnTheNextCall) {
    const int32_t channel = library_.OpenChannel(1, "usb", kLocalChannel);
    ASSERT_GT(channel, 0);
    const uint8_t command[] = {0x1B, 0x40};
    constexpr int32_t kSent = sizeof command;
    ASSERT_EQ(library_.Send(channel, command, sizeof command), kSent);
    ASSERT_EQ(ours_->opens, 1);

    ours_->unplugged = true;
    EXPECT_EQ(library_.Send(channel, command, sizeof command), kTransferFailed);
    EXPECT_EQ(ours_->openers, 0) << "the failed device is let go";

    ours_->unplugged = false;  // plugged in again
    EXPECT_EQ(library_.Send(channel, command, sizeof command), kSent);
    EXPECT_EQ(ours_->opens, 2);
    EXPECT_EQ(ours_->written, (Bytes{0x1B, 0x40, 0x1B, 0x40}));
    EXPECT_EQ(library_.CloseChannel(channel), 0);
}

// A printer that stops taking bytes on the kernel driver's node: the write ends at its limit instead
// of holding the device (and every other channel to it) for ever.
TEST(UsbKernelDeviceTest, AWriteThatThePrinterStopsTakingEndsAtItsLimit) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_NONBLOCK | O_CLOEXEC), 0);
    const std::unique_ptr<UsbPrinterDevice> device = MakeKernelPrinterDevice(ends[1], 50);
    const Bytes job(1 << 20, 0x55);  // more than the pipe holds, and nobody reads
    EXPECT_EQ(device->Write(job.data(), job.size()), kTimeLimit);
    ::close(ends[0]);
}

}  // namespace
}  // namespace xbapi32

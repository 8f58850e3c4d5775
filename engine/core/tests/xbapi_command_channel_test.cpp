// The command object's library, channel choice, status reads, device id and offline mode.

#include <gtest/gtest.h>

#include <cstring>

#include "engine_core/status_reply.h"
#include "temp_machine_root.h"
#include "xbapi_fake_library.h"

namespace {

// Where a library is needed, the tests wire a command object to a fake that hands out scripted
// answers and records the calls made, the sizes asked for and the handles closed. They check the
// returned code together with those records, since a right code alone would not show that the
// library was left alone. Calls depend on an order: the library table first, then an open channel,
// then reads and sends; a call made too early gives 7. Offline mode needs neither library nor
// channel.
constexpr uint32_t kLocal = kLocalChannel;
constexpr uint32_t kNetwork = kNetworkChannel;

// An entry is a type and its flags, and it needs bits 0 and 2: 7 and 0xF pass, 6 lacks bit 0 and 3
// lacks bit 2. The first case lists the network entry first and still gets the local one, so type
// outranks list order. A poor entry does not rule out a later one of the same type.
TEST(XbapiCommandChannel, ChoosesTheLocalChannelFirstAndOnlyUsableEntries) {
    const struct {
        const char* name;
        std::vector<XbapiChannelEntry> channels;
        int32_t sizeQueryResult;
        int32_t openResult;
        uint32_t type;
    } cases[] = {
        {"both offered", {{kNetwork, 7}, {kLocal, 7}}, -4, 0, kLocal},
        {"network only", {{kNetwork, 0xF}}, -4, 0, kNetwork},
        {"local lacks a flag bit", {{kLocal, 6}, {kNetwork, 7}}, -4, 0, kNetwork},
        {"later usable entry of a type", {{kLocal, 3}, {kLocal, 7}}, -4, 0, kLocal},
        {"network lacks bit 0", {{kNetwork, 6}}, -4, 3, 0},
        {"network lacks bit 2", {{kNetwork, 3}}, -4, 3, 0},
        {"other types only", {{5, 7}}, -4, 3, 0},
        {"size query fails", {{kLocal, 7}}, -3, 3, 0},
        {"size query times out", {{kLocal, 7}}, -9, 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeXbapi fake;
        fake.channels = c.channels;
        // -4 is the normal answer to the size query, not an error. Of the real failures, -9
        // becomes 5 and -3 becomes 3.
        fake.sizeQueryResult = c.sizeQueryResult;
        WiredCommand command(fake);
        EXPECT_EQ(command.Open(), c.openResult);
        EXPECT_EQ(command.ChannelType(), c.type);
        // A failed choice must not reach the library's open call, and the type stays 0.
        EXPECT_EQ(fake.opened.size(), c.openResult == 0 ? 1u : 0u);
        if (c.openResult == 0) {
            EXPECT_EQ(fake.calls.back(), "OpenChannel " + std::to_string(c.type));
        }
    }
}

TEST(XbapiCommandChannel, OpenClosesAnOpenChannelAndCloseForgetsTheType) {
    FakeXbapi fake;
    WiredCommand command(fake);
    ASSERT_EQ(command.Open(), 0);
    // The channel list is read for its size, then for its entries; a close makes the next open read it
    // again.
    const std::vector<std::string> open = {"GetAvailableChannel", "GetAvailableChannel",
                                           "OpenChannel 268500995"};
    // Comparing the whole list also proves that a first open does not begin with a close.
    EXPECT_EQ(fake.calls, open);
    // Only the call list is cleared, so it holds the second open alone, while the closed handles
    // keep adding up: 11 here, then 11 and 12 after the explicit close.
    fake.calls.clear();
    ASSERT_EQ(command.Open(), 0);
    EXPECT_EQ(fake.calls.front(), "CloseChannel");
    EXPECT_EQ(std::vector<std::string>(fake.calls.begin() + 1, fake.calls.end()), open);
    EXPECT_EQ(fake.closed, std::vector<int32_t>{11});
    EXPECT_EQ(command.ChannelHandle(), 12);

    command.CloseChannel();
    EXPECT_EQ(command.ChannelHandle(), 0);
    EXPECT_EQ(command.ChannelType(), 0u);
    EXPECT_EQ(fake.closed, (std::vector<int32_t>{11, 12}));
    command.CloseChannel();  // nothing open: the library is not asked
    EXPECT_EQ(fake.closed.size(), 2u);
}

TEST(XbapiCommandChannel, FailedOpensAndMissingPiecesAreFailures) {
    FakeXbapi fake;
    fake.openResult = -2;
    WiredCommand command(fake);
    // The library's -2 comes back as 3, and the handle stays 0. The calls below therefore find no
    // channel and give 7 before anything is sent.
    EXPECT_EQ(command.Open(), 3);
    EXPECT_EQ(command.ChannelHandle(), 0);
    CStatusReply reply;
    EXPECT_EQ(command.GetStatus(&reply), 7);  // no channel
    EXPECT_EQ(command.SendCommand(reinterpret_cast<const uint8_t*>("x"), 1), 7);
    EXPECT_EQ(command.CancelReceive(), 7);
    EXPECT_TRUE(fake.sent.empty());

    CXbapiCommand unloaded;  // no library table
    EXPECT_EQ(unloaded.OpenChannel("Test Printer", "doc", 0), 7);
    EXPECT_EQ(unloaded.GetStatusSized(&reply), 7);
    int32_t state = -1;
    EXPECT_EQ(unloaded.QuerySnState(&state), 7);
    // A refused query leaves the caller's value as it was.
    EXPECT_EQ(state, -1);
    uint32_t type = 99;
    // Channel selection reports the absent library with -1, unlike the 7 of its neighbours.
    EXPECT_EQ(unloaded.SelectChannelType("Test Printer", &type), -1);
}

TEST(XbapiCommandChannel, InitializeRefusesALibraryThatCannotBeFound) {
    // The empty root must exist before Initialize looks for the library, or the entries of the
    // real machine could decide the result.
    platform::test_support::FreshMachineRoot root;  // no registry entry names a library
    CXbapiCommand command;
    EXPECT_EQ(command.Initialize("ORVEX Test-7000", "Test Printer", 0, 1), 7);
}

TEST(XbapiCommandChannel, ReleasesTheLibraryOnceWhenDestroyed) {
    FakeXbapi fake;
    {
        // The inner scope runs the destructor before the checks, while the fake it releases is
        // still alive.
        WiredCommand command(fake);
        ASSERT_EQ(command.Open(), 0);
    }
    EXPECT_EQ(fake.releases, 1);
    EXPECT_TRUE(fake.closed.empty());  // the channel is left to the library's release
}

// The block starts after the first CR LF with a two-byte length, so each case cuts the answer
// short at a different point. A CR as the last byte must not lead to a look at the byte behind it.
// A length of 0 is an answer that did arrive but holds nothing, hence 1 and not 3.
TEST(XbapiCommandStatus, StatusReadsKeepToWhatArrived) {
    const struct {
        const char* name;
        FakeXbapi::Bytes status;
        int32_t statusResult;
        int32_t result;
    } cases[] = {
        {"ready", StatusAnswer(4), 0, 0},
        {"no CR LF", Text("@BDC ST no line end"), 0, 3},
        {"CR at the very end", Text("@BDC ST\r"), 0, 3},
        {"nothing", {}, 0, 3},
        {"library failure", StatusAnswer(4), -5, 3},
        {"block of length 0", {'\r', '\n', 0x00, 0x00}, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeXbapi fake;
        fake.status = c.status;
        // In the library failure case a well-formed ready answer comes with -5; the result
        // decides, and the bytes must not make the reply ready.
        fake.statusResult = c.statusResult;
        WiredCommand command(fake);
        ASSERT_EQ(command.Open(), 0);
        CStatusReply reply;
        EXPECT_EQ(command.GetStatus(&reply), c.result);
        EXPECT_EQ(reply.IsReady(), c.result == 0);
        // One entry in the list means a single read of 256 bytes, also after a failure: repeating
        // a failed read is left to the caller.
        EXPECT_EQ(fake.statusSizes, std::vector<uint32_t>{256});
    }
}

// Both -4 and 0 count as an answered size query. A timeout gives 3 here, whereas the size query
// for the channel list turns the same -9 into 5.
TEST(XbapiCommandStatus, SizedReadAsksForTheSizeFirst) {
    const struct {
        const char* name;
        int32_t sizeResult;
        int32_t result;
        size_t reads;
    } cases[] = {
        {"size answered with -4", -4, 0, 1},
        {"size answered with 0", 0, 0, 1},
        {"size query fails", -3, 3, 0},
        {"size query times out", -9, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeXbapi fake;
        fake.status = StatusAnswer(4);
        fake.statusSizeResult = c.sizeResult;
        WiredCommand command(fake);
        ASSERT_EQ(command.Open(), 0);
        CStatusReply reply;
        EXPECT_EQ(command.GetStatusSized(&reply), c.result);
        // This has to be an ASSERT, because the element read below does not exist when no read
        // took place.
        ASSERT_EQ(fake.statusSizes.size(), c.reads);
        if (c.reads == 1) {
            // The second call asks for exactly the length reported, not for the fixed 256 bytes of
            // the plain read.
            EXPECT_EQ(fake.statusSizes[0], fake.status.size());
        }
    }
}

TEST(XbapiCommandDeviceId, ModelComesFromTheReportedLength) {
    const std::string id = "MFG:ORVEX;CMD:KOPRL2,BDC;MDL:Lumino 7100;CLS:PRINTER;";
    FakeXbapi fake;
    WiredCommand command(fake);
    // With no zero byte in the buffer beforehand, the string comparison passes only if the call
    // wrote the terminator itself.
    char model[32];
    std::memset(model, 'x', sizeof model);

    fake.deviceId = id;
    EXPECT_EQ(command.GetDeviceID("Test Printer", model, sizeof model), 0);
    EXPECT_STREQ(model, "Lumino 7100");

    // The same fields with the model in front are refused with 3, so the order of the fields
    // matters.
    fake.deviceId = "MDL:Lumino 7100;MFG:ORVEX;CMD:KOPRL2,BDC;";
    EXPECT_EQ(command.GetDeviceID("Test Printer", model, sizeof model), 3);
    fake.deviceIdResult = -2;
    EXPECT_EQ(command.GetDeviceID("Test Printer", model, sizeof model), 3);
    // The id set above would give 3 by itself, so the 7 shows that the library's result is looked
    // at before the id.
    fake.deviceIdResult = -100;
    EXPECT_EQ(command.GetDeviceID("Test Printer", model, sizeof model), 7);
}

// The channel has to be open, since without one the call gives 7 and never reaches the library's
// answer. A timeout, -9, is kept apart as 5, and -30 becomes the general failure 3.
TEST(XbapiCommandChannel, CancelReceiveMapsTheLibrarysAnswer) {
    FakeXbapi fake;
    WiredCommand command(fake);
    ASSERT_EQ(command.Open(), 0);
    EXPECT_EQ(command.CancelReceive(), 0);
    fake.cancelResult = -9;
    EXPECT_EQ(command.CancelReceive(), 5);
    fake.cancelResult = -30;
    EXPECT_EQ(command.CancelReceive(), 3);
}

TEST(XbapiCommandOffline, AnswersFixedValuesWithoutALibrary) {
    platform::test_support::FreshMachineRoot root;
    CXbapiCommand command;
    // The third argument selects offline mode. On an equally empty root the online call fails with
    // 7, so success here means that no library was looked for.
    ASSERT_EQ(command.Initialize("ORVEX Test-7000", "Test Printer", 1, 1), 0);
    EXPECT_EQ(command.OpenChannel("Test Printer", "doc", 0), 0);
    // An offline open succeeds with handle 0, so a zero handle alone does not mean that the open
    // failed.
    EXPECT_EQ(command.ChannelHandle(), 0);

    CStatusReply reply;
    EXPECT_EQ(command.GetStatus(&reply), 0);
    EXPECT_EQ(reply.IsReady(), 1);
    // A second, unused reply makes sure the sized read fills it itself and does not pass on what
    // the plain read left.
    CStatusReply sized;
    EXPECT_EQ(command.GetStatusSized(&sized), 0);
    EXPECT_EQ(sized.GetStatusValue(), 4);

    int32_t sn = 0, ex = 0;
    int16_t ac = 0;
    EXPECT_EQ(command.QuerySnState(&sn), 0);
    EXPECT_EQ(command.QueryExState(&ex), 0);
    EXPECT_EQ(command.QueryAcValue(&ac), 0);
    EXPECT_EQ(sn, 2);
    EXPECT_EQ(ex, 1);
    EXPECT_EQ(ac, 1);

    // The call reports success without touching the buffer, so offline callers keep whatever the
    // model held before.
    char model[8] = "keep";
    EXPECT_EQ(command.GetDeviceID("Test Printer", model, sizeof model), 0);
    EXPECT_STREQ(model, "keep");
    // The job number is cleared, not left alone: 42 becomes 0, as no job was made.
    int32_t job = 42;
    EXPECT_EQ(command.CleanHead(1, 2, 1, &job), 0);
    EXPECT_EQ(job, 0);
    uint8_t ee[73] = {};
    EXPECT_EQ(command.ReadEeData(ee, 0, 1, 2), 0);
    EXPECT_EQ(command.SendSnB0Sequence(1), 0);  // no printer queue exists: the spooler was not asked
    EXPECT_EQ(command.CancelReceive(), 0);
    uint32_t type = 0;
    // The type is reported without a channel list to choose from, where an online object without a
    // library gives -1.
    EXPECT_EQ(command.SelectChannelType("Test Printer", &type), 0);
    EXPECT_EQ(type, kLocal);
}

}  // namespace

// Printers that do not answer the private status form: the standard objects of a network printer
// (net-snmp's agent on the loopback) and the port status of a USB printer become the status answer.

#include <gtest/gtest.h>

#include "library.h"
#include "result.h"
#include "snmp_agent.h"
#include "standard_status.h"
#include "temp_machine_root.h"
#include "xbapi_fixture.h"

namespace xbapi32 {
namespace {

using namespace test_support;

// Status value, error code and the ink levels of an answer built here; the supplies' own indexes,
// the receptacles' room and the standard record's cause beside them.
struct Reading {
    uint8_t status;
    uint8_t error;
    std::vector<uint8_t> inks;
    // Compares only the first three fields. A test that cares about the indexes, receptacles or
    // cause must check them separately.
    bool operator==(const Reading& other) const {
        return status == other.status && error == other.error && inks == other.inks;
    }
    std::vector<uint8_t> inkIndexes = {};
    std::vector<uint8_t> receptacles = {};
    // Stays -1 when the answer has no cause record; a byte read from an answer cannot give that
    // value.
    int cause = -1;
};

// Walks the answer's records, each a type byte, a length byte and that many data bytes, and keeps
// the types the tests look at. Other types are stepped over.
Reading Read(const Bytes& answer) {
    const std::string_view line = "@BDC ST2\r\n";
    Reading reading{};
    EXPECT_TRUE(answer.size() > line.size() + 2 && std::equal(line.begin(), line.end(), answer.begin()));
    // The header line has 10 bytes and the two after it are skipped, so records start at 12. A
    // record of length 1 there has its data at 14, and the next starts at 15.
    for (size_t at = line.size() + 2; at + 2 <= answer.size(); at += 2 + answer[at + 1]) {
        const uint8_t type = answer[at];
        const auto data = answer.begin() + static_cast<std::ptrdiff_t>(at + 2);
        if (type == 1) reading.status = data[0];
        if (type == 2) reading.error = data[0];
        // The first data byte is skipped, then come entries of three bytes, of which the second is
        // the supply's index and the third its level. A length of 7 gives two entries, at 1 and 4.
        if (type == 15)
            for (size_t e = 1; e + 3 <= answer[at + 1]; e += 3) {
                reading.inkIndexes.push_back(data[static_cast<std::ptrdiff_t>(e + 1)]);
                reading.inks.push_back(data[static_cast<std::ptrdiff_t>(e + 2)]);
            }
        if (type == 13) reading.receptacles.assign(data, data + answer[at + 1]);
        if (type == 0x70) reading.cause = data[0];
    }
    return reading;
}

TEST(StandardStatusTest, HostResourcesStatesBecomeTheEnginesStatus) {
    struct Case {
        const char* name;
        // An empty optional stands for an object the agent does not give.
        std::optional<int32_t> device, printer;
        // SNMP numbers these bits from the top of the first byte: 0x40 is bit 1, no paper, and
        // 0x04 in the second byte is bit 13, input tray empty.
        Bytes errorBits;
        std::optional<PrinterCondition> condition;
    };
    // The rows also pin the precedence. An error bit decides whether the device reports warning or
    // down, an open door (0x08) wins over a jam (0x04) when 0x0C carries both, and the low-paper
    // and low-ink bits leave the printer ready. Down without a deciding bit gives kDeviceDown even
    // if the printer status says idle. Error bits alone, with neither status, give no condition.
    const Case cases[] = {
        {"idle", 2, 3, {0x00, 0x00}, PrinterCondition::kReady},
        {"printing", 2, 4, {}, PrinterCondition::kBusy},
        {"warming up", 3, 5, {}, PrinterCondition::kBusy},
        {"paper out", 3, 1, {0x40}, PrinterCondition::kPaperOut},
        {"input tray empty", 3, 1, {0x00, 0x04}, PrinterCondition::kPaperOut},
        {"door open", 5, 1, {0x08}, PrinterCondition::kDoorOpen},
        {"door open, warning", 3, 3, {0x08}, PrinterCondition::kDoorOpen},
        {"jammed", 5, 1, {0x04}, PrinterCondition::kJammed},
        {"jammed, warning", 3, 1, {0x04}, PrinterCondition::kJammed},
        {"offline", 5, 1, {0x02}, PrinterCondition::kOffline},
        {"offline, warning", 3, 3, {0x02}, PrinterCondition::kOffline},
        {"ink empty", 5, 1, {0x10}, PrinterCondition::kInkEmpty},
        {"ink empty, warning", 3, 3, {0x10}, PrinterCondition::kInkEmpty},
        {"service", 3, 3, {0x01}, PrinterCondition::kServiceRequested},
        {"service, down", 5, 1, {0x01}, PrinterCondition::kServiceRequested},
        {"door open before a jam", 5, 1, {0x0C}, PrinterCondition::kDoorOpen},
        {"output tray missing", 5, 1, {0x00, 0x40}, PrinterCondition::kFault},
        {"ink low only", 3, 3, {0x20}, PrinterCondition::kReady},
        {"paper low only", 3, 3, {0x80}, PrinterCondition::kReady},
        {"device down", 5, 3, {}, PrinterCondition::kDeviceDown},
        {"device down, printer status other", 5, 1, {0x00, 0x00}, PrinterCondition::kDeviceDown},
        {"printer status unknown, device running", 2, 2, {}, PrinterCondition::kReady},
        {"device status only", 2, std::nullopt, {}, PrinterCondition::kReady},
        {"neither", std::nullopt, std::nullopt, {0x40}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConditionFromHostResources(c.device, c.printer, c.errorBits), c.condition) << c.name;

    // 50 of 200 is 25 percent; a level above the capacity is capped at 100. Negative values are
    // the Printer MIB's special codes, not amounts, so they must not enter the division.
    EXPECT_EQ(SupplyPercent(50, 200), 25);
    EXPECT_EQ(SupplyPercent(300, 200), 100);
    EXPECT_EQ(SupplyPercent(-3, 200), std::nullopt) << "some remains";
    EXPECT_EQ(SupplyPercent(10, -2), std::nullopt) << "unknown capacity";
    EXPECT_EQ(SupplyPercent(10, 0), std::nullopt);

    // 0x18 is selected (0x10) plus no error (0x08), and 0x20 adds paper empty. The two lower bits
    // are set when all is well, so it is a missing bit that signals the trouble: 0x10 alone lacks
    // "no error", 0x08 alone lacks "selected".
    EXPECT_EQ(ConditionFromPortStatus(0x18), PrinterCondition::kReady);
    EXPECT_EQ(ConditionFromPortStatus(0x38), PrinterCondition::kPaperOut);
    EXPECT_EQ(ConditionFromPortStatus(0x10), PrinterCondition::kFault) << "error";
    EXPECT_EQ(ConditionFromPortStatus(0x08), PrinterCondition::kOffline) << "not selected";
}

TEST(StandardStatusTest, AGetNextAnswerNamesARowOfTheColumnOrNone) {
    // The column's object identifier in BER form: the first byte packs 1.3 as 1 * 40 + 3 = 0x2B,
    // and each further byte here is one number, 0x19 being 25.
    const Bytes column = {0x2B, 0x06, 0x01, 0x02, 0x01, 0x19, 0x03, 0x05, 0x01, 0x01};  // hrPrinterStatus
    const auto in = [&](Bytes index) {
        Bytes oid = column;
        oid.insert(oid.end(), index.begin(), index.end());
        return oid;
    };
    struct Case {
        const char* name;
        Bytes oid;
        std::optional<uint32_t> row;
    };
    // Index numbers are base 128, with the top bit set on every byte but the last: 0x82 0x2C is 2
    // * 128 + 44 = 300. The largest row, 2^32 - 1, is followed by a case of exactly 2^32, which
    // must be refused and not wrap to row 0. A leading 0x80 only adds zeros, so it is no valid
    // form either.
    const Case cases[] = {
        {"row 1", in({0x01}), 1},
        {"row 300, two groups", in({0x82, 0x2C}), 300},
        {"the largest row", in({0x8F, 0xFF, 0xFF, 0xFF, 0x7F}), UINT32_MAX},
        {"beyond 32 bits", in({0x90, 0x80, 0x80, 0x80, 0x00}), std::nullopt},
        {"an index of two sub-identifiers", in({0x01, 0x02}), std::nullopt},
        {"an empty leading group", in({0x80, 0x01}), std::nullopt},
        {"cut inside a sub-identifier", in({0x82}), std::nullopt},
        {"the column itself", column, std::nullopt},
        {"the next column", {0x2B, 0x06, 0x01, 0x02, 0x01, 0x19, 0x03, 0x05, 0x01, 0x02, 0x01}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(RowOfColumn(c.oid, column), c.row) << c.name;
}

class AgentStatusTest : public platform::test_support::TempMachineRootTest {
protected:
    // The queue's printer is an agent serving `objects`; the status answer of a network channel to it.
    int32_t StatusOf(const std::vector<testing_support::AgentObject>& objects, Bytes& answer) {
        // The counter gives each agent a folder of its own, since one test may start several.
        testing_support::SnmpAgent agent(root_ / ("snmpd" + std::to_string(++agents_)), objects);
        AddQueue("net", "socket://127.0.0.1", {{"snmp-port", std::to_string(agent.port())}});
        Library library(nullptr);
        library.Initialize();
        const int32_t handle = library.OpenChannel(1, "net", kNetworkChannel);
        // EXPECT and not ASSERT, because ASSERT can only be used in functions that return void.
        EXPECT_GT(handle, 0);
        answer.resize(512);
        // Goes in as the room in the buffer and comes back as the answer's length.
        uint32_t size = static_cast<uint32_t>(answer.size());
        const int32_t result = library.GetStatus(handle, answer.data(), &size);
        // A failed call leaves the answer empty, so the unused buffer is not mistaken for data.
        answer.resize(result > 0 ? size : 0);
        library.CloseChannel(handle);
        library.Release();
        return result;
    }
    int agents_ = 0;
};

TEST_F(AgentStatusTest, AnAgentWithThePrinterObjectsGivesTheirStateAndInkLevels) {
    // Device status 3 (warning) and printer status 1 (other) do not name the cause; bit 1 of
    // 0x4000 does, no paper. The supplies pair a capacity (column 8) with a level (column 9): 10
    // of 200 gives 5, -3 gives no percentage, and 70 of 100 gives 70.
    const std::vector<testing_support::AgentObject> objects = {
        {"1.3.6.1.2.1.25.3.2.1.5.1", "integer", "3"},
        {"1.3.6.1.2.1.25.3.5.1.1.1", "integer", "1"},
        {"1.3.6.1.2.1.25.3.5.1.2.1", "octet_str", "0x4000"},
        {"1.3.6.1.2.1.43.11.1.1.8.1.1", "integer", "200"},
        {"1.3.6.1.2.1.43.11.1.1.9.1.1", "integer", "10"},
        {"1.3.6.1.2.1.43.11.1.1.8.1.2", "integer", "100"},
        {"1.3.6.1.2.1.43.11.1.1.9.1.2", "integer", "-3"},
        {"1.3.6.1.2.1.43.11.1.1.8.1.3", "integer", "100"},
        {"1.3.6.1.2.1.43.11.1.1.9.1.3", "integer", "70"},
    };
    Bytes answer;
    ASSERT_GT(StatusOf(objects, answer), 0);
    EXPECT_EQ(Read(answer), (Reading{0, 6, {5, 70}})) << "paper out; the supply of unknown level is left out";
}

// The printer is the agent's third device: its objects are read in that row, whichever way the agent
// lists it, and another device's row is not taken for it.
TEST_F(AgentStatusTest, ThePrintersObjectsAreReadInItsOwnDeviceRow) {
    // A network interface in row 1 that is running. Taking its status for the printer's would lose
    // the warning that row 3 reports.
    const std::vector<testing_support::AgentObject> otherDevice = {
        {"1.3.6.1.2.1.25.3.2.1.2.1", "object_id", ".1.3.6.1.2.1.25.3.1.4"},
        {"1.3.6.1.2.1.25.3.2.1.5.1", "integer", "2"},
    };
    // The supply rows end in the device's row and then the supply's own index, so 8.3.1 is the
    // capacity of supply 1 of device 3. 50 of 200 gives the expected 25.
    const std::vector<testing_support::AgentObject> printer = {
        {"1.3.6.1.2.1.25.3.2.1.2.3", "object_id", ".1.3.6.1.2.1.25.3.1.5"},
        {"1.3.6.1.2.1.25.3.2.1.5.3", "integer", "3"},
        {"1.3.6.1.2.1.25.3.5.1.2.3", "octet_str", "0x4000"},
        {"1.3.6.1.2.1.43.11.1.1.8.3.1", "integer", "200"},
        {"1.3.6.1.2.1.43.11.1.1.9.3.1", "integer", "50"},
    };
    const testing_support::AgentObject printerStatus = {"1.3.6.1.2.1.25.3.5.1.1.3", "integer", "1"};
    // The second pass leaves out hrPrinterStatus, so the printer's row has to be found by its
    // device type, and the answer must come out the same.
    for (const bool inPrinterTable : {true, false}) {
        SCOPED_TRACE(inPrinterTable ? "a row of hrPrinterTable" : "hrDeviceType only");
        std::vector<testing_support::AgentObject> objects = otherDevice;
        objects.insert(objects.end(), printer.begin(), printer.end());
        if (inPrinterTable) objects.push_back(printerStatus);
        Bytes answer;
        ASSERT_GT(StatusOf(objects, answer), 0);
        EXPECT_EQ(Read(answer), (Reading{0, 6, {25}})) << "paper out, the ink at a quarter";
    }
}

// Supplies keep their own index across a gap and past one of unknown level; a waste-ink receptacle
// gives its room, not an ink level. A Counter32 the row walk meets after the printer objects (an agent
// without hrPrinterTable) does not spoil the answer.
TEST_F(AgentStatusTest, SuppliesKeepTheirIndexAndAReceptacleGivesItsRoom) {
    // Supply 1 is at 100 of 200, supply 2 has an unknown level (-2), there is no supply 3, and
    // supply 4 gives no class yet counts as ink at 70. Supply 5 has class 4, a receptacle being
    // filled, so its 3 of 100 is room left and must not appear among the inks.
    const std::vector<testing_support::AgentObject> objects = {
        {"1.3.6.1.2.1.25.3.2.1.2.1", "object_id", ".1.3.6.1.2.1.25.3.1.5"},
        {"1.3.6.1.2.1.25.3.2.1.5.1", "integer", "5"},
        {"1.3.6.1.2.1.25.3.6.1.1.1", "counter", "7"},
        {"1.3.6.1.2.1.25.3.8.1.9.1", "uinteger", "4000"},
        {"1.3.6.1.2.1.43.11.1.1.4.1.1", "integer", "3"},
        {"1.3.6.1.2.1.43.11.1.1.8.1.1", "integer", "200"},
        {"1.3.6.1.2.1.43.11.1.1.9.1.1", "integer", "100"},
        {"1.3.6.1.2.1.43.11.1.1.8.1.2", "integer", "100"},
        {"1.3.6.1.2.1.43.11.1.1.9.1.2", "integer", "-2"},
        {"1.3.6.1.2.1.43.11.1.1.8.1.4", "integer", "100"},
        {"1.3.6.1.2.1.43.11.1.1.9.1.4", "integer", "70"},
        {"1.3.6.1.2.1.43.11.1.1.4.1.5", "integer", "4"},
        {"1.3.6.1.2.1.43.11.1.1.8.1.5", "integer", "100"},
        {"1.3.6.1.2.1.43.11.1.1.9.1.5", "integer", "3"},
    };
    Bytes answer;
    ASSERT_GT(StatusOf(objects, answer), 0);
    const Reading reading = Read(answer);
    EXPECT_EQ(reading, (Reading{0, 0, {50, 70}})) << "device down";
    // Reading's comparison leaves these fields out, so each is checked here. Indexes 1 and 4 show
    // that levels 50 and 70 are not renumbered to 1 and 2.
    EXPECT_EQ(reading.cause, 6);
    EXPECT_EQ(reading.inkIndexes, (std::vector<uint8_t>{1, 4}));
    EXPECT_EQ(reading.receptacles, std::vector<uint8_t>{3});
}

// Without the device-id object the printer's name in its row makes the device id.
TEST_F(AgentStatusTest, ThePrintersNameStandsInForAMissingDeviceId) {
    // In the expected ids the name's first word becomes MFG and the rest, spaces included, MDL.
    // The first case offers two different names, to show which one wins.
    const struct {
        const char* name;
        std::vector<testing_support::AgentObject> objects;
        std::string id;  // empty: none
    } cases[] = {
        {"prtGeneralPrinterName before hrDeviceDescr",
         {{"1.3.6.1.2.1.43.5.1.1.16.1", "octet_str", "\"ORVEX Lumino 9500\""},
          {"1.3.6.1.2.1.25.3.2.1.3.1", "octet_str", "\"Network printer\""}},
         "MFG:ORVEX;MDL:Lumino 9500;"},
        {"hrDeviceDescr alone",
         {{"1.3.6.1.2.1.25.3.2.1.3.1", "octet_str", "\"ORVEX Lumino 7100\""}},
         "MFG:ORVEX;MDL:Lumino 7100;"},
        {"neither", {{"1.3.6.1.2.1.25.3.2.1.5.1", "integer", "2"}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::SnmpAgent agent(root_ / ("snmpd" + std::to_string(++agents_)), c.objects);
        AddQueue("net", "socket://127.0.0.1", {{"snmp-port", std::to_string(agent.port())}});
        Library library(nullptr);
        library.Initialize();
        char id[512] = {};
        // Goes in as the buffer's size and comes back as the id's length without a terminating
        // zero, which is why the id is compared through a string of exactly that length.
        uint32_t size = sizeof id;
        const int32_t result = library.GetDeviceId(1, "net", id, &size);
        library.Release();
        if (c.id.empty()) {
            // Only the failure is pinned here, not which error code reports it.
            EXPECT_NE(result, kOk);
        } else {
            // The buffer holds an id only on success, so a failure ends the test before it is
            // compared.
            ASSERT_EQ(result, kOk);
            EXPECT_EQ(std::string(id, size), c.id);
        }
    }
}

// An agent that answers but serves no printer objects must give an error, not a status that looks
// ready.
TEST_F(AgentStatusTest, AnAgentWithoutThemLeavesTheStatusUnread) {
    Bytes answer;
    EXPECT_EQ(StatusOf({}, answer), kNotSupported);
}

}  // namespace
}  // namespace xbapi32

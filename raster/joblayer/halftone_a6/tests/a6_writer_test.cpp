// CCreatePrnTolv byte for byte: the job set-up with the host name, product name and system text, the
// media codes, and the page end that asks for the printer's nozzle check.

#include "create_prn_tolv.h"

#include <gtest/gtest.h>

#include "framing_bytes.h"
#include "joblayer_test_support.h"
#include "platform/system.h"
#include "plugin/result_codes.h"
#include "temp_folder.h"

namespace joblayer {
namespace {

using front_test::kLeave;
using front_test::kRemote;
using front_test::U32;
using namespace std::string_literals;

// Builds the string from the byte range, so zero bytes inside the output are kept and count in
// comparisons.
std::string Text(const printfile::Bytes& bytes) {
    return {bytes.begin(), bytes.end()};
}

class TolvTest : public ::testing::Test {
protected:
    // The host name is fixed because its length enters the JH record and so moves everything after
    // it.
    TolvTest() : info(joblayer_test::A5Job(folder.path() / "chart.tif", folder.path() / "out.prn", 1440, 720)) {
        info.mediaId = 12;
        info.paperCode = 1;
        std::strcpy(info.productName, "ORVEX Lumino 6000");
        platform::SetHostNameOverride("ws01");
        platform::SetOsVersionTextOverride(std::nullopt);
    }
    // The overrides are not members of the fixture, so they are cleared here to keep them from
    // reaching later tests.
    ~TolvTest() override {
        platform::SetHostNameOverride(std::nullopt);
        platform::SetOsVersionTextOverride(std::nullopt);
    }
    // Must stay declared before info: members are built in declaration order, and info's paths
    // come from this folder.
    platform::test_support::TempFolder folder;
    PRNFILE_INFO info;
};

TEST_F(TolvTest, JobSetupCarriesHostProductAndSystem) {
    const std::string setup = Text(CCreatePrnTolv(&info, 1).BuildJobSetup());
    // A record is two letters, a little-endian 16-bit length and that many bytes. JH has length
    // 10: six zero bytes and the four of "ws01". The first HD has 42: two bytes, then the
    // 17-character product name padded with 23 spaces to 40.
    std::string expected = kRemote + "JS\x1C\0\0\0\0ORVEX Tresselon 1440x720\0"s + "JH\x0A\0\0\0\0\0\0\0ws01"s +
                           "JU\x12\0\0\0\0ORVEX Tresselon"s + "HD\x2A\0\0\x01"s + "ORVEX Lumino 6000" +
                           std::string(23, ' ') + "HD\x0C\0\0\x02\0\0"s + std::string(8, ' ');
    expected += "SN\x03\0\0\xB0\x02"s;  // media 12 on paper code 1 is sent as 2
    for (const char* sn : {"\x01\0", "\x08\0", "\x02\0", "\x03\0", "\x04\0", "\x82\x47", "\x05\x33", "\x80\0",
                           "\x81\0", "\x09\0", "\x84\0", "\x85\0"}) {
        // The explicit length 2 keeps a zero second byte, which would otherwise end the C string
        // early.
        expected += "SN\x03\0\0"s + std::string(sn, 2);
    }
    expected += "FP\x03\0\0\0\0"s + "PP\x03\0\0\x01\0"s + "AC\x02\0\0\0"s + "AC\x02\0\0\x40"s;
    expected += "DR\x04\0\0\x40\0\0"s + "DR\x04\0\0\x01\0\0"s + "IK\x02\0\0\x31"s;
    expected += "EX\x06\0\0\0\0\0\x05\0"s + "EX\x06\0\0\0\0\0\x14\0"s + "PH\x02\0\0\x02"s + "IR\x02\0\0\x03"s;
    expected += kLeave + "\x1B@";
    // The records take 301 bytes and the closing ESC @ 2, leaving 17 for kRemote and kLeave. The
    // total of 320 holds for a four-character host name.
    EXPECT_EQ(setup.size(), 308u + 8u + 4u);
    EXPECT_EQ(setup, expected);
}

// A host name of 15 characters is sent whole (6 + 15 = 0x15), while one of 16 is left out
// entirely, not cut. The system text is cut or space-padded to 10 bytes; without one the field is
// two zero bytes and eight spaces.
TEST_F(TolvTest, HostNameAndSystemTextAreBounded) {
    struct Case {
        std::optional<std::string> host, system;
        std::string jh, hd;
    };
    const Case cases[] = {
        {"fifteen-chars-x", "WinNT5.01", "JH\x15\0\0\0\0\0\0\0fifteen-chars-x"s, "WinNT5.01 "},
        {"sixteen-chars-xy", "WinNT10.123456", "JH\x06\0\0\0\0\0\0\0"s, "WinNT10.12"},
        {"x", std::nullopt, "JH\x07\0\0\0\0\0\0\0x"s, "\0\0        "s},
    };
    for (const Case& c : cases) {
        platform::SetHostNameOverride(c.host);
        platform::SetOsVersionTextOverride(c.system);
        const std::string setup = Text(CCreatePrnTolv(&info, 1).BuildJobSetup());
        const size_t jh = setup.find("JH");
        // Reading two bytes further shows that JU follows directly, so the name has exactly the
        // announced length.
        EXPECT_EQ(setup.substr(jh, c.jh.size() + 2), c.jh + "JU") << *c.host;
        const size_t hd = setup.find("HD\x0C\0\0\x02"s);
        // Must stop the test here: npos + 6 wraps round to 5, and the checks below would read
        // unrelated bytes.
        ASSERT_NE(hd, std::string::npos);
        EXPECT_EQ(setup.substr(hd + 6, 10), c.hd);
        EXPECT_EQ(setup.substr(hd + 16, 2), "SN");
    }
    char small[4];
    platform::SetOsVersionTextOverride("WinNT5.01");
    // Four bytes hold three characters and the terminator, so the text is cut yet the call
    // succeeds.
    ASSERT_TRUE(GetOsVersionText(small, sizeof small));
    EXPECT_STREQ(small, "Win");
    EXPECT_FALSE(GetOsVersionText(small, 0));
    EXPECT_FALSE(GetOsVersionText(nullptr, 4));
    platform::SetOsVersionTextOverride(std::nullopt);
    // With no system text the call fails but still empties the buffer, which held "Win" until now.
    EXPECT_FALSE(GetOsVersionText(small, sizeof small));
    EXPECT_STREQ(small, "");
}

// Codes 2 and 12 depend on the paper code: both become 12 on paper 3, and 12 becomes 2 on papers 1
// and 2.
TEST_F(TolvTest, MediaCodesAndRefusedValues) {
    EXPECT_EQ(CCreatePrnTolv::MediaCode(12, 1), 2);
    EXPECT_EQ(CCreatePrnTolv::MediaCode(12, 2), 2);
    EXPECT_EQ(CCreatePrnTolv::MediaCode(12, 3), 12);
    EXPECT_EQ(CCreatePrnTolv::MediaCode(2, 3), 12);
    EXPECT_EQ(CCreatePrnTolv::MediaCode(2, 1), 2);
    EXPECT_EQ(CCreatePrnTolv::MediaCode(56, 0), 56);
    EXPECT_EQ(CCreatePrnTolv::PhValue(10), 5);
    EXPECT_EQ(CCreatePrnTolv::PhValue(99), -1);
    for (auto refuse : std::initializer_list<void (*)(PRNFILE_INFO&)>{
             [](PRNFILE_INFO& i) { i.mediaId = 99; },
             [](PRNFILE_INFO& i) { i.autoCut = 2; },
             [](PRNFILE_INFO& i) { i.blackInk = 2; },
         }) {
        // A fresh copy for each change, so that a refusal comes from that one field alone.
        PRNFILE_INFO job = info;
        refuse(job);
        EXPECT_EQ(CCreatePrnTolv(&job, 1).WriteHeader(nullptr), kRasterInvalid);
    }
}

// Papers 0 and 1 get an ESC (v move before the request and paper 3 does not; kPrnFlagNoFormFeed
// drops only the form feed.
TEST_F(TolvTest, PageEndAsksForTheNozzleCheck) {
    const std::string request = "\x1B@"s + kRemote + "NC\x02\0\0\0"s + kLeave;
    struct Case {
        uint32_t flags;
        int32_t paper;
        std::string pageEnd;
    };
    const Case cases[] = {
        {kPrnFlagNozzlePattern, 1, "\x1B(v\x04\0"s + U32(432) + request + "\x0C\x1B@"},
        {kPrnFlagNozzlePattern, 3, request + "\x0C\x1B@"},
        {kPrnFlagNozzlePattern | kPrnFlagNoFormFeed, 0, "\x1B(v\x04\0"s + U32(432) + request + "\x1B@"},
        {0, 0, "\x0C\x1B@"s},
    };
    for (const Case& c : cases) {
        info.flags = c.flags;
        info.paperCode = c.paper;
        info.vResolution = 720;
        CCreatePrnTolv writer(&info, 1);
        ASSERT_EQ(writer.WriteHeader(nullptr), kRasterOk);
        ASSERT_EQ(writer.WriteTrailer(), kRasterOk);
        // The file appears whole with the trailer; the header is of fixed length.
        const size_t header = 16413u + 308u + 8u + 4u;
        // The offset is 16413 plus the 320 bytes of job set-up, so it relies on the fixture's host
        // name; a shorter file makes substr throw.
        const std::string end = joblayer_test::ReadText(info.prnFilePath).substr(header);
        EXPECT_EQ(end.substr(0, c.pageEnd.size()), c.pageEnd) << c.flags << " " << c.paper;
        EXPECT_EQ(end.substr(c.pageEnd.size(), 2), "\x1B@") << "the job end follows";
    }
}

}  // namespace
}  // namespace joblayer

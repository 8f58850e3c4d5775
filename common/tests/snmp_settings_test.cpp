/*
 * Checks how lengths and dotted identifiers become BER bytes, and how the SNMP settings follow the
 * registry. The encoder tests stand alone. The settings tests write values through Set and then
 * call Read again, so each Read must reflect the latest write. An unusable value has to yield the
 * default, not an error.
 */
#include "common/snmp_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/registry.h"
#include "temp_machine_root.h"

namespace {

namespace registry = platform::registry;
using Bytes = ber::Bytes;

// The cases sit on the edges of each form: 127 still fits one byte, 128 needs 0x81 and one length
// byte, 256 needs 0x82 and two, high byte first.
TEST(Ber, LengthsTakeShortThenLongForms) {
    const struct {
        size_t length;
        Bytes bytes;
    } cases[] = {
        {0, {0x00}}, {127, {0x7F}}, {128, {0x81, 0x80}}, {255, {0x81, 0xFF}}, {256, {0x82, 0x01, 0x00}}};
    for (const auto& c : cases) {
        Bytes out;
        ber::AppendLength(out, c.length);
        EXPECT_EQ(out, c.bytes) << c.length;
    }
}

TEST(Ber, DottedIdentifiers) {
    // The first two arcs share one number, 40 * 1 + 3 = 43 = 0x2B. 4242 = 33 * 128 + 18 takes two
    // base-128 digits: 0xA1, with the continuation bit, then 0x12.
    EXPECT_EQ(ber::EncodeDottedOid("1.3.6.1.4.1.4242"), (Bytes{0x2B, 0x06, 0x01, 0x04, 0x01, 0xA1, 0x12}));
    EXPECT_EQ(ber::EncodeDottedOid("1.3.6.1.4.1.2699.1.2.1.2.1.1.3"),
              (Bytes{0x2B, 0x06, 0x01, 0x04, 0x01, 0x95, 0x0B, 0x01, 0x02, 0x01, 0x02, 0x01, 0x01, 0x03}));
    // Under root 2 the second arc may pass 39: 80 + 100 = 180 = 128 + 52 gives 0x81 0x34.
    EXPECT_EQ(ber::EncodeDottedOid("2.100.4294967295"), (Bytes{0x81, 0x34, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F}));
    for (const char* bad : {"", "1", "1.", ".1.3", "1..3", "1.3.x", "3.1", "1.40", "1.3.4294967296", "1.3 "})
        EXPECT_FALSE(ber::EncodeDottedOid(bad)) << bad;
}

class SnmpSettingsTest : public platform::test_support::TempMachineRootTest {
protected:
    // A failed ASSERT leaves only this helper, not the calling test.
    static void Set(const char* name, const std::string& value) {
        registry::Key key;
        ASSERT_EQ(registry::CreateKey(registry::Root::LocalMachine, snmp_settings::kKey,
                                      registry::Access::ReadWrite, key),
                  registry::kSuccess);
        ASSERT_EQ(key.SetString(name, value), registry::kSuccess);
    }
};

TEST_F(SnmpSettingsTest, DefaultsWithoutRegistryValues) {
    const snmp_settings::Settings settings = snmp_settings::Read();
    EXPECT_EQ(settings.readCommunity, "vokine");
    EXPECT_EQ(settings.standardCommunity, "public");
    EXPECT_EQ(settings.enterpriseArc, (Bytes{0x2B, 0x06, 0x01, 0x04, 0x01, 0xA1, 0x12}));
}

TEST_F(SnmpSettingsTest, RegistryValuesReplaceDefaults) {
    Set(snmp_settings::kReadCommunityValue, "private");
    Set(snmp_settings::kEnterpriseArcValue, "1.3.6.1.4.1.99");
    const snmp_settings::Settings settings = snmp_settings::Read();
    EXPECT_EQ(settings.readCommunity, "private");
    EXPECT_EQ(settings.standardCommunity, "private") << "a configured community serves every read";
    EXPECT_EQ(settings.enterpriseArc, (Bytes{0x2B, 0x06, 0x01, 0x04, 0x01, 0x63}));
}

TEST_F(SnmpSettingsTest, UnusableValuesFallBackToDefaults) {
    for (const std::string& community : {std::string(), std::string("two words"), std::string(65, 'c')}) {
        Set(snmp_settings::kReadCommunityValue, community);
        EXPECT_EQ(snmp_settings::Read().readCommunity, "vokine") << community;
    }
    std::string longArc = "1.3";
    // "1.3" packs into one byte and each ".1" adds one.
    for (int i = 0; i < 32; ++i) longArc += ".1";  // 33 bytes of BER
    for (const std::string& arc : {std::string("1.3.6.x"), std::string(), longArc}) {
        Set(snmp_settings::kEnterpriseArcValue, arc);
        EXPECT_EQ(snmp_settings::Read().enterpriseArc, snmp_settings::Defaults().enterpriseArc) << arc;
    }
}

}  // namespace

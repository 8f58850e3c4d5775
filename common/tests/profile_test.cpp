/*
 * Tests CProfile against a registry store of its own for each test. Keys are set up through the
 * registry functions, then read through the class, whose results are compared with the Windows
 * error numbers: 0 success, 6 invalid handle, 234 more data, 259 no more items.
 */
#include "common/profile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "temp_machine_root.h"

namespace {

namespace registry = platform::registry;
using registry::Root;

// Each test gets its own registry store in a fresh machine root.
class ProfileTest : public platform::test_support::TempMachineRootTest {
protected:
    // A failed ASSERT here leaves only this helper; the calling test goes on.
    static void Create(Root root, const char* path) {
        registry::Key key;
        ASSERT_EQ(registry::CreateKey(root, path, registry::Access::ReadWrite, key), registry::kSuccess);
    }
};

TEST_F(ProfileTest, EnumeratesSubkeysInNameOrderThenNoMoreItems) {
    // Model B is created first, so the expected order cannot come from the order of creation.
    Create(Root::LocalMachine, "SOFTWARE/Maker/Printers/Model B");
    // Creating the nested key also creates Model A, the level that is enumerated.
    Create(Root::LocalMachine, "SOFTWARE/Maker/Printers/Model A/Settings");

    CProfile profile(Root::LocalMachine, "SOFTWARE\\Maker\\Printers", true);
    char name[64];
    ASSERT_EQ(profile.EnumSubKey(0, name, sizeof name), 0);
    EXPECT_STREQ(name, "Model A");
    ASSERT_EQ(profile.EnumSubKey(1, name, sizeof name), 0);
    EXPECT_STREQ(name, "Model B");
    EXPECT_EQ(profile.EnumSubKey(2, name, sizeof name), 259);

    std::strcpy(name, "old");
    EXPECT_EQ(profile.EnumSubKey(0, name, 7), 234);  // "Model A" needs 8 bytes
    EXPECT_STREQ(name, "old");
}

TEST_F(ProfileTest, MissingKeyOpenedOnlyAnswersInvalidHandle) {
    CProfile profile(Root::CurrentUser, "Software/Nobody", true);
    char name[64];
    EXPECT_EQ(profile.EnumSubKey(0, name, sizeof name), 6);
}

TEST_F(ProfileTest, WithoutOpenOnlyTheKeyIsCreated) {
    // Both roots are tried because the constructor asks for different access to each.
    for (Root root : {Root::LocalMachine, Root::CurrentUser}) {
        CProfile profile(root, "Software/Maker/New", false);
        char name[64];
        // 259 rather than 6 means the key is open and merely has no subkeys.
        EXPECT_EQ(profile.EnumSubKey(0, name, sizeof name), 259);
        registry::Key key;
        EXPECT_EQ(registry::OpenKey(root, "Software/Maker/New", registry::Access::Read, key),
                  registry::kSuccess);
    }
}

}  // namespace

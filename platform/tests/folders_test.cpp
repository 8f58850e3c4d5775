#include "platform/folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "scoped_env.h"
#include "temp_machine_root.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using test_support::ScopedEnv;

TEST(FoldersTest, ProgramFolderIsTheExecutablesUnlessOverridden) {
    {
        ScopedEnv program("TRESSELON_PROGRAM_DIR", "/opt/tresselon/program");
        EXPECT_EQ(ProgramFolder(), fs::path("/opt/tresselon/program"));
    }
    for (const std::optional<std::string>& unset :
         {std::optional<std::string>(), std::optional<std::string>("")}) {
        ScopedEnv program("TRESSELON_PROGRAM_DIR", unset);
        EXPECT_EQ(ProgramFolder(), fs::read_symlink("/proc/self/exe").parent_path());
    }
}

class CommonAppDataTest : public test_support::TempMachineRootTest {};

TEST_F(CommonAppDataTest, IsCreatedUnderTheMachineRoot) {
    ASSERT_FALSE(fs::exists(root_ / "ProgramData"));
    const fs::path folder = CommonAppDataFolder();
    EXPECT_EQ(folder, root_ / "ProgramData");
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(CommonAppDataFolder(), folder);  // an existing folder is fine
}

TEST(FoldersTest, DocumentsFolderPrecedence) {
    struct Case {
        std::optional<std::string> own, xdg, home;
        fs::path expected;
    };
    const Case cases[] = {
        {"/d/own", "/d/xdg", "/home/u", "/d/own"},
        {std::nullopt, "/d/xdg", "/home/u", "/d/xdg"},
        {"", "", "/home/u", "/home/u/Documents"},  // empty counts as unset
        {std::nullopt, std::nullopt, "/home/u", "/home/u/Documents"},
    };
    for (const Case& c : cases) {
        ScopedEnv own("TRESSELON_DOCUMENTS_DIR", c.own);
        ScopedEnv xdg("XDG_DOCUMENTS_DIR", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(DocumentsFolder(), c.expected);
    }
}

TEST(FoldersTest, TempFolderEndsInOneSeparator) {
    struct Case {
        std::optional<std::string> tmpdir;
        std::string expected;
    };
    const Case cases[] = {
        {std::nullopt, "/tmp/"},
        {"", "/tmp/"},
        {"/var/tmp", "/var/tmp/"},
        {"/var/tmp/", "/var/tmp/"},
    };
    for (const Case& c : cases) {
        ScopedEnv tmpdir("TMPDIR", c.tmpdir);
        EXPECT_EQ(TempFolder(), c.expected);
    }
}

}  // namespace
}  // namespace platform

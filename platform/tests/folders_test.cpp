/*
 * Checks how the platform chooses its folders from environment variables, the path of the
 * executable and the desktop's configuration. Tables of cases drive several of the tests: an
 * iteration sets its variables through ScopedEnv objects that live only that long, then compares
 * the answer. The documents test works with a real configuration file under a temporary home,
 * while the rules for single lines are tested on UserDirOf directly, with no file involved.
 */
#include "platform/folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/atomic_file.h"
#include "scoped_env.h"
#include "temp_machine_root.h"
#include "user_dirs.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using test_support::ScopedEnv;

TEST(FoldersTest, ProgramFolderIsTheExecutablesUnlessOverridden) {
    {
        ScopedEnv program("TRESSELON_PROGRAM_DIR", "/opt/tresselon/program");
        EXPECT_EQ(ProgramFolder(), fs::path("/opt/tresselon/program"));
    }
    // An empty variable must behave like an unset one, and not yield an empty path.
    for (const std::optional<std::string>& unset :
         {std::optional<std::string>(), std::optional<std::string>("")}) {
        ScopedEnv program("TRESSELON_PROGRAM_DIR", unset);
        // The link names the running test binary, so the expected folder is found without the code
        // under test.
        EXPECT_EQ(ProgramFolder(), fs::read_symlink("/proc/self/exe").parent_path());
    }
}

class CommonAppDataTest : public test_support::TempMachineRootTest {};

TEST_F(CommonAppDataTest, IsCreatedUnderTheMachineRoot) {
    // Makes sure the folder is not there yet, so that its existence below is the work of the call.
    ASSERT_FALSE(fs::exists(root_ / "ProgramData"));
    const fs::path folder = CommonAppDataFolder();
    EXPECT_EQ(folder, root_ / "ProgramData");
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(CommonAppDataFolder(), folder);  // an existing folder is fine
}

// The documents folder of a home folder with or without the desktop's configuration.
TEST(FoldersTest, DocumentsFolderIsTheDesktopsAndExists) {
    // Only the folders made here exist. "Gone" and "gone" in the table are left out on purpose, to
    // test choices that point nowhere.
    test_support::PrivateTempFolder temp;
    const fs::path home = temp.path() / "home";
    const fs::path config = home / ".config" / "user-dirs.dirs";
    fs::create_directories(home / "Dokumente");
    fs::create_directories(home / "Documents");
    fs::create_directories(temp.path() / "xdg");
    fs::create_directories(temp.path() / "own");
    struct Case {
        const char* what;
        // The program's own variable, the desktop's variable and the content of the configuration
        // file, in that order; nullopt means unset, or no file.
        std::optional<std::string> own, variable, configured;
        fs::path expected;
    };
    // Together the cases fix the order of preference: the program's own variable, then the file,
    // then the desktop's variable, then the home folder. Where the chosen folder does not exist,
    // the home folder is expected.
    const Case cases[] = {
        {"configured", std::nullopt, std::nullopt, "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", home / "Dokumente"},
        {"the file before the variable", std::nullopt, (temp.path() / "xdg").string(),
         "# a comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", home / "Dokumente"},
        {"an absolute folder", std::nullopt, std::nullopt,
         "XDG_DOCUMENTS_DIR=\"" + (temp.path() / "xdg").string() + "\"\n", temp.path() / "xdg"},
        {"the variable without the file", std::nullopt, (temp.path() / "xdg").string(), std::nullopt, temp.path() / "xdg"},
        {"a configured folder that does not exist", std::nullopt, std::nullopt,
         "XDG_DOCUMENTS_DIR=\"$HOME/Gone\"\n", home},
        {"nothing configured: the home folder, not a guess", std::nullopt, std::nullopt, std::nullopt, home},
        {"a line in no form the desktop writes", std::nullopt, std::nullopt, "XDG_DOCUMENTS_DIR=Documents\n", home},
        {"the program's own", (temp.path() / "own").string(), (temp.path() / "xdg").string(),
         "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", temp.path() / "own"},
        {"the program's own, missing", (temp.path() / "gone").string(), std::nullopt, std::nullopt, home},
    };
    for (const Case& c : cases) {
        // Takes away the file of the case before, so that a case without one really runs without.
        // Removing a file that is not there is no error.
        fs::remove(config);
        if (c.configured) {
            fs::create_directories(config.parent_path());
            ASSERT_EQ(WriteFileAtomically(config, c.configured->data(), c.configured->size()), 0);
        }
        ScopedEnv own("TRESSELON_DOCUMENTS_DIR", c.own);
        ScopedEnv variable("XDG_DOCUMENTS_DIR", c.variable);
        // Unset, so that a value from the tester's own session cannot lead the lookup away from
        // the .config folder under the temporary home.
        ScopedEnv configHome("XDG_CONFIG_HOME", std::nullopt);
        // Serves both as the replacement for the variable in the file and as the fallback answer.
        ScopedEnv homeVariable("HOME", home.string());
        EXPECT_EQ(DocumentsFolder(), c.expected) << c.what;
    }
}

TEST(FoldersTest, UserDirsLinesAsTheDesktopReadsThem) {
    struct Case {
        const char* text;
        std::optional<std::string> expected;
    };
    // The second case loses its blanks, carriage return and comment and leaves the bare variable,
    // hence "/h". In the fourth both lines are valid and the later one wins. The rest give
    // nothing: a longer name, a commented line, a longer variable, a relative path, a missing
    // closing quote and text after the closing one.
    const Case cases[] = {
        {"XDG_DOCUMENTS_DIR=\"$HOME/Docs\"", "/h/Docs"},
        {"  XDG_DOCUMENTS_DIR=\"$HOME\"  # the home folder itself\r\n", "/h"},
        {"XDG_DOCUMENTS_DIR=\"/srv/My \\\"Docs\\\"\"\n", "/srv/My \"Docs\""},
        {"XDG_DOCUMENTS_DIR=\"/a\"\nXDG_DOCUMENTS_DIR=\"/b\"\n", "/b"},
        {"XDG_DOCUMENTS_DIRX=\"/a\"", std::nullopt},
        {"#XDG_DOCUMENTS_DIR=\"/a\"", std::nullopt},
        {"XDG_DOCUMENTS_DIR=\"$HOMEX/a\"", std::nullopt},
        {"XDG_DOCUMENTS_DIR=\"relative\"", std::nullopt},
        {"XDG_DOCUMENTS_DIR=\"/unterminated", std::nullopt},
        {"XDG_DOCUMENTS_DIR=\"/a\" trailing", std::nullopt},
    };
    // The text is added to the message because the loop would not otherwise show which case
    // failed.
    for (const Case& c : cases) EXPECT_EQ(detail::UserDirOf(c.text, "XDG_DOCUMENTS_DIR", "/h"), c.expected) << c.text;
}

// Code that appends a file name straight to the result relies on the separator, so the exact
// string is compared.
TEST(FoldersTest, TempFolderEndsInOneSeparator) {
    struct Case {
        std::optional<std::string> tmpdir;
        std::string expected;
    };
    // Unset and empty both give "/tmp/". A value without a final slash gains one, and "/var/tmp/"
    // must not get a second.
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

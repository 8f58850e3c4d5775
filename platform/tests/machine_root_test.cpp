#include "platform/machine_root.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "scoped_env.h"
#include "temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using test_support::ScopedEnv;
using test_support::TempFolder;

struct RootCase {
    const char* label;
    std::optional<std::string> machineRoot;  // relative to the test's base folder unless absolute
    std::optional<std::string> dataHome;     // "@" stands for the base folder
    std::string expected;                    // relative to the base folder
};

// The variable wins; then an absolute XDG_DATA_HOME; then the home folder.
TEST(MachineRootTest, ChoosesTheFolderFromTheEnvironmentAndCreatesIt) {
    const RootCase cases[] = {
        {"variable", "@/machine", "@/data", "machine"},
        {"relative variable is anchored in the current folder", "rel/machine", "@/data", "rel/machine"},
        {"empty variable falls back to XDG", "", "@/data", "data/tresselon"},
        {"unset variable falls back to XDG", std::nullopt, "@/data", "data/tresselon"},
        {"relative XDG is ignored", std::nullopt, "data", "home/.local/share/tresselon"},
        {"no XDG", std::nullopt, std::nullopt, "home/.local/share/tresselon"},
    };
    for (const RootCase& c : cases) {
        SCOPED_TRACE(c.label);
        const TempFolder folder("tresselon-machine-root");
        const fs::path base = fs::canonical(folder.path());  // the current folder is always canonical
        auto resolve = [&](const std::optional<std::string>& value) -> std::optional<std::string> {
            if (!value || !value->starts_with('@')) return value;
            return base.string() + value->substr(1);
        };
        const fs::path previousFolder = fs::current_path();
        fs::current_path(base);
        {
            ScopedEnv machine(kMachineRootVariable, resolve(c.machineRoot));
            ScopedEnv data("XDG_DATA_HOME", resolve(c.dataHome));
            ScopedEnv home("HOME", (base / "home").string());

            const fs::path root = MachineRoot();
            EXPECT_EQ(root, base / c.expected);
            EXPECT_TRUE(fs::is_directory(root));
            EXPECT_EQ(MachineRoot(), root);  // an existing folder is fine
        }
        fs::current_path(previousFolder);
    }
}

}  // namespace
}  // namespace platform

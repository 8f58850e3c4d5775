#include "platform/machine_root.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "platform/sync.h"
#include "run_files.h"
#include "scoped_env.h"
#include "scoped_umask.h"
#include "temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using test_support::ScopedEnv;
using test_support::ScopedUmask;
using test_support::TempFolder;

unsigned ModeOf(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0u;
}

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

// Under a umask that takes nothing away, the folders the machine root needs and
// the files of the platform are still the user's alone, and a file written whole
// is never left writable by others.
TEST(MachineRootTest, WhateverTheUmaskOthersMayNotChangeWhatThePlatformMakes) {
    const TempFolder base("tresselon-machine-root");
    ScopedEnv machine(kMachineRootVariable, (base.path() / "made" / "root").string());
    const ScopedUmask open(0);
    const fs::path root = MachineRoot();
    NamedMutex mutex;
    ASSERT_TRUE(mutex.Create("ORVEX Tresselon"));
    NamedEvent event;
    ASSERT_TRUE(event.Create("CMDWAIT", true, false));
    const fs::path data = root / "EnvSet.dat";
    {
        const FileLock lock(data);
        ASSERT_TRUE(lock.held());
        ASSERT_EQ(WriteFileAtomically(data, "x", 1), 0);
    }
    const struct {
        fs::path path;
        unsigned mode;
    } expected[] = {
        {base.path() / "made", 0700},
        {root, 0700},
        {root / "run", 0700},
        {CommonAppDataFolder(), 0700},
        {RunFilePath("mutex", "ORVEX Tresselon"), 0600},
        {RunFilePath("event", "CMDWAIT"), 0600},
        {LockFileFor(data), 0600},
        {data, 0644},
    };
    for (const auto& e : expected) EXPECT_EQ(ModeOf(e.path), e.mode) << e.path;

    // A file others could write keeps only what is safe when it is replaced.
    ASSERT_EQ(::chmod(data.c_str(), 0777), 0);
    ASSERT_EQ(WriteFileAtomically(data, "y", 1), 0);
    EXPECT_EQ(ModeOf(data), 0644u);
}

TEST(MachineRootTest, EveryUserMayChangeOnlyAFolderWritableByAllWithoutTheStickyBit) {
    const TempFolder base("tresselon-machine-root");
    const struct {
        unsigned mode;
        bool everyone;
    } cases[] = {{0777, true}, {0703, true}, {01777, false}, {0775, false}, {0755, false}, {0700, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(::chmod(base.path().c_str(), c.mode), 0);
        EXPECT_EQ(EveryUserMayChange(base.path()), c.everyone);
    }
    EXPECT_FALSE(EveryUserMayChange(base.path() / "missing"));
}

}  // namespace
}  // namespace platform

/*
 * Checks loading a shared library at run time and tracing an address back to the file that holds
 * it. The loading tests take one sample library through load, lookup, move and free, then try
 * paths that must be refused with a reason in LastError. ModuleOf is then asked about a library
 * symbol, a function of the executable and a stack variable. The last test covers the scope object
 * that changes the process's current folder, which the relative path test relies on.
 */
#include "platform/module.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/folders.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

const fs::path kSamplePath = PLATFORM_SAMPLE_MODULE_PATH;
using AnswerFn = int (*)(int);

TEST(ModuleTest, LoadsLooksUpAndFrees) {
    Module module;
    ASSERT_TRUE(module.Load(kSamplePath)) << module.LastError();
    EXPECT_TRUE(module.IsLoaded());

    auto answer = module.Function<AnswerFn>("SampleAnswer");
    ASSERT_NE(answer, nullptr);
    // The sample computes 2n + 1: 20 gives 41 here, and 1 gives 3 in the move test.
    EXPECT_EQ(answer(20), 41);
    EXPECT_EQ(module.Symbol("SampleHidden"), nullptr);  // not exported
    EXPECT_EQ(module.Symbol("NoSuchEntry"), nullptr);

    module.Free();
    EXPECT_FALSE(module.IsLoaded());
    // Lookup by name must answer null after Free. The pointer in answer may now refer to unmapped
    // code, so it is not called again.
    EXPECT_EQ(module.Symbol("SampleAnswer"), nullptr);
}

TEST(ModuleTest, MoveHandsTheLibraryOver) {
    Module first;
    ASSERT_TRUE(first.Load(kSamplePath));
    Module second(std::move(first));
    EXPECT_FALSE(first.IsLoaded());
    ASSERT_TRUE(second.IsLoaded());

    Module third;
    third = std::move(second);
    EXPECT_FALSE(second.IsLoaded());
    ASSERT_NE(third.Function<AnswerFn>("SampleAnswer"), nullptr);
    EXPECT_EQ(third.Function<AnswerFn>("SampleAnswer")(1), 3);
}

TEST(ModuleTest, FailedLoadReportsWhy) {
    for (const fs::path& path : {fs::path(), fs::path("/nonexistent/folder/missing.so")}) {
        Module module;
        EXPECT_FALSE(module.Load(path)) << path;
        EXPECT_FALSE(module.IsLoaded());
        EXPECT_FALSE(module.LastError().empty()) << path;
    }
    // A file that is not a library is refused, not half-loaded.
    Module module;
    EXPECT_FALSE(module.Load(fs::path(PLATFORM_SAMPLE_MODULE_PATH).parent_path()));
    EXPECT_FALSE(module.IsLoaded());
}

TEST(ModuleTest, RelativePathIsRefusedEvenWhenTheCurrentFolderHoldsIt) {
    // A relative name would be taken from wherever the program was started (or,
    // bare, from the library path): "libc.so.6" and the sample beside us both stay unloaded.
    CurrentDirectoryScope scope(kSamplePath.parent_path());
    ASSERT_TRUE(scope.ok());
    // Two of these names do resolve to the sample from the folder just entered, so their refusal
    // cannot be put down to a missing file.
    for (const fs::path& path : {fs::path("libc.so.6"), kSamplePath.filename(), fs::path("./") / kSamplePath.filename(),
                                 fs::path("X.so")}) {
        Module module;
        EXPECT_FALSE(module.Load(path)) << path;
        EXPECT_FALSE(module.IsLoaded());
        EXPECT_FALSE(module.LastError().empty());
    }
}

TEST(ModuleTest, ModuleOfNamesTheLibraryThatHoldsAnAddress) {
    Module module;
    ASSERT_TRUE(module.Load(kSamplePath));
    const ModuleLocation location = ModuleOf(module.Symbol("SampleAnswer"));
    // Both sides are resolved first because the configured path may run through links that the
    // loader reports differently.
    EXPECT_EQ(fs::canonical(location.folder), fs::canonical(kSamplePath.parent_path()));
    EXPECT_EQ(location.fileName, "sample_module.so");

    // The executable itself is named by its real file, not by how it was started.
    const ModuleLocation self = ModuleOf(reinterpret_cast<const void*>(&ModuleOf));
    const fs::path exe = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(self.folder, exe.parent_path());
    EXPECT_EQ(self.fileName, exe.filename().string());

    int onTheStack = 0;
    const ModuleLocation nowhere = ModuleOf(&onTheStack);
    EXPECT_TRUE(nowhere.folder.empty());
    EXPECT_TRUE(nowhere.fileName.empty());
}

TEST(CurrentDirectoryScopeTest, RestoresThePreviousFolder) {
    const fs::path before = fs::current_path();
    // current_path reports a folder with its links resolved, so the target must be resolved too
    // before the two can be compared.
    const fs::path target = fs::canonical(kSamplePath.parent_path());
    {
        CurrentDirectoryScope scope(target);
        EXPECT_TRUE(scope.ok());
        EXPECT_EQ(fs::current_path(), target);
    }
    EXPECT_EQ(fs::current_path(), before);

    {
        CurrentDirectoryScope scope("/nonexistent/folder");
        EXPECT_FALSE(scope.ok());
        EXPECT_EQ(fs::current_path(), before);
    }
    EXPECT_EQ(fs::current_path(), before);
}

}  // namespace
}  // namespace platform

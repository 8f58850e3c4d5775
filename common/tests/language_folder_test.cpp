/*
 * Tests the choice of language folder with real folders under a temporary base. A table covers id
 * mapping, both kinds of name, the fallback to English and refused kinds. Single tests then cover
 * slashes, the locale, overlong paths and a null buffer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "common/files.h"
#include "scoped_env.h"
#include "temp_folder.h"

namespace {

using platform::test_support::ScopedEnv;
using platform::test_support::TempFolder;

struct LanguageCase {
    const char* name;
    unsigned languageId;
    std::vector<std::string> folders;  // folders that exist under the base
    // 0 asks for the folder name, 1 for the short code; other values must be refused.
    int kind;
    const char* expected;  // folder name under the base; nullptr: FALSE
};

// Test names (and CTest names) show the case by its name, not its bytes.
void PrintTo(const LanguageCase& c, std::ostream* out) {
    *out << c.name;
}

class LanguageFolder : public testing::TestWithParam<LanguageCase> {};

// Builds only the folders the case lists, so the result shows which name was tried and whether the
// fallback ran.
TEST_P(LanguageFolder, ChoosesTheUsersFolderOrEnglish) {
    const LanguageCase& c = GetParam();
    TempFolder temp;
    for (const auto& folder : c.folders) std::filesystem::create_directory(temp.path() / folder);
    // A file named like the user's folder is not a folder.
    temp.Write("Italian", "");

    char out[kMaxPath];
    // Shows that a failed search leaves the caller's buffer alone.
    std::strcpy(out, "untouched");
    const Bool16 found = GetLanguageFolderFor(c.languageId, temp.path().c_str(), out, c.kind);
    if (c.expected == nullptr) {
        EXPECT_EQ(found, kFalse);
        EXPECT_STREQ(out, "untouched");
    } else {
        EXPECT_EQ(found, kTrue);
        EXPECT_EQ(std::string(out), (temp.path() / c.expected).string());
    }
}

// For example, 3079 maps to language 4, whose short code is "de", and 1028 maps to 8, which gives
// "tc". 1049 has no row and so becomes language 0. In NeitherFolder a French folder exists, but it
// is neither the user's language nor English, so the search fails.
INSTANTIATE_TEST_SUITE_P(
    Lang, LanguageFolder,
    testing::Values(LanguageCase{"SpanishModernSort", 3082, {"English", "Spanish"}, 0, "Spanish"},
                    LanguageCase{"RussianIsNotListed", 1049, {"English", "Spanish"}, 0, "English"},
                    LanguageCase{"JapaneseFolderMissing", 1041, {"English"}, 0, "English"},
                    LanguageCase{"JapaneseFolderPresent", 1041, {"English", "Japanese"}, 0, "Japanese"},
                    LanguageCase{"NeitherFolder", 1041, {"French"}, 0, nullptr},
                    LanguageCase{"FileIsNoFolder", 1040, {"English"}, 0, "English"},
                    LanguageCase{"ShortCode", 3079, {"en", "de"}, 1, "de"},
                    LanguageCase{"ChineseTraditionalShortCode", 1028, {"sc", "tc"}, 1, "tc"},
                    LanguageCase{"KindAboveOne", 1033, {"English"}, 2, nullptr},
                    LanguageCase{"NegativeKind", 1033, {"English"}, -1, nullptr}),
    [](const testing::TestParamInfo<LanguageCase>& info) { return std::string(info.param.name); });

// The base already ends in a slash, and the exact comparison would reveal a doubled one.
TEST(LanguageFolderPath, AddsNoSecondSlash) {
    TempFolder temp;
    std::filesystem::create_directory(temp.path() / "English");
    const std::string base = temp.path().string() + "/";
    char out[kMaxPath] = {};
    ASSERT_EQ(GetLanguageFolderFor(1033, base.c_str(), out, 0), kTrue);
    EXPECT_EQ(std::string(out), base + "English");
}

// Goes through GetLanguageFolder, which asks the platform for the language id instead of taking it
// from the caller.
TEST(LanguageFolderPath, FollowsTheUsersLocale) {
    TempFolder temp;
    std::filesystem::create_directory(temp.path() / "English");
    std::filesystem::create_directory(temp.path() / "German");
    char out[kMaxPath] = {};
    {
        // The lookup has to run inside this block, while the variable is set.
        const ScopedEnv austrian("LC_ALL", "de_AT.UTF-8");
        ASSERT_EQ(GetLanguageFolder(temp.path().c_str(), out, 0), kTrue);
    }
    EXPECT_EQ(std::string(out), (temp.path() / "German").string());
}

TEST(LanguageFolderPath, PathLongerThanTheBufferIsNotFound) {
    TempFolder temp;
    // Makes the base kMaxPath - 7 long, counting the slash before the added part. "/English" adds
    // 8, so the full path is kMaxPath + 1 and cannot fit.
    auto base = temp.path() / std::string(kMaxPath - temp.path().string().size() - 8, 'b');
    std::filesystem::create_directories(base / "English");
    // Confirms that the path is too long, so that the refusal below has the intended cause.
    ASSERT_GE((base / "English").string().size(), static_cast<size_t>(kMaxPath));
    char out[kMaxPath] = {};
    EXPECT_EQ(GetLanguageFolderFor(1033, base.c_str(), out, 0), kFalse);
}

// The folder exists, so the null buffer is the only reason to fail.
TEST(LanguageFolderPath, NullOutIsRefused) {
    TempFolder temp;
    std::filesystem::create_directory(temp.path() / "English");
    EXPECT_EQ(GetLanguageFolderFor(1033, temp.path().c_str(), nullptr, 0), kFalse);
}

}  // namespace

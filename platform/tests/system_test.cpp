/*
 * Checks the platform's system queries against fixed tables and against the machine itself. The
 * locale tests compare language ids row by row, first for a locale passed in, then for one found
 * through the environment. The other tests install an override, read the answer back and clear it
 * with nullopt, since an override outlives the call that set it and would otherwise reach later
 * tests in the process.
 */
#include "platform/system.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "scoped_env.h"

namespace platform {
namespace {

using test_support::ScopedEnv;

TEST(SystemTest, LanguageIdOfLocale) {
    struct Case {
        const char* locale;
        // An id is the sublanguage times 1024 plus the primary language: de_DE is 1 * 1024 + 7 =
        // 1031, de_AT is 3 * 1024 + 7 = 3079.
        uint16_t id;
    };
    const Case cases[] = {
        {"es_ES.UTF-8", 3082},
        {"ja_JP.UTF-8", 1041},
        {"C", 1033},
        {"POSIX", 1033},
        {"C.UTF-8", 1033},
        {"", 1033},
        {"en_US", 1033},
        {"en_GB.UTF-8", 2057},
        {"en_AU", 3081},
        {"en_CA", 4105},
        {"fr_FR", 1036},
        {"fr_BE", 2060},
        {"fr_CA", 3084},
        {"fr_CH", 4108},
        {"it_IT", 1040},
        {"it_CH", 2064},
        {"de_DE", 1031},
        {"de_CH", 2055},
        {"de_AT.UTF-8", 3079},
        {"de_AT@euro", 3079},
        {"es_MX", 2058},
        {"es_AR", 11274},
        {"pt_BR", 1046},
        {"pt_PT", 2070},
        {"zh_CN.GB18030", 2052},
        {"zh_TW.UTF-8", 1028},
        {"ko_KR.EUC-KR", 1042},
        {"nl_NL", 1043},
        {"nl_BE", 2067},
        // Without a territory, or with one the table lacks: the language's own id.
        {"de", 1031},
        {"fr_XX", 1036},
        {"es", 3082},
        {"ja", 1041},
        // Letter case of the parts does not matter.
        {"DE_at", 3079},
        // Other languages: their primary id when known, else English.
        {"ru_RU.UTF-8", 1049},
        {"pl_PL", 1045},
        {"xx_YY", 1033},
        {"_ES", 1033},
    };
    for (const Case& c : cases) EXPECT_EQ(LanguageIdOfLocale(c.locale), c.id) << c.locale;
}

TEST(SystemTest, UserLanguageIdTakesTheFirstSetVariable) {
    struct Case {
        std::optional<std::string> all, messages, lang;
        uint16_t id;
    };
    // LC_ALL outranks LC_MESSAGES, which outranks LANG. A set value ends the search even when it
    // names no language: LC_MESSAGES "C" with a French LANG gives 1033, not 1036.
    const Case cases[] = {
        {"ja_JP.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8", 1041},
        {std::nullopt, "de_DE.UTF-8", "fr_FR.UTF-8", 1031},
        {"", "", "fr_FR.UTF-8", 1036},  // empty counts as unset
        {std::nullopt, "C", "fr_FR.UTF-8", 1033},
        {std::nullopt, std::nullopt, std::nullopt, 1033},
    };
    for (const Case& c : cases) {
        ScopedEnv all("LC_ALL", c.all);
        ScopedEnv messages("LC_MESSAGES", c.messages);
        ScopedEnv lang("LANG", c.lang);
        EXPECT_EQ(UserLanguageId(), c.id);
    }
}

TEST(SystemTest, AdministratorOverrideForcesTheAnswerUntilCleared) {
    // Read before any override, so the last check can tell that clearing brings the real answer
    // back.
    const bool actual = IsAdministrator();
    if (geteuid() == 0) {
        EXPECT_TRUE(actual);
    }
    SetAdministratorOverride(true);
    EXPECT_TRUE(IsAdministrator());
    SetAdministratorOverride(false);
    EXPECT_FALSE(IsAdministrator());
    SetAdministratorOverride(std::nullopt);
    EXPECT_EQ(IsAdministrator(), actual);
}


TEST(SystemTest, HostNameFitsItsRoomOrIsEmpty) {
    // The boundary lies between 15 and 16 characters; a name too long gives an empty string, not a
    // shortened one.
    for (const auto& [reported, carried] : std::vector<std::pair<std::string, std::string>>{
             {"studio-3", "studio-3"},
             {std::string(15, 'h'), std::string(15, 'h')},
             {std::string(16, 'h'), ""},
             {std::string(64, 'h'), ""}}) {
        SetHostNameOverride(reported);
        EXPECT_EQ(HostName(), carried) << reported;
    }
    SetHostNameOverride(std::nullopt);
    // Zeroed and passed one byte short, so strlen finds an end even if gethostname cuts the name
    // without terminating it.
    char name[256] = {};
    ASSERT_EQ(gethostname(name, sizeof name - 1), 0);
    EXPECT_EQ(HostName(), std::strlen(name) < kHostNameRoom ? name : "");
}

TEST(SystemTest, SystemTextIsUnavailableUnlessATestSetsOne) {
    EXPECT_EQ(OsVersionText(), std::nullopt);
    SetOsVersionTextOverride("WinNT6.1");
    EXPECT_EQ(OsVersionText(), "WinNT6.1");
    SetOsVersionTextOverride(std::nullopt);
    EXPECT_EQ(OsVersionText(), std::nullopt);
}

}  // namespace
TEST(SystemTest, TotalPhysicalMemoryIsCappedAtThirtyTwoBits) {
    EXPECT_GT(TotalPhysicalMemory(), 0u);
    // 64 << 30 is 68,719,476,736, past the 4,294,967,295 that 32 bits hold; the answer must
    // saturate, not wrap to 0.
    SetTotalPhysicalMemoryOverride(uint64_t{64} << 30);
    EXPECT_EQ(TotalPhysicalMemory(), 0xFFFFFFFFu);
    SetTotalPhysicalMemoryOverride(uint64_t{1} << 20);
    EXPECT_EQ(TotalPhysicalMemory(), 1u << 20);
    SetTotalPhysicalMemoryOverride(std::nullopt);
}

}  // namespace platform

// The script reader: what each line reads as, the lines it refuses, the committed
// run scripts, and its fuzz entry over a corpus and mutations of it.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "fuzz_corpus.h"
#include "script.h"
#include "script_fuzz.h"

namespace scripted {
namespace {

// Each line is read as a script of its own. The fields an action does not use are listed too, as 0
// or empty text, so a value that strays into the wrong field fails here.
TEST(ScriptReader, ReadsEachActionOfALine) {
    struct Case {
        const char* line;
        ActionKind kind;
        int control;
        int value;
        const char* text;
    };
    // In the first type case the text holds escaped quotes and an escaped backslash, which come
    // back without their escapes, and its # stays text because it is quoted. A choose by text has
    // value -1, which cannot be written as an entry number (it is refused in the next test). After
    // answer, the words ok, cancel and no give kAnswerBox with 1, 2 and 7, while a number gives
    // kAnswerDialog with that control.
    const Case cases[] = {
        {"click 1172", ActionKind::kClick, 1172, 0, ""},
        {"  choose\t1022 1   # the second mode", ActionKind::kChoose, 1022, 1, ""},
        {"type 1010 \"say \\\"hi\\\" \\\\ # not a comment\"", ActionKind::kType, 1010, 0, "say \"hi\" \\ # not a comment"},
        {"type 1010 \"\"", ActionKind::kType, 1010, 0, ""},
        {"choose 1018 \"ORVEX Lumino 7100\"", ActionKind::kChoose, 1018, -1, "ORVEX Lumino 7100"},
        {"key M", ActionKind::kKey, 0, 0, "M"},
        {"key PageDown", ActionKind::kKey, 0, 0, "PageDown"},
        {"answer ok", ActionKind::kAnswerBox, 0, 1, ""},
        {"answer cancel", ActionKind::kAnswerBox, 0, 2, ""},
        {"answer no", ActionKind::kAnswerBox, 0, 7, ""},
        {"answer 1149", ActionKind::kAnswerDialog, 1149, 0, ""},
        {"press", ActionKind::kPress, 0, 0, ""},
        {"clock 30\r", ActionKind::kClock, 0, 30, ""},
        {"file \"exports/a b.clb\"", ActionKind::kFile, 0, 0, "exports/a b.clb"},
        {"selected 1113 \"centre.clb\"", ActionKind::kSelected, 1113, 0, "centre.clb"},
        {"wait \"writable again\"", ActionKind::kWait, 0, 0, "writable again"},
        {"disabled 1049", ActionKind::kDisabled, 1049, 0, ""},
        {"shows 1049 \"Measure\"", ActionKind::kShows, 1049, 0, "Measure"},
        {"cut \"ProgramData/dat00000.clb\" 1300", ActionKind::kCut, 0, 1300, "ProgramData/dat00000.clb"},
    };
    for (const Case& c : cases) {
        const Script script = ReadScript(c.line);
        ASSERT_TRUE(script.ok()) << c.line << ": " << script.error;
        ASSERT_EQ(script.actions.size(), 1u) << c.line;
        const Action& action = script.actions[0];
        EXPECT_EQ(action.kind, c.kind) << c.line;
        EXPECT_EQ(action.control, c.control) << c.line;
        EXPECT_EQ(action.value, c.value) << c.line;
        EXPECT_EQ(action.text, c.text) << c.line;
        EXPECT_EQ(action.line, 1);
    }
}

TEST(ScriptReader, RefusesAWrongLineByItsNumberAndKeepsNoAction) {
    struct Case {
        // A view with its own length, because the zero byte case is 8 characters long and a plain
        // C string would end after the 7 of "click 1".
        std::string_view text;
        const char* error;
    };
    const Case cases[] = {
        {"click 1\nclick\n", "line 2: \"click\" takes 1 argument(s)"},
        {"\n\n# c\njump 3", "line 4: unknown action \"jump\""},
        {"click 0", "line 1: bad control id \"0\""},
        {"click 65536", "line 1: bad control id \"65536\""},
        {"click 12x", "line 1: bad control id \"12x\""},
        {"click \"5\"", "line 1: bad control id \"5\""},
        {"choose 1022 -1", "line 1: bad entry \"-1\""},
        {"type 1010 hello", "line 1: the text to type is written in double quotes"},
        {"type 1010 \"open", "line 1: unterminated quote or bad escape"},
        {"type 1010 \"a\\n\"", "line 1: unterminated quote or bad escape"},
        {"type 1010 \"a\"b", "line 1: unterminated quote or bad escape"},
        {"key F13", "line 1: unknown key \"F13\""},
        {"answer maybe", "line 1: bad control id \"maybe\""},
        {"press 2", "line 1: \"press\" takes 0 argument(s)"},
        {"clock 99999999999", "line 1: bad number of minutes \"99999999999\""},
        {std::string_view("click 1\0", 8), "line 1: a zero byte"},
        {"file exports/a.clb", "line 1: the path is written in double quotes"},
        {"file \"\"", "line 1: the path is written in double quotes"},
        {"selected 1113 centre.clb", "line 1: the entry's text is written in double quotes"},
        {"wait unlocked", "line 1: the path is written in double quotes"},
        {"cut a.clb 10", "line 1: the path is written in double quotes"},
        {"cut \"a.clb\" -1", "line 1: bad number of bytes \"-1\""},
        {"cut \"a.clb\" \"10\"", "line 1: bad number of bytes \"10\""},
        {"cut \"a.clb\"", "line 1: \"cut\" takes 2 argument(s)"},
    };
    for (const Case& c : cases) {
        const Script script = ReadScript(c.text);
        EXPECT_EQ(script.error, c.error) << c.text;
        EXPECT_TRUE(script.actions.empty()) << c.text;
    }
}

// The scripts a test fills in before it plays them carry fields in braces: a field on a line of its
// own stands for steps (none here), any other for one value.
std::string WithFieldsFilled(std::string_view text) {
    std::istringstream lines{std::string(text)};
    std::string filled, line;
    while (std::getline(lines, line)) {
        const size_t first = line.find_first_not_of(" \t");
        const size_t last = line.find_last_not_of(" \t\r");
        // Only a line that is one single field is dropped: "{a} {b}" also starts and ends with
        // braces, but its first closing brace is not the last character, so it becomes "0 0".
        // Testing line[first] first also keeps line[last] from being read when last is npos, as on
        // a line holding just a carriage return.
        if (first != std::string::npos && line[first] == '{' && line[last] == '}' &&
            line.find('}') == last)
            continue;
        // A 0 serves as a number and as text inside quotes, but not as a control id, which the
        // reader refuses, so a script with a field in that place fails this test.
        for (size_t open = line.find('{'); open != std::string::npos; open = line.find('{', open + 1)) {
            const size_t close = line.find('}', open);
            if (close == std::string::npos) break;
            line.replace(open, close - open + 1, "0");
        }
        // Dropped lines move the later ones up, so the line number in a reader error counts the
        // filled text, not the script file.
        filled += line + "\n";
    }
    return filled;
}

TEST(ScriptReader, TheRunScriptsRead) {
    int scripts = 0;
    for (const auto& entry : std::filesystem::directory_iterator(RUN_SCRIPTS)) {
        const auto bytes = platform::test_support::LoadCorpusFile(entry.path());
        const Script script =
            ReadScript(WithFieldsFilled(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
        EXPECT_TRUE(script.ok()) << entry.path() << ": " << script.error;
        // A script of comments alone, or of nothing but step fields, reads without an error and is
        // caught here.
        EXPECT_FALSE(script.actions.empty()) << entry.path();
        ++scripts;
    }
    // An empty folder would otherwise pass without a single script having been read.
    EXPECT_GT(scripts, 0);
}

TEST(ScriptFuzz, ReaderSurvivesCorpusAndMutations) {
    auto corpus = platform::test_support::LoadCorpus(SCRIPT_FUZZ_CORPUS);
    // These go in with their fields unfilled; FuzzScript accepts a refusal as well as a clean
    // read.
    for (auto& script : platform::test_support::LoadCorpus(RUN_SCRIPTS)) corpus.push_back(std::move(script));
    const platform::test_support::Mutator mutator(
        {.bytes = {'\n', '\r', '"', '\\', '#', ' ', '\t', '0', '9', '-', 0, 0xFF}}, /*copyChunks=*/true);
    // FuzzScript reports a broken rule by aborting, not through an expectation, so a failing input
    // ends the process that runs it.
    platform::test_support::RunMutations(corpus, 3000, 20261217, mutator, FuzzScript);
}

}  // namespace
}  // namespace scripted

/*
 * Exercises a registry of keys and typed values kept in two text files, one for each root, below a
 * temporary machine root. A test gets a handle from CreateKey or OpenKey, works through it, and
 * then checks the result through another handle or in the raw file. The file is the only state
 * that handles and processes share, so an open key has to notice what others change or delete. The
 * later tests damage the file, write to it from several processes, kill a writer midway and take
 * away write permission, expecting a clear error code or an intact store each time.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "child_processes.h"
#include "temp_machine_root.h"

namespace platform::registry {
namespace {

namespace fs = std::filesystem;
constexpr Root kLM = Root::LocalMachine;
constexpr Root kCU = Root::CurrentUser;

// A file that cannot be opened reads as an empty string, with no error raised.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces the file in place, bypassing the registry. The stream is a temporary that closes at the
// end of its statement, so the text is in the file before the function returns.
void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

using test_support::RunInChild;

class RegistryTest : public test_support::TempMachineRootTest {
protected:
    fs::path StoreFile(const char* name = "HKLM.reg") const { return root_ / "registry" / name; }

    // Also serves to open an existing key for writing, since creating a key that exists succeeds.
    // A failure is recorded but does not stop the test, and the caller then gets whatever handle
    // CreateKey left.
    static Key Create(const std::string& path, Root root = kLM) {
        Key key;
        EXPECT_EQ(CreateKey(root, path, Access::ReadWrite, key), kSuccess) << path;
        return key;
    }

    // The number of names collected so far is the next index to ask for: with two subkeys it asks
    // for 0, 1 and 2, and index 2 ends the loop. The final code must be kNoMoreItems, so a closed
    // or deleted key is reported as a failure and not mistaken for one without subkeys.
    static std::vector<std::string> SubKeys(const Key& key) {
        std::vector<std::string> names;
        std::string name;
        int32_t result;
        while ((result = key.EnumSubKey(static_cast<uint32_t>(names.size()), name)) == kSuccess)
            names.push_back(name);
        EXPECT_EQ(result, kNoMoreItems);
        return names;
    }
};

using Names = std::vector<std::string>;

TEST_F(RegistryTest, ValuesKeepTheirTypeAndFailuresLeaveTheOutputAlone) {
    Key key = Create("Software\\ORVEX\\ORVEX Tresselon");
    EXPECT_EQ(key.SetDword("NotDelTemp", 1), kSuccess);
    EXPECT_EQ(key.SetDword("NotDelTemp", 0xFFFFFFFF), kSuccess);
    EXPECT_EQ(key.SetString("CalFN", "/data/cal 1.dat"), kSuccess);
    EXPECT_EQ(key.SetString("Empty", ""), kSuccess);

    uint32_t dword = 7;
    std::string text = "untouched";
    EXPECT_EQ(key.QueryDword("NotDelTemp", dword), kSuccess);
    EXPECT_EQ(dword, 0xFFFFFFFFu);
    EXPECT_EQ(key.QueryString("CalFN", text), kSuccess);
    EXPECT_EQ(text, "/data/cal 1.dat");
    EXPECT_EQ(key.QueryString("Empty", text), kSuccess);
    EXPECT_EQ(text, "");

    // The successful queries changed both variables, so they get recognisable contents again
    // before the four failing ones, which must not touch them.
    dword = 7;
    text = "untouched";
    EXPECT_EQ(key.QueryDword("CalFN", dword), kInvalidData);
    EXPECT_EQ(key.QueryString("NotDelTemp", text), kInvalidData);
    EXPECT_EQ(key.QueryDword("Missing", dword), kNotFound);
    EXPECT_EQ(key.QueryString("Missing", text), kNotFound);
    EXPECT_EQ(dword, 7u);
    EXPECT_EQ(text, "untouched");

    EXPECT_EQ(key.SetString("NotDelTemp", "1"), kSuccess);  // a value may change its type
    EXPECT_EQ(key.QueryString("NotDelTemp", text), kSuccess);
    EXPECT_EQ(text, "1");

    EXPECT_EQ(key.DeleteValue("CalFN"), kSuccess);
    EXPECT_EQ(key.DeleteValue("CalFN"), kNotFound);
    EXPECT_EQ(key.QueryString("CalFN", text), kNotFound);

    Key parent;
    EXPECT_EQ(OpenKey(kLM, "Software\\ORVEX", Access::Read, parent), kSuccess);  // created on the way
    // Starting from a copy of an open handle shows that a failed OpenKey closes its output; with a
    // fresh Key the last check would pass even if OpenKey left the output alone.
    Key missing = parent;
    EXPECT_EQ(OpenKey(kLM, "Software\\Nobody", Access::Read, missing), kNotFound);
    EXPECT_FALSE(missing.IsOpen());
}

TEST_F(RegistryTest, NamesIgnoreCaseAndSeparatorsAndKeepTheirFirstSpelling) {
    Key key = Create("Software\\ORVEX\\Printer");
    ASSERT_EQ(key.SetDword("Flag", 1), kSuccess);
    for (const char* spelling : {"software\\orvex\\printer", "SOFTWARE/ORVEX/PRINTER",
                                 "\\\\Software//ORVEX\\\\Printer\\", "/Software\\ORVEX/Printer/"}) {
        SCOPED_TRACE(spelling);
        Key same;
        ASSERT_EQ(OpenKey(kLM, spelling, Access::Read, same), kSuccess);
        // The handle reports the spelling stored at creation, not the one it was opened with.
        EXPECT_EQ(same.path(), "Software\\ORVEX\\Printer");
        uint32_t flag = 0;
        EXPECT_EQ(same.QueryDword("FLAG", flag), kSuccess);
        EXPECT_EQ(flag, 1u);
    }

    EXPECT_EQ(Create("SOFTWARE\\orvex\\Other").path(), "Software\\ORVEX\\Other");
    // A single entry proves that the differently cased paths above joined the existing branch and
    // did not start a second one.
    EXPECT_EQ(SubKeys(Create("software")), Names{"ORVEX"});

    EXPECT_EQ(key.SetDword("FLAG", 2), kSuccess);  // the same value under its first name
    const std::string store = ReadFile(StoreFile());
    EXPECT_NE(store.find("\"Flag\"=dword:00000002\n"), std::string::npos) << store;
    EXPECT_EQ(store.find("FLAG"), std::string::npos) << store;
}

TEST_F(RegistryTest, EnumeratesDirectSubKeysInNameOrderThenNoMoreItems) {
    Key parent = Create("Software\\Drivers");
    for (const char* name : {"beta", "Alpha", "gamma", "Alpha\\Deep", "ALPHA B"})
        Create(std::string("Software\\Drivers\\") + name);

    std::string name;
    // Order ignores case: "Alpha" comes before "ALPHA B" as its prefix, whereas comparing bytes
    // would put "ALPHA B" first because 'L' sorts below 'l'. "Alpha\Deep" is absent because it
    // lies two levels down.
    const Names expected = {"Alpha", "ALPHA B", "beta", "gamma"};
    for (uint32_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(parent.EnumSubKey(i, name), kSuccess);
        EXPECT_EQ(name, expected[i]);
    }
    EXPECT_EQ(parent.EnumSubKey(4, name), kNoMoreItems);
    EXPECT_EQ(parent.EnumSubKey(1000, name), kNoMoreItems);
    // Asking past the end leaves the output as the last successful call set it.
    EXPECT_EQ(name, "gamma");

    EXPECT_EQ(SubKeys(Create("Software\\Drivers\\gamma")), Names{});
    Key machine;
    // An empty path opens the root itself, whose direct subkeys are the top level names.
    ASSERT_EQ(OpenKey(kLM, "", Access::Read, machine), kSuccess);
    EXPECT_EQ(SubKeys(machine), Names{"Software"});

    parent.Close();
    EXPECT_EQ(parent.EnumSubKey(0, name), kInvalidHandle);
    EXPECT_EQ(Key().EnumSubKey(0, name), kInvalidHandle);
}

TEST_F(RegistryTest, ClosedKeyAnswersInvalidHandleToEveryOperation) {
    Key closed = Create("Software\\Closed\\Child");
    ASSERT_EQ(closed.SetDword("Flag", 1), kSuccess);
    closed.Close();
    uint32_t dword = 0;
    std::string text;
    // Each operation takes the key as a parameter so that it can run on both a closed key and one
    // that was never opened.
    const std::pair<const char*, std::function<int32_t(const Key&)>> operations[] = {
        {"SetDword", [](const Key& k) { return k.SetDword("Flag", 2); }},
        {"SetString", [](const Key& k) { return k.SetString("Flag", "2"); }},
        {"QueryDword", [&](const Key& k) { return k.QueryDword("Flag", dword); }},
        {"QueryString", [&](const Key& k) { return k.QueryString("Flag", text); }},
        {"DeleteValue", [](const Key& k) { return k.DeleteValue("Flag"); }},
        {"EnumSubKey", [&](const Key& k) { return k.EnumSubKey(0, text); }},
        {"DeleteSubKey", [](const Key& k) { return k.DeleteSubKey("Child"); }},
    };
    for (const auto& [label, operation] : operations) {
        SCOPED_TRACE(label);
        EXPECT_EQ(operation(closed), kInvalidHandle);
        EXPECT_EQ(operation(Key()), kInvalidHandle);
    }
    Key reopened;
    ASSERT_EQ(OpenKey(kLM, "Software\\Closed\\Child", Access::Read, reopened), kSuccess);
    // The value is still 1, so neither the refused SetDword, which would have made it 2, nor the
    // refused DeleteValue reached the store.
    EXPECT_EQ(reopened.QueryDword("Flag", dword), kSuccess);
    EXPECT_EQ(dword, 1u);
}

TEST_F(RegistryTest, ReadOnlyKeyRefusesWritesAndLeavesTheStoreAlone) {
    ASSERT_EQ(Create("Software\\Locked").SetDword("Flag", 1), kSuccess);
    Create("Software\\Locked\\Child");
    const std::string before = ReadFile(StoreFile());

    Key readOnly;
    ASSERT_EQ(OpenKey(kLM, "Software\\Locked", Access::Read, readOnly), kSuccess);
    const std::pair<const char*, std::function<int32_t()>> writes[] = {
        {"SetDword", [&] { return readOnly.SetDword("Flag", 2); }},
        {"SetString", [&] { return readOnly.SetString("New", "x"); }},
        {"DeleteValue", [&] { return readOnly.DeleteValue("Flag"); }},
        {"DeleteSubKey", [&] { return readOnly.DeleteSubKey("Child"); }},
    };
    for (const auto& [label, write] : writes) EXPECT_EQ(write(), kAccessDenied) << label;
    // Comparing the raw text catches any rewrite of the file that alters it, even one that the
    // queries below would not show.
    EXPECT_EQ(ReadFile(StoreFile()), before);

    uint32_t flag = 0;
    EXPECT_EQ(readOnly.QueryDword("Flag", flag), kSuccess);
    EXPECT_EQ(flag, 1u);
    EXPECT_EQ(SubKeys(readOnly), Names{"Child"});

    // Creating with read access still creates the key; only the handle is read-only.
    Key created;
    ASSERT_EQ(CreateKey(kLM, "Software\\Locked\\New", Access::Read, created), kSuccess);
    EXPECT_EQ(created.SetDword("Flag", 1), kAccessDenied);
    // The handle opened earlier lists the key just created through another one, so enumeration
    // reflects the current store and not a snapshot from when it was opened.
    EXPECT_EQ(SubKeys(readOnly), (Names{"Child", "New"}));
}

TEST_F(RegistryTest, DeletingAKeyRemovesItsWholeBranchAndNothingElse) {
    // The siblings all begin with the text "A\B" without lying below it. The characters that
    // follow, a space, '2' and 'b', sort on both sides of the backslash, so a branch found by bare
    // prefix or by a careless range in a sorted list would take one of them along.
    for (const char* path : {"A\\B\\C", "A\\B\\D", "A\\B2", "A\\B C", "A\\Bb"})
        ASSERT_EQ(Create(path).SetDword("v", 1), kSuccess);
    Key a = Create("A");

    EXPECT_EQ(DeleteKey(kLM, "a/b"), kSuccess);
    EXPECT_EQ(SubKeys(a), (Names{"B C", "B2", "Bb"}));
    Key gone;
    EXPECT_EQ(OpenKey(kLM, "A\\B\\C", Access::Read, gone), kNotFound);
    EXPECT_EQ(DeleteKey(kLM, "A\\B"), kNotFound);

    EXPECT_EQ(a.DeleteSubKey("b2"), kSuccess);
    EXPECT_EQ(a.DeleteSubKey("B2"), kNotFound);
    EXPECT_EQ(SubKeys(a), (Names{"B C", "Bb"}));

    // Neither an empty name nor an empty path deletes the key itself or a root.
    EXPECT_EQ(a.DeleteSubKey(""), kNotFound);
    EXPECT_EQ(a.DeleteSubKey("\\"), kNotFound);
    EXPECT_EQ(SubKeys(a), (Names{"B C", "Bb"}));
    // Deleting a root is refused as not allowed, while an empty name given to DeleteSubKey above
    // counts as a subkey that does not exist.
    EXPECT_EQ(DeleteKey(kLM, ""), kAccessDenied);
    EXPECT_EQ(DeleteKey(kLM, "/"), kAccessDenied);
}

TEST_F(RegistryTest, KeyDeletedWhileOpenAnswersNotFoundAndIsNotBroughtBack) {
    Key key = Create("Software\\Gone");
    ASSERT_EQ(key.SetDword("Flag", 1), kSuccess);
    ASSERT_EQ(DeleteKey(kLM, "Software\\Gone"), kSuccess);

    uint32_t flag = 0;
    std::string name;
    // The handle itself is still open, which is why the answer is kNotFound and not the
    // kInvalidHandle of a closed key.
    EXPECT_EQ(key.QueryDword("Flag", flag), kNotFound);
    EXPECT_EQ(key.EnumSubKey(0, name), kNotFound);
    // A write must not recreate the key on the way; the OpenKey below confirms that it stayed
    // deleted.
    EXPECT_EQ(key.SetDword("Flag", 2), kNotFound);
    Key again;
    EXPECT_EQ(OpenKey(kLM, "Software\\Gone", Access::Read, again), kNotFound);
}

TEST_F(RegistryTest, TheTwoRootsAreSeparateStores) {
    ASSERT_EQ(Create("Software\\Same", kLM).SetDword("Root", 1), kSuccess);
    ASSERT_EQ(Create("Software\\Same", kCU).SetDword("Root", 2), kSuccess);
    EXPECT_TRUE(fs::is_regular_file(StoreFile("HKLM.reg")));
    EXPECT_TRUE(fs::is_regular_file(StoreFile("HKCU.reg")));

    ASSERT_EQ(DeleteKey(kCU, "Software"), kSuccess);
    Key key;
    EXPECT_EQ(OpenKey(kCU, "Software\\Same", Access::Read, key), kNotFound);
    ASSERT_EQ(OpenKey(kLM, "Software\\Same", Access::Read, key), kSuccess);
    uint32_t root = 0;
    EXPECT_EQ(key.QueryDword("Root", root), kSuccess);
    EXPECT_EQ(root, 1u);
}

TEST_F(RegistryTest, StoreFileIsPlainText) {
    Key key = Create("Software\\ORVEX\\Cal");
    ASSERT_EQ(key.SetDword("Flag", 42), kSuccess);
    ASSERT_EQ(key.SetString("CalFN", "C:\\cal \"1\".dat"), kSuccess);
    // Every parent gets a section of its own, and the values come in name order although Flag was
    // set first. The number 42 is written as eight lowercase hex digits, 0000002a. Half of the
    // backslashes here belong to the C++ literal: in the file the path reads C:\\cal \"1\".dat.
    EXPECT_EQ(ReadFile(StoreFile()),
              "tresselon-registry 1\n"
              "\n[Software]\n"
              "\n[Software\\ORVEX]\n"
              "\n[Software\\ORVEX\\Cal]\n"
              "\"CalFN\"=\"C:\\\\cal \\\"1\\\".dat\"\n"
              "\"Flag\"=dword:0000002a\n");
}

TEST_F(RegistryTest, AwkwardNamesAndTextSurviveTheStore) {
    // The zero byte is appended separately because a string built from a literal would end there.
    // "%41" and "\x41" already look like escapes and must come back as typed, not as the letter A.
    const std::string text = std::string("quote \" backslash \\ lf \n cr \r tab \t nul ") + '\0' +
                             " bell \a del \x7f utf-8 \xc3\xa4 %41 \\x41 end";
    // Holds the characters that have a meaning in a section line, the percent sign and the closing
    // bracket, together with control bytes and a trailing space that must not be trimmed.
    const std::string keyName = "100% [odd] ] \x01\n \xc3\xa4 ";
    const std::string valueName = "= \"name\" \\ \n";
    Key key = Create("Software\\" + keyName);
    ASSERT_EQ(key.SetString(valueName, text), kSuccess);
    // An empty value name is legal and separate from all other names.
    ASSERT_EQ(key.SetString("", "default"), kSuccess);

    Key reopened;
    ASSERT_EQ(OpenKey(kLM, "software\\" + keyName, Access::Read, reopened), kSuccess);
    EXPECT_EQ(reopened.path(), "Software\\" + keyName);
    std::string value;
    EXPECT_EQ(reopened.QueryString(valueName, value), kSuccess);
    EXPECT_EQ(value, text);
    EXPECT_EQ(reopened.QueryString("", value), kSuccess);
    EXPECT_EQ(value, "default");
    EXPECT_EQ(SubKeys(Create("Software")), Names{keyName});

    // Every control byte is escaped, so a line of the file is always one key or one value.
    const std::string store = ReadFile(StoreFile());
    for (char c : store) {
        // Where char is signed, the bytes of the UTF-8 letter would be negative and fail the test
        // against 0x20, so the comparison is made unsigned.
        const auto byte = static_cast<unsigned char>(c);
        EXPECT_TRUE(c == '\n' || (byte >= 0x20 && byte != 0x7f)) << static_cast<int>(byte);
    }
}

TEST_F(RegistryTest, ReadsAHandEditedStore) {
    // The reader accepts more than the writer produces: carriage returns, comments, forward
    // slashes in a section, and a short uppercase number, where 2A gives 42. Driver has no section
    // of its own, yet it can be opened because Model A1 lies below it.
    WriteFile(StoreFile(),
              "tresselon-registry 1\r\n"
              "; edited by hand, with an editor's line ends\r\n"
              "\r\n"
              "[Software\\ORVEX\\WLM3\\Driver\\Model A1]\r\n"
              "\"XBAPI32\"=\"xb.so\"\r\n"
              "\"Level\"=dword:2A\r\n"
              "[Software/ORVEX]\r\n"
              "\"Note\"=\"a parent after its child\"\r\n");
    Key drivers;
    ASSERT_EQ(OpenKey(kLM, "Software\\ORVEX\\WLM3\\Driver", Access::Read, drivers), kSuccess);
    EXPECT_EQ(SubKeys(drivers), Names{"Model A1"});
    Key driver;
    ASSERT_EQ(OpenKey(kLM, "Software\\ORVEX\\WLM3\\Driver\\model a1", Access::Read, driver), kSuccess);
    std::string library;
    uint32_t level = 0;
    EXPECT_EQ(driver.QueryString("XBAPI32", library), kSuccess);
    EXPECT_EQ(library, "xb.so");
    EXPECT_EQ(driver.QueryDword("Level", level), kSuccess);
    EXPECT_EQ(level, 42u);
    Key parent;
    ASSERT_EQ(OpenKey(kLM, "Software\\ORVEX", Access::Read, parent), kSuccess);
    EXPECT_EQ(parent.QueryString("Note", library), kSuccess);
}

TEST_F(RegistryTest, MalformedStoreFailsClearlyAndIsNeverOverwritten) {
    Key opened = Create("Software\\Kept");  // opened before the damage
    // Covers the header, section lines, numbers, strings and escapes. An empty file counts as
    // damaged and not as an empty store. The number 123456789 has nine hex digits, one more than
    // 32 bits can hold, and in the last text "s" and "S" are the same name given twice.
    const char* damaged[] = {
        "",
        "not a store\n",
        "tresselon-registry 2\n[A]\n",
        "tresselon-registry 1\n\"x\"=dword:1\n",
        "tresselon-registry 1\n[Software\n",
        "tresselon-registry 1\n[Bad %G1]\n",
        "tresselon-registry 1\n[Bad %4]\n",
        "tresselon-registry 1\n[A]\n\"x\"=dword:123456789\n",
        "tresselon-registry 1\n[A]\n\"x\"=dword:\n",
        "tresselon-registry 1\n[A]\n\"x\"=dword:-1\n",
        "tresselon-registry 1\n[A]\n\"x\"=word:1\n",
        "tresselon-registry 1\n[A]\nx=1\n",
        "tresselon-registry 1\n[A]\n\"x\" = 1\n",
        "tresselon-registry 1\n[A]\n\"s\"=\"cut off",
        "tresselon-registry 1\n[A]\n\"s\"=\"a\\qb\"\n",
        "tresselon-registry 1\n[A]\n\"s\"=\"a\\x4\"\n",
        "tresselon-registry 1\n[A]\n\"s\"=\"a\tb\"\n",
        "tresselon-registry 1\n[A]\n\"s\"=\"a\" trailing\n",
        "tresselon-registry 1\n[A]\n\"s\"=\"1\"\n\"S\"=\"2\"\n",
    };
    for (const char* text : damaged) {
        SCOPED_TRACE(text);
        WriteFile(StoreFile(), text);
        Key key;
        uint32_t dword = 0;
        EXPECT_EQ(OpenKey(kLM, "A", Access::Read, key), kStoreFailure);
        EXPECT_EQ(CreateKey(kLM, "B", Access::ReadWrite, key), kStoreFailure);
        EXPECT_FALSE(key.IsOpen());
        EXPECT_EQ(DeleteKey(kLM, "A"), kStoreFailure);
        // A handle opened while the file was intact gets the same error, because its operations
        // depend on what the file holds now.
        EXPECT_EQ(opened.SetDword("x", 1), kStoreFailure);
        EXPECT_EQ(opened.QueryDword("x", dword), kStoreFailure);
        // Checked after the create, delete and set attempts, so a writer that answered damage by
        // starting a fresh store would be caught here.
        EXPECT_EQ(ReadFile(StoreFile()), text);
    }
    EXPECT_EQ(Create("Software", kCU).SetDword("x", 1), kSuccess);  // the other root is unaffected
}

TEST_F(RegistryTest, ValuesPersistAcrossProcesses) {
    // The child creates the key through a handle of its own, so the parent can only find the value
    // by way of the file.
    EXPECT_EQ(RunInChild([] {
                  Key key;
                  return CreateKey(kLM, "Software\\Shared", Access::ReadWrite, key) == kSuccess &&
                                 key.SetString("From", "child") == kSuccess
                             ? 0
                             : 1;
              }),
              0);
    Key key;
    ASSERT_EQ(OpenKey(kLM, "Software\\Shared", Access::ReadWrite, key), kSuccess);
    std::string from;
    EXPECT_EQ(key.QueryString("From", from), kSuccess);
    EXPECT_EQ(from, "child");

    // A key stays open across another process's change and sees it.
    ASSERT_EQ(key.SetDword("Count", 1), kSuccess);
    // Tests both directions: the child must read the 1 written by the parent, and the parent's
    // handle, open all along, must then read the child's 2.
    EXPECT_EQ(RunInChild([] {
                  Key other;
                  uint32_t count = 0;
                  return OpenKey(kLM, "Software\\Shared", Access::ReadWrite, other) == kSuccess &&
                                 other.QueryDword("Count", count) == kSuccess && count == 1 &&
                                 other.SetDword("Count", 2) == kSuccess
                             ? 0
                             : 1;
              }),
              0);
    uint32_t count = 0;
    EXPECT_EQ(key.QueryDword("Count", count), kSuccess);
    EXPECT_EQ(count, 2u);
}

TEST_F(RegistryTest, ConcurrentWritersLoseNoValue) {
    constexpr int kWriters = 6;
    constexpr int kValuesEach = 40;
    int gate[2];
    // Nothing is ever written to this pipe. The children block in read until the last write end is
    // closed, which gives them end of file all at once.
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> writers;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Wait for the gate to open so that all writers start together.
            close(gate[1]);
            char byte;
            // Only a failed read, such as one interrupted by a signal, is repeated; end of file
            // returns 0 and lets the writer go.
            while (read(gate[0], &byte, 1) < 0) {
            }
            int failures = 0;
            Key own, shared;
            failures +=
                CreateKey(kLM, "Software\\Writers\\" + std::to_string(w), Access::ReadWrite, own) != kSuccess;
            failures += CreateKey(kLM, "Software\\Shared", Access::ReadWrite, shared) != kSuccess;
            for (int i = 0; i < kValuesEach; ++i) {
                const std::string name = "w" + std::to_string(w) + "v" + std::to_string(i);
                // Names and numbers are unique to a writer and index: writer 2 stores 2005 under
                // "w2v5". With 40 values each, the ranges 1000 apart cannot overlap.
                failures += shared.SetDword(name, static_cast<uint32_t>(w * 1000 + i)) != kSuccess;
            }
            // Leaves without returning into the test runner, so the child neither runs the
            // remaining tests nor performs the parent's cleanup.
            _exit(failures == 0 ? 0 : 1);
        }
        writers.push_back(pid);
    }
    close(gate[0]);
    // Closing the parent's write end opens the gate, so it has to come after the last fork and
    // before waiting for the children.
    close(gate[1]);
    for (pid_t pid : writers) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    Key shared;
    ASSERT_EQ(OpenKey(kLM, "Software\\Shared", Access::Read, shared), kSuccess);
    // All 6 * 40 = 240 values must be there. Were two writers to load the same state and save one
    // after the other, the second would wipe out the first one's value and this count would rise.
    int missing = 0;
    for (int w = 0; w < kWriters; ++w) {
        for (int i = 0; i < kValuesEach; ++i) {
            uint32_t value = 0;
            const std::string name = "w" + std::to_string(w) + "v" + std::to_string(i);
            missing +=
                shared.QueryDword(name, value) != kSuccess || value != static_cast<uint32_t>(w * 1000 + i);
        }
    }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(SubKeys(Create("Software\\Writers")).size(), static_cast<size_t>(kWriters));
}

// Blocks until the folder has seen count more file events (create, modify, close
// after writing, rename into it, delete); false when the watch fails.
bool AwaitFileEvents(int watch, int count) {
    // The bytes are read back as inotify_event structures, so the buffer needs their alignment.
    alignas(inotify_event) char buffer[4096];
    while (count > 0) {
        const ssize_t got = read(watch, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        // One read can return several events of different lengths, each a header followed by len
        // bytes of name, so the offset advances by both. Events left over once count reaches zero
        // are dropped.
        for (ssize_t at = 0; at < got && count > 0; --count)
            at += static_cast<ssize_t>(sizeof(inotify_event) +
                                       reinterpret_cast<inotify_event*>(buffer + at)->len);
    }
    return true;
}

TEST_F(RegistryTest, WriterKilledAtAnyPointLeavesTheStoreReadable) {
    constexpr size_t kBlobSize = 256 * 1024;
    // A blob is one letter repeated: generation 0 is all 'a', 1 all 'b', and 26 is 'a' again. A
    // mixture of two neighbouring generations therefore shows up as a second letter.
    const auto blob = [](uint32_t generation) {
        return std::string(kBlobSize, static_cast<char>('a' + generation % 26));
    };
    Key key = Create("Software\\Blob");
    ASSERT_EQ(key.SetString("Blob", blob(0)), kSuccess);

    // The writer is killed right after a file event chosen at random among those of
    // its next few writes, so kills land in every phase of a write, including the
    // moments when a writer that changed the store in place would leave it half done.
    std::mt19937 random(20240601);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        // The watch is new in each round and in place before the fork, so it misses none of this
        // writer's events and counts none from the round before.
        const int watch = inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, (root_ / "registry").c_str(),
                                    IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE),
                  0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Writes until it is killed. Should a write fail, the child exits by itself, which the
            // parent tells apart from a kill by the wait status.
            for (uint32_t generation = 1;; ++generation)
                if (key.SetString("Blob", blob(generation)) != kSuccess) _exit(1);
        }
        // The number of events to wait for follows a fixed seed and repeats from run to run, but
        // how far the writer gets before the signal arrives still depends on timing.
        const bool seen = AwaitFileEvents(watch, std::uniform_int_distribution<int>(1, 16)(random));
        kill(pid, SIGKILL);
        close(watch);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // Asserted only after the child has been killed and reaped, since leaving the test earlier
        // would let the writer run on.
        ASSERT_TRUE(seen);
        EXPECT_TRUE(WIFSIGNALED(status));  // not a failed write

        std::string value;
        // Either the old or the new blob is acceptable, but it must be whole: full length and a
        // single letter throughout.
        ASSERT_EQ(key.QueryString("Blob", value), kSuccess);
        EXPECT_EQ(value.size(), kBlobSize);
        EXPECT_EQ(value.find_first_not_of(value.front()), std::string::npos);
    }
    EXPECT_EQ(key.SetString("Blob", "done"), kSuccess);  // the lock died with the writer
}

TEST_F(RegistryTest, LeftoverTemporaryFileIsIgnored) {
    Key key = Create("Software\\Temp");
    ASSERT_EQ(key.SetDword("Value", 1), kSuccess);
    // What a writer that died half-way leaves behind.
    const fs::path temp = root_ / "registry" / ".HKLM.reg.1234.0.0badf00d.tmp";
    // The leftover holds a different number and breaks off inside a name. Reading 1 below shows
    // that it was not used, and a reader that tried to parse it would meet a damaged store.
    WriteFile(temp, "tresselon-registry 1\n\n[Software\\Temp]\n\"Value\"=dword:2\n\"Ha");
    fs::permissions(temp, fs::perms::owner_read);

    uint32_t value = 0;
    EXPECT_EQ(key.QueryDword("Value", value), kSuccess);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(key.SetDword("Value", 3), kSuccess);
    EXPECT_EQ(key.QueryDword("Value", value), kSuccess);
    EXPECT_EQ(value, 3u);
}

TEST_F(RegistryTest, UnwritableStoreAnswersAccessDenied) {
    Key key = Create("Software\\Locked");
    ASSERT_EQ(key.SetDword("Value", 1), kSuccess);
    const auto readOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                          fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    // Only the registry folder loses its write permission. Read and search permission stays on for
    // everybody, so that the unprivileged child can still reach the store.
    fs::permissions(root_, readOnly | fs::perms::owner_write);
    fs::permissions(root_ / "registry", readOnly);
    // Only a number comes back from the child, so each code names the step that failed: 1 for the
    // write, 2 for the read after it, and 10 for dropping privileges.
    const auto check = [&key] {
        if (key.SetDword("Value", 2) != kAccessDenied) return 1;
        uint32_t value = 0;
        if (key.QueryDword("Value", value) != kSuccess || value != 1u) return 2;
        return 0;
    };
    // The superuser may write anywhere, so as root the check runs in a child that
    // has dropped to an unprivileged user.
    const int result = geteuid() != 0 ? check() : RunInChild([&check] {
        constexpr uid_t kNobody = 65534;
        // The user is changed last, because after setuid the process would no longer have the
        // right to change its groups.
        if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) return 10;
        return check();
    });
    EXPECT_EQ(result, 0);
    // Gives the owner write permission back, without which an ordinary user could not delete the
    // files in this folder.
    fs::permissions(root_ / "registry", fs::perms::owner_all);
}

}  // namespace
}  // namespace platform::registry

// Finding, loading and binding the communication library.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine_core/xbapi_library.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "qel_link_fake.h"
#include "scoped_env.h"
#include "temp_machine_root.h"

namespace fs = std::filesystem;
using platform::test_support::ScopedEnv;

namespace {

constexpr const char* kDriver = "ORVEX Test-7000";
constexpr const char* kPrinter = "Test Printer";

// A driver that offers the private escape and answers with a fixed path; it records each request's words.
class FakeDriver : public IDriverEscape {
public:
    // The request list is held by reference, so a test can still read it after the driver object
    // is gone; the list must outlive every driver made with it.
    FakeDriver(std::string answer, uint32_t claimedSize, std::vector<std::vector<uint32_t>>& requests)
        : answer_(std::move(answer)), claimedSize_(claimedSize), requests_(requests) {}
    int32_t QuerySupport(uint32_t escape) override { return escape == kXbapiEscape ? 1 : 0; }
    // The second request word picks the answer: 114 gets the claimed size, any other word gets the
    // path. The two are independent, so a test can claim a size that does not match the answer's
    // length. A 16-byte input is recorded as 16 / 4 = 4 words.
    int32_t Escape(uint32_t, const void* input, uint32_t inputSize, void* output,
                   uint32_t outputSize) override {
        const auto* words = static_cast<const uint32_t*>(input);
        requests_.emplace_back(words, words + inputSize / 4);
        if (words[1] == 114) {
            std::memcpy(output, &claimedSize_, outputSize);
        } else {
            // The smaller of the two lengths bounds the copy, so neither the answer nor the output
            // is overrun. No terminating zero is copied; it has to come from the caller's side.
            std::memcpy(output, answer_.data(), std::min<size_t>(answer_.size(), outputSize));
        }
        return 1;
    }

private:
    std::string answer_;
    uint32_t claimedSize_;
    std::vector<std::vector<uint32_t>>& requests_;
};

// Gives each test a program folder and a printer driver folder under the temporary machine root,
// and helpers to place a library there, name it in the registry and run the search.
class XbapiTest : public platform::test_support::TempMachineRootTest {
protected:
    // The base class is constructed first, so root_ is already usable here. The variable is set
    // before the body creates the folders.
    XbapiTest() : programDir_("TRESSELON_PROGRAM_DIR", (root_ / "Program").string()) {
        fs::create_directories(SystemDir());
        fs::create_directories(DriverDir());
    }
    // The tests install lambdas that capture their own locals by reference. Those locals are gone
    // once the test body returns, so both hooks are emptied before another test could call them.
    ~XbapiTest() override {
        SetDriverEscapeOpenerForTesting({});
        SetQelPathQueryForTesting({});
    }

    fs::path SystemDir() const { return root_ / "Program" / "System"; }
    fs::path DriverDir() const { return platform::spooler::PrinterDriverDirectory() / "3"; }

    static fs::path Place(const fs::path& source, const fs::path& folder, const std::string& name) {
        fs::create_directories(folder);
        // Overwriting lets one test place different libraries under the same name in turn.
        fs::copy_file(source, folder / name, fs::copy_options::overwrite_existing);
        return folder / name;
    }

    // A failed ASSERT leaves only this helper, not the calling test, which then carries on with
    // whatever was registered so far.
    static void Register(const std::string& fileName, const std::string& installPath) {
        namespace registry = platform::registry;
        registry::Key key;
        ASSERT_EQ(registry::CreateKey(registry::Root::LocalMachine,
                                      std::string("Software\\ORVEX\\WLM3\\Driver\\") + kDriver,
                                      registry::Access::ReadWrite, key),
                  registry::kSuccess);
        ASSERT_EQ(key.SetString("XBAPI32", fileName), registry::kSuccess);
        // An empty install path removes the value instead of storing an empty one, so a path left
        // by an earlier Register in the same test cannot influence the next search. The value may
        // not exist yet, so the deletion's result is not checked.
        if (installPath.empty()) {
            key.DeleteValue("InstallPath");
        } else {
            ASSERT_EQ(key.SetString("InstallPath", installPath), registry::kSuccess);
        }
    }

    // The path FindXbapiLibrary writes, or its result code as text.
    static std::string Find() {
        // The size goes in as the room of the buffer, and a result other than 0 turns into text
        // such as "result -2", so tests compare paths and failures in the same way.
        char path[kXbapiPathRoom] = {};
        uint32_t size = kXbapiPathRoom;
        const int32_t result = FindXbapiLibrary(kDriver, kPrinter, path, &size);
        return result == 0 ? std::string(path) : "result " + std::to_string(result);
    }

    ScopedEnv programDir_;
};

TEST(XbapiResultMaps, LibraryAndEscapeResults) {
    // Only listed codes have a meaning of their own: -2, -3, -5, -16 and -30 become 3, and -9
    // becomes 5. Other nonzero values, even the positive 5, end as 7.
    const std::pair<int32_t, int32_t> library[] = {{0, 0},  {-2, 3}, {-3, 3}, {-5, 3},   {-16, 3}, {-30, 3},
                                                   {-9, 5}, {-1, 7}, {-4, 7}, {-100, 7}, {5, 7}};
    for (const auto& [in, out] : library) EXPECT_EQ(MapLibraryError(in), out) << in;
    // Success is exactly 1 here; 0 and 2 both fall to the general failure -999.
    const std::pair<int32_t, int32_t> escape[] = {{1, 0},   {-5, -1}, {-4, -3},  {-2, -3},
                                                  {-1, -3}, {-3, -4}, {0, -999}, {2, -999}};
    for (const auto& [in, out] : escape) EXPECT_EQ(MapEscapeResult(in), out) << in;
}

TEST_F(XbapiTest, DriverEscapeAnswersFirstWithItsRequestWords) {
    std::vector<std::vector<uint32_t>> requests;
    const std::string answer = "/opt/maker/XBAPI32.so";
    SetDriverEscapeOpenerForTesting([&](const char* printer) {
        EXPECT_STREQ(printer, kPrinter);
        return std::make_unique<FakeDriver>(answer, static_cast<uint32_t>(answer.size()), requests);
    });
    // No file exists at the answered path as far as this test arranges, and it lies outside the
    // test's folders, yet it comes back unchanged. The size query (114) has to precede the path
    // query (113).
    EXPECT_EQ(Find(), answer);
    const std::vector<std::vector<uint32_t>> expected = {{0x702, 114, 6, 0}, {0x702, 113, 6, 0}};
    EXPECT_EQ(requests, expected);
}

TEST_F(XbapiTest, SourcesFallThroughToTheRegistryPreferringTheSystemFolder) {
    Place(XBAPI_COMPLETE_PATH, SystemDir(), "XBAPI32.so");
    Place(XBAPI_COMPLETE_PATH, DriverDir(), "XBAPI32.so");
    // The install path names the driver folder although both folders hold a copy, so the first
    // result shows that the system folder wins; removing that copy brings the install path into
    // play.
    Register("XBAPI32.so", DriverDir().string());
    // Driver without the escape (the platform's own) and a printer the settings interface does not know.
    EXPECT_EQ(Find(), (SystemDir() / "XBAPI32.so").string());
    fs::remove(SystemDir() / "XBAPI32.so");
    EXPECT_EQ(Find(), (DriverDir() / "XBAPI32.so").string());
}

// A path whose full length is `length` bytes, with the library placed there and named in the registry.
fs::path PlaceAtLength(const fs::path& folder, size_t length) {
    // The filler folder takes what remains after the prefix, the file name (10 bytes) and one
    // separator. With a 60-byte prefix and length 266 that is 266 - 60 - 10 - 1 = 195 letters. The
    // length must exceed prefix plus 11, since the subtraction is unsigned and would wrap.
    const std::string prefix = folder.string() + "/";
    const std::string name = "XBAPI32.so";
    const fs::path deep = prefix + std::string(length - prefix.size() - name.size() - 1, 'd');
    fs::create_directories(deep);
    fs::copy_file(XBAPI_COMPLETE_PATH, deep / name, fs::copy_options::overwrite_existing);
    return deep / name;
}

TEST_F(XbapiTest, DriverAnswerNotUnderTheRoomIsNotUsedAndTheRoomIsKept) {
    Place(XBAPI_COMPLETE_PATH, SystemDir(), "XBAPI32.so");
    Register("XBAPI32.so", "");
    std::vector<std::vector<uint32_t>> requests;
    // Captured by reference, so the later change to 300 reaches the next driver the opener
    // creates.
    uint32_t claimed = kXbapiPathRoom;
    SetDriverEscapeOpenerForTesting(
        [&](const char*) { return std::make_unique<FakeDriver>(std::string(400, 'x'), claimed, requests); });
    EXPECT_EQ(Find(), (SystemDir() / "XBAPI32.so").string());
    EXPECT_EQ(requests.size(), 1u);  // only the size query

    // The driver's size must not become the room of the later sources: a 266-byte registry path
    // still does not fit the caller's 260 bytes.
    claimed = 300;
    fs::remove(SystemDir() / "XBAPI32.so");
    // 266 lies between the real room of 260 and the claimed 300: the search would succeed if the
    // claim had replaced the room.
    const fs::path deep = PlaceAtLength(DriverDir(), 266);
    Register("XBAPI32.so", deep.parent_path().string());
    EXPECT_EQ(Find(), "result -2");
}

TEST_F(XbapiTest, SettingsInterfaceAnswersBeforeTheRegistry) {
    Place(XBAPI_COMPLETE_PATH, SystemDir(), "XBAPI32.so");
    Register("XBAPI32.so", "");
    // The two copies lie in different folders, so the returned path tells which source answered.
    const fs::path fromDriver = Place(XBAPI_COMPLETE_PATH, DriverDir(), "XBAPI32.so");
    SetQelPathQueryForTesting([&](const char*, std::string& path) {
        path = fromDriver.string();
        return 0;
    });
    EXPECT_EQ(Find(), fromDriver.string());

    char small[8] = {};
    uint32_t size = sizeof small;
    EXPECT_EQ(GetXbapiPathFromQel(kPrinter, small, &size), -2);
    EXPECT_EQ(size, fromDriver.string().size());
}

// The driver's function table as the settings interface hands it out: entry 1 answers the path.
struct PathDriver {
    // Entry is called through a plain pointer without an object, so its state is static. The
    // constructor resets it to keep one test's calls and result out of the next.
    static inline std::string path;
    static inline int32_t result = 0;
    static inline std::vector<std::vector<int32_t>> calls;
    static int32_t Entry(char** text, void* context, int32_t what, int32_t form) {
        calls.push_back({what, form});
        EXPECT_EQ(context, &path);
        *text = path.data();
        return result;
    }
    QEL_FUNCTIONTABLE table{};
    PathDriver() {
        path.clear();
        result = 0;
        calls.clear();
        table.entries[kQelFunctionContext] = &path;
        table.entries[kQelFunctionPath] = reinterpret_cast<void*>(&Entry);
    }
};

TEST_F(XbapiTest, SettingsInterfacePathComesFromTheDriverTableAndStaysInTheAllowedFolders) {
    qel_fake::Reset();
    PathDriver driver;
    qel_fake::Link().functionTable = &driver.table;
    const fs::path inside = Place(XBAPI_COMPLETE_PATH, SystemDir(), "XBAPI32.so");
    const fs::path outside = Place(XBAPI_COMPLETE_PATH, root_ / "elsewhere", "XBAPI32.so");
    const auto ask = [](uint32_t room) {
        // The buffer starts filled with '#' rather than zeros, so the comparison only holds if the
        // call writes the terminating zero itself.
        std::vector<char> path(room + 1, '#');
        uint32_t size = room;
        const int32_t result = GetXbapiPathFromQel(kPrinter, path.data(), &size);
        return std::pair(result, result == 0 ? std::string(path.data()) : std::to_string(size));
    };

    PathDriver::path = inside.string();
    EXPECT_EQ(ask(kXbapiPathRoom), std::pair(0, inside.string()));
    EXPECT_EQ(qel_fake::Link().version, kQelEngineVersion);
    EXPECT_EQ(qel_fake::Link().printerName, kPrinter);
    EXPECT_EQ(PathDriver::calls, (std::vector<std::vector<int32_t>>{{1, 3}}));
    EXPECT_EQ(qel_fake::Link().linksDestroyed, qel_fake::Link().linksCreated);
    // Too small a room: -2 with the length the path needs, zero excluded.
    EXPECT_EQ(ask(static_cast<uint32_t>(inside.string().size())),
              std::pair(-2, std::to_string(inside.string().size())));

    // Each path fails for one reason. The climbing one goes up from System through Program to the
    // root and so names the same existing file as the first.
    const std::pair<const char*, std::string> refused[] = {
        {"outside the allowed folders", outside.string()},
        {"climbing out", (SystemDir() / ".." / ".." / "elsewhere" / "XBAPI32.so").string()},
        {"relative", "XBAPI32.so"},
        {"no such file", (SystemDir() / "MISSING.so").string()},
        {"no zero within the room", inside.string() + std::string(kXbapiPathRoom, 'x')},
    };
    for (const auto& [what, path] : refused) {
        PathDriver::path = path;
        EXPECT_EQ(ask(kXbapiPathRoom).first, -999) << what;
    }

    PathDriver::path = inside.string();
    // The path is valid again, so the refusal can only come from the entry's own result.
    PathDriver::result = 10;
    EXPECT_EQ(ask(kXbapiPathRoom).first, -999) << "entry 1 fails";
    driver.table.entries[kQelFunctionPath] = nullptr;
    PathDriver::result = 0;
    EXPECT_EQ(ask(kXbapiPathRoom).first, -999) << "no entry 1";
    // Entry 1 is still null, which alone would give -999; getting -1 shows that a printer that is
    // not identified ends the call first.
    qel_fake::Link().identifyResult = kQelNotSupported;
    EXPECT_EQ(ask(kXbapiPathRoom).first, -1) << "printer not identified";
    qel_fake::Reset();
}

TEST_F(XbapiTest, RegistryValuesNeverNameALibraryOutsideTheAllowedFolders) {
    const fs::path outside = root_ / "elsewhere";
    // A real library waits outside, so the climbing cases are refused for their place and not for
    // a missing file.
    Place(XBAPI_COMPLETE_PATH, outside, "XBAPI32.so");
    // The folder must exist for "sub/../../.." to resolve: back to System, then Program, then the
    // root.
    fs::create_directories(SystemDir() / "sub");
    struct Case {
        const char* what;
        std::string fileName;
        std::string installPath;
    };
    const Case cases[] = {
        {"install path outside", "XBAPI32.so", outside.string()},
        {"file name climbing out", "../../elsewhere/XBAPI32.so", ""},
        {"install path climbing out", "XBAPI32.so",
         (SystemDir() / "sub" / ".." / ".." / ".." / "elsewhere").string()},
        {"no file anywhere", "MISSING.so", DriverDir().string()},
        {"empty file name", "", DriverDir().string()},
    };
    for (const Case& c : cases) {
        Register(c.fileName, c.installPath);
        EXPECT_EQ(Find(), "result -999") << c.what;
    }
    // A link in an allowed folder that leads outside is refused as well.
    fs::create_symlink(outside / "XBAPI32.so", SystemDir() / "LINKED.so");
    Register("LINKED.so", "");
    EXPECT_EQ(Find(), "result -999");
}

TEST_F(XbapiTest, PathOfTheWholeRoomIsNotUsed) {
    // The path is exactly 260 bytes and would need 261 with its zero, so it is refused while the
    // size reports 260.
    const fs::path file = PlaceAtLength(DriverDir(), kXbapiPathRoom);
    Register("XBAPI32.so", file.parent_path().string());
    char path[kXbapiPathRoom] = {};
    uint32_t size = kXbapiPathRoom;
    EXPECT_EQ(GetXbapiPathFromRegistry(kDriver, path, &size), -2);
    EXPECT_EQ(size, kXbapiPathRoom);
}

bool IsResident(const fs::path& file) {
    // RTLD_NOLOAD only finds a library that is already in the process, but a hit still adds a
    // reference. The dlclose below gives it back; otherwise the check itself would keep the
    // library resident.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    dlclose(handle);
    return true;
}

TEST_F(XbapiTest, LoadBindsAllTwelveAndUnloadReleases) {
    const fs::path file = Place(XBAPI_COMPLETE_PATH, SystemDir(), "XBAPI32.so");
    Register("XBAPI32.so", "");
    CXbapiLibrary library;
    EXPECT_EQ(library.OpenChannel(kPrinter, kLocalChannel), kMissingEntry);
    ASSERT_TRUE(library.Load(kDriver, kPrinter));
    // Loading again succeeds without needing a second Unload: the single one below already removes
    // the library from the process.
    EXPECT_TRUE(library.Load(kDriver, kPrinter));
    EXPECT_EQ(library.OpenChannel(kPrinter, kLocalChannel), 42);
    const uint8_t bytes[3] = {1, 2, 3};
    EXPECT_EQ(library.Send(42, bytes, 3), 3);
    EXPECT_TRUE(library.Unload());
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_FALSE(IsResident(file));
    EXPECT_EQ(library.Send(42, bytes, 3), kMissingEntry);
    EXPECT_FALSE(library.Unload());  // XBRelease is gone: -100
}

TEST_F(XbapiTest, IncompleteOrFailingLibraryIsRefusedAndStillReleased) {
    for (const char* source : {XBAPI_NO_SET_OPTION_PATH, XBAPI_INIT_FAILS_PATH}) {
        const fs::path file = Place(source, SystemDir(), "XBAPI32.so");
        Register("XBAPI32.so", "");
        CXbapiLibrary library;
        EXPECT_FALSE(library.Load(kDriver, kPrinter)) << source;
        // A refused Load still leaves the library held, so the caller has to call Unload after a
        // failure too. Here that also frees the file before the next round copies another library
        // over it.
        EXPECT_TRUE(library.IsLoaded()) << source;
        EXPECT_TRUE(library.Unload()) << source;
        EXPECT_FALSE(IsResident(file)) << source;
    }
}

TEST_F(XbapiTest, NothingFoundLeavesNothingLoaded) {
    CXbapiLibrary library;
    EXPECT_FALSE(library.Load(kDriver, kPrinter));
    // Unlike a library that is found but refused, a failed search leaves nothing to unload.
    EXPECT_FALSE(library.IsLoaded());
}

}  // namespace

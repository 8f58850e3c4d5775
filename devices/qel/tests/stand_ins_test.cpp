// The three stand-ins loaded as the engine loads them, against a machine root with registered queues:
// identification, the records they fill, the driver-settings entries and the function table.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "devices/qel/driver_settings.h"
#include "infosdk/qel_sdk.h"
#include "platform/folders.h"
#include "platform/module.h"
#include "platform/spooler.h"
#include "scoped_env.h"
#include "temp_folder.h"
#include "temp_machine_root.h"

namespace {

namespace spooler = platform::spooler;
using platform::test_support::ScopedEnv;
using platform::test_support::TempFolder;

// The driver name the tests expect to be served; the Foreign queue uses another one to be refused.
constexpr const char* kDriver = "ORVEX Lumino 7100";

// The printer-name buffer of the callers: 512 bytes, zero-filled.
struct PrinterName {
    // `text` is zero-filled before the constructor body runs and at most size - 1 bytes are
    // copied, so the last byte stays zero even for a name that is too long.
    explicit PrinterName(const std::string& name) { std::strncpy(text, name.c_str(), sizeof text - 1); }
    char text[kQelPrinterNameSize] = {};
};

// Gives each test its own machine root with three queues and a temporary program folder. The tests
// below rely on the exact ids registered here, so a change to the options changes their expected
// lists and counts.
class StandInTest : public platform::test_support::TempMachineRootTest {
protected:
    void SetUp() override {
        // The options hold the edge cases used below: media 38 is allowed by source 2 but has no
        // name, source 4 has a name and an empty list, and there is no source 3.
        AddQueue("Lumino", kDriver,
                 {{"ox-paper-source-1", "Sheet Feeder"},
                  {"ox-paper-source-1-media", "15 25"},
                  {"ox-paper-source-2", "Manual Feed"},
                  {"ox-paper-source-2-media", "11 15 38"},
                  {"ox-paper-source-4", "Roll Paper"},
                  {"ox-paper-source-4-media", ""},
                  {"ox-media-11", "Matte Heavyweight"},
                  {"ox-media-15", "Photo Glossy"},
                  {"ox-media-25", "Photo Semigloss"},
                  {"ox-black-ink", "photo-black"},
                  {"ox-black-ink-photo-black", "0B"},
                  {"ox-black-ink-matte-black", "0A"}});
        // Carries a valid media key, so a refusal of this queue can come only from its driver
        // name.
        AddQueue("Foreign", "ACME Jet 5", {{"ox-media-15", "Photo Glossy"}});
        // The reverse case: the right driver, but no options to read.
        AddQueue("Bare", kDriver, {});
    }
    static void AddQueue(const std::string& name, const std::string& driver,
                         const spooler::PrinterOptions& options) {
        // A failed ASSERT leaves this helper only; SetUp goes on with the next queue, while the
        // test is already marked as failed.
        ASSERT_EQ(spooler::AddPrinter({name, driver, "/dev/null"}), spooler::kSuccess);
        ASSERT_EQ(spooler::SetPrinterOptions(name, options), spooler::kSuccess);
    }
    // Reads the queue's options, changes the chosen ink and writes the whole list back, so the
    // other keys are passed on unchanged. The code then changes from 0B to 0A for whoever reads
    // the options afterwards.
    static void ChooseMatteBlack() {
        spooler::Printer printer;
        spooler::PrinterOptions options;
        ASSERT_EQ(spooler::OpenPrinter("Lumino", printer), spooler::kSuccess);
        ASSERT_EQ(spooler::GetPrinterOptions(printer, options), spooler::kSuccess);
        for (auto& [key, value] : options)
            if (key == "ox-black-ink") value = "matte-black";
        ASSERT_EQ(spooler::SetPrinterOptions("Lumino", options), spooler::kSuccess);
    }

    // Must stay above programDir_: members are built in declaration order, and the variable's
    // value is taken from this folder's path. On destruction the variable goes first, then the
    // folder.
    TempFolder programFolder_{"qel_program"};
    ScopedEnv programDir_{"TRESSELON_PROGRAM_DIR", programFolder_.path().string()};
};

// The flagged ids of a range, in entry order, and the count of all entries.
std::vector<uint16_t> Allowed(const QEL_RANGEHEADER& header, const QEL_RANGEENTRY* entries) {
    std::vector<uint16_t> ids;
    // Trusts header.count, so `entries` must point to at least that many records.
    for (int32_t i = 0; i < header.count; ++i)
        if (entries[i].flag != 0) ids.push_back(entries[i].id);
    return ids;
}

// ---- The information entries, in OXSET32.so and QELENTRY.so ----

struct InformationLibrary {
    // Path the library is loaded from, supplied by the build.
    const char* path;
    // Serves twice: as the suffix of the test names and as the first word expected in the identity
    // text.
    const char* name;
};

// Loads one of the two libraries at run time and looks up its entry points by name, so the same
// tests run against both. instance_ is the state the entries share: a test creates it, identifies
// a printer with it, and then asks for information or selects a paper source.
class InformationEntriesTest : public StandInTest, public testing::WithParamInterface<InformationLibrary> {
protected:
    void SetUp() override {
        StandInTest::SetUp();
        // When this fails, GoogleTest skips the test body but still runs TearDown, which is why
        // TearDown checks dispose_ for null.
        ASSERT_TRUE(library_.Load(GetParam().path)) << library_.LastError();
        create_ = library_.Function<QEL_CreateInstanceFn>("QEL_CreateInstance");
        presetCreate_ = library_.Function<QELPreset_CreateInstanceFn>("QELPreset_CreateInstance");
        dispose_ = library_.Function<QEL_DisposeInstanceFn>("QEL_DisposeInstance");
        identify_ = library_.Function<QEL_PrinterSpecifiesFn>("QEL_PrinterSpecifies");
        presetIdentify_ = library_.Function<QELPreset_PrinterSpecifiesFn>("QELPreset_PrinterSpecifies");
        printingInfo_ = library_.Function<QEL_GetPrintingInfoFn>("QEL_GetPrintingInfo");
        setData_ = library_.Function<QEL_SetDataFn>("QEL_SetData");
        getRange_ = library_.Function<QEL_GetRangeFn>("QEL_GetRange");
        getString_ = library_.Function<QEL_GetStringFn>("QEL_GetString");
    }
    void TearDown() override {
        // Also reached when a test never created an instance or has already disposed of it, so the
        // entry is then called with a null instance. The result is not checked for that reason.
        if (dispose_ != nullptr) dispose_(&instance_);
    }
    int32_t Identify(const char* printer, QEL_PRINTERTYPE& type) {
        const PrinterName name(printer);
        // Clears what an earlier call left, so the identity and function table seen afterwards
        // come from this call.
        std::memset(&type, 0, sizeof type);
        return identify_(&instance_, &type, name.text);
    }
    // Sends the id as a single-item QEL_SetData call. Later range calls on the same instance
    // answer for this source, so it has to come before them.
    int32_t SelectPaperSource(int32_t id) {
        uint8_t data[kQelDataBufferSize] = {};
        QEL_DATAINF item{};
        item.value = id;
        item.count = 1;
        return setData_(&instance_, data, &item);
    }
    // Returns the text up to its first zero byte, and the entry's own result through `result` when
    // the caller wants it.
    std::string Text(int32_t kind, int32_t id, int32_t* result = nullptr) {
        char text[kQelTextBufferSize];
        // The buffer starts without a zero byte, so an empty string comes back only if the library
        // wrote a zero at its start. That lets the tests check that failing calls still leave a
        // terminated text.
        std::memset(text, 'x', sizeof text);
        const int32_t r = getString_(&instance_, text, kind, id);
        if (result != nullptr) *result = r;
        return text;
    }

    // The function pointers below point into this library. TearDown calls dispose_ while this
    // member still exists.
    platform::Module library_;
    // Null until a create call fills it, and null again after a successful dispose.
    QelInstance instance_ = nullptr;
    QEL_CreateInstanceFn create_ = nullptr;
    QELPreset_CreateInstanceFn presetCreate_ = nullptr;
    QEL_DisposeInstanceFn dispose_ = nullptr;
    QEL_PrinterSpecifiesFn identify_ = nullptr;
    QELPreset_PrinterSpecifiesFn presetIdentify_ = nullptr;
    QEL_GetPrintingInfoFn printingInfo_ = nullptr;
    QEL_SetDataFn setData_ = nullptr;
    QEL_GetRangeFn getRange_ = nullptr;
    QEL_GetStringFn getString_ = nullptr;
};

TEST_P(InformationEntriesTest, ExportsAllTwentyNames) {
    // Looked up by plain, unmangled names; a missing one is reported by name and the loop goes on
    // to the rest.
    for (const char* name : {"QEL_CreateInstance",
                             "QEL_DisposeInstance",
                             "QEL_PrinterSpecifies",
                             "QEL_SetToDriver",
                             "QEL_GetDevMode",
                             "QEL_SetDevMode",
                             "QEL_GetPrintingInfo",
                             "QEL_PrintDialog",
                             "QEL_SetData",
                             "QEL_GetData",
                             "QEL_GetRange",
                             "QEL_GetString",
                             "QELPreset_CreateInstance",
                             "QELPreset_PrinterSpecifies",
                             "QELPreset_SelectPreset",
                             "QELPreset_GetPresetOfIndex",
                             "QELPreset_SetPresetOfIndex",
                             "QELPreset_GetPresetOfPresetID",
                             "QELPreset_SetPresetOfPresetID",
                             "QEL_IsSupportedPrinter"})
        EXPECT_NE(library_.Symbol(name), nullptr) << name;
    // Only the entry points leave the library.
    EXPECT_EQ(library_.Symbol("_ZN8platform11MachineRootEv"), nullptr);
}

TEST_P(InformationEntriesTest, IdentifiesOnlyOurQueuesAndFillsTheTypeRecord) {
    ASSERT_EQ(create_(&instance_, kQelEngineVersion), kQelSuccess);
    ASSERT_NE(instance_, nullptr);
    QEL_PRINTERTYPE type;
    // Four ways to be refused with the same result: another driver, our driver without options, an
    // unknown queue and an empty name.
    for (const char* printer : {"Foreign", "Bare", "No Such Queue", ""})
        EXPECT_EQ(Identify(printer, type), kQelNotSupported) << printer;

    ASSERT_EQ(Identify("lumino", type), kQelSuccess);  // queue names ignore letter case
    // For OXSET32 the expected text is "OXSET32 link 800". The middle word tells which identify
    // entry answered, and the number goes with the version given at creation: 800 for
    // kQelEngineVersion here, 100 for kQelDefaultVersion below.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(type.identity)),
              std::string(GetParam().name) + " link 800");
    ASSERT_NE(type.functionTable, nullptr);

    const PrinterName name("Lumino");
    ASSERT_EQ(presetCreate_(&instance_, kQelDefaultVersion), kQelSuccess);
    ASSERT_EQ(presetIdentify_(&instance_, &type, name.text), kQelSuccess);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(type.identity)),
              std::string(GetParam().name) + " preset 100");

    // A disposed instance is no longer reached.
    QelInstance stale = instance_;
    // Dispose clears the caller's variable, so the copy in `stale` is what still holds the old
    // value. Using it must give kQelNoEntry rather than touch released memory.
    ASSERT_EQ(dispose_(&instance_), kQelSuccess);
    EXPECT_EQ(instance_, nullptr);
    EXPECT_EQ(identify_(&stale, &type, name.text), kQelNoEntry);
}

TEST_P(InformationEntriesTest, FillsPrintingInfoRangesAndTexts) {
    ASSERT_EQ(create_(&instance_, kQelEngineVersion), kQelSuccess);
    QEL_PRINTERTYPE type;
    ASSERT_EQ(Identify("Lumino", type), kQelSuccess);

    auto info = std::make_unique<QEL_PRINTINGINF>();
    // Overwrites the zeros from make_unique, so the zero expected in reserved1 below must have
    // been written by the library.
    std::memset(info.get(), 0xEE, sizeof *info);
    ASSERT_EQ(printingInfo_(&instance_, info.get()), kQelSuccess);
    EXPECT_STREQ(info->driverCode, "0B");
    EXPECT_EQ(info->reserved1[0], 0);
    ChooseMatteBlack();
    // The printer is identified again after the queue's options change, and only then is the new
    // code expected.
    ASSERT_EQ(Identify("Lumino", type), kQelSuccess);
    ASSERT_EQ(printingInfo_(&instance_, info.get()), kQelSuccess);
    EXPECT_STREQ(info->driverCode, "0A");

    // Every media of the driver, flagged when the paper source allows it; ids without a name follow.
    auto range = std::make_unique<QEL_RANGEINF>();
    // Source 2 allows 11, 15 and 38, while the driver names 11, 15 and 25. The record therefore
    // has four entries, the three named media and the unnamed 38, with 25 present but not flagged.
    ASSERT_EQ(SelectPaperSource(2), kQelSuccess);
    ASSERT_EQ(getRange_(&instance_, range.get()), kQelSuccess);
    EXPECT_EQ(range->header.count, 4);
    EXPECT_EQ(Allowed(range->header, range->entries), (std::vector<uint16_t>{11, 15, 38}));
    // An empty list allows nothing: the three named media are still listed, none of them flagged.
    ASSERT_EQ(SelectPaperSource(4), kQelSuccess);
    ASSERT_EQ(getRange_(&instance_, range.get()), kQelSuccess);
    EXPECT_EQ(range->header.count, 3);
    EXPECT_TRUE(Allowed(range->header, range->entries).empty());
    // The queue has no source 3, so the selection itself is refused.
    EXPECT_NE(SelectPaperSource(3), kQelSuccess);

    int32_t result = -1;
    EXPECT_EQ(Text(kQelTextMedia, 15), "Photo Glossy");
    EXPECT_EQ(Text(kQelTextPaperSource, 4), "Roll Paper");
    EXPECT_EQ(Text(kQelTextMedia, 38, &result), "");  // allowed, but the driver has no name for it
    EXPECT_NE(result, kQelSuccess);
    // Id 15 does have a media name, so the failure here is due to the kind, 2, and not to the id.
    EXPECT_EQ(Text(2, 15, &result), "");
    EXPECT_NE(result, kQelSuccess);
}

TEST_P(InformationEntriesTest, FunctionTableGivesPathRangeAndQuery) {
    ASSERT_EQ(create_(&instance_, kQelEngineVersion), kQelSuccess);
    QEL_PRINTERTYPE type;
    ASSERT_EQ(Identify("Lumino", type), kQelSuccess);
    // The table is an array of untyped pointers: the context slot holds data to be handed back
    // with each call, and the other slots used here hold functions that must be cast to their
    // exact signatures before use.
    void** entries = type.functionTable->entries;
    void* context = entries[kQelFunctionContext];
    ASSERT_NE(context, nullptr);
    auto path = reinterpret_cast<QelPathFunction>(entries[kQelFunctionPath]);
    auto range = reinterpret_cast<QelRangeFunction>(entries[kQelFunctionRange]);
    auto query = reinterpret_cast<QelQueryFunction>(entries[kQelFunctionQuery]);
    // Fatal, since the three pointers are called directly below.
    ASSERT_TRUE(path != nullptr && range != nullptr && query != nullptr);

    char* text = nullptr;
    // The function hands back a pointer through its first argument instead of filling a buffer of
    // the caller.
    ASSERT_EQ(path(&text, context, 1, 3), kQelSuccess);
    // The path starts at the folder the fixture put in TRESSELON_PROGRAM_DIR, which shows that the
    // library honours that variable.
    EXPECT_EQ(std::string(text), (programFolder_.path() / "System" / "XBAPI32.so").string());
    EXPECT_NE(path(&text, context, 2, 3), kQelSuccess);

    int32_t value = 0;
    // This call and the refused one below differ only in the second argument, 7 against 8.
    EXPECT_EQ(query(1, 7, 0, 0, 4, &value, context), kQelSuccess);
    EXPECT_EQ(value, 1);
    EXPECT_NE(query(1, 8, 0, 0, 4, &value, context), kQelSuccess);

    // The source is chosen through the exported entry and the range is read through the table, so
    // this also checks that the context and instance_ lead to the same state.
    ASSERT_EQ(SelectPaperSource(1), kQelSuccess);
    QEL_RANGEHEADER header{};
    void* list = nullptr;
    ASSERT_EQ(range(7, &header, &list, context), kQelSuccess);
    // `list` is set by the callee and points to header.count entries; sources are not mixed, so
    // only 15 and 25 are flagged.
    EXPECT_EQ(Allowed(header, static_cast<const QEL_RANGEENTRY*>(list)), (std::vector<uint16_t>{15, 25}));
    EXPECT_NE(range(12, &header, &list, context), kQelSuccess);
    // A context that names no instance is refused, not followed.
    int32_t bogus = 0;
    EXPECT_EQ(range(7, &header, &list, &bogus), kQelNoEntry);
}

INSTANTIATE_TEST_SUITE_P(Libraries, InformationEntriesTest,
                         testing::Values(InformationLibrary{OXSET32_PATH, "OXSET32"},
                                         InformationLibrary{QELENTRY_PATH, "QELENTRY"}),
                         [](const testing::TestParamInfo<InformationLibrary>& info) {
                             // GoogleTest accepts only letters, digits and underscores in this
                             // suffix, so the name is used and not the path.
                             return info.param.name;
                         });

// ---- The driver-settings entries of OXSET32.so ----

class DriverSettingsEntriesTest : public StandInTest {
protected:
    // Unlike the fixture above, this one requires its function pointers to be present before a
    // test starts, so the tests can call them without checks.
    void SetUp() override {
        StandInTest::SetUp();
        ASSERT_TRUE(library_.Load(OXSET32_PATH)) << library_.LastError();
        open_ = library_.Function<OXDM_OpenFn>("OXDM_Open");
        close_ = library_.Function<OXDM_CloseFn>("OXDM_Close");
        setData_ = library_.Function<OXDM_SetDataFn>("OXDM_SetData");
        getData_ = library_.Function<OXDM_GetDataFn>("OXDM_GetData");
        getRange_ = library_.Function<OXDM_GetRangeFn>("OXDM_GetRange");
        ASSERT_TRUE(open_ && close_ && setData_ && getData_ && getRange_);
        // These are looked up but not called; the test only requires that they are exported.
        for (const char* name : {"OXDM_GetDevMode", "OXDM_CreateDC", "OXDM_DeleteDC"})
            ASSERT_NE(library_.Symbol(name), nullptr) << name;
    }
    // Item 213 in its two calls: the size, then the text.
    std::string Text(OxdmHandle handle, int32_t kind, int32_t id) {
        OXDM_STRING record{};
        record.kind = kind;
        record.id = id;
        // With a null text pointer the call reports the size needed, terminating zero included.
        // "Photo Glossy" has 12 letters and needs 13 bytes.
        if (getData_(handle, kOxdmItemString, &record) != kQelSuccess) return "<none>";
        std::vector<char> text(static_cast<size_t>(record.size));
        // The size from the first call stays in the record and now tells the library how much room
        // the buffer has.
        record.text = text.data();
        if (getData_(handle, kOxdmItemString, &record) != kQelSuccess) return "<failed>";
        // Drops the terminating zero. Building from a length rather than up to the first zero
        // would make a stray zero inside the text show up in the comparison.
        return std::string(text.data(), text.size() - 1);
    }
    // Items 40 and 60 in the two-call form: the count, then the values.
    std::vector<uint16_t> Media(OxdmHandle handle, int32_t paperSource) {
        // The single value 0xFFFF marks a refused selection, so callers can tell it from a source
        // whose list is empty.
        if (setData_(handle, kOxdmItemPaperSource, paperSource) != kQelSuccess) return {0xFFFF};
        // No room and no buffer, with elements of 2 bytes to match uint16_t: this asks for the
        // count alone.
        OXDM_RANGE record{0, 2, nullptr};
        EXPECT_EQ(getRange_(handle, kOxdmItemMediaRange, &record), kQelSuccess);
        std::vector<uint16_t> values(record.count);
        record.values = values.data();
        // For an empty list the count is 0 and values.data() may be null, so this call can look
        // just like the first one and must succeed as well.
        EXPECT_EQ(getRange_(handle, kOxdmItemMediaRange, &record), kQelSuccess);
        return values;
    }

    platform::Module library_;
    OXDM_OpenFn open_ = nullptr;
    OXDM_CloseFn close_ = nullptr;
    OXDM_SetDataFn setData_ = nullptr;
    OXDM_GetDataFn getData_ = nullptr;
    OXDM_GetRangeFn getRange_ = nullptr;
};

TEST_F(DriverSettingsEntriesTest, ServesItemsInTheirTwoCallForms) {
    OxdmHandle handle = nullptr;
    for (const char* printer : {"Foreign", "Bare", "Nowhere"}) {
        EXPECT_EQ(open_(printer, "/dev/null", 0, 0, &handle), kQelNotSupported) << printer;
        // A refused open must leave the caller's handle null.
        EXPECT_EQ(handle, nullptr);
    }
    ASSERT_EQ(open_("Lumino", "/dev/null", 0, 0, &handle), kQelSuccess);
    // This range holds just the allowed ids, without flags, unlike QEL_GetRange, which lists the
    // other media too.
    EXPECT_EQ(Media(handle, 2), (std::vector<uint16_t>{11, 15, 38}));
    EXPECT_TRUE(Media(handle, 4).empty());
    EXPECT_EQ(Media(handle, 3), (std::vector<uint16_t>{0xFFFF}));  // no such paper source

    OXDM_DRIVERCODE code{};
    code.request = 1;
    ASSERT_EQ(getData_(handle, kOxdmItemDriverCode, &code), kQelSuccess);
    // The option text "0B" read as hexadecimal: 11.
    EXPECT_EQ(code.code, 11);

    EXPECT_EQ(Text(handle, kOxdmTextMedia, 25), "Photo Semigloss");
    EXPECT_EQ(Text(handle, kOxdmTextPaperSource, 1), "Sheet Feeder");
    // Media 25 has a name, so it is kind 1 that is refused.
    EXPECT_EQ(Text(handle, 1, 25), "<none>");
    EXPECT_EQ(close_(handle), kQelSuccess);
    EXPECT_EQ(close_(handle), kQelNoEntry);  // a closed handle is not reached again

    ChooseMatteBlack();
    // A new handle is opened after the option change, and it must give the new code, 0A, which is
    // 10.
    ASSERT_EQ(open_("Lumino", "/dev/null", 0, 0, &handle), kQelSuccess);
    ASSERT_EQ(getData_(handle, kOxdmItemDriverCode, &code), kQelSuccess);
    EXPECT_EQ(code.code, 10);
    EXPECT_EQ(close_(handle), kQelSuccess);
}

TEST_F(DriverSettingsEntriesTest, NeverWritesPastTheCallersBuffers) {
    OxdmHandle handle = nullptr;
    ASSERT_EQ(open_("Lumino", "", 0, 0, &handle), kQelSuccess);
    ASSERT_EQ(setData_(handle, kOxdmItemPaperSource, 2), kQelSuccess);
    // Room for two of the three values: two are written, the count says three.
    uint16_t values[3] = {0, 0, 0xAAAA};
    OXDM_RANGE range{2, 2, values};
    EXPECT_NE(getRange_(handle, kOxdmItemMediaRange, &range), kQelSuccess);
    // The call fails but still reports the full count, so a caller can allocate enough room and
    // ask again.
    EXPECT_EQ(range.count, 3);
    EXPECT_EQ(values[2], 0xAAAA);
    range = {3, 4, values};  // an element size other than 2
    EXPECT_NE(getRange_(handle, kOxdmItemMediaRange, &range), kQelSuccess);

    // The record states 5 bytes, one less than the array has, so the array's own terminating zero
    // lies outside the stated room.
    char text[6] = "-----";
    OXDM_STRING record{0, 0, 5, kOxdmTextMedia, 15, text};  // "Photo Glossy" needs 13 bytes
    EXPECT_NE(getData_(handle, kOxdmItemString, &record), kQelSuccess);
    EXPECT_EQ(record.size, 13);
    // Unlike the range, a text that does not fit is not written in part; only the needed size
    // comes back.
    EXPECT_STREQ(text, "-----");
    EXPECT_EQ(close_(handle), kQelSuccess);
}

TEST(QelEntryLibraryTest, OffersTheInformationEntriesOnly) {
    // Needs no queues, as it only looks up a symbol, so it does without the fixture.
    platform::Module library;
    ASSERT_TRUE(library.Load(QELENTRY_PATH)) << library.LastError();
    EXPECT_EQ(library.Symbol("OXDM_Open"), nullptr);
}

// ---- The SDK's classes in QELSDK.so ----

TEST_F(StandInTest, SdkClassesServeThroughTheirDeclarations) {
    // The classes are used directly through the SDK header here, with no loading by path or lookup
    // of names.
    CQelPreset preset(kQelEngineVersion);
    const PrinterName lumino("Lumino"), foreign("Foreign");
    QEL_PRINTERTYPE type{};
    EXPECT_EQ(preset.QEL_PrinterSpecifies(type, foreign.text), kQelNotSupported);
    ASSERT_EQ(preset.QEL_PrinterSpecifies(type, lumino.text), kQelSuccess);
    EXPECT_STREQ(reinterpret_cast<const char*>(type.identity), "QELSDK preset 800");
    // Link-mode identification through the base class.
    ASSERT_EQ(static_cast<CQel&>(preset).QEL_PrinterSpecifies(type, lumino.text), kQelSuccess);
    // The same object now answers as "link", so the base class's function ran. A virtual override
    // would have landed in the preset version again, despite the cast.
    EXPECT_STREQ(reinterpret_cast<const char*>(type.identity), "QELSDK link 800");

    auto info = std::make_unique<QEL_PRINTINGINF>();
    ASSERT_EQ(preset.QEL_GetPrintingInfo(*info), kQelSuccess);
    EXPECT_STREQ(info->driverCode, "0B");

    uint8_t data[kQelDataBufferSize] = {};
    QEL_DATAINF item{};
    // Paper source 1, whose list is 15 and 25.
    item.value = 1;
    item.count = 1;
    ASSERT_EQ(preset.QEL_SetData(data, item), kQelSuccess);
    auto range = std::make_unique<QEL_RANGEINF>();
    ASSERT_EQ(preset.QEL_GetRange(*range), kQelSuccess);
    EXPECT_EQ(Allowed(range->header, range->entries), (std::vector<uint16_t>{15, 25}));

    char text[kQelTextBufferSize];
    ASSERT_EQ(preset.QEL_GetString(text, kQelTextPaperSource, 2), kQelSuccess);
    EXPECT_STREQ(text, "Manual Feed");
    QEL_PRESETDATA presetData{};
    // Presets are refused even after the printer was identified.
    EXPECT_NE(preset.QEL_GetPresetOfIndex(presetData, 0), kQelSuccess);

    // The base class used by itself, with the default version, which shows as 100 in the identity
    // text.
    CQel link(kQelDefaultVersion);
    ASSERT_EQ(link.QEL_PrinterSpecifies(type, lumino.text), kQelSuccess);
    EXPECT_STREQ(reinterpret_cast<const char*>(type.identity), "QELSDK link 100");
}

}  // namespace

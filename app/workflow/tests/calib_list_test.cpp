// The calibration list of the current printer and the commands on its entries.

#include <gtest/gtest.h>

#include "manage_test_support.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "workflow/apply/apply_registry.h"
#include "workflow/manage/calib_list.h"
#include "workflow/manage/manage_commands.h"

namespace workflow {
namespace {

using test::ReadBytes;
using test::RecordingUi;
using test::U32At;
using test::WriteBytes;

// Runs the list and its commands against real files and registry keys, while a recording list and
// UI keep the calls made to them. The tests put files in the printer's folder, let a command work
// on entries_, then compare four places that must agree: the entry in memory, its file, the
// registration the driver reads and the recorded calls. An entry's dirty flag marks changes its
// file does not have yet.
class CalibListTest : public test::ManageTest {
protected:
    // A calibration file of the current printer outside its data folder.
    std::filesystem::path OutsideFile(int32_t calibIndexId = 2531, int16_t state = kCalibStateCalibrated) {
        // The file is made as a normal entry and then moved away, and the entry is dropped from
        // the list. The path must be used before pop_back, which destroys what the reference
        // points to.
        const LIST_DATA& entry = AddCalibrated(calibIndexId, state);
        const std::filesystem::path outside = root_.path() / "outside";
        std::filesystem::create_directories(outside);
        const std::filesystem::path path = outside / ("cal" + std::to_string(++outsideCount_) + ".clb");
        std::filesystem::rename(entry.path, path);
        entries_.pop_back();
        return path;
    }
    std::vector<std::string> PrinterFiles() const {
        std::vector<std::string> names;
        // A folder that was never created counts as empty, so a refused import may leave either
        // state behind.
        if (!std::filesystem::exists(PrinterFolder())) return names;
        for (const auto& file : std::filesystem::directory_iterator(PrinterFolder()))
            names.push_back(file.path().filename().string());
        // Directory iteration has no defined order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    }
    void Patch(const std::filesystem::path& path, size_t offset, uint32_t value) {
        std::vector<uint8_t> bytes = ReadBytes(path);
        // Writes four bytes, lowest first. Patching a 16-bit field therefore overwrites the two
        // bytes behind it too: a new state at block offset 48 also clears the start of the applied
        // flag at 50.
        for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
        WriteBytes(path, bytes);
    }
    int32_t Reload(bool placeholderOnly = false, bool placeholderFirst = false,
                   ListFilter filter = ListFilter::kAll) {
        ReloadRequest request;
        request.placeholderOnly = placeholderOnly;
        request.placeholderFirst = placeholderFirst;
        request.filter = filter;
        return ReloadEntries(context_, entries_, request);
    }

    // The registration the driver finds once the entry is applied.
    static void Register(const LIST_DATA& entry) {
        // The flag is set on a copy, so the caller's entry still says not applied and a test can
        // see whether the resync corrects it.
        LIST_DATA applied = entry;
        applied.info.applied = 1;
        ASSERT_EQ(WriteApplyRegistry(applied), kTrue);
    }

    int outsideCount_ = 0;
    SelectionMarks selection_;
};

TEST_F(CalibListTest, ReloadListsThePrintersUsableFilesInNameOrder) {
    AddCalibrated(2531);
    AddCalibrated(1521, kCalibStatePrinted);
    LIST_DATA& otherSerial = AddCalibrated(2521);
    StrCpyS(otherSerial.info.serial, sizeof otherSerial.info.serial, "OTHER");
    // Rewrites just the information block. The file stays in this printer's folder but now names
    // another serial, so it must be left out for its content, not its place.
    WriteCalibrationFile(kFalse, &otherSerial, nullptr, nullptr, nullptr, context_.files);
    std::vector<uint8_t> shortFile = ReadBytes(entries_[0]->path);
    shortFile.resize(351);
    WriteBytes(PrinterFolder() / "dat00003.clb", shortFile);
    WriteBytes(PrinterFolder() / "notes.txt", {1, 2, 3});
    // The entries are dropped so that the reload has to build the list from the files alone. Of
    // the five files, the other serial, the 351-byte one and the text file are passed over.
    entries_.clear();

    EXPECT_EQ(Reload(false, true), 0);
    ASSERT_EQ(entries_.size(), 2u);
    const std::string folder = PrinterFolder().string();
    EXPECT_EQ(list_.calls,
              (std::vector<std::string>{"delete all", "new row", "insert 0 " + folder + "/dat00000.clb",
                                        "insert 1 " + folder + "/dat00001.clb",
                                        "state 1 1 ''"}));  // printed long ago: dry now

    // One of the two entries is calibrated, which is enough for a new precision check. Neither has
    // a precision result, so the filter for existing ones finds nothing.
    Reload(false, false, ListFilter::kPrecisionNew);
    EXPECT_EQ(entries_.size(), 1u);
    Reload(false, false, ListFilter::kPrecisionExisting);
    EXPECT_EQ(entries_.size(), 0u);
    list_.calls.clear();
    Reload(true);
    EXPECT_EQ(list_.calls, (std::vector<std::string>{"delete all", "new row"}));
}

TEST_F(CalibListTest, OlderFilesKeepLocalDatesUntil271AndConvertFrom272) {
    test::ScopedTimeZone tokyo("JST-9");
    for (uint16_t version : {271, 272}) {
        std::vector<uint8_t> bytes(kCalibOldHeadSize, 0);
        CALIB_INFO info{};
        info.version = version;
        StrCpyS(info.driverName, sizeof info.driverName, test::kShippedModel);
        StrCpyS(info.serial, sizeof info.serial, test::kSerial);
        StrCpyS(info.deviceName, sizeof info.deviceName, "i1");
        info.calibIndexId = 2531;
        info.printDate = {2025, 6, 1, 10, 0, 0};
        uint8_t block[kCalibInfoSize];
        // The block is encoded in the current layout and cut to the older length, which works
        // because the older block is the beginning of the current one.
        EncodeCalibInfo(info, block);
        std::copy(block, block + kCalibOldInfoSize, bytes.begin() + kCalibHeaderSize);
        std::filesystem::create_directories(PrinterFolder());
        // The version is part of the name, and the list is in name order, so entries_[0] below is
        // version 271 and entries_[1] is version 272.
        WriteBytes(PrinterFolder() / ("dat" + std::to_string(version) + ".clb"), bytes);
    }
    // The stored device name is "i1", which the reload has to turn into "Eye-One" to match this
    // list.
    context_.measuringDevices = {"Eye-One"};
    Reload();
    ASSERT_EQ(entries_.size(), 2u);
    EXPECT_EQ(entries_[0]->info.printDate.hour, 10);  // version 271: local time as stored
    EXPECT_EQ(entries_[1]->info.printDate.hour, 19);  // version 272: UTC 10:00 is 19:00 here
    for (const auto& entry : entries_) {
        EXPECT_EQ(entry->info.version, kCalibVersion);
        EXPECT_STREQ(entry->info.deviceName, "Eye-One");
        // Reloading also upgrades the files on disk. They have no measured values or tables, so
        // each ends at the length of a current head.
        EXPECT_EQ(ReadBytes(entry->path).size(), kCalibHeadSize);
    }
}

TEST_F(CalibListTest, CheckEntryTellsWhyAnEntryDoesNotFit) {
    LIST_DATA& base = AddCalibrated(2531);
    struct Case {
        const char* what;
        std::function<void(LIST_DATA&, ManageContext&)> change;
        int32_t code;
    };
    // Each case changes one thing on an entry that otherwise fits, so the code returned can come
    // from that change alone. The last one alters the context instead of the entry.
    const Case cases[] = {
        {"fits", [](LIST_DATA&, ManageContext&) {}, kEntryUsable},
        {"driver in other case",
         [](LIST_DATA& e, ManageContext&) { StrCpyS(e.info.driverName, 34, "orvex lumino 7100"); },
         kEntryUsable},
        {"other driver", [](LIST_DATA& e, ManageContext&) { StrCpyS(e.info.driverName, 34, "Other"); },
         kEntryOtherDriver},
        {"other serial", [](LIST_DATA& e, ManageContext&) { StrCpyS(e.info.serial, 12, "X"); },
         kEntryOtherSerial},
        {"not calibrated", [](LIST_DATA& e, ManageContext&) { e.info.state = kCalibStateDry; },
         kEntryNotCalibrated},
        {"unknown device", [](LIST_DATA& e, ManageContext&) { StrCpyS(e.info.deviceName, 66, "Other"); },
         kEntryUnknownDevice},
        {"unknown device, management view",
         [](LIST_DATA& e, ManageContext& c) {
             StrCpyS(e.info.deviceName, 66, "Other");
             // The same unknown device that is refused above is accepted in the management step.
             c.step = kStepManagement;
         },
         kEntryUsable},
        {"unknown index", [](LIST_DATA& e, ManageContext&) { e.info.calibIndexId = 9999; },
         kEntryUnknownCalibIndex},
        {"other black ink", [](LIST_DATA&, ManageContext& c) { c.currentBlackInk = 0; }, kEntryOtherBlackInk},
    };
    for (const Case& c : cases) {
        // Entry and context are copied for each case, so no change carries over into the next.
        LIST_DATA entry = base;
        ManageContext context = context_;
        c.change(entry, context);
        EXPECT_EQ(CheckEntry(context, entry, true), c.code) << c.what;
    }
}

TEST_F(CalibListTest, AppliedFlagFollowsTheRegistry) {
    LIST_DATA& entry = AddCalibrated(1521);
    // The registry names this file: the entry is in force under both ids.
    Register(entry);
    UpdateAppliedState(context_, entry);
    // The unary plus passes the value instead of the member, so the macro binds no reference to
    // the field itself.
    EXPECT_EQ(+entry.info.applied, 1);
    EXPECT_EQ(entry.dirty, 1);
    // Registering wrote 1521 alone; the resync adds the missing registration under 1511, the id
    // that 1521 is applied to.
    EXPECT_EQ(ReadApplyRegistry(entry, 1511), kApplyThisFile);

    // Another file took the key over.
    LIST_DATA other = entry;
    // The ids are the same and just the path differs, which is how the registry tells one
    // calibration from another.
    StrCpyS(other.path, sizeof other.path, "/elsewhere/dat00001.clb");
    ASSERT_EQ(WriteApplyRegistry(other), kTrue);
    // Reset so that the check below proves that this second resync marks the entry again.
    entry.dirty = 0;
    UpdateAppliedState(context_, entry);
    EXPECT_EQ(+entry.info.applied, 0);
    EXPECT_EQ(entry.dirty, 1);

    // An entry that is not calibrated any more cannot stay in force.
    LIST_DATA& printed = AddCalibrated(2531, kCalibStatePrinted);
    printed.info.applied = 1;
    ASSERT_EQ(WriteApplyRegistry(printed), kTrue);
    UpdateAppliedState(context_, printed);
    EXPECT_EQ(+printed.info.applied, 0);
    EXPECT_EQ(ReadApplyRegistry(printed, 2531), kApplyNone);
}

TEST_F(CalibListTest, ResyncNeverTakesAnApplyTargetFromAnotherCalibration) {
    // Both references stay valid while the list grows, because entries_ holds pointers to the
    // entries and not the entries themselves.
    LIST_DATA& z = AddCalibrated(1511);
    LIST_DATA& x = AddCalibrated(1521);  // in force under 1521, its file not yet marked
    Register(z);
    Register(x);

    // The key 1521 names this file, so it becomes applied, but 1511 already belongs to the other
    // calibration. Filling in a missing target must not replace one that is taken.
    UpdateAppliedState(context_, x);
    EXPECT_EQ(+x.info.applied, 1);
    EXPECT_EQ(ReadApplyRegistry(z, 1511), kApplyThisFile);
}

// A "calibrated" file cut short: every table gone, or the measurements cut too.
TEST_F(CalibListTest, TruncatedCalibratedFileIsListedAsNotUsableAndNeverApplied) {
    // These files have 4 patches, so the first length is 510 + 96 = 606, where the measured values
    // are whole and the tables are gone. The second, 520, ends within the first patch.
    for (const uint64_t kept :
         {uint64_t{kCalibHeadSize + 4 * kCalibPatchBytes}, uint64_t{kCalibHeadSize + 10}}) {
        SCOPED_TRACE(kept);
        std::filesystem::remove_all(PrinterFolder());
        // The second round uses the same file name and id again, so a registration left from the
        // first would distort its result.
        platform::registry::DeleteKey(platform::registry::Root::LocalMachine, kApplyRegistryRoot);
        entries_.clear();
        LIST_DATA& entry = AddCalibrated(2531, kCalibStatePrecisionScored);
        entry.info.applied = 1;
        Register(entry);
        // Stores the applied flag in the file before the cut, so that file and registry both claim
        // the calibration is in force when the reload finds it.
        ASSERT_EQ(WriteCalibrationFile(kFalse, &entry, nullptr, nullptr, nullptr, context_.files), kTrue);
        std::filesystem::resize_file(entry.path, kept);
        const std::vector<uint8_t> before = ReadBytes(entry.path);
        entries_.clear();
        list_.calls.clear();

        Reload();
        ASSERT_EQ(entries_.size(), 1u);
        // The reload lowers the state to dry and withdraws the registration, since the tables the
        // driver would need are not there. The list row gets the text T719 with it.
        EXPECT_EQ(entries_[0]->info.state, kCalibStateDry);
        EXPECT_EQ(+entries_[0]->info.applied, 0);
        EXPECT_EQ(ReadApplyRegistry(*entries_[0], 2531), kApplyNone);  // the driver no longer uses it
        EXPECT_EQ(list_.calls.back(), "state 0 1 'T719'");
        Reload(false, false, ListFilter::kPrecisionExisting);
        EXPECT_TRUE(entries_.empty());

        Reload();
        list_.SelectEntry(0);
        // The serial check is replaced by one that returns 1, so the refusal expected next is
        // about the file and not the printer.
        context_.checkPrinterSerial = [] { return 1; };
        EXPECT_EQ(OnApplyEntry(context_, entries_, selection_), kFalse);
        EXPECT_EQ(ui_.shown.back(), (RecordingUi::Shown{"error", kTextNotCalibFile, 0}));
        EXPECT_EQ(ReadApplyRegistry(*entries_[0], 2531), kApplyNone);

        // Only the information block was rewritten: the header and the data stay.
        const std::string path = entries_[0]->path;
        // Freeing the entries ends their life, so the path was copied first. The file is read
        // after that, when pending changes have been written back.
        FreeEntries(context_, entries_);
        const std::vector<uint8_t> after = ReadBytes(path);
        ASSERT_EQ(after.size(), before.size());
        EXPECT_TRUE(std::equal(after.begin(), after.begin() + kCalibHeaderSize, before.begin()));
        // The two comparisons leave out the 350 bytes of the information block. For the shorter
        // file, the second covers just the 10 bytes behind the head.
        EXPECT_TRUE(std::equal(after.begin() + kCalibHeadSize, after.end(), before.begin() + kCalibHeadSize));
    }
}

TEST_F(CalibListTest, NewEntryGetsItsFileAndIsSelected) {
    auto entry = std::make_unique<LIST_DATA>();
    std::memset(entry.get(), 0, sizeof *entry);
    StrCpyS(entry->info.driverName, 34, test::kShippedModel);
    // AddNewEntry does not keep this state: a new entry ends up as printed, with the serial and
    // version filled in, and its file is a bare head without tables.
    entry->info.state = kCalibStateCalibrated;
    // The list takes ownership, and the local pointer is null afterwards; the entry has to be
    // reached through entries_.
    ASSERT_EQ(AddNewEntry(context_, entries_, std::move(entry)), 0);
    const LIST_DATA& added = *entries_.back();
    EXPECT_EQ(std::filesystem::path(added.path), PrinterFolder() / "dat00000.clb");
    EXPECT_EQ(ReadBytes(added.path).size(), kCalibHeadSize);
    EXPECT_STREQ(added.info.serial, test::kSerial);
    EXPECT_EQ(added.info.state, kCalibStatePrinted);
    EXPECT_EQ(added.info.version, kCalibVersion);
    EXPECT_EQ(list_.selected, 0);
}

TEST_F(CalibListTest, ImportCopiesAUsableFileIntoThePrintersFolder) {
    const std::filesystem::path source = OutsideFile();
    ui_.openAnswer = source.string();
    EXPECT_EQ(OnImportFile(context_, entries_, selection_), kCalibStateCalibrated);

    ASSERT_EQ(entries_.size(), 1u);
    const LIST_DATA& imported = *entries_[0];
    EXPECT_EQ(std::filesystem::path(imported.path), PrinterFolder() / "dat00000.clb");
    // The copy on disk equals the source byte for byte, while the dirty flag below shows that the
    // entry's own block is still to be written.
    EXPECT_EQ(ReadBytes(imported.path), ReadBytes(source));
    EXPECT_EQ(+imported.info.applied, 0);
    EXPECT_EQ(imported.dirty, 1);
    EXPECT_EQ(list_.selected, 0);
    EXPECT_EQ(selection_.state, kCalibStateCalibrated);
    EXPECT_EQ(std::string(env_.importFolder), source.parent_path().string());
    ASSERT_EQ(ui_.dialogsShown.size(), 1u);
    EXPECT_EQ(ui_.dialogsShown[0].filter, "T82 (*.clb)|*.clb||");
    EXPECT_EQ(ui_.dialogsShown[0].defaultExtension, "clb");
    EXPECT_EQ(ui_.dialogsShown[0].flags, 0x100Eu);
    // With no import folder remembered yet, the dialog starts in the documents folder.
    EXPECT_EQ(ui_.dialogsShown[0].startFolder, platform::DocumentsFolder().string());
    EXPECT_TRUE(ui_.shown.empty());

    // The remembered folder is where the next dialog starts.
    ui_.openAnswer.reset();
    OnImportFile(context_, entries_, selection_);
    EXPECT_EQ(ui_.dialogsShown[1].startFolder, source.parent_path().string());
}

TEST_F(CalibListTest, ImportRefusesFilesThatAreNoUsableCalibration) {
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> spoil;
        RecordingUi::Shown shown;
    };
    // Builds a spoiling function from an offset and a value. Both are captured by copy, as the
    // function runs after this call has returned.
    const auto patch = [this](size_t offset, uint32_t value) {
        return [this, offset, value](const std::filesystem::path& p) { Patch(p, offset, value); };
    };
    const RecordingUi::Shown notCalibration{"error", kTextNotCalibFile, 0};
    // An unspoiled file has 510 + 96 + 8 * 512 = 4702 bytes. The wrong total is one table short of
    // that; the table beyond the end would start exactly at 4702. Seventeen channels is one more
    // than the header's sixteen pairs. The other serial is reported with its own code, the rest as
    // not a calibration file.
    const Case cases[] = {
        {"351 bytes", [](const std::filesystem::path& p) { std::filesystem::resize_file(p, 351); },
         notCalibration},
        {"kind not 400", patch(8, 401), notCalibration},
        {"total size not the length", patch(0, 510 + 4 * 24 + 7 * 512), notCalibration},
        {"no channel", patch(24, 0), notCalibration},
        {"17 channels", patch(24, 17), notCalibration},
        {"table beyond the end", patch(32 + 7 * 8, 510 + 4 * 24 + 8 * 512), notCalibration},
        {"table inside the header", patch(32, 100), notCalibration},
        {"other serial", patch(160 + 36, 0x5858), {"calibfile", kEntryOtherSerial, 0}},
        {"not calibrated", patch(160 + 48, kCalibStateDry), notCalibration},
    };
    for (const Case& c : cases) {
        const std::filesystem::path source = OutsideFile();
        c.spoil(source);
        ui_.shown.clear();
        LIST_DATA entry{};
        EXPECT_EQ(ImportCalibFile(context_, source.string(), entry), kFalse) << c.what;
        EXPECT_EQ(ui_.shown, std::vector<RecordingUi::Shown>{c.shown}) << c.what;
        // A refusal must come before anything is copied, or must clean up after itself: the
        // printer's folder holds no file afterwards.
        EXPECT_EQ(PrinterFiles(), std::vector<std::string>{}) << c.what;
    }
}

TEST_F(CalibListTest, ImportNeedsTheSerialNumberFirst) {
    context_.currentSerial.clear();
    // An arbitrary value that must come back unchanged, showing that the command stopped before it
    // touched the selection.
    selection_.state = 5;
    EXPECT_EQ(OnImportFile(context_, entries_, selection_), 5);
    EXPECT_EQ(ui_.shown, (std::vector<RecordingUi::Shown>{{"warning", kTextNoPrinterSerial, 0}}));
    EXPECT_TRUE(ui_.dialogsShown.empty());
}

TEST_F(CalibListTest, ExportCopiesTheCalibrationAsNotApplied) {
    LIST_DATA& entry = AddCalibrated(2531);
    // Applying first makes the flag 1 in the entry, so the 0 found in the exported copy is known
    // to come from the export.
    ASSERT_EQ(ApplyCalibration(context_, entries_, 0), kTrue);
    StrCpyS(entry.info.comment, sizeof entry.info.comment, "changed");
    // The comment exists in memory alone at this point. The export has to save the entry before
    // copying, which is why the copy contains it and the flag is 0 afterwards.
    entry.dirty = 1;
    const std::filesystem::path target = root_.path() / "export" / "copy.clb";
    std::filesystem::create_directories(target.parent_path());
    ui_.saveAnswer = target.string();
    OnExportFile(context_, entries_, 0, selection_);

    // The proposed name joins the model without its first word, the text T78, the serial and the
    // entry's own file name.
    EXPECT_EQ(ui_.dialogsShown.at(0).fileName,
              "Lumino 7100_T78" + std::string(test::kSerial) + "_dat00000.clb");
    EXPECT_EQ(std::string(env_.exportFolder), target.parent_path().string());
    EXPECT_EQ(entry.dirty, 0);
    const std::vector<uint8_t> original = ReadBytes(entry.path);
    const std::vector<uint8_t> copy = ReadBytes(target);
    ASSERT_EQ(copy.size(), original.size());
    EXPECT_EQ(U32At(original, 160 + 50), 1u);
    // The registry names the file in the printer's folder and not the copy, so the copy must not
    // claim to be in force.
    EXPECT_EQ(U32At(copy, 160 + 50), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&copy[160 + 152])), "changed");
}

TEST_F(CalibListTest, FailedExportCopyLeavesNothingWhereTheOperatorAsked) {
    AddCalibrated(2531);
    // One target lies in a folder that does not exist, the other is the entry's own file. In the
    // second case, opening the target for writing or cleaning up after a failure would destroy the
    // calibration itself.
    for (const std::string& target :
         {(root_.path() / "missing" / "copy.clb").string(), std::string(entries_[0]->path)}) {
        const std::vector<uint8_t> before = ReadBytes(entries_[0]->path);
        ui_.shown.clear();
        ui_.saveAnswer = target;
        OnExportFile(context_, entries_, 0, selection_);
        EXPECT_EQ(ui_.shown, (std::vector<RecordingUi::Shown>{{"error", kTextFileWriteFailed, 0}})) << target;
        EXPECT_EQ(ReadBytes(entries_[0]->path), before) << target;
    }
    // The export reports the failure and does not create the folder.
    EXPECT_FALSE(std::filesystem::exists(root_.path() / "missing"));
}

TEST_F(CalibListTest, CommentIsTakenOnOkOnly) {
    AddCalibrated(2531);
    // No answer is set yet, which counts as cancelling: the entry stays unmarked, and the calls
    // compared at the end contain nothing from this attempt.
    OnEditComment(context_, entries_, 0);
    EXPECT_EQ(entries_[0]->dirty, 0);
    // Forty characters are cut to 32, one less than the 33 the field could hold before its
    // terminator.
    ui_.entryCommentAnswer = std::string(40, 'c');
    OnEditComment(context_, entries_, 0);
    EXPECT_EQ(std::string(entries_[0]->info.comment), std::string(32, 'c'));
    EXPECT_EQ(entries_[0]->dirty, 1);
    EXPECT_EQ(list_.calls, (std::vector<std::string>{"comment 0 " + std::string(32, 'c'), "info"}));
}

TEST_F(CalibListTest, DeleteRemovesFileAndRegistrationButNotAnotherCalibrationsTarget) {
    // Now 1521 and 1531 are both applied to 1511, so the second calibration applied takes that key
    // from the first.
    MapApplyTarget(1531, 1511);
    AddCalibrated(1521);
    AddCalibrated(1531);
    ASSERT_EQ(ApplyCalibration(context_, entries_, 0), kTrue);
    ASSERT_EQ(ApplyCalibration(context_, entries_, 1), kTrue);  // takes 1511 over
    // Copied by value, because deleting the first entry moves this one to index 0 and the registry
    // checks still need its path.
    const LIST_DATA kept = *entries_[1];
    const std::string deleted = entries_[0]->path;

    // One refusal is queued, so the first attempt to delete is declined and the second goes
    // through.
    ui_.answers[kTextConfirmDelete] = {false};
    list_.selected = 0;
    OnDeleteEntry(context_, entries_, 0, selection_);
    EXPECT_EQ(entries_.size(), 2u);

    // Returns the state of the entry that is selected after the deletion, here the one that moved
    // up. Its applied flag appears in the selection below.
    EXPECT_EQ(OnDeleteEntry(context_, entries_, 0, selection_), kCalibStateCalibrated);
    ASSERT_EQ(entries_.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(deleted));
    EXPECT_EQ(list_.calls.back(), "delete 0");
    EXPECT_EQ(+selection_.applied, 1);
    LIST_DATA gone = kept;
    StrCpyS(gone.path, sizeof gone.path, deleted.c_str());
    EXPECT_EQ(ReadApplyRegistry(gone, 1521), kApplyNone);
    EXPECT_EQ(ReadApplyRegistry(kept, 1511), kApplyThisFile);
    EXPECT_EQ(ReadApplyRegistry(kept, 1531), kApplyThisFile);
}

}  // namespace
}  // namespace workflow

// Taking calibration files in and giving them out through the file dialogs.

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "common/files.h"
#include "common/strings.h"
#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "workflow/host/list_panel.h"
#include "workflow/host/workflow_ui.h"
#include "workflow/manage/calib_list.h"
#include "workflow/manage/manage_commands.h"
#include "workflow/state/data_folders.h"
#include "workflow/state/env_set.h"

namespace workflow {
namespace {

inline constexpr uint32_t kCalibFileKind = 400;
inline constexpr uint32_t kFileDialogFlags = 0x100E;

// The folder part of a chosen path (the text before its last separator).
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// A path without a separator is returned whole, and one that ends in a separator gives an empty
// name.
std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The dialog's start folder: the remembered one when it still exists, else the
// documents folder; it is remembered as the last folder.
FileDialogRequest CalibFileDialog(const ManageContext& context, char (&lastFolder)[kMaxPath]) {
    FileDialogRequest request;
    const std::string name = context.getText ? context.getText(kTextCalibFileFilter) : std::string();
    // The filter is a label and a pattern separated by a bar and closed by two bars. Without a
    // text source the label is just " (*.clb)".
    request.filter = name + " (*.clb)|*.clb||";
    request.defaultExtension = "clb";
    request.flags = kFileDialogFlags;
    request.startFolder =
        IsDirectory(lastFolder) ? std::string(lastFolder) : platform::DocumentsFolder().string();
    // lastFolder is the caller's field in the environment, so the fallback to the documents folder
    // is remembered even if the dialog is then cancelled.
    StrCpyS(lastFolder, sizeof lastFolder, request.startFolder.c_str());
    return request;
}

}  // namespace

// Compares what the header claims with the real size of the file: the kind, the total size, and
// room for every table. A file that was cut short fails on the total size alone.
bool IsCompleteCalibFile(const uint8_t head[kCalibHeadSize], uint64_t fileSize) {
    const CALIB_LUT_HEADER header = DecodeCalibHeader(head);
    if (header.kind != kCalibFileKind || header.totalSize != fileSize) return false;
    // This must come before the loop, which uses channelCount as its limit when indexing
    // header.tables.
    if (header.channelCount < 1 || header.channelCount > kCalibMaxTables) return false;
    // The version is the first two bytes of the information block, low byte first: 0x2C 0x01 gives
    // 0x012C, which is 300. It is needed because older files have a head of another size, and no
    // table may begin inside the head.
    const uint16_t version = static_cast<uint16_t>(head[kCalibHeaderSize] | head[kCalibHeaderSize + 1] << 8);
    const uint64_t dataStart = version < kCalibVersion ? kCalibOldHeadSize : kCalibHeadSize;
    for (uint32_t i = 0; i < header.channelCount; ++i) {
        // The sum is formed in 64 bits, so an offset close to 4 GiB cannot wrap round to a small
        // number and pass.
        const uint64_t offset = header.tables[i].offset;
        if (offset < dataStart || offset + kCalibTableBytes > fileSize) return false;
    }
    return true;
}

// Checks the chosen file first, then makes the folder and the file name, and writes a copy; the
// chosen file itself is only read. Each refusal found here shows its own message, so the caller
// just stops on kFalse. The entry's path is set only after the copy exists.
Bool16 ImportCalibFile(const ManageContext& context, const std::string& path, LIST_DATA& entry) {
    WorkflowUi& ui = *context.ui;
    std::error_code error;
    const uint64_t size = std::filesystem::file_size(path, error);
    if (error || size < kMinCalibFileSize) {
        ui.ShowError(kTextNotCalibFile);
        return kFalse;
    }
    uint8_t head[kCalibHeadSize];
    if (ReadCalibHeader(path.c_str(), head) != kCalibFileOk) {
        ui.ShowError(kTextFileUnreadable);
        return kFalse;
    }
    // The driver reads the tables where the header says: a file that does not hold
    // them all is no calibration.
    if (!IsCompleteCalibFile(head, size)) {
        ui.ShowError(kTextNotCalibFile);
        return kFalse;
    }
    entry.info = DecodeCalibInfo(head + kCalibHeaderSize);
    const int32_t check = CheckEntry(context, entry, false);
    // These three mismatches have a message of their own that is given the entry. Any other result
    // except kEntryUsable, including a calibration that is not finished, is reported as no
    // calibration file.
    if (check == kEntryOtherDriver || check == kEntryOtherSerial || check == kEntryOtherBlackInk) {
        ui.ShowCalibFileError(check, entry);
        return kFalse;
    }
    if (check != kEntryUsable) {
        ui.ShowError(kTextNotCalibFile);
        return kFalse;
    }

    const auto folder = MakeDataFolder(context.files.dataFolder, entry.info.driverName, entry.info.serial);
    if (!folder) {
        ui.ShowError(kTextNotCalibFile);
        return kFalse;
    }
    std::string copy = folder->string();
    // MakeCalibFileName is handed the ui, so no message is added here when it fails.
    if (!MakeCalibFileName(copy, ui)) return kFalse;
    if (copy.size() >= sizeof entry.path) {
        ui.ShowError(kTextFileUnreadable);
        return kFalse;
    }
    // The copy is made whole in memory, brought to the current version there, and
    // written as a new file: a failure leaves nothing behind.
    std::vector<uint8_t> bytes;
    // The size is compared again because head and the completeness test belong to the earlier
    // reading; a file that changed in between is refused.
    if (platform::ReadWholeFile(path, bytes) != 0 || bytes.size() != size) {
        ui.ShowError(kTextFileUnreadable);
        return kFalse;
    }
    if (DecodeCalibInfo(head + kCalibHeaderSize).version < kCalibVersion) {
        UpgradedCalibFile upgraded;
        if (BuildUpgradedCalibFile(bytes.data(), bytes.size(), static_cast<uint32_t>(size), head, upgraded) !=
            kCalibFileOk) {
            ui.ShowError(kTextFileUnreadable);
            return kFalse;
        }
        bytes = std::move(upgraded.bytes);
        // head must follow the upgraded bytes, because the entry is decoded from it at the end and
        // has to describe the file as written.
        std::memcpy(head, upgraded.head, sizeof head);
    }
    std::filesystem::path taken = copy;
    // The result is an error number, 0 for success. The path is passed as a variable and read back
    // below, so the entry takes the name held there after the call.
    const int written = WriteNewCalibFile(taken, bytes);
    if (written != 0) {
        ui.ShowError(written == EEXIST ? kTextNoFreeFileName : kTextFileUnreadable);
        return kFalse;
    }
    StrCpyS(entry.path, sizeof entry.path, taken.c_str());
    entry.info = DecodeCalibInfo(head + kCalibHeaderSize);
    return kTrue;
}

int16_t OnImportFile(const ManageContext& context, CalibEntries& entries, SelectionMarks& selection) {
    // CheckEntry compares the serial in the file with the current one, so without a current serial
    // there is nothing to match an import against.
    if (context.currentSerial.empty()) {
        context.ui->ShowWarning(kTextNoPrinterSerial);
        return selection.state;
    }
    ENV_SET& env = *context.environment;
    const std::optional<std::string> chosen =
        context.ui->OpenFileDialog(CalibFileDialog(context, env.importFolder));
    if (!chosen) return selection.state;

    // The folder is remembered as soon as a file is chosen, even if the import then fails.
    StrCpyS(env.importFolder, sizeof env.importFolder, FolderOf(*chosen).c_str());
    auto entry = std::make_unique<LIST_DATA>();
    std::memset(entry.get(), 0, sizeof *entry);
    if (!ImportCalibFile(context, *chosen, *entry)) return selection.state;
    // The flag in the chosen file says nothing about this copy, so it is cleared and the registry
    // decides. The copy on disk still holds the old flag, and UpdateAppliedState may find nothing
    // to change after the clearing, hence the unconditional dirty mark below.
    entry->info.applied = 0;
    UpdateAppliedState(context, *entry);
    entry->dirty = 1;
    entries.push_back(std::move(entry));
    const auto id = static_cast<int32_t>(entries.size() - 1);
    context.list->InsertEntry(*entries.back(), id);
    context.list->SelectEntry(id);
    context.list->GetSelectedMarks(selection.state, selection.applied);
    return selection.state;
}

int16_t OnExportFile(const ManageContext& context, CalibEntries& entries, int32_t selected,
                     SelectionMarks& selection) {
    if (selected < 0 || static_cast<size_t>(selected) >= entries.size()) return selection.state;
    LIST_DATA& entry = *entries[static_cast<size_t>(selected)];
    WorkflowUi& ui = *context.ui;
    // The export copies the file from disk, so pending changes such as an edited comment must be
    // written there first.
    if (!WriteCalibrationFile(kFalse, &entry, nullptr, nullptr, nullptr, context.files)) {
        ui.ShowError(kTextFileWriteFailed);
        return selection.state;
    }
    entry.dirty = 0;

    ENV_SET& env = *context.environment;
    FileDialogRequest request = CalibFileDialog(context, env.exportFolder);
    const std::string part = context.getText ? context.getText(kTextCalibFileNamePart) : std::string();
    // There is no separator between the text part and the serial: "P1", "Calib", "123" and
    // dat0001.clb give "P1_Calib123_dat0001.clb".
    request.fileName = context.models->GetShortPrinterName(context.model) + "_" + part +
                       context.currentSerial + "_" + FileNameOf(entry.path);
    const std::optional<std::string> chosen = ui.SaveFileDialog(request);
    if (!chosen) return selection.state;

    StrCpyS(env.exportFolder, sizeof env.exportFolder, FolderOf(*chosen).c_str());
    // The copy is written whole, its information block already saying "not applied",
    // so the chosen file is never a half copy nor a copy that claims to be in force.
    std::error_code error;
    // Asks the file system whether both paths lead to the same file, which comparing the spelling
    // would miss. A target that does not exist yet is not the same file.
    const bool sameFile = std::filesystem::equivalent(entry.path, *chosen, error) && !error;
    std::vector<uint8_t> bytes;
    // Exporting an entry onto its own file is refused with the write error, because it would clear
    // the applied flag in the file in use. The minimum size ensures that the information block
    // written below lies within the bytes read.
    bool copied = !sameFile && chosen->size() < sizeof entry.path &&
                  platform::ReadWholeFile(entry.path, bytes) == 0 && bytes.size() >= kCalibHeadSize;
    if (copied) {
        // The flag is cleared in a copy of the information, so the entry in the list keeps its own
        // applied state.
        CALIB_INFO info = entry.info;
        info.applied = 0;
        PrepareCalibInfoForWriting(info);
        EncodeCalibInfo(info, bytes.data() + kCalibHeaderSize);
        copied = platform::WriteFileAtomically(*chosen, bytes.data(), bytes.size()) == 0;
    }
    if (!copied) ui.ShowError(kTextFileWriteFailed);
    return selection.state;
}

}  // namespace workflow

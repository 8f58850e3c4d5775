#pragma once
// What the workflow needs from the main window: message boxes by text id or
// result code, the operator's answers, the progress box, the comment, file-name,
// environment and file dialogs and the boxes about calibration files. The main window implements it; tests
// use a recording double. The calculation thread calls Ask, EditComment and EditFileName from the worker
// thread, so an implementation must hand those to the GUI thread itself.

#include <cstdint>
#include <optional>
#include <string>

struct LIST_DATA;

namespace workflow {

// Text ids the roads show.
inline constexpr int32_t kTextRequiredFile = 700;
inline constexpr int32_t kTextNoFreeFileName = 712;
inline constexpr int32_t kTextConfirmCalculation = 7004;
inline constexpr int32_t kTextCalculating = 5001;
inline constexpr int32_t kTextPoorMatch = 808;
inline constexpr int32_t kTextReplaceFile = 800;
inline constexpr int32_t kTextCalibFileNamePart = 78;
inline constexpr int32_t kTextCalibFileFilter = 82;
inline constexpr int32_t kTextFileWriteFailed = 709;
inline constexpr int32_t kTextFileUnreadable = 710;
inline constexpr int32_t kTextRegistryFailed = 718;
inline constexpr int32_t kTextNotCalibFile = 719;
inline constexpr int32_t kTextFileNotDeleted = 724;
inline constexpr int32_t kTextNoPrinterSerial = 802;
inline constexpr int32_t kTextConfirmDelete = 902;

enum class QuestionStyle {
    kOkCancelInformation,
    kOkCancelWarning,
    kYesNoWarningDefaultNo,
};

struct Question {
    int32_t textId;
    QuestionStyle style;
};

inline constexpr Question kAskStartCalculation{kTextConfirmCalculation, QuestionStyle::kOkCancelInformation};
inline constexpr Question kAskKeepPoorMatch{kTextPoorMatch, QuestionStyle::kYesNoWarningDefaultNo};
inline constexpr Question kAskReplaceFile{kTextReplaceFile, QuestionStyle::kOkCancelWarning};
inline constexpr Question kAskDeleteEntry{kTextConfirmDelete, QuestionStyle::kOkCancelInformation};

// An open-file or save-file dialog for calibration files.
struct FileDialogRequest {
    std::string filter;            // "<text 82> (*.clb)|*.clb||"
    std::string defaultExtension;  // "clb"
    uint32_t flags = 0;            // 0x100E: overwrite prompt, hide read-only, keep the folder, must exist
    std::string startFolder;
    std::string fileName;  // the proposed name (save dialog)
};

class WorkflowUi {
public:
    virtual ~WorkflowUi() = default;

    // The application's message boxes (text id, or result codes mapped to text ids).
    virtual void ShowError(int32_t textId) = 0;
    virtual void ShowPlugInError(int32_t code) = 0;
    virtual void ShowMeasureError(int32_t code, int32_t detailBits) = 0;
    virtual void ShowCalculationError(int32_t code) = 0;
    virtual void ShowPrecisionError(int32_t code) = 0;
    // A box with the warning icon.
    virtual void ShowWarning(int32_t textId) = 0;
    // A file or folder that could not be written: the text, then the place and the cause (an errno).
    virtual void ShowFileError(int32_t textId, const std::string& where, int error) = 0;
    // Why an imported file cannot be used here (codes 2 other driver, 3 other
    // serial number, 7 other black ink).
    virtual void ShowCalibFileError(int32_t code, const LIST_DATA& entry) = 0;

    // True for OK or Yes.
    virtual bool Ask(const Question& question) = 0;

    // The modeless progress box without a Cancel button, and the message pump that
    // keeps the window alive while a worker runs behind it.
    virtual void OpenProgress(int32_t textId) = 0;
    virtual void DispatchPendingMessages() = 0;
    virtual void CloseProgress() = 0;

    // The comment dialog: the text it ends with, whichever button closed it.
    virtual std::string EditComment(const std::string& comment) = 0;
    // The file-name dialog with a length limit: the name, or none on Cancel.
    virtual std::optional<std::string> EditFileName(const std::string& name, int32_t limit) = 0;
    // The comment dialog of the comment command: the new text on OK, none on Cancel.
    virtual std::optional<std::string> EditEntryComment(const std::string& comment) = 0;
    // The environment dialog: on OK it takes the unit (0 Celsius, 1 Fahrenheit) and
    // the drying time text (10 to 120); on Cancel both keep their values.
    virtual void RunEnvironmentDialog(int32_t& temperatureUnit, std::string& dryingMinutes) = 0;

    // The list of printer settings a just-applied calibration covers (modal).
    virtual void RunApplyDialog(int32_t calibIndexId, int32_t flag) = 0;
    // An information box (printer identification).
    virtual void ShowInformation(int32_t textId) = 0;

    // The file dialogs: the chosen full path, none on Cancel.
    virtual std::optional<std::string> OpenFileDialog(const FileDialogRequest& request) = 0;
    virtual std::optional<std::string> SaveFileDialog(const FileDialogRequest& request) = 0;
};

}  // namespace workflow

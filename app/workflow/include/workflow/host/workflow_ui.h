#pragma once
// What the measuring and calculation roads need from the main window: message
// boxes by text id or result code, the operator's answers, the progress box and
// the comment and file-name dialogs. The main window implements it; tests use a
// recording double. The calculation thread calls Ask, EditComment and
// EditFileName from the worker thread, so an implementation must hand those to
// the GUI thread itself.

#include <cstdint>
#include <optional>
#include <string>

namespace workflow {

// Text ids the roads show.
inline constexpr int32_t kTextRequiredFile = 700;
inline constexpr int32_t kTextNoFreeFileName = 712;
inline constexpr int32_t kTextConfirmCalculation = 7004;
inline constexpr int32_t kTextCalculating = 5001;
inline constexpr int32_t kTextPoorMatch = 808;
inline constexpr int32_t kTextReplaceFile = 800;
inline constexpr int32_t kTextCalibFileNamePart = 78;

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

class WorkflowUi {
public:
    virtual ~WorkflowUi() = default;

    // The application's message boxes (text id, or result codes mapped to text ids).
    virtual void ShowError(int32_t textId) = 0;
    virtual void ShowPlugInError(int32_t code) = 0;
    virtual void ShowMeasureError(int32_t code, int32_t detailBits) = 0;
    virtual void ShowCalculationError(int32_t code) = 0;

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
};

}  // namespace workflow

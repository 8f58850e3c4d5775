// Error boxes: result codes of the plug-ins, the computation and the printer
// turned into texts.

#include <QString>

#include <system_error>

#include "app/core/calib_app.h"
#include "platform/ui/message_box.h"

namespace ui = platform::ui;

namespace {

// Turns a numeric result into a text id with one switch per source, reads that text and shows it
// in an error box. Each Show method ends in ShowErrorText, directly or through ShowError, so title
// and flags are decided in one place. The same number differs between sources: 2 gives text 702
// for a calculation but 700 for the printer, so a code must go to the method of its own source.
// Only the plug-in and measurement switches can answer kNoBox, and then no box opens.
constexpr int kRequiredFileText = 700;
constexpr const char* kRequiredFileFallback = "Required file cannot be found. Reinstall the program.";
constexpr int kMeasureDetailFirstText = 21000;
constexpr int kNoBox = 0;

// Only -1 stays silent. Zero and positive codes fall to the default and give 718, so a caller must
// test for success before it reports.
int PlugInErrorText(int code) {
    switch (code) {
        case -12:
            return 700;
        case -10:
            return 718;
        case -9:
            return 702;
        case -8:
            return 724;
        case -6:
        case -3:
            return 709;
        case -5:
        case -4:
            return 710;
        case -2:
            return 723;
        case -1:
            return kNoBox;
        default:
            return 718;
    }
}

int MeasureErrorText(int code) {
    switch (code) {
        case -18:
            return 735;
        case -17:
            return 722;
        case -15:
            return 714;
        case -13:
            return 720;
        case -12:
            return 700;
        case -10:
            return 718;
        case -9:
            return 702;
        case -8:
            return 724;
        case -6:
            return 709;
        case -5:
        case -4:
            return 710;
        case -2:
            return 723;
        default:
            // Splits the unlisted codes: -1, 0 and positive values open no box, while a lower one
            // such as -3 or -7 gives the general text 721.
            return code >= -1 ? kNoBox : 721;
    }
}

// Has no silent code: even 0 gives 717, so it must be called for failures only.
int CalculationErrorText(int code) {
    switch (code) {
        case 2:
            return 702;
        case 3:
            return 718;
        default:
            return 717;
    }
}

int PrinterErrorText(int code) {
    switch (code) {
        case 1:
            return 702;
        case 2:
            return 700;
        case 3:
        case 6:
            return 703;
        case 4:
        case 5:
            return 704;
        default:
            return 718;
    }
}

// The text of a box; only text 700 has a fixed text for an installation whose
// text files cannot be read.
std::string BoxText(const CCalibApp& app, int textId) {
    std::string text = app.GetText(textId);
    if (text.empty() && textId == kRequiredFileText) text = kRequiredFileFallback;
    return text;
}

}  // namespace

void CCalibApp::ShowErrorText(const QString& text, QWidget* owner) const {
    // A box without an owner has no window to appear over, so it asks for the foreground itself.
    const unsigned flags = ui::MB_OK | ui::MB_ICONERROR | (owner == nullptr ? ui::MB_SETFOREGROUND : 0u);
    ui::MessageBox(owner, text, QString::fromStdString(title), flags);
}

void CCalibApp::ShowError(int textId, QWidget* owner) const {
    ShowErrorText(QString::fromStdString(BoxText(*this, textId)), owner);
}

void CCalibApp::ShowPlugInError(int code, QWidget* owner) const {
    if (const int textId = PlugInErrorText(code); textId != kNoBox) ShowError(textId, owner);
}

void CCalibApp::ShowMeasureError(int code, uint32_t detailBits, QWidget* owner) const {
    const int textId = MeasureErrorText(code);
    if (textId == kNoBox) return;
    std::string text = BoxText(*this, textId);
    if (detailBits != 0) {
        // This newline and the one that starts each detail line together leave an empty line below
        // the main text.
        text += '\n';
        // The main detail (bit 11) leads; the others follow in bit order.
        constexpr int kLeadingBit = 11;
        constexpr int kLastBit = 22;
        // Bit n selects text 21000 + n. With bits 3 and 11 set, text 21011 comes first and 21003
        // second.
        const auto addLine = [&](int bit) {
            if (detailBits & (1u << bit)) text += "\n  " + GetText(kMeasureDetailFirstText + bit);
        };
        addLine(kLeadingBit);
        // Bit 11 is skipped here because its line is already written; bits above 22 add no line.
        for (int bit = 0; bit <= kLastBit; ++bit) {
            if (bit != kLeadingBit) addLine(bit);
        }
    }
    ShowErrorText(QString::fromStdString(text), owner);
}

void CCalibApp::ShowFileError(int textId, const std::string& where, int error, QWidget* owner) const {
    std::string text = BoxText(*this, textId) + "\n\n" + where;
    // The number is read as an errno value; 0 means there is no system reason to add.
    if (error != 0) text += "\n" + std::generic_category().message(error);
    ShowErrorText(QString::fromStdString(text), owner);
}

void CCalibApp::ShowCalculationError(int code, QWidget* owner) const {
    ShowError(CalculationErrorText(code), owner);
}

void CCalibApp::ShowPrecisionError(int code, QWidget* owner) const {
    // The scoring reports running out of memory as 2; 1 means the same.
    constexpr int kOutOfMemoryText = 702;
    constexpr int kInternalErrorText = 718;
    ShowError(code == 1 || code == 2 ? kOutOfMemoryText : kInternalErrorText, owner);
}

void CCalibApp::ShowPrinterError(int code, QWidget* owner) const {
    ShowError(PrinterErrorText(code), owner);
}

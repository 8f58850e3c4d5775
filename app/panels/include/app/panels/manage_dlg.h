#pragma once
// The management panel: the printer whose calibrations are listed, its serial
// number and black ink, the commands on the selected entry (apply, delete,
// import, export, comment) and the two maintenance operations. The main window
// does the work; the panel enables its buttons by the selected entry's state.

#include <cstdint>
#include <string>
#include <vector>

#include "app/panels/custom_dialog.h"

class CCalibApp;
class QComboBox;
class QLabel;
class QPushButton;

namespace workflow {
struct ENV_SET;
}

class CManageDlg : public CCustomDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 147;
    static constexpr int kPrinterComboId = 1018;
    static constexpr int kSerialValueId = 1088;
    static constexpr int kBlackInkValueId = 1158;
    static constexpr int kBlackInkLabelId = 1085;
    static constexpr int kPrinterInfoId = 1119;
    static constexpr int kApplyId = 1055;
    static constexpr int kDeleteId = 1069;
    static constexpr int kImportId = 1050;
    static constexpr int kExportId = 1070;
    static constexpr int kCommentId = 1120;
    static constexpr int kNozzleCheckId = 1065;
    static constexpr int kHeadCleaningId = 1066;
    // The tool tip's buffer holds 80 characters with the terminator.
    static constexpr int kToolTipLength = 79;

    CManageDlg(CCalibApp& app, workflow::ENV_SET& environment, QWidget* parent);

    // Fills the printer list and binds a printer when none is current; false
    // after the closing path.
    bool Initialise();

    void SetEntryState(int16_t state);
    void InitPrinterSelection();
    void SelectCurrentPrinter();
    void ShowPrinterInfo();
    Bool16 BindPrinter();
    void EnableMaintenanceGroup();
    Bool16 TakeFocus(Bool16 forward) override;

    // The controls' actions.
    void OnPrinterChanged();
    void OnPrinterInfo();
    void OnEntryButton(int id);

    int16_t entryState = -2;
    QComboBox* printerCombo;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void UpdateButtons();
    void ClosingPath(int textId);
    // A removed queue that is not the printer in use leaves the list, and the printer in use stays
    // chosen; false when that one is not in the list either.
    bool DropPrinter(const std::string& name);
    void TakePrinter(const std::string& name);
    QPushButton* Button(int id) const;
    // The focus order of TakeFocus.
    std::vector<QWidget*> FocusOrder() const;

    CCalibApp& app_;
    workflow::ENV_SET& environment_;
};

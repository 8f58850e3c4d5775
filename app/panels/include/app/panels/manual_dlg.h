#pragma once
// The manual-operations panel: print, measure and apply, one step at a time, for
// the entry selected in the list, and in operation mode T the test button that
// makes every chart. Each button asks the main window, which answers with the
// entry concerned; the buttons follow that entry's state.

#include <QPixmap>
#include <cstdint>

#include "app/panels/button_panel.h"
#include "common/calib_file.h"

class CCalibApp;
class QLabel;

class CManualDlg : public CButtonPanel {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 145;
    static constexpr int kTestId = 1059;
    static constexpr int kApplyId = 1055;
    static constexpr int kMeasureId = 1052;
    static constexpr int kPrintId = 1058;
    static constexpr int kPictureId = 1213;
    static constexpr int kTitleId = 1199;
    static constexpr uint16_t kTestMode = 5;

    CManualDlg(CCalibApp& app, QWidget* parent);

    // When the manual view opens: the entry (none: a new one) and the device kind.
    void SetEntry(const LIST_DATA* entry, int16_t deviceKind);
    // When the list selection changes, and when the selected entry has dried.
    void SelectEntry(const LIST_DATA* entry, int16_t state);
    void SetDeviceKind(int16_t kind);
    void EnablePrintButton(Bool16 enable);

    void OnPrint();
    void OnMeasure();
    void OnApply();
    void OnTest();

    int16_t entryState = -2;
    int32_t applied = 0;
    int pictureBitmapId = 0;
    QPushButton* testButton;
    QPushButton* applyButton;
    QPushButton* measureButton;
    QPushButton* printButton;
    QLabel* picture;
    QLabel* titleText;
    QPixmap pictureBitmap;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void TakeEntry(const LIST_DATA* entry);
    void UpdateTitle();
    void UpdateButtons();
    // The printer is gone: text 732 and the program closes.
    bool PrinterInstalledOrClose();

    CCalibApp& app_;
};

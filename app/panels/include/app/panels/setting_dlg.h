#pragma once
// The settings panel: the chain of choices a calibration is made for (printer,
// measuring device, media, black ink, print mode, paper source, auto cut) and
// the room temperature and humidity. The wizard enables one group per step and
// highlights it; the manual and management views enable what the selected
// entry still allows.

#include <QPixmap>
#include <cstdint>
#include <string>
#include <vector>

#include "app/panels/custom_dialog.h"
#include "common/calib_file.h"

class CCalibApp;
class CCustomComboBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace workflow {
struct ENV_SET;
}

class CSettingDlg : public CCustomDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 136;
    static constexpr int kPrinterListId = 1018;
    static constexpr int kDeviceListId = 1020;
    static constexpr int kMediaListId = 1021;
    static constexpr int kBlackInkListId = 1030;
    static constexpr int kModeListId = 1022;
    static constexpr int kPaperSourceListId = 1028;
    static constexpr int kAutoCutListId = 1029;
    static constexpr int kTemperatureEditId = 1023;
    static constexpr int kTemperatureSpinId = 1026;
    static constexpr int kHumidityEditId = 1025;
    static constexpr int kHumiditySpinId = 1027;
    static constexpr int kTemperatureImageId = 1080;
    static constexpr int kHumidityImageId = 1082;
    static constexpr int kHighlightId = 1167;
    static constexpr int kAllModesText = 600;

    // The print-mode entry's data: its three mode values (zeros for every mode).
    struct ModeItem {
        int16_t value1 = 0;
        int16_t value2 = 0;
        int16_t value3 = 0;
    };
    // The paper-source entry's data.
    struct PaperSourceItem {
        int16_t id = 0;
        std::string name;
        int16_t enabled = 0;
        int16_t cutter = 0;
        int32_t paperCode = 0;
    };
    // What the print thread reads of the panel, taken before it starts.
    struct PrintSnapshot {
        int16_t paperSourceId = 0;
        int32_t paperCode = 0;
        int16_t autoCut = 0;
        std::string deviceDllName;
    };

    CSettingDlg(CCalibApp& app, workflow::ENV_SET& environment, QWidget* parent);
    ~CSettingDlg() override;

    // The printer list and the chain below it; false after a fatal exit.
    bool Initialise();

    void SetWizardView(int16_t mode);
    void SetManualView(int16_t mode, int16_t* deviceKind);
    void SetManageView();
    void SelectCurrentPrinter();
    void SaveSelections(int16_t view, int16_t mode);
    // Writes the selections into the entry. With ids: every print mode's index id
    // when the all-modes entry is chosen, else the one chosen.
    void FillEntry(LIST_DATA* entry, std::vector<int32_t>* ids);
    void ShowEntry(const LIST_DATA* entry, int16_t state);
    void SetResult(int16_t state, int32_t applied);
    void SetFirstStep();
    void SetStep(int16_t step);
    void SetStepResult(int16_t step, int16_t state, int32_t applied);
    void GetDeviceName(std::string& out) const;
    void GetDeviceDllName(std::string& out) const;
    int16_t GetPaperSourceId() const;
    int32_t GetPaperCode() const;
    int16_t GetAutoCut() const;
    PrintSnapshot TakePrintSnapshot() const;

    Bool16 TakeFocus(Bool16 forward) override;

    // Input handling, as the controls trigger it.
    void OnTemperatureUpdate();
    void OnHumidityUpdate();
    void OnTemperatureLeft();
    void OnHumidityLeft();
    void StepTemperature(int delta);
    void StepHumidity(int delta);
    void OnPrinterChanged();
    void OnDeviceChanged();
    void OnMediaChanged();
    void OnBlackInkChanged();
    void OnPaperSourceChanged();
    // The paper-source index a key moves to from the current one, skipping
    // entries that may not be chosen.
    int FindEnabledPaperSource(int key) const;
    // The frame behind the active group (left, top, right, bottom).
    void PlaceFrame(int left, int top, int right, int bottom);

    int16_t view = -1;
    int16_t environmentFixed = 0;
    int16_t entryState = -2;
    int16_t temperatureIconKind = 0;
    int16_t humidityIconKind = 0;

    QComboBox* printerList;
    QComboBox* deviceList;
    QComboBox* mediaList;
    QComboBox* blackInkList;
    QComboBox* modeList;
    CCustomComboBox* paperSourceList;
    QComboBox* autoCutList;
    QLineEdit* temperatureEdit;
    QLineEdit* humidityEdit;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool ReloadChain();
    bool FillPrinters();
    bool BindPrinter();
    void FillDevices();
    bool FillMedia();
    void FillBlackInks();
    void FillModes();
    void FillPaperSources();
    void FillAutoCut();
    // Fills the paper sources again, keeping the selected one when it may still be chosen.
    void RefillPaperSources();
    // Selects the first print mode with these values.
    void SelectMode(const ModeItem& wanted);
    void ResetEnvironment();
    void RestoreSelections();
    void UpdateControls();
    void UpdateUnitIcons();
    void ValidateEnvironment();
    void FatalExit(int textId);
    // Takes a printer whose queue is gone out of the list and the program's printers: false when
    // no printer is left.
    bool DropPrinter(const std::string& name);
    void ShowAutoCut();
    void UpdateToolTips();
    // The current selection's data.
    int16_t SelectedMediaId() const;
    int16_t SelectedBlackInk() const;
    ModeItem SelectedMode() const;
    const PaperSourceItem* SelectedPaperSource() const;
    int32_t FindIndexOf(const ModeItem& mode) const;
    // The printer's name becomes the current printer, with its driver and model.
    void TakePrinter(const std::string& name);
    void SetNumber(QLineEdit* edit, int value);
    QWidget* Control(int id) const;
    void Send(unsigned message, intptr_t wParam);

    CCalibApp& app_;
    workflow::ENV_SET& environment_;
    std::vector<ModeItem> modes_;
    std::vector<PaperSourceItem> paperSources_;
    std::vector<QWidget*> switched_;  // the twenty controls the steps switch
    QLabel* temperatureImage;
    QLabel* humidityImage;
    bool filtering_ = false;  // the temperature field is being rewritten
};

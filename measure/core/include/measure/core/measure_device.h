#pragma once
// The common part of every measuring plug-in: the entry point's device object, the
// plug-in's application object, opening the device and making the chart.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/chart_tiff_info.h"
#include "common/xcr_param.h"
#include "measure/core/identify_chart_id.h"
#include "measure/core/ini_ctrl.h"
#include "measure/core/meas_file.h"
#include "measure/core/tiff_parameter.h"

// The device interface behind XCREntry, one operation an entry operation.
class IXCRPlug {
public:
    virtual ~IXCRPlug() = default;
    virtual int Open(XCR_PARAM* param) = 0;        // operation 1
    virtual int MakeChart(XCR_PARAM* param) = 0;   // operation 2
    virtual int Measure(XCR_PARAM* param) = 0;     // operation 3
    virtual int GetResults(XCR_PARAM* param) = 0;  // operation 4
    virtual int Close(XCR_PARAM* param) = 0;       // operation 5
};

// The plug-in's application object: one a loaded library, made when the library is
// loaded and gone when it is unloaded, so its state lives for one call sequence.
class CMeasureApp {
public:
    CIniCtrl& Settings() { return settings_; }
    void SetSimulation(int16_t flag) { simulation_ = flag; }
    // 0 in simulation mode, else 1.
    int UseInstrument() const { return simulation_ == 1 ? 0 : 1; }
    // 1 in simulation mode, else 0.
    int IsSimulation() const { return simulation_ == 1 ? 1 : 0; }
    void* activeDialog = nullptr;
    // The program's callback, copied from the block before a dialog that may report
    // an error through it.
    XcrHostCallback hostCallback = nullptr;

private:
    CIniCtrl settings_;
    int16_t simulation_ = 0;
};
CMeasureApp& TheMeasureApp();

// What tells one measuring plug-in from another in the common part.
struct PlugInTraits {
    const char* plugInName;       // folder beside the library: "OXTRi1"
    const char* deviceName;       // written by Open: "Eye-One"
    const char* chartImageName;   // canvas in the model folder: "i1.tif"
    const char* instrumentation;  // INSTRUMENTATION of the targets, ignoring case
    int16_t deviceKind;           // 1 instruments, 0 file import
};

// The measurement's view of one sheet: the block, the chart's patch count and row
// length with identification patches, and the sheet's target and measured lists.
struct ScanRequest {
    XCR_PARAM* param = nullptr;
    int totalCount = 0;
    int rowLength = 0;
    double* sheetTargets = nullptr;
    double* sheetMeasured = nullptr;
    CIdentifyChartID* identification = nullptr;
};

class CEyeOne : public IXCRPlug {
public:
    // moduleFolder: the folder of the plug-in library; empty finds it from the
    // library that holds this code.
    explicit CEyeOne(const PlugInTraits& traits, std::string moduleFolder = {});

    int Open(XCR_PARAM* param) override;
    int MakeChart(XCR_PARAM* param) override;
    int Measure(XCR_PARAM* param) override;
    int GetResults(XCR_PARAM* param) override;
    int Close(XCR_PARAM* param) override;

    // Chart files of the chart data folder and the model folder.
    int LoadTargets(XCR_PARAM* param, int filterKind, int* rowLength);
    int LoadGrad(XCR_PARAM* param);
    int LoadChartID(XCR_PARAM* param, const std::string& modelFolder, ChartIdLayout& layout);

    void FreeBuffers();
    void CopyTargets(XCR_PARAM* param) const;
    void CopyDeviceValues(int32_t* destination) const;
    static int MakeChartIDSource(const XCR_PARAM* param, ChartIdSource* source);
    // Names the chart about to be measured (the block's printer, serial and base calibration index) to
    // the instrument library just loaded from `libraryPath`, when it asks for it: a simulated
    // instrument's operator takes that printer's sheet as a person reads the chart's name on the
    // screen. A real instrument's library has no such entry and is left alone.
    static void NameChartToInstrument(const XCR_PARAM* param, const std::string& libraryPath);
    static int MapIdentifyResult(int result);
    int AddIdentificationValues(int totalCount, int rowLength, int32_t* values);
    int InsertIdentificationTargets(const ScanRequest& request);
    // Checks the identification patches of the sheet's measured values: 0, -18 on
    // a mismatch, or the mapped failure.
    int VerifyChartID(const ScanRequest& request) const;
    int StripIdentificationPatches(const ScanRequest& request);
    // The measurement's result after the result dialog: OK (1) strips the
    // identification patches into the block, Cancel (2) is -1, 3 an internal
    // failure, any other value an error the dialog ended with.
    int ResultDialogOutcome(int shown, const ScanRequest& request);

    std::string GetModuleFolder();
    std::string GetPlugInFolder();
    std::string GetPlugInResourceFolder();
    std::string GetModuleResourceFolder();

    int32_t ValueCount() const { return valueCount_; }
    int32_t PatchCount() const { return patchCount_; }
    CIdentifyChartID* Identification() const { return identification_.get(); }
    const std::vector<uint8_t>& ChartItems() const { return chartItems_; }

protected:
    // The instrument generation written by Open (1 or 2); instruments that can be
    // probed override it.
    virtual int ProbeGeneration() { return 1; }
    // False for the plug-ins that have no instrument to ask: Open leaves the
    // generation as the program set it.
    virtual bool WritesGeneration() const { return true; }
    // The files MakeChart requires, in the order it checks them: the chart image,
    // then the chart data folder's and the model folder's files.
    virtual std::vector<std::string> RequiredChartFiles(const std::string& chartImagePath,
                                                        const std::string& modelFolder) const;
    // The targets MakeChart describes the chart with: 1 Target.txt, 0 Target_UV.txt.
    virtual int ChartTargetKind() const { return 1; }
    // Whether a target file's filter reading (0 UV or unknown, 1 none, else
    // unreadable) suits the targets of filterKind.
    virtual bool FilterAccepted(int filterReading, int filterKind) const {
        return filterReading == 0 || filterReading == 1 || filterReading == filterKind;
    }
    // Finds the language folder under the plug-in resource folder and hands it to
    // the settings object; false when there is none.
    bool SetUpLanguageFolder();
    // The model folder of the block's printer model; empty when not supported.
    std::string ModelFolderOf(const XCR_PARAM* param);

    const PlugInTraits& traits_;
    int32_t inkType_ = 0;
    int32_t valueCount_ = 0;
    int32_t patchCount_ = 0;
    std::string chartDataFolder_;
    std::string moduleFolder_;
    std::vector<LabValue> targets_;
    std::vector<LabValue> measured_;
    std::vector<GradRow> deviceValues_;
    std::string fieldSelection_;
    std::unique_ptr<CIdentifyChartID> identification_;
    std::vector<int16_t> identificationValues_;
    std::vector<uint8_t> chartItems_;
};

// The targets an instrument's filter slot selects, ignoring case: "UV..." the
// ultraviolet-cut targets (filter 2, kind 0), "No..." the plain ones (filter 1,
// kind 1); false for any other filter.
bool SelectFilterTargets(const char* filterSlot, int16_t* filter, int* filterKind);

// The body of every plug-in's XCREntry: one device object in device, made by
// create on operation 1 and destroyed after operation 5. No exception leaves it.
void RunXcrEntry(uint32_t operation, XCR_PARAM* param, int32_t* result, std::unique_ptr<IXCRPlug>& device,
                 std::unique_ptr<IXCRPlug> (*create)());

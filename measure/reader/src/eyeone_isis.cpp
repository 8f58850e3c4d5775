/*
 * Measures a chart with the chart reader. Measure checks the call, runs MeasureChart and then
 * closes the reader, also after a failure or a caught exception. MeasureChart opens the reader,
 * waits for the chart, scans it, evaluates the scan and shows the result; a non-zero result before
 * that dialog ends the run and is passed on. The geometry's patch count sizes the scan and target
 * buffers, so the chart's total is checked against it before the targets are widened. In
 * simulation mode no library is loaded and the targets serve as measured values.
 */
#include "measure/reader/eyeone_isis.h"

#include <QApplication>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

#include "measure/core/ui/dialog_support.h"
#include "measure/core/ui/result_disp_dlg.h"
#include "measure/reader/eyeone_isis_dlg.h"
#include "platform/ui/message_box.h"

namespace {

constexpr int32_t kDetailUnknownFilter = 0x8;
constexpr int kTextTitle = 0;
constexpr const char* kGeometryFile = "OXTRi1iSis.ini";

// The result dialog's texts of this plug-in: heading, label, filter lines, Cancel, OK, the marks' legend.
constexpr ResultDialogTexts kReaderResultTexts = {4, 7, 8, 9, 2, 3, 0, 20};

}  // namespace

CEyeOneiSis::~CEyeOneiSis() = default;

std::vector<std::string> CEyeOneiSis::RequiredChartFiles(const std::string& chartImagePath,
                                                         const std::string& modelFolder) const {
    return {chartImagePath,
            chartDataFolder_ + "Grad.txt",
            chartDataFolder_ + "Target_UV.txt",
            modelFolder + "/TiffGrad.txt",
            modelFolder + "/TiffSettings.ini",
            modelFolder + "/PrinterModel.ini",
            modelFolder + "/" + kGeometryFile};
}

int CEyeOneiSis::LoadReaderTargets(XCR_PARAM* param, int filterKind, int* rowLength) {
    if (param == nullptr) return kXcrInvalidCall;
    if (filterKind != 0) {
        param->errorDetail = kDetailUnknownFilter;
        return kXcrUnknownFilter;
    }
    return LoadTargets(param, 0, rowLength);
}

int CEyeOneiSis::ReadChartGeometry(XCR_PARAM* param, ChartGeometry* geometry) {
    if (param == nullptr || geometry == nullptr) return kXcrInvalidCall;
    const CIniCtrl& settings = TheMeasureApp().Settings();
    // atoi gives 0 for text that is no number, so the zero checks below also catch an unreadable
    // row or column count. A length that doesn't parse becomes 0 in the same way.
    const auto count = [&](const char* key) {
        return static_cast<uint32_t>(std::atoi(settings.GetKeyValue(kGeometryFile, key).c_str()));
    };
    const auto length = [&](const char* key) {
        return static_cast<float>(std::atof(settings.GetKeyValue(kGeometryFile, key).c_str()));
    };
    geometry->rows = count("NumberOfRows");
    if (geometry->rows == 0) return kXcrInvalidCall;
    geometry->columns = count("NumberOfColumns");
    if (geometry->columns == 0) return kXcrInvalidCall;
    // Sizes the buffers in MeasureChart: 10 rows of 20 columns make 200 patches and so 600 values.
    geometry->patchCount = geometry->rows * geometry->columns;
    geometry->chartWidth = length("ChartSizeX");
    geometry->patchWidth = length("PatchSizeX");
    geometry->patchHeight = length("PatchSizeY");
    geometry->barWidth = length("BarSizeX");
    geometry->barHeight = length("BarSizeY");
    geometry->paperEdgeToBar = length("DistancePaperEdgeToBar");
    geometry->barToFirstLine = length("DistBarToFirstLine");
    geometry->markerDistance = length("MarkersDistance");
    geometry->markerToPatch = length("MarkerPatchDistance");
    return kXcrSuccess;
}

int CEyeOneiSis::OpenChartReader(XCR_PARAM* param, ChartGeometry* geometry, int16_t* opened) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Qt keeps override cursors on a stack, so the one set above must be taken off exactly once.
    // The destructor does so on every return below and on an exception.
    struct RestoreCursor {
        ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restore;
    const bool simulation = TheMeasureApp().IsSimulation() == 1;
    if (!simulation) {
        if (!reader_) reader_ = std::make_unique<OXTRi1iSis>();
        const std::string library = GetPlugInFolder() + "/EyeOne_iSis.so";
        // A failed Load closes itself, so opened is set only after it succeeds. From then on an
        // error just returns, and CloseReader does the closing.
        if (const int code = reader_->Load(library.c_str()); code != 0) return MapReaderResult(code);
        *opened = 1;
        NameChartToInstrument(param, library);
        if (const int code = reader_->SetMeasurementFlow(1); code != 0) return MapReaderResult(code);
    }
    *geometry = ChartGeometry{};
    if (const int result = ReadChartGeometry(param, geometry); result != 0) return result;
    if (!simulation) {
        // The reader gets the geometry only once it is read and known to have rows and columns.
        if (const int code = reader_->SetChartDefinition(geometry); code != 0) return MapReaderResult(code);
    }
    return kXcrSuccess;
}

int CEyeOneiSis::EvaluateChartScan(XCR_PARAM* param, RESULT_DISP_PARAM* record, ScanRequest* request,
                                   double* chartScan, double* chartTargets, uint32_t entries) {
    // Set ahead of the checks, so the caller finds it even when the evaluation fails.
    param->filter = 2;
    int rowLength = -1;
    if (const int result = LoadReaderTargets(param, 0, &rowLength); result != 0) return result;
    // The total is the chart's own patches plus the identification patches, so one below
    // patchCount_ can't be right. With 200 entries, 190 patches and 10 for identification just
    // fit; 11 would make 201 and give kXcrSampleCount.
    const int total = identification_->TotalCount(patchCount_, &rowLength);
    // The buffers hold the geometry's patches; a chart with more would overrun them.
    if (total < 0 || total < patchCount_ || static_cast<uint32_t>(total) > entries) return kXcrSampleCount;
    CopyTargets(param);
    CopyDeviceValues(param->deviceValues);

    const bool simulation = TheMeasureApp().IsSimulation() == 1;
    CopyField(record->deviceName, traits_.deviceName);
    record->uvFilter = 1;
    record->rowLength = rowLength;
    record->patchCount = total;
    record->targets = chartTargets;
    // In simulation mode this is the target buffer itself, so the identification patches inserted
    // below appear in the measured values too.
    record->measured = simulation ? chartTargets : chartScan;

    // The request and the record hold plain pointers to the caller's buffers and to
    // identification_, so these must live until the result dialog's outcome has been worked out.
    request->param = param;
    request->totalCount = total;
    request->rowLength = rowLength;
    request->sheetTargets = chartTargets;
    request->sheetMeasured = record->measured;
    request->identification = identification_.get();
    // The identification patches must be in the sheet's targets before VerifyChartID checks the
    // scan.
    if (const int result = InsertIdentificationTargets(*request); result != 0) return result;
    return ConfirmChartID(VerifyChartID(*request), TheMeasureApp().Settings(), OwnerOf(param));
}

// In simulation mode there is no reader to close. Otherwise the object is dropped even when the
// library was never opened, so the next Measure starts with a new one.
void CEyeOneiSis::CloseReader(int16_t opened) {
    if (!reader_) return;
    if (opened != 0) reader_->Close();
    reader_.reset();
}

int CEyeOneiSis::Measure(XCR_PARAM* param) {
    if (param == nullptr || !identification_ || param->deviceValues == nullptr || param->targetValues == nullptr ||
        param->measuredValues == nullptr) {
        return kXcrInvalidCall;
    }
    // Declared outside the try block and filled through a pointer, so CloseReader still knows
    // after an exception whether the library was loaded.
    int16_t opened = 0;
    int result = kXcrInternal;
    // Exceptions become result codes here, so the reader is still closed. bad_alloc is caught
    // first because it derives from std::exception.
    try {
        result = MeasureChart(param, TheMeasureApp().IsSimulation() == 1, &opened);
    } catch (const std::bad_alloc&) {
        result = kXcrOutOfMemory;
    } catch (const std::exception&) {
        result = kXcrInternal;
    }
    CloseReader(opened);
    return result;
}

int CEyeOneiSis::MeasureChart(XCR_PARAM* param, bool simulation, int16_t* opened) {
    CMeasureApp& app = TheMeasureApp();
    CIniCtrl& settings = app.Settings();
    QWidget* owner = OwnerOf(param);
    if (simulation) {
        platform::ui::MessageBox(owner, "Demo mode", LocalizedText(settings, kTextTitle),
                                 platform::ui::MB_ICONINFORMATION);
    }
    ChartGeometry geometry{};
    if (const int result = OpenChartReader(param, &geometry, opened); result != 0) return result;

    app.hostCallback = param->hostCallback;
    {
        // The block destroys the dialog before the next step uses the reader. In simulation mode
        // the pointer passed is null.
        ExecuteDialog wait(reader_.get(), owner);
        if (const int result = WaitingDialogResult(RunAsActiveDialog(wait)); result != 0) return result;
    }
    // The cast makes the multiplication run in size_t instead of 32 bits.
    std::vector<double> chartScan(static_cast<size_t>(geometry.patchCount) * 3, 0.0);
    {
        CEyeOneiSisDialog scan(reader_.get(), geometry, chartScan.data(), owner);
        if (const int result = WaitingDialogResult(RunAsActiveDialog(scan)); result != 0) return result;
    }
    std::vector<double> chartTargets(static_cast<size_t>(geometry.patchCount) * 3, 0.0);

    RESULT_DISP_PARAM record{};
    ScanRequest request;
    if (const int result =
            EvaluateChartScan(param, &record, &request, chartScan.data(), chartTargets.data(), geometry.patchCount);
        result != 0) {
        return result;
    }
    int shown = 0;
    {
        CResultDispDlg dialog(param, record, &settings, owner, kReaderResultTexts);
        dialog.SetLabProfile(GetModuleResourceFolder() + "/oxtrLabProfile.icm");
        shown = RunAsActiveDialog(dialog);
    }
    // The dialog is gone by now, but the buffers that the request points to are still alive.
    return ResultDialogOutcome(shown, request);
}

#include "sheet_readings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "devices/instruments/eye.h"
#include "devices/instruments/last_chart.h"
#include "devices/instruments/virtual_operator.h"
#include "devices/printer_sim/sheet.h"
#include "platform/folders.h"

namespace devices::eyeone_sim {

struct SheetReadings::Chart {
    instruments::VirtualOperator person;
    printer_sim::Sheet sheet;
    std::unique_ptr<instruments::Eye> eye;
    // Where the instrument reads each printed patch: itself, or on a sheet printed for another
    // printer, the patch that carries the values the other sheet's identification patch has.
    std::vector<int32_t> patchRead;
};

SheetReadings::SheetReadings() = default;
SheetReadings::~SheetReadings() = default;

namespace {

// An address inside this library, to find the library's folder.
const char kModuleAnchor = 0;

// The paper of a chart whose media is not known.
constexpr int kDefaultMedia = 15;

// The serial of another printer: the last four characters, which the chart's identification
// carries, changed.
std::string OtherSerial(std::string serial) {
    if (serial.size() < 4) return serial;
    const size_t last = serial.size() - 4;
    const int number = std::atoi(serial.substr(last).c_str());
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04d", (number + 1) % 10000);
    return serial.substr(0, last) + digits;
}

bool SameValues(const instruments::VirtualOperator& a, int32_t p, const instruments::VirtualOperator& b,
                int32_t q) {
    return std::equal(a.DeviceValues(p), a.DeviceValues(p) + a.ValueCount(), b.DeviceValues(q));
}

// The readings of a sheet printed for another printer: every patch where the two charts differ (the
// identification patches) is read where this sheet has the other chart's values.
std::vector<int32_t> ForeignSheetReadAt(const instruments::VirtualOperator& person,
                                        const instruments::OperatorChart& description) {
    std::vector<int32_t> readAt(static_cast<size_t>(person.PatchCount()));
    for (int32_t p = 0; p < person.PatchCount(); ++p) readAt[static_cast<size_t>(p)] = p;
    instruments::OperatorChart otherDescription = description;
    otherDescription.serial = OtherSerial(description.serial);
    instruments::VirtualOperator other;
    if (other.Load(otherDescription) != 0 || other.PatchCount() != person.PatchCount() ||
        other.ValueCount() != person.ValueCount()) {
        return readAt;
    }
    for (int32_t p = 0; p < person.PatchCount(); ++p) {
        if (SameValues(person, p, other, p)) continue;
        for (int32_t q = 0; q < person.PatchCount(); ++q) {
            if (SameValues(person, q, other, p)) {
                readAt[static_cast<size_t>(p)] = q;
                break;
            }
        }
    }
    return readAt;
}

}  // namespace

SheetReadings::Chart* SheetReadings::Load(const State& state) {
    if (!state.Has("printerState")) return LoadFromTrays(state);
    if (tried_) return chart_.get();
    tried_ = true;
    instruments::OperatorChart description;
    description.moduleFolder = state.Text("moduleFolder");
    description.printerModel = state.Text("printerModel");
    description.calibIndex = state.Text("calibIndex");
    description.chartIdFlag = state.Int("chartIdFlag", 0);
    description.entryIndex = state.Text("entryIndex", description.calibIndex);
    description.serial = state.Text("serial", "0000000000");
    printer_sim::Sheet sheet;
    if (!instruments::ReadLastSheet(state.Text("printerState"), sheet)) return nullptr;
    chart_ = MakeChart(state, description, std::move(sheet), state.Text("inkCodes", "1,2,3,0"),
                       instruments::MediaOfCalibIndex(description.moduleFolder, description.printerModel,
                                                      description.calibIndex));
    return chart_.get();
}

std::unique_ptr<SheetReadings::Chart> SheetReadings::MakeChart(const State& state,
                                                               const instruments::OperatorChart& description,
                                                               printer_sim::Sheet sheet,
                                                               const std::string& inkCodes, int32_t mediaId) {
    auto chart = std::make_unique<Chart>();
    if (chart->person.Load(description) != 0) return nullptr;
    chart->sheet = std::move(sheet);
    chart->person.PlaceOnSheet(chart->sheet);
    if (state.Int("foreignSheet", 0) == 1) {
        chart->patchRead = ForeignSheetReadAt(chart->person, description);
    }
    // The paper is the chart's media's, which its targets were made for.
    ink_model::InkModel model(instruments::ParseInkCodes(state.Text("inkCodes", inkCodes)),
                              state.Int("mediaId", mediaId > 0 ? mediaId : kDefaultMedia),
                              state.Real("dotGain", ink_model::kDefaultDotGain));
    chart->eye = std::make_unique<instruments::Eye>(chart->sheet, std::move(model));
    return chart;
}

namespace {

// The printer the measuring plug-in asks for; one instrument a library.
std::mutex gAskedMutex;
instruments::WantedSheet gAsked;

instruments::WantedSheet Asked() {
    std::lock_guard lock(gAskedMutex);
    return gAsked;
}

// This library's instrument: the one whose plug-in folder holds it.
const InstrumentName* ThisInstrument() {
    const std::string plugIn = platform::ModuleOf(&kModuleAnchor).folder.filename().string();
    for (const InstrumentName& instrument : kInstruments)
        if (plugIn == instrument.plugIn) return &instrument;
    return nullptr;
}

}  // namespace

void SheetReadings::AskFor(std::string driver, std::string serial, std::string calibIndex) {
    std::lock_guard lock(gAskedMutex);
    gAsked.driver = std::move(driver);
    gAsked.serial = std::move(serial);
    gAsked.calibIndex = std::move(calibIndex);
}

// The sheet the operator laid on the instrument, else the newest carrying the chart asked for; a sheet
// printed or laid since makes the person look again.
SheetReadings::Chart* SheetReadings::LoadFromTrays(const State& state) {
    const std::filesystem::path printers = instruments::SimulatedPrintersFolder();
    const InstrumentName* instrument = ThisInstrument();
    instruments::WantedSheet wanted = Asked();
    if (instrument != nullptr) wanted.chosen = state.Text(ChosenSheetKey(*instrument));
    std::vector<instruments::LastSheet> trays = instruments::SheetsOnTrays(printers);
    if (tried_ && wanted.chosen == wanted_.chosen && wanted.driver == wanted_.driver &&
        wanted.serial == wanted_.serial && wanted.calibIndex == wanted_.calibIndex && trays == trays_)
        return chart_.get();
    tried_ = true;
    wanted_ = wanted;
    trays_ = std::move(trays);
    chart_.reset();
    // The plug-in folder holding this library lies in the program's folder of measuring plug-ins.
    const std::filesystem::path moduleFolder = platform::ModuleOf(&kModuleAnchor).folder.parent_path();
    instruments::LastSheet found;
    printer_sim::Sheet sheet;
    instruments::PrintedChart printed;
    std::string lying;
    if (instruments::FindSheetToMeasure(moduleFolder, printers, wanted, found, sheet, printed)) {
        chart_ = MakeChart(state, printed.chart, std::move(sheet), printed.inkCodes, printed.mediaId);
        lying = instruments::SheetName(printers, found) + "|" + instruments::ChartName(printed);
    } else if (!wanted.chosen.empty()) {
        lying = wanted.chosen + "|no chart";
    }
    if (instrument != nullptr && state.Text(LyingSheetKey(*instrument)) != lying)
        UpdateState({{LyingSheetKey(*instrument), lying}});
    return chart_.get();
}

int SheetReadings::RowLength(const State& state) {
    const Chart* chart = Load(state);
    return chart == nullptr ? 0 : chart->person.RowLength();
}

int SheetReadings::Rows(const State& state) {
    const Chart* chart = Load(state);
    return chart == nullptr ? 0 : chart->person.Rows();
}

int SheetReadings::PatchCount(const State& state) {
    const Chart* chart = Load(state);
    return chart == nullptr ? 0 : chart->person.PatchCount();
}

const instruments::VirtualOperator* SheetReadings::Operator(const State& state) {
    const Chart* chart = Load(state);
    return chart == nullptr ? nullptr : &chart->person;
}

ink_model::Lab SheetReadings::ReadAt(const State& state, double x, double y) {
    ink_model::Lab lab;
    if (const Chart* chart = Load(state); chart != nullptr) {
        lab = chart->eye->Read(x, y, state.Text("physicalFilter", "2") == "2");
    } else {
        lab = {40.0 + std::fmod(std::abs(x), 50.0), std::fmod(std::abs(y), 7.0), -std::fmod(std::abs(x + y), 5.0)};
    }
    lab.L += state.Real("deltaE", 0.0);
    return lab;
}

ink_model::Lab SheetReadings::Read(const State& state, int patch) {
    const bool uvCut = state.Text("physicalFilter", "2") == "2";
    ink_model::Lab lab;
    if (const Chart* chart = Load(state); chart != nullptr) {
        if (patch >= 0 && patch < chart->person.PatchCount()) {
            const int32_t at = chart->patchRead.empty() ? patch : chart->patchRead[static_cast<size_t>(patch)];
            lab = chart->eye->Read(chart->person.Patch(at), uvCut);
        }
    } else {
        // No sheet: readings that differ from patch to patch and repeat.
        lab = {40.0 + patch % 50, static_cast<double>(patch % 7), -static_cast<double>(patch % 5)};
    }
    lab.L += state.Real("deltaE", 0.0);
    return lab;
}

std::vector<ink_model::Lab> SheetReadings::Strip(const State& state, int strip, int count) {
    const int length = RowLength(state);
    std::vector<ink_model::Lab> samples;
    for (int k = 0; k < count; ++k) samples.push_back(Read(state, strip * (length > 0 ? length : count) + k));
    return samples;
}

ink_model::Lab SheetReadings::Patch(const State& state, int patch) {
    return Read(state, patch);
}

}  // namespace devices::eyeone_sim

// The simulated instrument's operator learns which chart the plug-in measures next, as a person reads it on
// the screen: the printer's driver and serial and the chart's base calibration index. A library of a real
// instrument has no such entry.
extern "C" __attribute__((visibility("default"))) void SIM_ChartToMeasure(const char* driver,
                                                                          const char* serial,
                                                                          const char* calibIndex) {
    const auto text = [](const char* value) { return std::string(value == nullptr ? "" : value); };
    devices::eyeone_sim::SheetReadings::AskFor(text(driver), text(serial), text(calibIndex));
}

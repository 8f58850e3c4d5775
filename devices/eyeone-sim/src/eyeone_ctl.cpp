// The control client of the simulated instruments: sets keys of their state
// ("eyeone-ctl key=value ..."), presses the hand-held's or the table's button ("eyeone-ctl press"),
// inserts the sheet into the chart reader ("eyeone-ctl insert"), lists the sheets on the simulated
// printers' trays ("eyeone-ctl sheets"), lays one on an instrument ("eyeone-ctl --sheet <name>
// [handheld|table|reader|spectroscan]", "auto" for the newest carrying the chart asked for), or prints
// the state ("eyeone-ctl show"). The state lies under the machine root the program uses.

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "devices/eyeone_sim/state.h"
#include "devices/instruments/last_chart.h"

namespace {

using namespace devices;

constexpr const char* kUsage =
    "usage: eyeone-ctl show | press | insert | reset | sheets | --sheet <name>|auto "
    "[handheld|table|reader|spectroscan] | key=value ...\n";

int ListSheets() {
    const auto trays = instruments::DescribeTrays(instruments::MeasuringPlugInsFolder(),
                                                  instruments::SimulatedPrintersFolder());
    if (trays.empty()) std::printf("No sheet lies on the simulated printers' trays.\n");
    for (const auto& sheet : trays) std::printf("%s\n", instruments::TrayLine(sheet).c_str());
    return 0;
}

int LaySheet(const std::string& name, const std::string& on) {
    const eyeone_sim::InstrumentName* instrument = nullptr;
    for (const auto& candidate : eyeone_sim::kInstruments)
        if (on == candidate.key) instrument = &candidate;
    if (instrument == nullptr) {
        std::fprintf(stderr, "eyeone-ctl: no instrument %s\n%s", on.c_str(), kUsage);
        return 2;
    }
    if (name != "auto") {
        bool onTray = false;
        for (const auto& sheet : instruments::SheetsOnTrays(instruments::SimulatedPrintersFolder()))
            onTray = onTray || instruments::SheetName(instruments::SimulatedPrintersFolder(), sheet) == name;
        if (!onTray) {
            std::fprintf(stderr, "eyeone-ctl: no sheet %s on the trays (eyeone-ctl sheets lists them)\n",
                         name.c_str());
            return 1;
        }
    }
    return eyeone_sim::UpdateState({{eyeone_sim::ChosenSheetKey(*instrument), name == "auto" ? "" : name}})
               ? 0
               : 1;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace devices::eyeone_sim;
    if (argc < 2) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    if (std::strcmp(argv[1], "show") == 0) {
        for (const auto& [key, value] : ReadState().values) std::printf("%s=%s\n", key.c_str(), value.c_str());
        return 0;
    }
    if (std::strcmp(argv[1], "press") == 0) return PressButton() ? 0 : 1;
    if (std::strcmp(argv[1], "insert") == 0) return InsertSheet() ? 0 : 1;
    if (std::strcmp(argv[1], "reset") == 0) return WriteState({}) ? 0 : 1;
    if (std::strcmp(argv[1], "sheets") == 0) return ListSheets();
    if (std::strcmp(argv[1], "--sheet") == 0) {
        if (argc < 3 || argc > 4) {
            std::fprintf(stderr, "%s", kUsage);
            return 2;
        }
        return LaySheet(argv[2], argc == 4 ? argv[3] : "handheld");
    }
    std::map<std::string, std::string> changes;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const size_t equals = argument.find('=');
        if (equals == std::string::npos || equals == 0) {
            std::fprintf(stderr, "eyeone-ctl: expected key=value, got %s\n", argv[i]);
            return 2;
        }
        changes[argument.substr(0, equals)] = argument.substr(equals + 1);
    }
    return UpdateState(changes) ? 0 : 1;
}

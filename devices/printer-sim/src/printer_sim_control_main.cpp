// printer-sim-control: sets the simulated printer's state for tests and demonstrations (see control.h).

#include "devices/printer_sim/control.h"

int main(int argc, char** argv) {
    return devices::printer_sim::ControlMain(argc, argv);
}

// register-printers [--resources <folder>] [--port <port>] [--cups [--device-uri <uri>]]
// register-printers [--resources <folder>] --simulated-printers
// Registers the bundled printers on the machine root (TRESSELON_MACHINE_ROOT or
// the default): their print queues, their status-monitor registry keys, their
// drivers (from the Drivers folder beside the resources folder) and the queues'
// driver settings. The queues are the machine root's own (port: the simulated
// printer's socket, or --port), or with --cups raw queues of the CUPS server that
// libcups finds, whose device is the simulated printer's TCP port or
// --device-uri. The resources folder defaults to Resources in the program folder.
// --simulated-printers registers nothing and prints, one line per bundled driver, the
// state folder and the model of the simulated printer its queue leads to, separated
// by a tab: what a printer-sim daemon for it is started with.

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/folders.h"
#include "platform/machine_root.h"
#include "register_printers.h"

int main(int argc, char** argv) {
    std::filesystem::path resources = platform::ProgramFolder() / "Resources";
    std::string port;
    std::string deviceUri;
    bool cups = false;
    bool list = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--resources") == 0 && i + 1 < argc) {
            resources = argv[++i];
        } else if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
            port = argv[++i];
        } else if (std::strcmp(argv[i], "--cups") == 0) {
            cups = true;
        } else if (std::strcmp(argv[i], "--simulated-printers") == 0) {
            list = true;
        } else if (std::strcmp(argv[i], "--device-uri") == 0 && i + 1 < argc) {
            deviceUri = argv[++i];
        } else {
            std::fprintf(stderr,
                         "usage: %s [--resources <folder>] [--port <port>] [--cups [--device-uri <uri>]]\n"
                         "       %s [--resources <folder>] --simulated-printers\n",
                         argv[0], argv[0]);
            return 2;
        }
    }
    if (platform::MachineRoot().empty()) {
        std::fprintf(stderr, "register-printers: no machine root (set %s)\n", platform::kMachineRootVariable);
        return 1;
    }
    if (list) {
        for (const register_printers::SimulatedPrinter& printer : register_printers::SimulatedPrinters(resources)) {
            std::string settings;
            for (const std::string& setting : printer.settings) settings += (settings.empty() ? "" : " ") + setting;
            std::printf("%s\t%s\t%s\n", printer.stateFolder.c_str(), printer.model.c_str(), settings.c_str());
        }
        return 0;
    }
    if (!deviceUri.empty() && !cups) {
        std::fprintf(stderr, "register-printers: --device-uri goes with --cups\n");
        return 2;
    }
    const register_printers::Outcome outcome =
        cups ? register_printers::RegisterCupsPrinters(resources, deviceUri)
             : register_printers::RegisterBundledPrinters(resources, port);
    for (const std::string& driver : outcome.registered) std::printf("registered %s\n", driver.c_str());
    for (const std::string& error : outcome.errors)
        std::fprintf(stderr, "register-printers: %s\n", error.c_str());
    return outcome.errors.empty() ? 0 : 1;
}

// printer-sim: the simulated printer as a small daemon. Listens on <state>/printer.sock and on a loopback
// TCP port (--tcp-port N, 0 for any free port), takes one raw job per connection (the sender shuts down its
// side when the job is complete), and stores each job's log and sheet in the state folder. Job numbers
// follow the order in which connections arrive, whatever the order in which their jobs finish.
// Its bidirectional side answers on <state>/channel.sock (any number of channels at once) and its SNMP
// agent on a loopback UDP port (--snmp-port N, 0 for any); --model NAME sets the printer's model and
// --set KEY=VALUE any other key of its state (printer_state.h), e.g. --set asleep=1.
// One daemon serves one printer: --state DIR serves another printer from its own state folder (by default
// <machine root>/devices/printer-sim), so that several printers run side by side, each reached through its
// own sockets and ports.
// Writes its pid and the bound ports into the state folder once it listens; SIGTERM or SIGINT stops it
// after the jobs in progress are stored, removing the sockets, pid and port files.
// "printer-sim control ..." is the control client (control.h).

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bidi_daemon.h"
#include "devices/printer_sim/control.h"
#include "devices/printer_sim/printer_sim.h"
#include "devices/printer_sim/printer_state.h"
#include "platform/atomic_file.h"
#include "platform/own_files.h"

namespace {

using devices::printer_sim::JobSource;
using devices::printer_sim::PrinterSim;

int g_stopPipe[2] = {-1, -1};

void OnStopSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(g_stopPipe[1], &byte, 1);
}

int Fail(const char* what) {
    std::fprintf(stderr, "printer-sim: %s: %s\n", what, std::strerror(errno));
    return 1;
}

struct Connection {
    std::thread thread;
    std::atomic<bool> done{false};
};

// Reads the job to the end of the connection and stores it.
void Serve(PrinterSim& sim, int fd, uint32_t job, const std::string& port, std::atomic<bool>& done) {
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    for (;;) {
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got > 0) {
            bytes.insert(bytes.end(), buffer, buffer + got);
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    close(fd);
    JobSource source;
    source.port = port;
    if (const int error = sim.StoreJob(job, source, bytes.data(), bytes.size()))
        std::fprintf(stderr, "printer-sim: job %u not stored: %s\n", job, std::strerror(error));
    done = true;
}

int WriteText(const std::filesystem::path& path, const std::string& text) {
    return platform::WriteFileAtomically(path, text.data(), text.size());
}

}  // namespace

bool ParsePort(const char* text, int& port) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*end != '\0' || value < 0 || value > 65535) {
        std::fprintf(stderr, "printer-sim: bad port %s\n", text);
        return false;
    }
    port = static_cast<int>(value);
    return true;
}

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "control") == 0)
        return devices::printer_sim::ControlMain(argc - 1, argv + 1);
    int tcpPort = 0, snmpPort = 0;
    std::string model;
    std::vector<std::pair<std::string, std::string>> settings;  // --set KEY=VALUE, applied at the start
    std::filesystem::path stateFolder = PrinterSim::DefaultStateFolder();
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--tcp-port") == 0 && i + 1 < argc) {
            if (!ParsePort(argv[++i], tcpPort)) return 2;
        } else if (std::strcmp(argv[i], "--snmp-port") == 0 && i + 1 < argc) {
            if (!ParsePort(argv[++i], snmpPort)) return 2;
        } else if (std::strcmp(argv[i], "--model") == 0 && i + 1 < argc) {
            model = argv[++i];
        } else if (std::strcmp(argv[i], "--set") == 0 && i + 1 < argc) {
            const std::string setting = argv[++i];
            const size_t equals = setting.find('=');
            if (equals == std::string::npos) {
                std::fprintf(stderr, "printer-sim: --set needs KEY=VALUE: %s\n", setting.c_str());
                return 2;
            }
            settings.emplace_back(setting.substr(0, equals), setting.substr(equals + 1));
        } else if (std::strcmp(argv[i], "--state") == 0 && i + 1 < argc) {
            stateFolder = argv[++i];
        } else {
            std::fprintf(stderr,
                         "usage: printer-sim [--state DIR] [--tcp-port N] [--snmp-port N] [--model NAME] "
                         "[--set KEY=VALUE ...] | "
                         "control ...\n");
            return 2;
        }
    }
    PrinterSim sim(stateFolder);
    const std::filesystem::path folder = sim.stateFolder();
    if (folder.empty()) {
        std::fprintf(stderr, "printer-sim: no machine root\n");
        return 2;
    }
    std::error_code made;
    std::filesystem::create_directories(folder, made);

    // One daemon per state folder. Private and the user's own, as the platform's lock files are.
    const int lockFd = platform::OpenOwnFile(folder / "daemon.lock", O_RDWR | O_CREAT, 0600);
    if (lockFd < 0) return Fail("cannot open the daemon lock");
    if (flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        std::fprintf(stderr, "printer-sim: already running on %s\n", folder.c_str());
        return 3;
    }

    if (!model.empty()) settings.insert(settings.begin(), {"model", model});
    if (!settings.empty()) {
        std::string refused;
        const int error = devices::printer_sim::PrinterStore(folder).Update(
            [&](devices::printer_sim::PrinterState& state, std::string&) {
                for (const auto& [key, value] : settings)
                    if (refused.empty() && devices::printer_sim::ApplySetting(state, key, value) != 0)
                        refused = key + "=" + value;
            });
        if (!refused.empty()) {
            std::fprintf(stderr, "printer-sim: not a setting: %s\n", refused.c_str());
            return 2;
        }
        if (error != 0) {
            std::fprintf(stderr, "printer-sim: cannot change the state: %s\n", std::strerror(error));
            return 1;
        }
    }

    if (pipe2(g_stopPipe, O_CLOEXEC) != 0) return Fail("pipe");
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);

    const std::filesystem::path socketPath = folder / "printer.sock";
    sockaddr_un local = {};
    local.sun_family = AF_UNIX;
    if (socketPath.native().size() >= sizeof local.sun_path) {
        std::fprintf(stderr, "printer-sim: socket path too long: %s\n", socketPath.c_str());
        return 2;
    }
    std::strcpy(local.sun_path, socketPath.c_str());
    unlink(socketPath.c_str());  // left by a daemon that did not stop cleanly; we hold the lock
    const int unixFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (unixFd < 0 || bind(unixFd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        listen(unixFd, 64) != 0)
        return Fail("cannot listen on the Unix socket");

    const int tcpFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in loopback = {};
    loopback.sin_family = AF_INET;
    loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    loopback.sin_port = htons(static_cast<uint16_t>(tcpPort));
    const int reuse = 1;
    socklen_t length = sizeof loopback;
    if (tcpFd < 0 || setsockopt(tcpFd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0 ||
        bind(tcpFd, reinterpret_cast<sockaddr*>(&loopback), sizeof loopback) != 0 || listen(tcpFd, 64) != 0 ||
        getsockname(tcpFd, reinterpret_cast<sockaddr*>(&loopback), &length) != 0) {
        unlink(socketPath.c_str());
        return Fail("cannot listen on the TCP port");
    }
    const int boundPort = ntohs(loopback.sin_port);
    const std::string unixPort = "unix:" + socketPath.string();
    const std::string tcpName = "socket://127.0.0.1:" + std::to_string(boundPort);

    BidiDaemon bidi(folder);
    if (const char* failed = bidi.Listen(snmpPort)) {
        unlink(socketPath.c_str());
        return Fail(failed);
    }

    if (WriteText(folder / "tcp-port", std::to_string(boundPort) + "\n") != 0 ||
        WriteText(folder / "pid", std::to_string(getpid()) + "\n") != 0) {
        unlink(socketPath.c_str());
        return Fail("cannot write the pid and tcp-port files");
    }

    std::list<Connection> connections;
    std::vector<pollfd> fds;
    int status = 0;
    for (;;) {
        fds = {{g_stopPipe[0], POLLIN, 0}, {unixFd, POLLIN, 0}, {tcpFd, POLLIN, 0}};
        bidi.AddPollFds(fds);
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            status = Fail("poll");
            break;
        }
        if (fds[0].revents != 0) break;
        // Unix first, then TCP: two connections seen in one wake-up take numbers in that order.
        for (int i = 1; i < 3; ++i) {
            if ((fds[i].revents & POLLIN) == 0) continue;
            const int fd = accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            uint32_t job = 0;
            if (const int error = sim.TakeJobNumber(job)) {
                std::fprintf(stderr, "printer-sim: no job number: %s\n", std::strerror(error));
                close(fd);
                continue;
            }
            Connection& connection = connections.emplace_back();
            connection.thread = std::thread(Serve, std::ref(sim), fd, job, i == 1 ? unixPort : tcpName,
                                            std::ref(connection.done));
        }
        bidi.Serve(std::span(fds).subspan(3));
        connections.remove_if([](Connection& c) {
            if (!c.done) return false;
            c.thread.join();
            return true;
        });
    }

    close(unixFd);
    close(tcpFd);
    for (Connection& connection : connections) connection.thread.join();
    unlink(socketPath.c_str());
    bidi.Close();
    std::filesystem::remove(folder / "tcp-port", made);
    std::filesystem::remove(folder / "pid", made);
    return status;
}

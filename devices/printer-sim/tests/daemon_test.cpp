// The printer-sim daemon: started and stopped by its pid, jobs over the Unix socket and loopback TCP,
// one job per connection, numbered in the order the connections arrive.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "devices/printer_sim/printer_sim.h"
#include "eventually.h"
#include "job_bytes.h"
#include "temp_machine_root.h"

// Runs the built daemon as a child process and judges it from outside, by its exit status, its
// sockets and the files in its state folder. The fixture starts one daemon for each of its tests
// and holds its pid and port; a test connects, sends jobs, then reads the logs and sheets through
// a PrinterSim opened on the same folder. Stopping also reaps the child and zeroes the pid, so
// teardown skips a daemon that a test has already stopped. The lock test works without the fixture
// because its link must be in place before the daemon starts.
extern char** environ;

namespace printer_sim_test {
namespace {

using devices::printer_sim::PrinterSim;
using platform::test_support::Eventually;

// A file that cannot be opened reads as an empty string, so polling callers simply see no match
// yet.
std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class DaemonTest : public platform::test_support::TempMachineRootTest {
protected:
    void SetUp() override {
        char* argv[] = {const_cast<char*>(PRINTER_SIM_PATH), const_cast<char*>("--tcp-port"),
                        const_cast<char*>("0"), nullptr};
        ASSERT_EQ(posix_spawn(&pid_, PRINTER_SIM_PATH, nullptr, nullptr, argv, environ), 0);
        // The pid file serves as the ready signal: the port file is read below without a wait of
        // its own, so it must be in place by then.
        ASSERT_TRUE(Eventually([&] { return std::filesystem::exists(state_ / "pid"); }));
        EXPECT_EQ(std::stoi(Slurp(state_ / "pid")), pid_);
        port_ = std::stoi(Slurp(state_ / "tcp-port"));
    }
    void TearDown() override {
        if (pid_ > 0) Stop();
    }
    // Blocks until the daemon has ended and returns the raw wait status: 0 means a normal exit
    // with code 0, while death by a signal gives a nonzero value.
    int Stop() {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        // Once reaped, the pid may be reused, and kill with pid 0 would signal the test's own
        // process group; TearDown therefore checks for a positive pid.
        pid_ = 0;
        return status;
    }

    int Connect(bool tcp) const {
        if (tcp) {
            const int fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address = {};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(static_cast<uint16_t>(port_));
            EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            return fd;
        }
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, (state_ / "printer.sock").c_str());
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        return fd;
    }

    static void Send(int fd, const Bytes& bytes) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            // send may take only part of the buffer, hence the loop. MSG_NOSIGNAL turns a closed
            // peer into a failed assertion instead of a SIGPIPE that ends the test process.
            const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            ASSERT_GT(n, 0);
            sent += static_cast<size_t>(n);
        }
        shutdown(fd, SHUT_WR);
        close(fd);
    }

    std::string Counter() const { return Slurp(state_ / "job-counter"); }

    const std::filesystem::path state_ = root_ / "devices" / "printer-sim";
    pid_t pid_ = 0;
    int port_ = 0;
};

TEST_F(DaemonTest, NumbersJobsByArrivalAndKeepsEachConnectionsBytes) {
    // Six connections, alternately Unix and TCP, each accepted before the next opens; their jobs are
    // then written in the reverse order, the later ones concurrently.
    constexpr int kJobs = 6;
    int fds[kJobs];
    for (int i = 0; i < kJobs; ++i) {
        fds[i] = Connect(i % 2 == 1);
        // The counter reaches i + 1 before any job byte is sent, so a number belongs to the
        // connection, not to its data. Without this wait, connections on the two sockets could be
        // taken in another order.
        ASSERT_TRUE(Eventually([&] { return Counter() == std::to_string(i + 1) + "\n"; }));
    }
    std::vector<std::thread> writers;
    for (int i = kJobs - 1; i >= 0; --i) {
        // Each job has its own size: for i = 2 it is 24 pixels wide and 4 rows high, so its log
        // must say dots=96. Bytes mixed between connections would show.
        const Bytes job = SmallJob("job " + std::to_string(i), 8 * i, 0, 8 * (i + 1), 4);
        if (i == kJobs - 1) {
            Send(fds[i], job);
        } else {
            // i and job are copied because both end with the loop pass; fds outlives the threads,
            // which are joined below.
            writers.emplace_back([&, i, job] { Send(fds[i], job); });
        }
    }
    for (auto& writer : writers) writer.join();

    const PrinterSim sim(state_);
    for (int i = 0; i < kJobs; ++i) {
        SCOPED_TRACE(i);
        const auto log = sim.JobLogPath(static_cast<uint32_t>(i + 1));
        // Only the log is waited for; its text and the sheet are read straight after.
        ASSERT_TRUE(Eventually([&] { return std::filesystem::exists(log); }));
        const std::string text = Slurp(log);
        const Bytes sent = SmallJob("job " + std::to_string(i), 8 * i, 0, 8 * (i + 1), 4);
        EXPECT_NE(text.find("job-name=job " + std::to_string(i) + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find("bytes=" + std::to_string(sent.size()) + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find("dots=" + std::to_string(8 * (i + 1) * 4) + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find("error=\n"), std::string::npos) << text;
        const std::string port = i % 2 == 1 ? "port=socket://127.0.0.1:" + std::to_string(port_)
                                            : "port=unix:" + (state_ / "printer.sock").string();
        EXPECT_NE(text.find(port + "\n"), std::string::npos) << text;
        devices::printer_sim::Sheet sheet;
        EXPECT_EQ(ReadSheet(sim.SheetPath(static_cast<uint32_t>(i + 1)), sheet),
                  devices::printer_sim::SheetResult::kOk);
    }

    EXPECT_EQ(Stop(), 0);
    EXPECT_FALSE(std::filesystem::exists(state_ / "printer.sock"));
    EXPECT_FALSE(std::filesystem::exists(state_ / "pid"));
    EXPECT_FALSE(std::filesystem::exists(state_ / "tcp-port"));
}

TEST_F(DaemonTest, ASecondDaemonOnTheSameFolderRefusesToStart) {
    char* argv[] = {const_cast<char*>(PRINTER_SIM_PATH), nullptr};
    pid_t second = 0;
    ASSERT_EQ(posix_spawn(&second, PRINTER_SIM_PATH, nullptr, nullptr, argv, environ), 0);
    int status = 0;
    waitpid(second, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 3);
    // The refused daemon must leave the first one's pid file untouched.
    EXPECT_EQ(std::stoi(Slurp(state_ / "pid")), pid_);
}

// A link planted at the daemon's lock file is not followed: the daemon ends with its error.
TEST(DaemonLockTest, APlantedLinkAtTheLockFileIsNotFollowed) {
    platform::test_support::FreshMachineRoot root;
    const std::filesystem::path state = root.path() / "planted";
    const std::filesystem::path target = root.path() / "target";
    std::filesystem::create_directories(state);
    // The target does not exist, so opening the lock file through the link with creation would
    // make it appear.
    std::filesystem::create_symlink(target, state / "daemon.lock");
    char* argv[] = {const_cast<char*>(PRINTER_SIM_PATH), const_cast<char*>("--state"),
                    const_cast<char*>(state.c_str()), nullptr};
    pid_t daemon = 0;
    ASSERT_EQ(posix_spawn(&daemon, PRINTER_SIM_PATH, nullptr, nullptr, argv, environ), 0);
    int status = 0;
    // With WNOHANG, waitpid gives 0 while the child runs and its pid once reaped, so a daemon that
    // wrongly keeps running cannot hang the test.
    const bool ended = Eventually([&] { return waitpid(daemon, &status, WNOHANG) == daemon; });
    if (!ended) {
        kill(daemon, SIGTERM);
        waitpid(daemon, &status, 0);
    }
    EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 1) << "the daemon started";
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(target))) << "the link was followed";
    EXPECT_FALSE(std::filesystem::exists(state / "pid"));
}

}  // namespace
}  // namespace printer_sim_test

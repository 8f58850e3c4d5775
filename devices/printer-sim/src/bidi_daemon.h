#pragma once
// The daemon's bidirectional side: the channel socket, whose connections are BidiSessions speaking the
// frame protocol of bidi.h, and the SNMP agent's UDP socket. Served from the daemon's poll loop.

#include <poll.h>

#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <span>
#include <vector>

#include "common/snmp_settings.h"
#include "devices/printer_sim/bidi.h"

class BidiDaemon {
public:
    explicit BidiDaemon(std::filesystem::path folder);
    ~BidiDaemon();
    BidiDaemon(const BidiDaemon&) = delete;
    BidiDaemon& operator=(const BidiDaemon&) = delete;

    // Listens on channel.sock and the UDP port and writes snmp-port: nullptr, or what failed.
    const char* Listen(int snmpPort);
    // The descriptors to wait for, appended in the order Serve expects them back.
    void AddPollFds(std::vector<pollfd>& fds) const;
    void Serve(std::span<const pollfd> fds);
    // Closes every socket and removes channel.sock and snmp-port.
    void Close();

private:
    struct Channel {
        int fd = -1;
        std::unique_ptr<devices::printer_sim::BidiSession> session;
        std::vector<uint8_t> input;
    };
    // Answers the complete frames of a channel: false when the channel is to be closed.
    bool Answer(Channel& channel);
    void AnswerDatagram();

    std::filesystem::path folder_;
    snmp_settings::Settings settings_;
    int listenFd_ = -1;
    int udpFd_ = -1;
    std::list<Channel> channels_;
};

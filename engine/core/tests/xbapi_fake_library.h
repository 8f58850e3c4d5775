#pragma once
// A scripted communication library behind a command object's entry table: every call is recorded
// and answered from the script. One library is current at a time (the entries are plain functions).

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine_core/xbapi_command.h"

struct FakeXbapi {
    using Bytes = std::vector<uint8_t>;

    // Channel list; the size query answers sizeQueryResult with the list's size.
    std::vector<XbapiChannelEntry> channels = {{kLocalChannel, 7}};
    int32_t sizeQueryResult = -4;
    int32_t nextHandle = 11;
    int32_t openResult = 0;  // 0: hand out nextHandle, counting up
    int32_t closeResult = 0;
    int32_t sendResult = 0;  // 0: the count sent
    int32_t cancelResult = 0;
    int32_t deviceIdResult = 0;
    std::string deviceId;
    // Status: the size query's answer, then the reply (statusResult 0: its length).
    int32_t statusSizeResult = -4;
    int32_t statusResult = 0;
    Bytes status;
    // Replies for the reads to come, one per read (a sized read takes its reply at the size query);
    // `status` keeps the last one taken. An empty reply is a read that gets nothing.
    std::deque<Bytes> statusScript;
    // Receives: a datagram or a bare result; -9 (time limit) once the script is used up.
    std::deque<std::variant<Bytes, int32_t>> receives;

    std::vector<std::string> calls;
    std::vector<int32_t> opened, closed;
    std::vector<std::pair<int32_t, Bytes>> sent;  // handle, bytes
    std::vector<uint32_t> statusSizes;            // size given to each status read with a buffer
    int releases = 0;

    FakeXbapi() { current = this; }
    ~FakeXbapi() { current = nullptr; }

    std::unique_ptr<CXbapiLibrary> Table() {
        auto table = std::make_unique<CXbapiLibrary>();
        table->xbInitialize = [] { return 0; };
        table->xbRelease = [] {
            ++current->releases;
            return 0;
        };
        table->xbGetDeviceID = &GetDeviceID;
        table->xbGetAvailableChannel = &GetAvailableChannel;
        table->xbOpenChannel = &OpenChannel;
        table->xbCloseChannel = &CloseChannel;
        table->xbReceiveCancel = [](int32_t) {
            current->calls.push_back("ReceiveCancel");
            return current->cancelResult;
        };
        table->xbGetStatus = &GetStatus;
        table->xbSend = &Send;
        table->xbReceive = &Receive;
        return table;
    }

    // The bytes sent on the command object's channel, one entry per send.
    std::vector<Bytes> SentOn(int32_t handle) const {
        std::vector<Bytes> out;
        for (const auto& [h, bytes] : sent)
            if (h == handle) out.push_back(bytes);
        return out;
    }

    static inline FakeXbapi* current = nullptr;

private:
    bool statusTaken = false;  // a size query took the reply of the read that follows it

    static int32_t GetDeviceID(int32_t, const char*, char* buffer, uint32_t* size) {
        current->calls.push_back("GetDeviceID");
        if (current->deviceIdResult != 0) return current->deviceIdResult;
        const size_t count = std::min<size_t>(current->deviceId.size(), *size);
        if (count > 0) std::memcpy(buffer, current->deviceId.data(), count);
        *size = static_cast<uint32_t>(count);
        return 0;
    }
    static int32_t GetAvailableChannel(int32_t, const char*, XbapiChannelEntry* list, uint32_t* size) {
        current->calls.push_back("GetAvailableChannel");
        const auto& channels = current->channels;
        if (list == nullptr) {
            *size = static_cast<uint32_t>(channels.size() * sizeof(XbapiChannelEntry));
            return current->sizeQueryResult;
        }
        std::memcpy(list, channels.data(),
                    std::min<size_t>(*size, channels.size() * sizeof(XbapiChannelEntry)));
        return static_cast<int32_t>(channels.size());
    }
    static int32_t OpenChannel(int32_t, const char*, uint32_t type) {
        current->calls.push_back("OpenChannel " + std::to_string(type));
        if (current->openResult != 0) return current->openResult;
        current->opened.push_back(current->nextHandle);
        return current->nextHandle++;
    }
    static int32_t CloseChannel(int32_t handle) {
        current->calls.push_back("CloseChannel");
        current->closed.push_back(handle);
        return current->closeResult;
    }
    static int32_t GetStatus(int32_t, uint8_t* buffer, uint32_t* size) {
        current->calls.push_back("GetStatus");
        auto& script = current->statusScript;
        if (buffer == nullptr || !current->statusTaken) {
            if (!script.empty()) {
                current->status = script.front();
                script.pop_front();
            }
        }
        current->statusTaken = buffer == nullptr;
        if (buffer == nullptr) {
            *size = static_cast<uint32_t>(current->status.size());
            return current->statusSizeResult;
        }
        current->statusSizes.push_back(*size);
        const size_t count = std::min<size_t>(current->status.size(), *size);
        if (count > 0) std::memcpy(buffer, current->status.data(), count);
        return current->statusResult != 0 ? current->statusResult : static_cast<int32_t>(count);
    }
    static int32_t Send(int32_t handle, const uint8_t* bytes, uint32_t count) {
        current->calls.push_back("Send");
        current->sent.emplace_back(handle, Bytes(bytes, bytes + count));
        return current->sendResult != 0 ? current->sendResult : static_cast<int32_t>(count);
    }
    static int32_t Receive(int32_t, uint8_t* buffer, uint32_t* size, uint32_t) {
        current->calls.push_back("Receive");
        auto& script = current->receives;
        if (script.empty()) return -9;
        const auto next = script.front();
        script.pop_front();
        if (const int32_t* result = std::get_if<int32_t>(&next)) return *result;
        const Bytes& datagram = std::get<Bytes>(next);
        const size_t count = std::min<size_t>(datagram.size(), *size);
        if (count > 0) std::memcpy(buffer, datagram.data(), count);
        return static_cast<int32_t>(count);
    }
};

// A command class whose table is the fake library's, opened on a channel when asked.
template <class Command = CXbapiCommand>
class WiredCommand : public Command {
public:
    explicit WiredCommand(FakeXbapi& fake, uint16_t jobFraming = 0) {
        this->Library() = fake.Table();
        this->Initialize("ORVEX Test-7000", "Test Printer", 0, jobFraming);
    }
    int32_t Open(uint16_t packetWord = 0) {
        return this->OpenChannel("Test Printer", "Maintenance", packetWord);
    }
};

inline FakeXbapi::Bytes Text(std::string_view text) {
    return FakeXbapi::Bytes(text.begin(), text.end());
}

inline FakeXbapi::Bytes Cat(std::initializer_list<FakeXbapi::Bytes> parts) {
    FakeXbapi::Bytes out;
    for (const FakeXbapi::Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// A status answer: its text line, then a block with one status record of the given value.
inline FakeXbapi::Bytes StatusAnswer(uint8_t statusValue) {
    FakeXbapi::Bytes answer = Text("@BDC ST\r\n");
    answer.insert(answer.end(), {0x03, 0x00, 0x01, 0x01, statusValue});
    return answer;
}

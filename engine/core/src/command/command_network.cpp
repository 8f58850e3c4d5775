// The command object's network side: commands wrapped in SNMP GetRequests on the open channel, and
// plain SNMP reads on a channel of their own. The message bytes and reply searches are the SNMP
// wrapping's; this file puts the communication library's channel behind them.

#include <cstring>

#include "engine_core/snmp_wrap.h"
#include "engine_core/xbapi_command.h"
#include "platform/clock.h"

namespace {

constexpr int32_t kDone = 0;
constexpr int32_t kGeneralFailure = 7;
constexpr int32_t kNotNetworkPrinter = -16;
constexpr int32_t kNoOwnChannel = -1;
constexpr int32_t kNoLibraryForReply = -8;
// The pause follows both the request and the reply of a plain read, so one complete exchange
// spends at least 200 ms here on top of the wait for the answer.
constexpr uint32_t kPlainReadPauseMs = 100;

// One open channel of the communication library, as the SNMP wrapping sends and receives on it.
class LibraryChannel : public engine_snmp::SnmpChannel {
public:
    LibraryChannel(const CXbapiLibrary& library, int32_t handle) : library_(library), handle_(handle) {}
    int32_t Send(const uint8_t* bytes, uint32_t count) override {
        return library_.Send(handle_, bytes, count);
    }
    int32_t Receive(uint8_t* buffer, uint32_t size, uint32_t timeLimitMs) override {
        // The library gets the address of the by-value size, so a count it writes back stays in
        // this local copy. The caller learns about the transfer from the result alone.
        return library_.Receive(handle_, buffer, &size, timeLimitMs);
    }

private:
    // Held by reference and not owned: an adapter must not outlive the library table. Here each
    // one is a local of a single call, and it never closes the handle it was given.
    const CXbapiLibrary& library_;
    int32_t handle_;
};

}  // namespace

int32_t CXbapiCommand::SendSnmpWrapped(const uint8_t* bytes, size_t count) {
    if (IsOffline()) return kDone;
    if (!HasChannel()) return kGeneralFailure;
    LibraryChannel channel(*library_, channel_);
    const int32_t sent = engine_snmp::SendWrappedCommand(channel, {bytes, count}, snmp_settings::Read());
    // Only negative results are failures, so a zero or positive one becomes 0. For example, -9
    // from the library turns into 5, the time limit code.
    return sent < 0 ? MapLibraryError(sent) : kDone;
}

int32_t CXbapiCommand::ReceiveNetwork(uint8_t* buffer, uint32_t size, uint32_t timeLimitMs) {
    if (IsOffline()) return kDone;
    if (!HasChannel()) return kGeneralFailure;
    LibraryChannel channel(*library_, channel_);
    const int32_t received = engine_snmp::ReceiveCommandAnswer(channel, buffer, size, timeLimitMs);
    return received < 0 ? MapLibraryError(received) : kDone;
}

int32_t CXbapiCommand::SnmpRequest(const char* printerName, uint8_t* output, uint32_t outputSize,
                                   const uint8_t* identifier, size_t length, uint8_t pduType,
                                   uint32_t timeLimitMs) {
    if (IsOffline()) return kDone;
    if (!library_) return engine_snmp::kBadRequest;
    uint32_t type = 0;
    // The type decides here, not the returned code. Since a usable local entry is chosen first, a
    // printer offering both local and network channels also ends with -16.
    SelectChannelType(printerName, &type);
    if (type != kNetworkChannel) return kNotNetworkPrinter;

    // This handle is separate from channel_, so the channel used for commands keeps its state.
    // From here on, each path must reach the CloseChannel below.
    const int32_t handle = library_->OpenChannel(printerName, kNetworkChannel);
    if (handle < 1) return kNoOwnChannel;
    platform::Clock& clock = platform::CurrentClock();
    int32_t result = BuildSnmpRequest(handle, identifier, length, pduType);
    clock.Sleep(kPlainReadPauseMs);
    // A reply is awaited only when the request went out with a positive result. Otherwise that
    // result is kept as the answer, and the channel still gets its pause and its close.
    if (result > 0) {
        result = ReceiveSnmpReply(handle, output, outputSize, identifier, length, timeLimitMs);
        clock.Sleep(kPlainReadPauseMs);
    }
    // A close that fails replaces the result, even when reply bytes are already in output.
    if (library_->CloseChannel(handle) != 0) return kNotNetworkPrinter;
    return result;
}

int32_t CXbapiCommand::BuildSnmpRequest(int32_t channel, const uint8_t* identifier, size_t length,
                                        uint8_t pduType) {
    // Without a library or channel the request still goes to SendPlainRead, with a null channel,
    // so that one routine decides the answer for this case too.
    if (!library_ || channel == 0)
        return engine_snmp::SendPlainRead(nullptr, identifier, length, pduType, snmp_settings::Read());
    LibraryChannel open(*library_, channel);
    return engine_snmp::SendPlainRead(&open, identifier, length, pduType, snmp_settings::Read());
}

int32_t CXbapiCommand::ReceiveSnmpReply(int32_t channel, uint8_t* output, uint32_t outputSize,
                                        const uint8_t* identifier, size_t length, uint32_t timeLimitMs) {
    if (!library_) return kNoLibraryForReply;
    // Checked before the identifier and its length are joined into one argument. The missing
    // library comes first, so it answers -8 even when the pointers are null as well.
    if (output == nullptr || identifier == nullptr) return engine_snmp::kBadRequest;
    LibraryChannel open(*library_, channel);
    return engine_snmp::ReceivePlainRead(open, output, outputSize, {identifier, length}, timeLimitMs);
}

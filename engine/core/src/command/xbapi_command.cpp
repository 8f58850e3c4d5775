// The command object's library, channel, status and device-id side, and the local channel's transfers.

#include "engine_core/xbapi_command.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <vector>

#include "engine_core/status_reply.h"

namespace {

constexpr int32_t kDone = 0;
constexpr int32_t kNoMemory = 1;
constexpr int32_t kNoAnswer = 3;
constexpr int32_t kGeneralFailure = 7;
// The library's answer to a size query: the size it wrote is the room needed.
constexpr int32_t kSizeAnswer = -4;

constexpr size_t kStatusBuffer = 256;
constexpr size_t kDeviceIdBuffer = 512;
// A status reply or channel list claimed to be larger than this is not believed.
constexpr uint32_t kLargestListedAnswer = 64 * 1024;

// Tells a settled channel type from an unset one. CloseChannel puts the type back to 0, which
// fails this test and makes the next OpenChannel choose again.
bool IsChosenChannel(uint32_t type) {
    return type == kLocalChannel || type == kNetworkChannel;
}

// Clearing the whole array and copying at most one byte less than its size keeps the name
// terminated; a longer name is cut. The name must not point into the kept array, which is wiped
// before the copy.
void KeepName(char (&kept)[CXbapiCommand::kNameRoom], const char* name) {
    std::memset(kept, 0, sizeof kept);
    if (name != nullptr) std::strncpy(kept, name, sizeof kept - 1);
}

// A library count trusted only up to what it was asked for.
size_t Received(int32_t result, size_t asked) {
    // The caller rules out results of zero or less first, since a negative one would turn into a
    // huge size_t. With 256 asked, a result of 300 counts as 256.
    return std::min(static_cast<size_t>(result), asked);
}

}  // namespace

CXbapiCommand::CXbapiCommand() = default;

CXbapiCommand::~CXbapiCommand() {
    ReleaseLibrary();
}

// An offline start keeps only the offline word and loads no library, so the other operations test
// IsOffline before they look for a library or a channel.
int32_t CXbapiCommand::Initialize(const char* driverName, const char* printerName, uint16_t offline,
                                  uint16_t jobFraming) {
    offline_ = offline;
    if (IsOffline()) return kDone;
    jobFraming_ = jobFraming;
    // A repeated call keeps the library it already has and ignores the new names, though the
    // offline and framing words have been updated by then.
    if (library_) return kDone;
    library_.reset(new (std::nothrow) CXbapiLibrary());
    if (!library_) return kNoMemory;
    return library_->Load(driverName, printerName) ? kDone : kGeneralFailure;
}

void CXbapiCommand::ReleaseLibrary() {
    if (IsOffline() || !library_) return;
    library_->Unload();
    library_.reset();
}

// Asks the library twice, first without a buffer for the size and then for the entries. The list
// comes back empty on failure.
int32_t CXbapiCommand::ListChannels(const char* printerName, std::vector<XbapiChannelEntry>& list) {
    list.clear();
    if (!library_) return kGeneralFailure;
    uint32_t size = 0;
    const int32_t sizeResult = library_->GetAvailableChannel(printerName, nullptr, &size);
    if (sizeResult != kSizeAnswer) return MapLibraryError(sizeResult);
    // The announced size is checked before the allocation, so a nonsensical value cannot ask for a
    // huge block.
    if (size > kLargestListedAnswer) return kNoMemory;

    // The library gets its size plus one byte of room, in whole entries so that they are aligned.
    try {
        // If an entry took 40 bytes, a size of 100 would give 100 / 40 + 1 = 3 entries, or 120
        // bytes. A size of 0 still gives one entry and so a real buffer.
        list.resize(size / sizeof(XbapiChannelEntry) + 1);
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    // The library gets a copy to write to, because the announced size is needed unchanged for the
    // limit on the entries below.
    uint32_t listSize = size;
    const int32_t count = library_->GetAvailableChannel(printerName, list.data(), &listSize);
    if (count <= 0) {
        list.clear();
        return MapLibraryError(count);
    }
    // Only entries that lie within the size the library announced are read.
    list.resize(std::min<size_t>(static_cast<size_t>(count), size / sizeof(XbapiChannelEntry)));
    return kDone;
}

// Writes the local type if it is usable, otherwise the network type, otherwise 0. The type pointer
// must not be null.
int32_t CXbapiCommand::SelectChannelType(const char* printerName, uint32_t* type) {
    if (IsOffline()) {
        *type = kLocalChannel;
        return kDone;
    }
    if (!library_) return -1;
    std::vector<XbapiChannelEntry> list;
    // A failed listing returns before the type is written, so the caller's value stays as it was.
    if (const int32_t listed = ListChannels(printerName, list); listed != kDone) return listed;

    *type = 0;
    // The order of this list is the order of preference.
    for (uint32_t preferred : {kLocalChannel, kNetworkChannel}) {
        if (IsUsableChannel(list, preferred)) {
            *type = preferred;
            break;
        }
    }
    // Finding no usable channel also ends in kDone, so the caller has to look at the type as well
    // as the code.
    return kDone;
}

bool IsUsableChannel(const std::vector<XbapiChannelEntry>& list, uint32_t type) {
    return std::any_of(list.begin(), list.end(), [type](const XbapiChannelEntry& entry) {
        // Every bit of the mask must be set, not just one: with a mask of 3, flags of 1 would fail
        // and flags of 7 would pass.
        return entry.type == type && (entry.flags & kUsableChannelFlags) == kUsableChannelFlags;
    });
}

int32_t CXbapiCommand::OpenChannel(const char* printerName, const char* documentName, uint16_t packetWord) {
    if (IsOffline()) return kDone;
    if (!library_) return kGeneralFailure;
    // The old channel is closed before its handle is overwritten. Closing also forgets the channel
    // type, so a reopen selects it afresh.
    if (channel_ != 0) CloseChannel();
    KeepName(printerName_, printerName);
    KeepName(documentName_, documentName);
    SetPacketWord(packetWord);
    // A type that is already settled is used without listing the channels. This is also the case
    // after a failed open, which leaves the type in place.
    if (!IsChosenChannel(channelType_)) {
        const int32_t selected = SelectChannelType(printerName_, &channelType_);
        if (selected != kDone) return selected;
        if (!IsChosenChannel(channelType_)) return kNoAnswer;
    }
    const int32_t handle = library_->OpenChannel(printerName_, channelType_);
    if (handle < 0) {
        channel_ = 0;
        return MapLibraryError(handle);
    }
    // Handle 0 means "no channel" to every operation, so the library may not hand it out.
    if (handle == 0) return kGeneralFailure;
    channel_ = handle;
    return kDone;
}

// Clears the handle and the type together; a second call finds no channel and does nothing.
void CXbapiCommand::CloseChannel() {
    if (IsOffline() || !HasChannel()) return;
    library_->CloseChannel(channel_);
    channel_ = 0;
    channelType_ = 0;
}

// Works by printer name and needs no open channel. Offline it answers kDone and leaves the output
// untouched.
int32_t CXbapiCommand::GetDeviceID(const char* printerName, char* output, uint32_t outputSize) {
    if (IsOffline()) return kDone;
    if (!library_) return kGeneralFailure;
    std::array<char, kDeviceIdBuffer> deviceId{};
    uint32_t size = kDeviceIdBuffer;
    const int32_t result = library_->GetDeviceID(printerName, deviceId.data(), &size);
    if (result != 0) return MapLibraryError(result);
    // The library may have changed the size, so it is limited to the 512 bytes that exist before
    // the parser reads that far.
    const size_t length = std::min<size_t>(size, deviceId.size());
    if (ParseDeviceModel(reinterpret_cast<const uint8_t*>(deviceId.data()), length, output, outputSize) == 0)
        return kNoAnswer;
    return kDone;
}

// Shared end of both status reads. The callers have already checked the reply and the channel, and
// the size must be the true room in the buffer.
int32_t CXbapiCommand::ReadStatusBlock(CStatusReply* reply, uint8_t* buffer, uint32_t size) {
    uint32_t asked = size;
    const int32_t result = library_->GetStatus(channel_, buffer, &asked);
    // Library errors and empty answers both become kNoAnswer here, without passing through
    // MapLibraryError.
    if (result <= 0) return kNoAnswer;
    // An answer without the CR LF that ends its text line carries no block: the printer did not answer
    // in a usable form.
    const auto block = FindStatusBlock(buffer, Received(result, size));
    if (!block) return kNoAnswer;
    return reply->SetData(block->data(), block->size(), 0) ? kDone : kNoMemory;
}

int32_t CXbapiCommand::GetStatus(CStatusReply* reply) {
    if (reply == nullptr) return kGeneralFailure;
    if (IsOffline()) {
        reply->SetData(nullptr, 0, 1);
        return kDone;
    }
    if (!HasChannel()) return kGeneralFailure;
    std::array<uint8_t, kStatusBuffer> buffer{};
    return ReadStatusBlock(reply, buffer.data(), static_cast<uint32_t>(buffer.size()));
}

// Like GetStatus, but asks the library for the size first, so the answer is not bound to the fixed
// 256 bytes.
int32_t CXbapiCommand::GetStatusSized(CStatusReply* reply) {
    if (reply == nullptr) return kGeneralFailure;
    if (IsOffline()) {
        reply->SetData(nullptr, 0, 1);
        return kDone;
    }
    if (!HasChannel()) return kGeneralFailure;
    uint32_t size = 0;
    const int32_t sizeResult = library_->GetStatus(channel_, nullptr, &size);
    // Besides the size answer, a result of zero or more is accepted too; only other negative
    // results end the read.
    if (sizeResult < 0 && sizeResult != kSizeAnswer) return kNoAnswer;
    if (size > kLargestListedAnswer) return kNoMemory;
    std::vector<uint8_t> buffer;
    try {
        // The extra byte keeps data() valid when the size is 0. It is not offered to the library,
        // which is told only the size.
        buffer.resize(size + 1);
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    return ReadStatusBlock(reply, buffer.data(), size);
}

int32_t CXbapiCommand::CancelReceive() {
    if (IsOffline()) return kDone;
    if (!HasChannel()) return kGeneralFailure;
    const int32_t result = library_->ReceiveCancel(channel_);
    return result < 0 ? MapLibraryError(result) : kDone;
}

// Picks the transfer by channel type. With neither type set, nothing is sent and the answer is
// still kDone.
int32_t CXbapiCommand::SendCommand(const uint8_t* bytes, size_t count) {
    if (IsOffline()) return kDone;
    if (!HasChannel()) return kGeneralFailure;
    if (channelType_ == kNetworkChannel) return SendSnmpWrapped(bytes, count);
    if (channelType_ == kLocalChannel) return SendLocal(bytes, count);
    return kDone;
}

int32_t CXbapiCommand::Transact(const uint8_t* bytes, size_t count, uint8_t* answer, uint32_t answerSize,
                                uint32_t timeLimitMs) {
    if (IsOffline()) return kDone;
    if (!HasChannel()) return kGeneralFailure;
    if (!IsChosenChannel(channelType_)) return kDone;
    const int32_t sent = SendCommand(bytes, count);
    // No answer is waited for when the command did not go out.
    if (sent != kDone) return sent;
    return channelType_ == kNetworkChannel ? ReceiveNetwork(answer, answerSize, timeLimitMs)
                                           : ReceiveLocal(answer, answerSize, timeLimitMs);
}

int32_t CXbapiCommand::SendLocal(const uint8_t* bytes, size_t count) {
    if (IsOffline()) return kDone;
    if (!HasChannel()) return kGeneralFailure;
    // The library takes a 32-bit length. Without this test a count of 4294967301 would be cut to 5
    // and only the start would be sent.
    if (count > UINT32_MAX) return kGeneralFailure;
    const int32_t result = library_->Send(channel_, bytes, static_cast<uint32_t>(count));
    return result < 0 ? MapLibraryError(result) : kDone;
}

int32_t CXbapiCommand::ReceiveLocal(uint8_t* buffer, uint32_t size, uint32_t timeLimitMs) {
    if (IsOffline()) return kDone;
    if (!HasChannel()) return kGeneralFailure;
    int32_t result = 0;
    while (result == 0) {
        // The size is set again for each try, since the library may have overwritten it. A result
        // of zero means another try, and each try gets the full time limit.
        uint32_t asked = size;
        result = library_->Receive(channel_, buffer, &asked, timeLimitMs);
    }
    return result < 0 ? MapLibraryError(result) : kDone;
}

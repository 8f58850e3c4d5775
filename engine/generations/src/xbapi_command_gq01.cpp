// The first generation's fixed answers, its cleaning packet, the control channel, and the spooler side
// of its documents: starting, writing in parts, ending and cancelling.

#include "engine_generations/xbapi_command_gq01.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace spooler = platform::spooler;

namespace {

constexpr int32_t kDone = 0;
constexpr int32_t kNotStarted = 3;
constexpr int32_t kNoControlChannel = 3;
constexpr int32_t kGeneralFailure = 7;

// rs: the printer drops the job it is working on.
constexpr std::array<uint8_t, 5> kCancelInPrinter = {0x72, 0x73, 0x01, 0x00, 0x01};

}  // namespace

int32_t CXbapiCommandGQ01::QuerySnState(int32_t* state) {
    if (state == nullptr) return kGeneralFailure;
    *state = 1;
    return kDone;
}

int32_t CXbapiCommandGQ01::QueryExState(int32_t* state) {
    if (state == nullptr) return kGeneralFailure;
    *state = 0;
    return kDone;
}

size_t CXbapiCommandGQ01::PutCleaningPacket(uint8_t* out, size_t room, uint8_t value) {
    return PutPacket(out, room, kCleaningPacketGQ01, std::array<uint8_t, 1>{value});
}

int32_t CXbapiCommandGQ01::CancelInPrinter(const char* printerName) {
    if (IsOffline()) return kDone;
    if (!Library() || printerName == nullptr) return kGeneralFailure;
    std::vector<XbapiChannelEntry> channels;
    if (ListChannels(printerName, channels) != kDone || !IsUsableChannel(channels, kControlChannel))
        return kNoControlChannel;
    const int32_t channel = Library()->OpenChannel(printerName, kControlChannel);
    if (channel < 0) return MapLibraryError(channel);
    const int32_t sent = Library()->Send(channel, kCancelInPrinter.data(), kCancelInPrinter.size());
    Library()->CloseChannel(channel);
    return sent < 0 ? MapLibraryError(sent) : kDone;
}

// The document is named after the kept document name and its own; a name that does not fit the
// spooler's 260 characters is left empty rather than cut.
int32_t CXbapiCommandGQ01::StartDocument(const char* ownName, int32_t* job) {
    CancelDocument();  // a document left open by an earlier failure never blocks the next one
    std::string name = std::string(DocumentName()) + " " + ownName;
    if (name.size() >= kNameRoom) name.clear();

    if (spooler::OpenPrinter(PrinterName(), document_) != spooler::kSuccess) {
        document_.Close();
        return kNotStarted;
    }
    int32_t jobId = 0;
    if (spooler::StartDoc(document_, name, "RAW", jobId) != spooler::kSuccess || jobId == 0) {
        document_.Close();
        return kNotStarted;
    }
    documentJob_ = jobId;
    if (spooler::StartPage(document_) != spooler::kSuccess) {
        CancelDocument();
        return kNotStarted;
    }
    if (job != nullptr) *job = jobId;
    return kDone;
}

int32_t CXbapiCommandGQ01::WritePart(const uint8_t* bytes, size_t count) {
    if (!document_.IsOpen()) return kGeneralFailure;
    size_t written = 0;
    if (WriteRawJobBytes(document_, bytes, count, written) != spooler::kSuccess || written != count)
        return kGeneralFailure;
    return kDone;
}

int32_t CXbapiCommandGQ01::EndDocument() {
    if (!document_.IsOpen()) return kDone;
    spooler::EndPage(document_);
    const int32_t ended = spooler::EndDoc(document_);
    document_.Close();
    documentJob_ = 0;
    return ended == spooler::kSuccess ? kDone : kGeneralFailure;
}

// Deletes the job and drops what was written of it, so that nothing of a broken document prints.
void CXbapiCommandGQ01::CancelDocument() {
    if (!document_.IsOpen()) return;
    if (documentJob_ != 0) spooler::CancelJob(document_, documentJob_);
    document_.Close();
    documentJob_ = 0;
}

int32_t CXbapiCommandGQ01::PrintSinglePart(const char* ownName, const uint8_t* bytes, size_t count,
                                           uint16_t rawJob, int32_t* job) {
    if (IsOffline()) {
        if (job != nullptr) *job = 0;
        return kDone;
    }
    if (rawJob != 1 || bytes == nullptr) return kGeneralFailure;
    if (const int32_t started = StartDocument(ownName, job); started != kDone) return started;
    if (const int32_t written = WritePart(bytes, count); written != kDone) {
        CancelDocument();
        return written;
    }
    return EndDocument();
}

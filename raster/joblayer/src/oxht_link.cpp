/*
 * Connects the colour and halftone engine to a line reader and a writer. SetupEngine opens the
 * engine, feeds it the numbered resource files it asks for and sizes the band buffers. Run then
 * moves bands of up to two lines through read, halftone and write stages, each band in a slot that
 * carries its own buffers and line position. Release closes the engine and frees the buffers, and
 * also runs when setup fails or the link is destroyed.
 */
#include "joblayer/oxht_link.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "engine/ht_workers.h"
#include "joblayer/create_prn.h"
#include "joblayer/data_input.h"
#include "plugin/result_codes.h"

namespace joblayer {

// Zero and negative statuses pass through unchanged; positive ones are engine codes sorted by
// range, so 600 becomes kRasterInvalid and 800 kRasterMissing. Codes outside the listed ranges
// count as internal errors.
int EngineErrorToResult(int32_t status) {
    if (status <= 0) return status;
    if (status == 257 || status == 258) return kRasterNoMemory;
    if (status == 259 || status == 260) return kRasterInternal;
    if (status >= 512 && status <= 767) return kRasterInvalid;
    if (status >= 768 && status <= 1023) return kRasterMissing;
    return kRasterInternal;
}

// Rounds the input up to the pad multiple before doubling, so the undoubled line is whole as well:
// 1001 pixels with a multiple of 8 and doubling 2 give 1008 * 2 = 2016. A multiple of zero or less
// means no padding.
int EngineLinePixels(int inputPixels, int doubling, const LinkProfile& profile) {
    const int multiple = profile.padMultiple > 0 ? profile.padMultiple : 1;
    return (inputPixels + multiple - 1) / multiple * multiple * doubling;
}

COXHTLink::COXHTLink(const PRNFILE_INFO*, std::filesystem::path resourceFolder,
                     plugin::ResourceName resources, LinkProfile profile, uint16_t)
    : resourceFolder_(std::move(resourceFolder)), resources_(resources), profile_(profile) {}

COXHTLink::~COXHTLink() {
    Release();
}

// Reads a whole regular file into the buffer. An empty file succeeds with an empty buffer; a short
// read clears the buffer, so partial data is not left behind.
int COXHTLink::ReadFile(const char* path, std::vector<uint8_t>* buffer) {
    if (buffer == nullptr || path == nullptr || path[0] == '\0') return kRasterInvalid;
    buffer->clear();
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "rb"), &std::fclose);
    // A folder opens too, and reports a size it cannot deliver.
    struct stat status {};
    if (!file || fstat(fileno(file.get()), &status) != 0 || !S_ISREG(status.st_mode)) return kRasterMissing;
    if (std::fseek(file.get(), 0, SEEK_END) != 0) return kRasterMissing;
    const long size = std::ftell(file.get());
    if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) return kRasterMissing;
    try {
        buffer->resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        return kRasterNoMemory;
    }
    if (std::fread(buffer->data(), 1, buffer->size(), file.get()) != buffer->size()) {
        buffer->clear();
        return kRasterMissing;
    }
    return kRasterOk;
}

int COXHTLink::ReadResource(int32_t number, std::vector<uint8_t>* buffer) const {
    if (number < 0) return kRasterInvalid;
    return ReadFile(plugin::ResourceFile(resourceFolder_, resources_, number).c_str(), buffer);
}

// Follows the engine's requests: each set call consumes one file and stores the next wanted number
// in next, until that is kNoResource. The data lives for one round only, so set must be done with
// it on return. A file is listed in resourcesRead_ before the engine accepts it.
int COXHTLink::LoadChain(int32_t next,
                         const std::function<int32_t(const std::vector<uint8_t>&, int32_t*)>& set) {
    while (next != kNoResource) {
        std::vector<uint8_t> data;
        const int read = ReadResource(next, &data);
        if (read != kRasterOk) return read;
        resourcesRead_.push_back(plugin::ResourceFile(resourceFolder_, resources_, next));
        const int32_t status = set(data, &next);
        if (status != 0) return EngineErrorToResult(status);
    }
    return kRasterOk;
}

// Keeps the four pointers without owning them, so they must outlive the run. A link that already
// holds engine objects is refused, and a failure on the way releases whatever was opened.
int COXHTLink::SetupEngine(CmParam* cmParam, HalftoneParam* htParam, CDataInput* input, CCreatePrn* writer) {
    if (cmParam == nullptr || htParam == nullptr || input == nullptr || writer == nullptr)
        return kRasterInvalid;
    if (colour_ != nullptr || halftone_ != nullptr) return kRasterInternal;
    cmParam_ = cmParam;
    htParam_ = htParam;
    input_ = input;
    writer_ = writer;
    int result = kRasterOk;
    try {
        result = profile_.engine == LinkEngine::topLayer ? OpenTopLayer(cmParam, htParam)
                                                         : OpenLibraryObjects(cmParam, htParam);
        if (result == kRasterOk) {
            // The engine reads whole pixel pairs (or more): its line is padded with no-ink pixels, and
            // the writer prints only the real width.
            const int doubling = htParam->replicationMode + 1;
            enginePixels_ = EngineLinePixels(input->GetWidth() * input->GetExpandX(), doubling, profile_);
            const int paddedInput = enginePixels_ / doubling;
            // Bytes of one output plane, rounded up: 2 bits for 1002 pixels are 2004 bits, so 251
            // bytes.
            planeBytes_ = (static_cast<size_t>(htParam->outputBits) * enginePixels_ + 7) / 8;
            const size_t lineBytes =
                static_cast<size_t>(paddedInput) * input->GetOutChannels() * (wideSamples_ ? 2 : 1);
            for (BandSlot& slot : slots_) {
                // The zeros past the real line are the padding. ReadBand copies just the reader's
                // line size, so they survive from band to band.
                for (auto& input : slot.input) input.assign(lineBytes, 0);
                for (auto& output : slot.output) output.assign(profile_.planes * planeBytes_, 0);
            }
        }
    } catch (const std::bad_alloc&) {
        result = kRasterNoMemory;
    }
    if (result != kRasterOk) Release();
    return result;
}

// The colour object comes first and must have all its resources, because the halftone object is
// created on its output. After a failed creation the pointer is set to null, so Release does not
// delete it.
int COXHTLink::OpenLibraryObjects(CmParam* cmParam, HalftoneParam* htParam) {
    int32_t next = kNoResource;
    const int32_t created = CmNew(cmParam, htParam, 0, &next, &colour_);
    if (created != 0) {
        colour_ = nullptr;
        return EngineErrorToResult(created);
    }
    int result = LoadChain(next, [&](const std::vector<uint8_t>& data, int32_t* nextOut) {
        return CmSetResource(colour_, data.data(), data.size(), nextOut);
    });
    if (result != kRasterOk) return result;
    CmOutput* output = CmGetOutput(colour_);
    if (output == nullptr) return kRasterInternal;
    CmOutput* const outputs[2] = {output, nullptr};
    const int32_t made = HalftoneNew(htParam, outputs, 0, &next, &halftone_);
    if (made != 0) {
        halftone_ = nullptr;
        return EngineErrorToResult(made);
    }
    return LoadChain(next, [&](const std::vector<uint8_t>& data, int32_t* nextOut) {
        return HalftoneSetResource(halftone_, data.data(), data.size(), nextOut);
    });
}

// The link's band steps as the stages of the band pipeline.
class COXHTLink::BandStages final : public HtBandStages {
public:
    explicit BandStages(COXHTLink& link) : link_(link) {}

    // Bands have to be read in order, since the reader is sequential and linesRead_ is a running
    // count. ReadBand's 1 for end of input is translated into the pipeline's own code.
    int32_t Read(int64_t, int32_t slot) override {
        BandSlot& band = link_.slots_[slot];
        const int read = link_.ReadBand(band, linesRead_);
        if (read == 1) return kNoMoreBands;
        linesRead_ += band.outputs;
        return read;
    }
    int32_t Halftone(int64_t, int32_t slot) override { return link_.HalftoneBand(link_.slots_[slot]); }
    int32_t Write(int64_t, int32_t slot) override { return link_.WriteBand(link_.slots_[slot]); }

private:
    COXHTLink& link_;
    int linesRead_ = 0;
};

int COXHTLink::Run() {
    if (input_ == nullptr || writer_ == nullptr) return kRasterInvalid;
    BandStages stages(*this);
    const int result = EngineReady() ? HtRunBands(stages, HtWorkerCount()) : kRasterInvalid;
    // The page is reset whatever the band loop ended with; its failure replaces the loop's result.
    const int reset = ResetPage();
    if (reset != kRasterOk) return reset;
    return result;
}

// Does a single band in the first slot, without the pipeline. The caller keeps the line count,
// which advances only after the write succeeded; 1 means the input has ended.
int COXHTLink::ProcessBand(int* linesDone) {
    if (input_ == nullptr || writer_ == nullptr || linesDone == nullptr || !EngineReady())
        return kRasterInvalid;
    BandSlot& slot = slots_[0];
    int result = ReadBand(slot, *linesDone);
    if (result == kRasterOk) result = HalftoneBand(slot);
    if (result == kRasterOk) result = WriteBand(slot);
    if (result == kRasterOk) *linesDone += slot.outputs;
    return result;
}

// Fills a slot with the next band and returns 1 at the end of the input. Normally two lines are
// read for two output rows; with a second output one line is read, and the fill loop at the bottom
// copies it for the second row.
int COXHTLink::ReadBand(BandSlot& slot, int linesDone) {
    int lines = htParam_->secondOutput != 0 ? 1 : 2;
    slot.outputs = 2;
    slot.engineLines = 2;
    // Stored in the slot because the reader's own count moves on before later stages use this
    // band.
    slot.firstLine = linesDone;
    const int64_t expected =
        static_cast<int64_t>(input_->GetHeight()) * input_->GetExpandY() * (htParam_->secondOutput + 1);

    const size_t lineSize = input_->GetLineSize();
    for (int i = 0; i < lines; ++i) {
        uint8_t* line = nullptr;
        const int read = input_->ReadLine(&line);
        // An end of input is good only at the expected row count; ending earlier is an error, not
        // a short page.
        if (read == 1 && i == 0) return linesDone == expected ? 1 : kRasterInternal;
        if (read == 1) {
            // With 5 lines the third band holds one: one row is written, and the engine gets one
            // line, or two if the input kind is the profile's shortBandPair.
            lines = slot.outputs = i;
            if (htParam_->inputKind != profile_.shortBandPair) slot.engineLines = i;
            break;
        }
        if (read != kRasterOk) return read;
        // The input runs with extent tracking off: the span is the whole line.
        std::vector<uint8_t>& buffer = slot.input[i];
        if (wideSamples_) {
            // Writing the byte twice widens 0x80 to 0x8080, which maps 0 to 255 onto the full 0 to
            // 65535 in either byte order.
            for (size_t b = 0; b < lineSize; ++b) {
                buffer[2 * b] = line[b];
                buffer[2 * b + 1] = line[b];
            }
        } else {
            std::memcpy(buffer.data(), line, lineSize);
        }
    }
    // A short band halftoned as a pair repeats its last line.
    for (int i = lines; i < slot.engineLines; ++i) slot.input[i] = slot.input[lines - 1];
    return kRasterOk;
}

// Clears the output first because slots are reused and still hold an earlier band. Entries for
// lines the engine does not get stay null.
int COXHTLink::HalftoneBand(BandSlot& slot) {
    const uint8_t* in[4] = {};
    uint8_t* out[2] = {};
    for (int i = 0; i < slot.engineLines; ++i) {
        std::fill(slot.output[i].begin(), slot.output[i].end(), 0);
        in[i] = slot.input[i].data();
        out[i] = slot.output[i].data();
    }
    const int32_t status = BandCall(in, out, slot.engineLines, slot.firstLine);
    return status != 0 ? EngineErrorToResult(status) : kRasterOk;
}

// Writes outputs rows, not engineLines, so the row made from a repeated last line is dropped.
int COXHTLink::WriteBand(const BandSlot& slot) {
    for (int i = 0; i < slot.outputs; ++i) {
        const int written = writer_->WriteLine(slot.output[i].data(), slot.output[i].size());
        if (written != kRasterOk) return written;
    }
    return kRasterOk;
}

// Closes in reverse order of creation: the halftone object was built on the colour object's output
// and goes before it. Each pointer is nulled, so calling this again does nothing harmful, as
// happens when the destructor follows an explicit release.
int COXHTLink::Release() {
    if (engine_ != nullptr) EngineClose(engine_);  // its status is not the link's
    engine_ = nullptr;
    if (ownEngine_ != nullptr) profile_.ownEngine->close(ownEngine_);
    ownEngine_ = nullptr;
    if (halftone_ != nullptr) HalftoneDelete(halftone_);
    halftone_ = nullptr;
    if (colour_ != nullptr) CmDelete(colour_);
    colour_ = nullptr;
    FreeBuffers();
    return kRasterOk;
}

// Swapping with an empty vector gives the memory back, where clear would keep the capacity.
void COXHTLink::FreeBuffers() {
    for (BandSlot& slot : slots_) {
        for (auto& buffer : slot.input) std::vector<uint8_t>().swap(buffer);
        for (auto& buffer : slot.output) std::vector<uint8_t>().swap(buffer);
    }
}

}  // namespace joblayer

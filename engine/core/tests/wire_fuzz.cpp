/*
 * Feeds arbitrary bytes to the status-reply reader and the device-id searches and aborts when a
 * result breaks its bounds. FuzzStatusReply loads the input into reply objects and lets
 * AskEverything put the questions to them; FuzzDeviceId checks text matches and the parsed model.
 * Most answers are dropped, since those calls only have to survive the input.
 */
#include "wire_fuzz.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "byte_builder.h"
#include "engine_core/status_reply.h"

namespace {

// Asks every question of a filled reply, with out buffers of several sizes.
void AskEverything(const CStatusReplyGQ06& reply) {
    reply.GetStatusValue();
    reply.IsReady();
    reply.IsStatusSeven();
    reply.IsErrorState();
    reply.IsStatusThree();
    reply.IsStatus13();
    for (uint8_t threshold : {0, 10, 255}) {
        std::array<int16_t, 32> flags{};
        std::array<char, 32> kinds{};
        for (int32_t room : {1, 3, 32}) {
            int32_t count = room;
            reply.GetLowInks(&count, flags.data(), threshold, kinds.data());
            // The count may shrink from the room passed in but must not exceed it, or a caller
            // would read entries that were never filled.
            if (count < 0 || count > room) std::abort();
        }
        reply.IsInkLowById(1, threshold);
        reply.IsAnyInkLow(threshold);
        reply.IsType13Low(threshold);
        reply.CheckInkForInkTypeChange(threshold, 0);
        reply.CheckInkForInkTypeChange(threshold, 1);
        reply.CheckInkForInkTypeChange(threshold, 11);
    }
    reply.HasWarning(0x10);
    reply.HasWarnings();
    reply.IsInkType1Present();
    int32_t code = 0;
    reply.GetErrorCode(&code);
    // Codes outside 0 to 67 must have been turned into 0.
    if (code < 0 || code > 67) std::abort();
    for (uint8_t size : {0, 1, 10, 11, 64, 255}) {
        std::array<char, 255> out{};
        // The array starts zeroed for every size, so a non-zero last byte means that the text left
        // no room for its final zero. Success with a size of 0 is wrong in itself.
        if (reply.GetSerialText(out.data(), size) && (size == 0 || out[size - 1] != '\0')) std::abort();
        reply.GetType32Data(out.data(), size, 1);
        reply.GetType32Data(out.data(), size, 0);
        reply.GetType40Data(out.data(), size);
    }
    int16_t value6 = 0;
    double value44 = 0;
    char first = 0;
    int16_t second = 0;
    char byte = 0;
    reply.GetType6Value(&value6);
    reply.GetType44Value(&value44);
    reply.GetType45Bytes(&first, &second);
    reply.GetType19Byte(&byte);
    reply.GetErrorByte(&byte);
}

}  // namespace

// The input is read twice: as a whole status answer (line, CR LF, block) and as a bare block.
int FuzzStatusReply(const uint8_t* data, size_t size) {
    if (const auto block = FindStatusBlock(data, size)) {
        // The block has to run to the exact end of the input, neither short of it nor past it.
        if (block->data() + block->size() != data + size) std::abort();
        CStatusReplyGQ06 reply;
        // The result is ignored on purpose: a refused reply must stand up to the same questions.
        reply.SetData(block->data(), block->size(), 0);
        AskEverything(reply);
    }
    CStatusReplyGQ06 bare;
    bare.SetData(data, size, 0);
    AskEverything(bare);
    return 0;
}

// The input is a device id, searched for the answer keys and parsed for its model.
int FuzzDeviceId(const uint8_t* data, size_t size) {
    ByteBuilder command;
    for (const char* text : {"@BDC PS\r\n", "MDL:", "MFG:ORVEX;CMD:KOPRL2,BDC", ";"}) {
        const auto at = command.FindText(data, text, size);
        // The length is tested first, so that the comparison cannot itself read past the input.
        if (at && (*at + std::strlen(text) > size || std::memcmp(data + *at, text, std::strlen(text)) != 0)) {
            std::abort();
        }
    }
    for (size_t outputSize : {size_t{0}, size_t{1}, size_t{8}, size_t{64}}) {
        std::array<char, 64> output{};
        const size_t length = command.ParseDeviceModel(data, size, output.data(), outputSize);
        // A length of 0 means no model. Otherwise it must leave room for the final zero, so a size
        // of 8 allows 7 characters.
        if (length != 0 && (length >= outputSize || output[length] != '\0')) std::abort();
    }
    return 0;
}

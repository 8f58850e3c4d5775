#pragma once
// The program's side of measuring plug-in discovery that the plug-ins see: the
// media list handed to them and the error callback they call.

#include <cstdint>
#include <vector>

#include "common/xcr_param.h"

// The media list of a media query: one entry per base media of the model, with
// the six-digit calibration index the plug-in may flag. Block() gives the record
// the parameter block points to; it stays valid while the list is not changed.
struct HostMediaList {
    std::vector<HOST_MEDIA_ENTRY> entries;

    HOST_MEDIA_LIST* Block() {
        block_.count = static_cast<uint16_t>(entries.size());
        block_.entries = entries.data();
        return &block_;
    }

private:
    HOST_MEDIA_LIST block_{};
};

// The error callback handed to the plug-ins: with code 1 and a record it shows
// the plug-in's error (owned by the record's window) and answers 0; any other
// call answers 1.
void MeasureErrorCallback(int32_t code, MEASURE_ERROR_INFO* record, int32_t* answer);

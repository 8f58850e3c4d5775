#pragma once
// Opening a file with libtiff so that its messages stay with the handle: warnings are
// dropped, the first error text is kept for the caller, and no single allocation of the
// library may exceed a bound that a chart image never needs.

#include <tiffio.h>

#include <string>

// The largest single allocation libtiff may make for one of our files.
inline constexpr tmsize_t kTiffMaxSingleAlloc = 256 * 1024 * 1024;

// Collects the first error libtiff reports for a handle.
struct TiffMessages {
    std::string firstError;
};

// Opens with libtiff mode "r" or "w"; null on failure. `messages` must outlive the handle.
TIFF* OpenTiffQuietly(const char* path, const char* mode, TiffMessages* messages);

// Whether the first directory of a TIFF holds an entry with the tag. libtiff keeps one flag for both
// resolutions, so it cannot tell a missing one apart.
bool TiffDirectoryHasTag(const char* path, uint16_t wanted);

#pragma once
// Numbered colour and halftone resources as the front end finds and reads them: a name from the
// explicit list (s_rc) or the resource folder, prefix, three-digit number and extension.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "para_set.h"

// A resource file read whole; four zero bytes follow its data in the buffer.
struct ResourceFile {
    std::vector<uint8_t> buffer;
    size_t size = 0;
};

// The file name the numbered resource is looked for under.
std::string ResourceFileName(const ParaSetCL& para, int number);
// The whole file, or null (with a message) when it cannot be opened or read. listedName, when
// given, receives the name the file was looked for under.
std::unique_ptr<ResourceFile> LoadResource(const ParaSetCL& para, int number,
                                           std::string* listedName = nullptr);
inline void FreeResource(std::unique_ptr<ResourceFile>& resource) {
    resource.reset();
}

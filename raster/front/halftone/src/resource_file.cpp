/*
 * Turns a resource number into a file name and reads that file whole into memory. A listed name
 * wins over the one built from folder, prefix, number and extension, and only a listed relative
 * name gets a second try inside the resource folder.
 */
#include "resource_file.h"

#include <cstdio>

#include "cal_data_item.h"

namespace {

constexpr size_t kZeroTail = 4;

// The latest list entry for the number, or null.
const std::string* ListedName(const ParaSetCL& para, int number) {
    const std::string* name = nullptr;
    for (const auto& [listed, file] : para.rcList) {
        // The loop runs to the end so that a later duplicate replaces an earlier one.
        if (listed == number) name = &file;
    }
    return name;
}

}  // namespace

std::string ResourceFileName(const ParaSetCL& para, int number) {
    if (const std::string* listed = ListedName(para, number)) return *listed;
    // Only the number is formatted; folder, prefix and extension are joined to it as text.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03d", number);
    return para.rcDir + para.rcFname + digits + "." + para.rcExt;
}

std::unique_ptr<ResourceFile> LoadResource(const ParaSetCL& para, int number, std::string* listedName) {
    const std::string name = ResourceFileName(para, number);
    if (listedName) *listedName = name;
    auto resource = std::make_unique<ResourceFile>();
    bool read = ReadWholeFile(name, &resource->buffer);
    if (!read && ListedName(para, number) && !name.empty() && name[0] != '/') {
        read = ReadWholeFile(para.rcDir + name, &resource->buffer);
    }
    if (!read) {
        std::fprintf(stderr, "\nresource file %s can not open\n", name.c_str());
        return nullptr;
    }
    resource->size = resource->buffer.size();
    // The size is taken before this padding: a 10-byte file keeps size 10 in a buffer of 14.
    resource->buffer.resize(resource->size + kZeroTail, 0);
    return resource;
}

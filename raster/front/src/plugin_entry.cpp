// The exported entry points of a family-A rasterizer plug-in; the build names the plug-in's model in
// FAMILY_A_MODEL.

#include <cstdint>
#include <cstring>

#include "common/prnfile_info.h"
#include "halftone_stages.h"
#include "family_a_model.h"
#include "htsv.h"
#include "legacy_records.h"
#include "plugin/plugin_shell.h"
#include "result_codes.h"

#define HTSV_EXPORT extern "C" __attribute__((visibility("default")))

HTSV_EXPORT int32_t MakePrnFileEx(const PRNFILE_INFO* info);

const FamilyAModel& FAMILY_A_MODEL();

namespace {

// This plug-in reads every record up to the current version; older ones lack only later fields.
bool AcceptsVersion(uint16_t version) {
    return version <= kPrnVersionCurrent;
}

}  // namespace

HTSV_EXPORT int32_t MakePrnFileEx(const PRNFILE_INFO* info) {
    return plugin::RunPluginEntry(info, reinterpret_cast<const void*>(&MakePrnFileEx), &AcceptsVersion,
                                  [](const PRNFILE_INFO& record, const plugin::PluginModule& self) {
                                      // The halftone library and its memory manager take their place in the
                                      // rasterizer once per process, before the first job.
                                      static const bool stagesInstalled = (InstallHalftoneStages(), true);
                                      (void)stagesInstalled;
                                      return MakePrnFileIn(&record, self.folder.string(), self.fileName, FAMILY_A_MODEL());
                                  });
}

HTSV_EXPORT int32_t MakePrnFile(const PRNFILE_INFO_V100* record) {
    if (record == nullptr) return MakePrnFileEx(nullptr);
    const PRNFILE_INFO info = WidenLegacyRecord(*record, 0, kPrnVersionV100);
    return MakePrnFileEx(&info);
}

HTSV_EXPORT int32_t MakePrnFile2(const PRNFILE_INFO_V110* record) {
    if (record == nullptr) return MakePrnFileEx(nullptr);
    const PRNFILE_INFO info = WidenLegacyRecord(record->base, record->flags, kPrnVersionV110);
    return MakePrnFileEx(&info);
}

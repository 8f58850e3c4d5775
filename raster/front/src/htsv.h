#pragma once
// The job driver: checks the job record, estimates the print file, writes its
// header, runs the embedded rasterizer and writes the trailer.

#include <string>

#include "common/prnfile_info.h"
#include "family_a_model.h"

class CHTSV {
public:
    explicit CHTSV(const FamilyAModel& model = HalftoneA1Model()) : model_(model) {}
    virtual ~CHTSV() = default;
    // 0 when the print file is complete; otherwise a result code, and the file at
    // the print-file path is gone.
    virtual int Execute(const PRNFILE_INFO* info, const char* resourceFolder);

    // The job check; it reads no text field of the record beyond the field's size.
    static bool CheckParam(const PRNFILE_INFO* info);
    static bool EndsWithNoCase(const char* text, const char* suffix);

private:
    const FamilyAModel& model_;
};

// Whether every text field the rasterizer reads ends inside its field: the two
// paths always, the calibration path when the record's flags ask for it.
bool RecordTextTerminated(const PRNFILE_INFO& info);

// The work of the plug-in's MakePrnFileEx for a plug-in file in a folder: the
// version check, the resource folder beside the plug-in, then the job.
int MakePrnFileIn(const PRNFILE_INFO* info, const std::string& pluginFolder,
                  const std::string& pluginFileName, const FamilyAModel& model = HalftoneA1Model());

// Maps a result of the embedded rasterizer to the plug-in's result code.
int MapQhrResult(int result);

// The resource folder of a plug-in file: beside it, the folder named after the
// file without its extension, and in it Resources. Empty when it does not fit.
std::string ResourceFolderOf(const std::string& folder, const std::string& fileName);

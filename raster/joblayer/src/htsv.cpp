/*
 * Turns one print job record into a printer file: checks the job, picks its mode and header rows,
 * then wires a TIFF reader, a colour and halftone link and a writer together and drives them.
 * Prepare builds everything and must succeed before Run, which writes header, raster and trailer
 * in that order; Cleanup takes it all down. Helpers report failure as a result code, which Check
 * turns into a thrown int so that the long sequences in Prepare and Run stop at the first error.
 * The link works with plain pointers to the reader, the writer and the parameter records held by
 * the job object, so these have to stay in place while it runs.
 */
#include "joblayer/htsv.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/cm_calib.h"
#include "engine/mem.h"
#include "joblayer/job_ranges.h"
#include "plugin/job_data_file.h"
#include "plugin/result_codes.h"

namespace joblayer {

namespace {

int32_t ColumnValue(const PrintModeRow& row, ColumnToWord::Column column) {
    switch (column) {
        case ColumnToWord::colourTable:
            return row.colourTable;
        case ColumnToWord::colourValue:
            return row.colourValue;
        case ColumnToWord::colourEngine:
            return row.colourEngine;
        case ColumnToWord::halftoneMode:
            return row.halftoneMode;
        case ColumnToWord::halftoneValue:
            return row.halftoneValue;
        case ColumnToWord::bitsPerDot:
            return row.bitsPerDot;
    }
    return 0;
}

// Copies mode columns into a parameter record addressed as 32-bit words: a map entry with word 3
// writes bytes 12 to 15. Since the record size is a multiple of four, checking the first byte of a
// word is enough to keep its last byte inside. The thrown int is caught in Prepare.
template <typename Record>
void FillWords(Record& record, std::span<const ColumnToWord> words, const PrintModeRow& row) {
    static_assert(sizeof(Record) % sizeof(int32_t) == 0);
    for (const ColumnToWord& map : words) {
        if (map.word * sizeof(int32_t) >= sizeof(Record)) throw int(kRasterInternal);
        const int32_t value = ColumnValue(row, map.column);
        std::memcpy(reinterpret_cast<uint8_t*>(&record) + map.word * sizeof(int32_t), &value, sizeof value);
    }
}

// Throws the code itself as an int, so the catch blocks in Prepare and Run can return it
// unchanged.
void Check(int result) {
    if (result != kRasterOk) throw result;
}

}  // namespace

CHTSV::CHTSV(const PRNFILE_INFO* info, const std::filesystem::path& resourceFolder, const JobProfile& profile)
    : info_(info),
      profile_(profile),
      resourceFolder_(resourceFolder),
      settingsFile_(resourceFolder / profile.settingsFile),
      nozzlePattern_(resourceFolder / profile.nozzlePatternFile) {}

CHTSV::~CHTSV() {
    Cleanup();
}

bool CHTSV::EndsWithNoCase(const char* text, const char* suffix) {
    return plugin::EndsWithNoCase(text, suffix);
}

// Rejects a bad record before costly work starts. Each path field is checked for termination
// before it is used as a string. A calibration file and printer data exclude each other because
// both arrive through calibPath.
bool CHTSV::CheckJob() const {
    if (info_ == nullptr) return false;
    const PRNFILE_INFO& info = *info_;
    if (!plugin::FieldTerminated(info.inputPath) || !plugin::FieldTerminated(info.prnFilePath)) return false;
    if (!EndsWithNoCase(info.inputPath, ".tif") && !EndsWithNoCase(info.inputPath, ".tiff")) return false;
    if (!plugin::OpensForReading(info.inputPath)) return false;
    if (info.blackInk != 0 && info.blackInk != 1) return false;
    const bool calib = (info.flags & kPrnFlagCalibFile) != 0;
    const bool data = (info.flags & kPrnFlagPrinterData) != 0;
    if (calib && data) return false;
    if ((calib || data) && !plugin::FieldTerminated(info.calibPath)) return false;
    if ((calib || data) && !plugin::OpensForReading(info.calibPath)) return false;
    if (info.autoCut != 0 && info.autoCut != 1) return false;
    if (info.biDirectional != 0 && info.biDirectional != 1) return false;
    return JobValuesInRange(info, profile_.extraJobChecks);
}

// Fills modes_ from the compiled table or from the settings file. An empty compiled table counts
// as invalid, since there would be no row to pick.
int CHTSV::LoadPrintModes() {
    modes_.clear();
    if (profile_.modeSource == RowSource::compiled) {
        modes_.assign(profile_.compiledModes.begin(), profile_.compiledModes.end());
        return modes_.empty() ? kRasterInvalid : kRasterOk;
    }
    return joblayer::LoadPrintModes(settingsFile_.string(), profile_.modeLayout, &modes_);
}

// A profile without headers succeeds with an empty list; FindPrintHeader skips its search for the
// same case, and Run then hands the writer a null header.
int CHTSV::LoadPrintHeaders() {
    headers_.clear();
    if (profile_.headerSource == RowSource::none) return kRasterOk;
    return joblayer::LoadPrintHeaders(settingsFile_.string(), &headers_);
}

int CHTSV::FindPrintMode() {
    return joblayer::FindPrintMode(modes_, *info_, &mode_, profile_.modeKeyBiDirectional, !profile_.noModeSelector);
}

// True when the profile has a text configuration and the chosen mode asks for it. It reads mode_,
// so it means something only after FindPrintMode.
bool CHTSV::TextConfiguredMode() const {
    return profile_.textConfigured != nullptr && mode_.colourEngine == kCmIntentTextConfigured;
}

int CHTSV::FindPrintHeader() {
    if (profile_.headerSource == RowSource::none) return kRasterOk;
    return joblayer::FindPrintHeader(headers_, *info_, &header_);
}

int CHTSV::CheckDiskSpace(const char* path, uint64_t bytes) const {
    if (path == nullptr || path[0] == '\0') return kRasterInvalid;
    return plugin::CheckDiskSpace(path, bytes, profile_.diskQueryFailed);
}

// Builds the job in dependency order: rows and image facts first, then link, writer and input
// chain, and last the engine parameters that need all of them. Codes thrown by Check end in
// Cleanup at the bottom; the direct returns skip that and leave what was built to the destructor
// or to the next Cleanup call.
int CHTSV::Prepare() {
    // A job still holding objects from an earlier Prepare has to go through Cleanup first.
    if (link_ || input_ || writer_) return kRasterInternal;
    MemInit();
    int result = kRasterOk;
    try {
        if (!CheckJob()) return kRasterInvalid;
        const PRNFILE_INFO& info = *info_;
        Check(LoadPrintModes());
        Check(LoadPrintHeaders());

        TiffInfo tiff;
        Check(ReadTiffInfo(info.inputPath, &tiff, profile_.input.samplesPerPixel));
        const auto xRes = static_cast<int32_t>(tiff.xResolution);
        const auto yRes = static_cast<int32_t>(tiff.yResolution);
        if (xRes <= 0 || yRes <= 0 || info.hResolution <= 0 || info.vResolution <= 0) return kRasterInvalid;
        // Output resolution must be a whole multiple of the image resolution, because dots are
        // only repeated. A 360 by 360 dpi image printed at 1440 by 720 gives expandX 4 and expandY
        // 2.
        if (info.hResolution % xRes != 0 || info.vResolution % yRes != 0) return kRasterInvalid;
        expandX_ = info.hResolution / xRes;
        expandY_ = info.vResolution / yRes;
        // Multiplied in 64 bits so the limit is tested on the true product; after the test the
        // width fits the int casts further down.
        const int64_t lineWidth = static_cast<int64_t>(expandX_) * tiff.width;
        if (lineWidth <= 0 || lineWidth > 0x7FFFFFF) return kRasterInvalid;

        Check(FindPrintMode());
        Check(FindPrintHeader());
        const bool matte = info.blackInk == 1 && profile_.matteBlackResources != nullptr;
        const plugin::ResourceName* resources = matte ? profile_.matteBlackResources : &profile_.halftoneResources;
        // The text configuration takes precedence over the matte black choice made just before.
        if (TextConfiguredMode()) resources = &profile_.textConfigured->resources;
        link_ = std::make_unique<COXHTLink>(info_, resourceFolder_, *resources, profile_.link);

        uint64_t size = 0;
        Check(EstimatePrintFileSize(info_, static_cast<float>(info.hResolution),
                                    static_cast<float>(info.vResolution), profile_.sizeRows, &size,
                                    profile_.input.samplesPerPixel));
        // The estimate is checked against the disk before the writer is created, so a job that
        // cannot fit stops early.
        Check(CheckDiskSpace(info.prnFilePath, size));
        writer_ = profile_.makeWriter(info_, nozzlePattern_);
        if (!writer_) return kRasterNoMemory;

        // Size of the printed image in inches, from output dots: 11520 dots at 1440 dpi are 8
        // inches.
        widthInches_ = static_cast<float>(lineWidth) / static_cast<float>(info.hResolution);
        lengthInches_ = static_cast<float>(static_cast<double>(expandY_) * tiff.height / info.vResolution);
        writer_->SetImageRows(static_cast<int64_t>(expandY_) * tiff.height);

        // An even expansion is left half to the engine, which doubles every dot across; some engines
        // take the whole expansion and repeat each dot expandX times.
        const bool doubling = profile_.input.halveEvenExpansion && expandX_ % 2 == 0;
        // Splits the expansion between engine and reader so that the two factors multiply back to
        // expandX. For expandX 4, an engine that expands takes 4 and leaves 1, halving gives 2 and
        // 2, and otherwise the engine takes 1 and the reader 4. An odd 3 is not halved and stays
        // with the reader.
        const int engineRepeat = profile_.input.engineExpandsX ? expandX_ : doubling ? 2 : 1;
        inputExpandX_ = expandX_ / engineRepeat;
        auto input =
            std::make_unique<CDataInputTiff>(info.inputPath, profile_.input.outChannels, inputExpandX_,
                                             expandY_, false, profile_.input.samplesPerPixel);
        Check(input->Open());
        const bool calib = (info.flags & kPrnFlagCalibFile) != 0;
        const bool plugInCalibration = calib && profile_.makeCalibrationModifier != nullptr;
        if (plugInCalibration) {
            // The curves go on the chart's samples before any other modifier sees them.
            Check(plugin::ReadJobDataFile(info.calibPath, plugin::JobDataKind::kCalibrationFile, &calibration_));
            Check(input->AddModifier(profile_.makeCalibrationModifier(calibration_, input->GetWidth())));
        }
        // Channels are rearranged before the expansion, so the expansion modifier has output
        // channels on both sides.
        Check(input->AddModifier(
            std::make_unique<CDataModifyNtoM>(input->GetWidth(), input->GetSamplesPerPixel(),
                                              profile_.input.outChannels, profile_.input.channelMoves)));
        expansionModifier_ = inputExpandX_ > 1;
        if (expansionModifier_) {
            Check(input->AddModifier(std::make_unique<CDataModifyExp>(
                input->GetWidth(), profile_.input.outChannels, profile_.input.outChannels, inputExpandX_)));
        }
        // The chain becomes a member only once complete; until then a thrown code frees it through
        // the local pointer.
        input_ = std::move(input);

        if (profile_.gammaOption != 0) options_.push_back(CmOption{1, &profile_.gammaOption, sizeof(int32_t)});
        // A calibration file already applied as a modifier is not given to the engine too, which
        // would apply it twice.
        if ((calib && !plugInCalibration) || (info.flags & kPrnFlagPrinterData) != 0) {
            Check(plugin::ReadJobDataFile(
                info.calibPath, calib ? plugin::JobDataKind::kCalibrationFile : plugin::JobDataKind::kPrinterData,
                &calibration_));
            // Optional strictness of the profile: a file shorter than its own contents claim fails
            // the job here.
            if (profile_.refuseShortCalibration && !CalibrationWhole(calibration_, calib)) Check(kRasterMissing);
            // The engine leaves out a file it cannot use; the job then says that it printed uncalibrated.
            calibrationIgnored_ = calib && !CmCalFileUsable(calibration_.data(), calibration_.size());
            // The file travels with its length, so the engine reads only inside it.
            options_.push_back(CmOption{calib ? profile_.calibrationOption : profile_.printerDataOption,
                                        calibration_.data(), calibration_.size()});
        }
        // The list takes the address of the option array, so it is filled after the last
        // push_back, which could have moved the array.
        if (!options_.empty()) optionList_ = {static_cast<int32_t>(options_.size()), options_.data()};

        cmParam_ = CmParam{};
        // Table words go in first. The pointers set afterwards therefore win over a table entry
        // that names the same word; the halftone record below follows the same order.
        FillWords(cmParam_, profile_.cmWords, mode_);
        cmParam_.optionList = options_.empty() ? nullptr : &optionList_;
        if (TextConfiguredMode()) {
            // Kept in a member because the parameter record stores its address.
            adjust_ = profile_.textConfigured->adjust;
            cmParam_.adjustment = &adjust_;
        }

        htParam_ = HalftoneParam{};
        FillWords(htParam_, profile_.halftoneWords, mode_);
        htParam_.inputKind = profile_.channelOrderCode;
        htParam_.inkSetType = profile_.inkSetCode != 0 ? profile_.inkSetCode : profile_.channelOrderCode;
        htParam_.hRes = info.hResolution;
        htParam_.vRes = info.vResolution;
        // Stored as repeats minus one; SetupEngine adds the one back to get the factor.
        htParam_.replicationMode = engineRepeat - 1;
        htParam_.secondOutput = 0;
        // The engine works on a line padded to whole pixel groups; the writer prints the real one.
        htParam_.lineCapacity =
            EngineLinePixels(input_->GetWidth() * inputExpandX_, engineRepeat, profile_.link);
        // With 1001 input pixels, a pad multiple of 2 and a repeat of 2, the engine line is 2004
        // dots while the real one is 2002, so the writer is told 2002.
        if (htParam_.lineCapacity != lineWidth) writer_->SetPrintLineWidth(static_cast<int>(lineWidth));
        htParam_.recordVersion = 0x50000;
        htParam_.paramWord52 = -1;
        for (int32_t& border : htParam_.borderNumbers) border = -1;

        // Must precede SetupEngine, which sizes the band buffers by this setting.
        link_->SetWideSamples(TextConfiguredMode());
        result = link_->SetupEngine(&cmParam_, &htParam_, input_.get(), writer_.get());
    } catch (int code) {
        result = code;
    } catch (const std::bad_alloc&) {
        result = kRasterNoMemory;
    } catch (...) {
        result = kRasterInternal;
    }
    // The engine has taken what it needs of the calibration file.
    std::vector<uint8_t>().swap(calibration_);
    if (result != kRasterOk) Cleanup();
    return result;
}

// Writes the printer file with the objects from Prepare. The writer calls form a fixed sequence,
// and a failure at any step skips the rest and goes to Abort.
int CHTSV::Run() {
    int result = kRasterOk;
    try {
        if (!writer_ || !link_) return kRasterInternal;
        Check(writer_->WriteHeader(profile_.headerSource == RowSource::none ? nullptr : &header_));
        Check(writer_->StartRaster(&htParam_, &mode_, widthInches_, lengthInches_));
        Check(link_->Run());
        Check(writer_->EndRaster());
        Check(writer_->WriteTrailer());
    } catch (int code) {
        result = code;
    } catch (...) {
        result = kRasterInternal;
    }
    // A failed job drops only its own temporary: whatever is at the print path is not this job's.
    if (result != kRasterOk && writer_) writer_->Abort();
    return result;
}

// Drops everything Prepare built and returns the link's release result. A repeated call finds no
// link and returns kRasterOk, so the destructor can run it after an explicit call.
int CHTSV::Cleanup() {
    modes_.clear();
    headers_.clear();
    int result = kRasterOk;
    // The link goes first because it still points at the reader, the writer and the option data.
    if (link_) {
        result = link_->Release();
        link_.reset();
    }
    input_.reset();
    writer_.reset();
    options_.clear();
    optionList_ = {};
    std::vector<uint8_t>().swap(calibration_);
    return result;
}

// Tells whether a file holds all the bytes it announces. For printer data the second byte counts
// what follows the first two: a value of 10 needs at least 12 bytes. The size is tested before
// that byte is read.
bool CalibrationWhole(const std::vector<uint8_t>& file, bool calibrationFile) {
    if (calibrationFile) return CmCalFileCoveredBytes(file.data(), file.size()) != 0;
    return file.size() >= 2 && file.size() >= size_t{file[1]} + 2;
}

// Runs one job from start to end. A failed Run keeps its own code and ignores the one from
// Cleanup. After a good Run, a Cleanup failure outranks the note that the job printed
// uncalibrated.
int MakePrnFileIn(const PRNFILE_INFO& info, const std::filesystem::path& resourceFolder,
                  const JobProfile& profile) {
    CHTSV job(&info, resourceFolder, profile);
    int result = job.Prepare();
    if (result != kRasterOk) return result;
    result = job.Run();
    if (result != kRasterOk) {
        job.Cleanup();
        return result;
    }
    result = job.Cleanup();
    return result == kRasterOk && job.printsUncalibrated() ? kRasterPrintedUncalibrated : result;
}

// Entry for callers outside: RunPluginEntry gets the version test and a callback, and the callback
// runs the job with the resource folder of the module it is given.
int MakePrnFileEx(const PRNFILE_INFO* info, const void* moduleAddress, const JobProfile& profile) {
    return plugin::RunPluginEntry(info, moduleAddress, profile.acceptsVersion,
                                  [&profile](const PRNFILE_INFO& record, const plugin::PluginModule& self) {
                                      return MakePrnFileIn(record, self.resourceFolder, profile);
                                  });
}

}  // namespace joblayer

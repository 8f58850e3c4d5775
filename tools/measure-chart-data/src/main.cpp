// Writes the generated part of the bundled measuring data:
//   <plug-in resources>/<model>/<media>/Grad.txt, Target.txt, Target_UV.txt
//   <plug-in resources>/<model>/i1.tif, i1iO.tif, i1iSis.tif, Spectrolino.tif (the blank canvases)
//   <module resources>/oxtrLabProfile.icm, Testchart.tif, Checkchart.tif (the pictures
//   the chart shows below its patches, in black ink)
// The targets are the ink model's colours of each patch printed without dot gain,
// which is what a calibrated printer prints; the simulated instruments read the
// printed sheets through the same model, so targets and readings agree in kind.
//
// Usage: measure-chart-data <plug-in resources folder> <module resources folder>

#include <lcms2.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bundled_charts.h"
#include "platform/atomic_file.h"

namespace {

namespace fs = std::filesystem;

// Canvas: 190 x 120 mm at 180 pixels per inch.
constexpr uint32_t kCanvasWidth = 1346;
constexpr uint32_t kCanvasLength = 850;
constexpr float kCanvasResolution = 180.0f;

bool WriteText(const fs::path& path, const std::string& text) {
    std::error_code ignored;
    fs::create_directories(path.parent_path(), ignored);
    const int error = platform::WriteFileAtomically(path, text.data(), text.size());
    if (error != 0) std::fprintf(stderr, "measure-chart-data: cannot write %s\n", path.c_str());
    return error == 0;
}

bool WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    return WriteText(path, std::string(bytes.begin(), bytes.end()));
}

// A separated image of the given samples (contiguous, row by row; empty: blank),
// deflate-compressed, built in a scratch file and published whole. The last
// extraSamples samples are extra samples, which the rasterizers read as ink
// complemented: a blank pixel is 0 on the colour samples and 255 on those.
bool WriteTiff(const fs::path& path, uint32_t width, uint32_t length, uint16_t samples,
               const std::vector<uint8_t>& pixels = {}, uint16_t extraSamples = 0) {
    std::string scratch = (fs::temp_directory_path() / "measure_chart_XXXXXX").string();
    const int fd = mkstemp(scratch.data());
    if (fd < 0) return false;
    close(fd);
    bool ok = false;
    if (TIFF* tiff = TIFFOpen(scratch.c_str(), "w")) {
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, length);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
        TIFFSetField(tiff, TIFFTAG_INKSET, samples == 4 ? INKSET_CMYK : INKSET_MULTIINK);
        const std::vector<uint16_t> extraKinds(extraSamples, EXTRASAMPLE_UNSPECIFIED);
        if (extraSamples > 0) TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, extraSamples, extraKinds.data());
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        TIFFSetField(tiff, TIFFTAG_XRESOLUTION, kCanvasResolution);
        TIFFSetField(tiff, TIFFTAG_YRESOLUTION, kCanvasResolution);
        TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 64);
        const size_t lineBytes = static_cast<size_t>(width) * samples;
        std::vector<uint8_t> line(lineBytes, 0);
        for (size_t at = samples - extraSamples; at < lineBytes; at += samples)
            std::fill_n(line.begin() + static_cast<std::ptrdiff_t>(at), extraSamples, uint8_t{255});
        ok = true;
        for (uint32_t row = 0; row < length && ok; ++row) {
            if (!pixels.empty())
                std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(row * lineBytes), lineBytes,
                            line.begin());
            ok = TIFFWriteScanline(tiff, line.data(), row, 0) == 1;
        }
        TIFFClose(tiff);
    }
    std::vector<uint8_t> bytes;
    ok = ok && platform::ReadWholeFile(scratch, bytes) == 0 && WriteBytes(path, bytes);
    std::remove(scratch.c_str());
    return ok;
}

// The pictures of the chart, 360 x 72 pixels (51 x 10 mm at the canvas's 180
// pixels per inch) in black ink on four samples: a strip of ten patches with an
// arrow below it for the way the instrument reads it; the check chart adds a tick.
constexpr uint32_t kPictureWidth = 360;
constexpr uint32_t kPictureLength = 72;

std::vector<uint8_t> ChartPicture(bool checkChart) {
    std::vector<uint8_t> pixels(kPictureWidth * kPictureLength * 4, 0);
    const auto black = [&](int x, int y) {
        if (x >= 0 && y >= 0 && x < static_cast<int>(kPictureWidth) && y < static_cast<int>(kPictureLength))
            pixels[(static_cast<size_t>(y) * kPictureWidth + static_cast<size_t>(x)) * 4 + 3] = 255;
    };
    const auto fill = [&](int left, int top, int right, int bottom) {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) black(x, y);
    };
    for (int patch = 0; patch < 10; ++patch) {  // outlines two pixels wide
        const int left = 8 + patch * 28, top = 6;
        fill(left, top, left + 24, top + 2);
        fill(left, top + 22, left + 24, top + 24);
        fill(left, top, left + 2, top + 24);
        fill(left + 22, top, left + 24, top + 24);
    }
    fill(8, 48, 300, 54);  // the arrow's shaft and head
    for (int x = 300; x < 340; ++x) fill(x, 51 - (340 - x) / 2, x + 1, 51 + (340 - x) / 2);
    if (checkChart) {  // a tick four pixels thick
        for (int x = 300; x < 314; ++x) fill(x, 20 + (x - 300), x + 1, 24 + (x - 300));
        for (int x = 314; x < 352; ++x) fill(x, 34 - (x - 314) * 3 / 4, x + 1, 38 - (x - 314) * 3 / 4);
    }
    return pixels;
}

bool WriteLabProfile(const fs::path& path) {
    cmsHPROFILE profile = cmsCreateLab4Profile(cmsD50_xyY());
    if (profile == nullptr) return false;
    cmsUInt32Number size = 0;
    std::vector<uint8_t> bytes;
    bool ok = cmsSaveProfileToMem(profile, nullptr, &size) != 0;
    if (ok) {
        bytes.resize(size);
        ok = cmsSaveProfileToMem(profile, bytes.data(), &size) != 0;
    }
    cmsCloseProfile(profile);
    return ok && WriteBytes(path, bytes);
}

// Lays the readable files of another model folder into this one; its PrinterModel.ini names this
// model's Grad columns.
bool CopyLayout(const fs::path& from, const fs::path& to, const std::string& gradFormat) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(from, error)) {
        // A file the model's own folder ships (its page layout, say) is its own.
        if (!entry.is_regular_file() || fs::exists(to / entry.path().filename())) continue;
        std::vector<uint8_t> bytes;
        if (platform::ReadWholeFile(entry.path(), bytes) != 0) return false;
        std::string text(bytes.begin(), bytes.end());
        if (entry.path().filename() == "PrinterModel.ini") {
            const size_t start = text.find("GradFormat=");
            if (start == std::string::npos) return false;
            const size_t end = text.find('\n', start);
            text.replace(start, end == std::string::npos ? std::string::npos : end - start,
                         "GradFormat=" + gradFormat);
        }
        if (!WriteText(to / entry.path().filename(), text)) return false;
    }
    return !error;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: measure-chart-data <plug-in resources> <module resources>\n");
        return 2;
    }
    const fs::path plugInResources = argv[1];
    const fs::path moduleResources = argv[2];
    bool ok = true;
    for (const chart_data::BundledModel& model : chart_data::BundledModels()) {
        const fs::path folder = plugInResources / model.name;
        const auto channels = static_cast<uint16_t>(model.inkCodes.size());
        for (const char* canvas : {"i1.tif", "i1iO.tif", "i1iSis.tif", "Spectrolino.tif"}) {
            ok = ok && WriteTiff(folder / canvas, kCanvasWidth, kCanvasLength, channels, {},
                                 chart_data::ExtraSamples(channels));
        }
        if (model.layoutFrom != nullptr) {
            ok = ok && CopyLayout(plugInResources / model.layoutFrom, folder, chart_data::GradFormat(model));
        }
        for (const chart_data::BundledMedia& media : model.media) {
            ok = ok && WriteText(folder / media.folder / "Grad.txt", chart_data::GradText(model, media)) &&
                 WriteText(folder / media.folder / "Target.txt",
                           chart_data::TargetText(model, media, false)) &&
                 WriteText(folder / media.folder / "Target_UV.txt",
                           chart_data::TargetText(model, media, true));
        }
    }
    ok = ok && WriteLabProfile(moduleResources / "oxtrLabProfile.icm");
    ok =
        ok &&
        WriteTiff(moduleResources / "Testchart.tif", kPictureWidth, kPictureLength, 4, ChartPicture(false)) &&
        WriteTiff(moduleResources / "Checkchart.tif", kPictureWidth, kPictureLength, 4, ChartPicture(true));
    return ok ? 0 : 1;
}

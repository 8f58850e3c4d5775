// Measuring plug-in discovery: which plug-ins serve a model, and which media each
// one can measure.

#include <gtest/gtest.h>

#include <QWidget>

#include "app/core/measure_discovery.h"
#include "discovery_fixture.h"

using testing_support::DiscoveryMachine;
using testing_support::ModelIni;
using testing_support::ProgramFolder;

namespace {

using Strings = std::vector<std::string>;

// Each test gets its own machine with one model, which is therefore index 0 in the model table and
// in the calls that take a model index.
class MeasureDiscovery : public ::testing::Test {
protected:
    void LoadModel(int bkInkChange = 0) {
        m_.AddModel("ORVEX One", ModelIni("EngineOne", bkInkChange));
        m_.LoadModels();
    }
    // Runs discovery itself, so the number of calls matters to tests that count plug-in
    // operations.
    Strings Devices() {
        Strings names;
        m_.app.FindMeasuringDevices("ORVEX One", names);
        return names;
    }

    DiscoveryMachine m_;
};

// Each bad plug-in fails for one reason: no magic written, a different block size after opening,
// or a model list without this model. The text file shows that other files in the folder do no
// harm.
TEST_F(MeasureDiscovery, KeepsOnlyPlugInsThatAnswerAsCompatible) {
    TestMeasureState& good = m_.InstallMeter("B_Good.so", "Meter B");
    m_.InstallMeter("A_Good.so", "Meter A").deviceKind = 0;
    m_.InstallMeter("C_WrongMagic.so", "Wrong Magic").writeMagic = false;
    m_.InstallMeter("D_BlockSize.so", "Block Size").blockSizeAfterOpen = 561;
    TestMeasureState& refusing = m_.InstallMeter("E_Refuses.so", "Refuses");
    refusing.models = {"ORVEX Other"};
    ProgramFolder::Write(m_.folder.path() / "PlugIns" / "Spectrophotometer" / "notes.txt", "not a library");
    LoadModel();

    EXPECT_EQ(Devices(), (Strings{"Meter A", "Meter B"}));  // in file-name order
    // Device lookups ignore letter case, unlike the matching of printer driver names.
    EXPECT_EQ(m_.app.GetDeviceKind(0, "meter a"), 0);
    EXPECT_EQ(m_.app.GetDeviceKind(0, "Meter B"), 1);
    std::string dll;
    m_.app.GetDeviceDllName(dll, 0, "Meter B");
    EXPECT_EQ(dll, "B_Good.so");
    EXPECT_EQ(m_.app.GetDeviceIndex("ORVEX One", "METER B"), 1);
    // Every plug-in was opened and closed again, the refusing one too.
    EXPECT_EQ(good.operations, (std::vector<uint32_t>{kXcrOpen, kXcrClose}));
    EXPECT_EQ(refusing.operations, (std::vector<uint32_t>{kXcrOpen, kXcrClose}));
    EXPECT_EQ(good.deviceObjects, 0);

    // Known devices are not asked again.
    EXPECT_EQ(Devices(), (Strings{"Meter A", "Meter B"}));
    // Still one open and one close: the second call was answered from the stored devices.
    EXPECT_EQ(good.operations.size(), 2u);
}

// An empty result is not remembered. The first call finds nothing, and the second opens the same
// plug-in again and accepts it.
TEST_F(MeasureDiscovery, ScansAgainWhileNoPlugInQualifies) {
    TestMeasureState& meter = m_.InstallMeter("Meter.so", "Meter");
    meter.writeMagic = false;
    LoadModel();
    EXPECT_TRUE(Devices().empty());
    // The state is shared with the installed plug-in, so the change takes effect without
    // installing it again.
    meter.writeMagic = true;
    EXPECT_EQ(Devices(), (Strings{"Meter"}));
}

// The model holds media 15, 25, 11 and 12. Media 25 gets no entry of its own, while 12 keeps one
// although it has no calibration index.
TEST_F(MeasureDiscovery, HostMediaListNamesTheFirstIndexOfEachBaseMedia) {
    LoadModel();
    HostMediaList host;
    Strings ids;
    ASSERT_EQ(m_.app.BuildHostMediaList(host, ids, 0), kTrue);
    EXPECT_EQ(ids, (Strings{"15", "11", "12"}));
    ASSERT_EQ(host.entries.size(), 3u);
    EXPECT_STREQ(host.entries[0].calibIndex, "000101");
    EXPECT_STREQ(host.entries[1].calibIndex, "000102");                           // the first of 102 and 103
    // Compares eight bytes, since a string comparison would stop at the first zero and miss
    // leftovers behind it.
    EXPECT_EQ(std::string(host.entries[2].calibIndex, 8), std::string(8, '\0'));  // no index
    EXPECT_EQ(host.Block()->count, 3);
    // The block points into the vector instead of holding a copy, so it is usable only while the
    // entries stay alive and are not reallocated.
    EXPECT_EQ(host.Block()->entries, host.entries.data());
}

// The meter's indexes 000101 and 000102 lead to media 15 and 11. Media 25 drops out for its empty
// name, and media 12 has neither an index nor a paper source.
TEST_F(MeasureDiscovery, MediaListHoldsTheNamedMediaTheDeviceCanMeasure) {
    TestMeasureState& meter = m_.InstallMeter("Meter.so", "Meter");
    meter.indexes = {"000101", "000102"};
    LoadModel();
    ASSERT_EQ(Devices(), (Strings{"Meter"}));
    // What the printer driver would have added: names of all media, and paper
    // sources for all but media 12.
    for (models::MEDIA_INFO& media : m_.app.modelTable().Model(0).media) {
        media.name = "M" + std::to_string(media.mediaId);
        media.paperSourceMask = media.mediaId == 12 ? 0 : 1;
    }
    m_.app.modelTable().Model(0).media[1].name = "";  // media 25 has no name

    Strings list;
    ASSERT_EQ(m_.app.GetMediaList("ORVEX One", "Meter", -1, list), kTrue);
    EXPECT_EQ(list, (Strings{"15,M15", "11,M11"}));
    const std::optional<std::vector<uint16_t>> expected = std::vector<uint16_t>{15, 11};
    // The device's answer is stored apart from the list shown, so later calls can filter it by
    // black ink again.
    EXPECT_EQ(m_.app.modelTable().Model(0).devices[0].supportedMedia, expected);

    // Asked once: the media are known from now on.
    list.clear();
    ASSERT_EQ(m_.app.GetMediaList("ORVEX One", "Meter", 1, list), kTrue);
    EXPECT_EQ(list, (Strings{"15,M15"}));  // black ink 1 only
    // One open and close belong to discovery and one to the first media query; the second query
    // adds nothing.
    EXPECT_EQ(meter.operations, (std::vector<uint32_t>{kXcrOpen, kXcrClose, kXcrOpen, kXcrClose}));
}

// The call asks for black ink 0, yet media 15, which the test above lists for ink 1, appears too.
// Media 25 is listed as well now that it has a name.
TEST_F(MeasureDiscovery, ModelsThatChangeBlackInkListMediaOfBothInks) {
    m_.InstallMeter("Meter.so", "Meter").indexes = {"000101", "000102"};
    LoadModel(/*bkInkChange=*/1);
    ASSERT_EQ(Devices(), (Strings{"Meter"}));
    for (models::MEDIA_INFO& media : m_.app.modelTable().Model(0).media) {
        media.name = "M" + std::to_string(media.mediaId);
        media.paperSourceMask = 1;
    }
    Strings list;
    ASSERT_EQ(m_.app.GetMediaList("ORVEX One", "Meter", 0, list), kTrue);
    EXPECT_EQ(list, (Strings{"15,M15", "25,M25", "11,M11"}));
}

TEST_F(MeasureDiscovery, FailedMediaQueryListsNothing) {
    TestMeasureState& meter = m_.InstallMeter("Meter.so", "Meter");
    LoadModel();
    ASSERT_EQ(Devices(), (Strings{"Meter"}));
    // Set after discovery, which needs a working open to accept the device; only the media query
    // meets the failure.
    meter.failOperation = kXcrOpen;
    meter.failResult = kXcrMissingFile;
    Strings list;
    EXPECT_EQ(m_.app.GetMediaList("ORVEX One", "Meter", -1, list), kFalse);
    EXPECT_TRUE(list.empty());
    // Left unset instead of stored as an empty list, so a failure is not recorded as the device's
    // answer.
    EXPECT_FALSE(m_.app.modelTable().Model(0).devices[0].supportedMedia.has_value());
    // The plug-in is closed even when its open call reported an error.
    EXPECT_EQ(meter.operations.back(), kXcrClose);
}

// The driver name has 66 characters. The meter is installed so that the empty result does not come
// from an empty plug-in folder.
TEST_F(MeasureDiscovery, DriverNamesTooLongForTheBlockFindNoDevice) {
    const std::string longDriver = "ORVEX " + std::string(60, 'X');
    m_.InstallMeter("Meter.so", "Meter");
    m_.AddModel(longDriver, ModelIni("EngineOne"));
    m_.LoadModels();
    Strings names;
    m_.app.FindMeasuringDevices(longDriver.c_str(), names);
    EXPECT_TRUE(names.empty());
}

TEST_F(MeasureDiscovery, ErrorCallbackShowsThePlugInsError) {
    LoadModel();
    QWidget owner;
    MEASURE_ERROR_INFO record{&owner, kXcrNoInstrumentLibrary, 0};
    // A start value that differs from both expected answers, so the first check proves that the
    // callback wrote one.
    int32_t answer = -5;
    MeasureErrorCallback(1, &record, &answer);
    EXPECT_EQ(answer, 0);
    // Code 2 answers 1 and shows nothing, and so does code 1 without a record; the single box
    // below comes from the first call.
    MeasureErrorCallback(2, &record, &answer);
    EXPECT_EQ(answer, 1);
    MeasureErrorCallback(1, nullptr, &answer);
    EXPECT_EQ(answer, 1);
    const auto shown = m_.boxes.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "T720");
    EXPECT_EQ(shown[0].owner, &owner);
}

}  // namespace

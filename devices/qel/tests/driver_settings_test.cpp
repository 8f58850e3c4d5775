/*
 * Runs ParseDriverSettings on queue options built in memory and checks both its result code and
 * the DriverSettings it fills. A table of cases covers well-formed, repeated and malformed keys,
 * with the filled settings flattened to one line of text by Describe so that a mismatch is
 * readable. Further tests cover the driver-name check, the limits set by the fixed-size records,
 * and the conversion of the driver code to a number. No spooler or queue is needed here.
 */
#include "devices/qel/driver_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qel {
namespace {

using Options = platform::spooler::PrinterOptions;

// Settings in a short form for comparisons: "src <id> '<name>' [ids] / media <id> '<name>' / code <c>".
std::string Describe(const DriverSettings& settings) {
    // Sources come first, then media, then the code, in the order the parser stored them, so the
    // comparison also pins that order. Settings without sources, media or code give exactly "code
    // ".
    std::string text;
    for (const PaperSource& source : settings.paperSources) {
        text += "src " + std::to_string(source.id) + " '" + source.name + "' [";
        for (const uint16_t id : source.media) text += " " + std::to_string(id);
        text += " ] ";
    }
    for (const MediaName& media : settings.media)
        text += "media " + std::to_string(media.id) + " '" + media.name + "' ";
    return text + "code " + settings.driverCode;
}

// `what` is printed with a failure, and `settings` is the expected text from Describe, compared
// even when `result` is a refusal.
struct Case {
    const char* what;
    Options options;
    int32_t result;
    std::string settings;
};

TEST(DriverSettingsTest, ParsesTheQueueOptionsDefensively) {
    const std::vector<Case> cases = {
        {"bundled form",
         {{"ox-paper-source-1", "Sheet Feeder"},
          {"ox-paper-source-1-media", "15 25"},
          {"ox-media-15", "Photo Glossy"},
          {"ox-black-ink", "photo-black"},
          {"ox-black-ink-photo-black", "0B"},
          {"ox-black-ink-matte-black", "0A"}},
         kQelSuccess,
         "src 1 'Sheet Feeder' [ 15 25 ] media 15 'Photo Glossy' code 0B"},
        {"list before name, tabs and repeats in the list, first of repeated keys counts",
         {{"ox-paper-source-4-media", "\t11  11 12 "},
          {"ox-paper-source-4", "Roll"},
          {"ox-paper-source-4", "Other"},
          {"ox-media-11", "A"},
          {"ox-media-11", "B"}},
         kQelSuccess,
         "src 4 'Roll' [ 11 12 ] media 11 'A' code "},
        {"malformed ids and lists are left out",
         {{"ox-paper-source-", "x"},
          {"ox-paper-source-65536", "x"},
          {"ox-paper-source-+1", "x"},
          {"ox-paper-source-1-media", "15 x"},
          {"ox-paper-source-2-media", "15 70000"},
          {"ox-paper-source-2", "Manual"},
          {"ox-media-0015a", "x"},
          {"ox-media-65535", "Last"}},
         kQelSuccess,
         "src 2 'Manual' [ ] media 65535 'Last' code "},
        {"a code that is not hexadecimal, too long, or of no chosen choice gives none",
         {{"ox-black-ink", "photo-black"}, {"ox-black-ink-photo-black", "0G"}},
         kQelSuccess,
         "code "},
        {"code longer than the record's field",
         {{"ox-black-ink", "k"}, {"ox-black-ink-k", "0123456789ABCDEF"}},
         kQelSuccess,
         "code "},
        {"a chosen choice without a code",
         {{"ox-black-ink", "matte"}, {"ox-black-ink-photo", "0B"}},
         kQelSuccess,
         "code "},
        {"names stop at a zero byte",
         {{"ox-media-3", std::string("Ma\0tte", 6)}},
         kQelSuccess,
         "media 3 'Ma' code "},
        {"no keys of ours", {{"PageSize", "A4"}, {"snmp-port", "161"}}, kQelNotSupported, "code "},
        {"only malformed keys of ours",
         {{"ox-media-x", "A"}, {"ox-paper-source-1-media", "a"}},
         kQelNotSupported,
         "code "},
    };
    for (const Case& c : cases) {
        // A fresh object for each case, so nothing from one case can satisfy the next.
        DriverSettings settings;
        EXPECT_EQ(ParseDriverSettings("ORVEX Lumino 7100", c.options, settings), c.result) << c.what;
        EXPECT_EQ(Describe(settings), c.settings) << c.what;
    }
}

TEST(DriverSettingsTest, OnlyOurDriversAreServed) {
    const Options options = {{"ox-media-15", "Photo Glossy"}};
    DriverSettings settings;
    // The name "ORVEX" without a model and a lower-case "orvex" are both refused, so the prefix is
    // matched with its letter case and something must follow it.
    for (const char* driver : {"ACME Jet 5", "ORVEX", "orvex Lumino 7100", ""})
        EXPECT_EQ(ParseDriverSettings(driver, options, settings), kQelNotSupported) << driver;
    EXPECT_EQ(ParseDriverSettings("ORVEX Lumino 7100", options, settings), kQelSuccess);
}

TEST(DriverSettingsTest, CopiesAreBoundedByTheFixedRecords) {
    Options options = {{"ox-media-1", std::string(1000, 'n')}};
    // Ids 0 to 96, which makes 97 entries, each followed by a space.
    std::string longList;
    for (int id = 0; id < 97; ++id) longList += std::to_string(id) + " ";
    options.emplace_back("ox-paper-source-1-media", longList);
    // Cutting at the last "96" leaves ids 0 to 95, exactly 96 entries.
    options.emplace_back("ox-paper-source-2-media", longList.substr(0, longList.rfind("96")));
    // Together with id 1 above this offers 199 named media, more than the range record holds.
    for (int id = 2; id < 200; ++id) options.emplace_back(MediaKey(static_cast<uint16_t>(id)), "m");
    for (int id = 10; id < 100; ++id) options.emplace_back(PaperSourceKey(static_cast<uint16_t>(id)), "s");
    DriverSettings settings;
    ASSERT_EQ(ParseDriverSettings("ORVEX Lumino 7100", options, settings), kQelSuccess);
    // One character of the buffer is left for the terminating zero, so the 1000-character name is
    // cut.
    EXPECT_EQ(settings.media.front().name.size(), kQelTextBufferSize - 1);
    EXPECT_EQ(settings.media.size(), kQelRangeEntries);
    EXPECT_EQ(settings.paperSources.size(), kMaxPaperSources);
    // 97 ids do not fit the range record: that list is refused; 96 do.
    EXPECT_EQ(settings.FindPaperSource(1), nullptr);
    // Fatal, because the next line dereferences the pointer.
    ASSERT_NE(settings.FindPaperSource(2), nullptr);
    // Source 2 was given a list but no name, and is still kept.
    EXPECT_EQ(settings.FindPaperSource(2)->media.size(), kQelRangeEntries);
}

TEST(DriverSettingsTest, DriverCodeValue) {
    DriverSettings settings;
    EXPECT_EQ(settings.DriverCodeValue(), 0);
    settings.driverCode = "0B";
    EXPECT_EQ(settings.DriverCodeValue(), 11);
    // Hexadecimal 10a is 266, and 266 - 256 leaves 10. The lower-case digit is accepted too.
    settings.driverCode = "10a";
    EXPECT_EQ(settings.DriverCodeValue(), 0x0A);  // the low 8 bits
}

}  // namespace
}  // namespace qel

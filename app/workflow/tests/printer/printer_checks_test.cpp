// The printer checks against the test engine: readiness, the channel, the
// states, the black ink and the serial number with its cache.

#include <filesystem>

#include "platform/ui/message_box.h"
#include "printer_check_fixture.h"
#include "workflow/state/data_folders.h"

namespace printer_test {
namespace {

using workflow::kSerialPrinterChanged;
using workflow::kSerialSamePrinter;
using workflow::kSerialUnreadable;

// States 0 and 19 count as ready and show nothing, while 3 is refused with text 741 and 1 and 9
// with text 704. The channel has to be closed on the refusing paths as well as on the ready ones.
TEST_F(PrinterCheckTest, ReadinessByPrinterStateClosesTheChannelEveryTime) {
    struct Case {
        int32_t state;
        Bool16 ready;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {0, kTrue, {}},         {19, kTrue, {}},        {3, kFalse, {T(741)}},
        {1, kFalse, {T(704)}},  {9, kFalse, {T(704)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        boxes.Clear();
        // The recorded calls start afresh for each state, otherwise the second case would already
        // count two closes.
        engine->calls.clear();
        engine->printerStates = {c.state};
        EXPECT_EQ(checks->CheckPrinterReady(), c.ready);
        EXPECT_EQ(Shown(), c.texts);
        EXPECT_EQ(Count("CXbapiCntrl::CloseChannel"), 1);
    }
}

TEST_F(PrinterCheckTest, ABusyPrinterIsWaitedForBehindTheWaitBox) {
    // Still finishing an ink change for two reads, then ready: nothing is reported.
    engine->printerStates = {2, 2, 0};
    EXPECT_EQ(checks->CheckPrinterReady(), kTrue);
    EXPECT_TRUE(Shown().empty());
    // Each read of the state opens and closes a channel of its own: the answers 2, 2 and 0 make
    // three reads, so three opens and three closes.
    EXPECT_EQ(Count("CXbapiCntrl::OpenChannel"), 3);
    EXPECT_EQ(Count("CXbapiCntrl::CloseChannel"), 3);

    // Busy past the cleaning's time-out: told as busy.
    engine->printerStates = {2};
    // With nothing but state 2 scripted the printer never turns ready, so the wait has to end by
    // itself and report text 731.
    EXPECT_EQ(checks->CheckPrinterReady(), kFalse);
    EXPECT_EQ(Shown(), std::vector<std::string>{T(731)});
}

TEST_F(PrinterCheckTest, AFailedModelCheckOrOpenIsShownAndNothingIsAsked) {
    engine->checkPrinterModelResult = kEngineOtherModel;
    // The engine's own code comes back unchanged from the opening call, while the check on the
    // next line turns the same failure into kFalse.
    EXPECT_EQ(checks->OpenPrinterChannel(kDriver, kPrinter, "Title", 0), kEngineOtherModel);
    EXPECT_EQ(checks->CheckPrinterType40(), kFalse);
    EXPECT_EQ(Count("CXbapiCntrl::OpenChannel"), 0);
    // Two calls failed but one box is expected, so only one of the two reports the failure.
    EXPECT_EQ(Shown(), std::vector<std::string>{T(703)});

    engine->checkPrinterModelResult = kEngineOk;
    engine->openChannelResult = kEngineFailure;
    boxes.Clear();
    int16_t passed = kTrue;
    // kFalse here means that the state could not be asked at all. A state that was read but does
    // not pass gives kTrue with the answer in the out parameter, as the next test shows.
    EXPECT_EQ(checks->CheckExState(&passed), kFalse);
    EXPECT_EQ(Shown(), std::vector<std::string>{T(718)});
    // A channel that did not open must not be closed. The calls were not cleared since the start
    // of the test, so this covers the failed model check too.
    EXPECT_EQ(Count("CXbapiCntrl::CloseChannel"), 0);

    app.engineControl = nullptr;
    boxes.Clear();
    EXPECT_EQ(checks->CheckPrinterReady(), kFalse);
    EXPECT_EQ(Shown(), std::vector<std::string>{T(702)});
}

TEST_F(PrinterCheckTest, SnAndExStatesPassOnlyWithTheirOwnValue) {
    struct Case {
        int32_t code, state;
        int16_t exPassed, snPassed;
    };
    // State 0 passes the ex check and state 1 the sn check; state 2 passes neither. With a busy
    // result even the matching value does not pass: code kEngineBusy with state 0 leaves ex at
    // kFalse, although the check itself still returns kTrue.
    for (const Case c : {Case{0, 0, kTrue, kFalse}, Case{0, 1, kFalse, kTrue}, Case{0, 2, kFalse, kFalse},
                         Case{kEngineBusy, 0, kFalse, kFalse}, Case{kEngineBusy, 1, kFalse, kFalse}}) {
        SCOPED_TRACE(testing::Message() << c.code << "/" << c.state);
        engine->snExResult = c.code;
        engine->exStates = {c.state};
        engine->snStates = {c.state};
        // Starting from -1, which is none of the expected answers, reveals a check that returns
        // without writing its result.
        int16_t ex = -1;
        int16_t sn = -1;
        EXPECT_EQ(checks->CheckExState(&ex), kTrue);
        EXPECT_EQ(checks->CheckSnState(&sn), kTrue);
        EXPECT_EQ(ex, c.exPassed);
        EXPECT_EQ(sn, c.snPassed);
    }
}

TEST_F(PrinterCheckTest, BlackInkMatchesAndTheModelWithoutChangeSaysSo) {
    struct Case {
        int16_t wanted, type1Active;
        Bool16 matches;
    };
    // Wanted ink 0 needs type 1 active and wanted ink 1 needs it inactive; 2 is accepted with type
    // 1 active. A mismatch, such as wanted 1 with type 1 active, returns kFalse and shows text
    // 716.
    for (const Case c : {Case{0, 1, kTrue}, Case{0, 0, kFalse}, Case{1, 0, kTrue}, Case{1, 1, kFalse},
                         Case{2, 1, kTrue}}) {
        SCOPED_TRACE(testing::Message() << c.wanted << "/" << c.type1Active);
        boxes.Clear();
        engine->inkType1Active = c.type1Active;
        EXPECT_EQ(checks->CheckBlackInk(c.wanted), c.matches);
        EXPECT_EQ(Shown(), c.matches ? std::vector<std::string>{} : std::vector<std::string>{T(716)});
    }
}

TEST_F(PrinterCheckTest, BlackInkPassesOfflineWhereNoPrinterAnswers) {
    engine->inkType1Active = 1;  // the offline engine's fixed answer
    // Wanted ink 1 against an active type 1 is a mismatch, so kTrue in modes 3 to 6 can only come
    // from the mode. Mode 2 below refuses the same pair.
    for (const uint16_t mode : {3, 4, 5, 6}) {
        app.operationMode = mode;
        EXPECT_EQ(checks->CheckBlackInk(1), kTrue) << mode;
    }
    app.operationMode = 2;
    EXPECT_EQ(checks->CheckBlackInk(1), kFalse);
}

TEST_F(PrinterCheckTest, UnreadableOrBlankSerialsReadAsZeros) {
    struct Case {
        std::string reported, current;
    };
    // An empty serial and one of ten 0xFF bytes both become ten zeros, in the current serial and
    // in the cache kept by printer name. A proper serial is taken over as it is.
    for (const Case& c : {Case{"", "0000000000"}, Case{std::string(10, '\xFF'), "0000000000"},
                          Case{"AB12345678", "AB12345678"}}) {
        // Without this the last case would compare AB12345678 with the zeros left by the case
        // before it, instead of being a first serial.
        app.currentSerial.clear();
        engine->serialNumber = c.reported;
        EXPECT_EQ(checks->CheckPrinterSerial(), kSerialSamePrinter);
        EXPECT_EQ(app.currentSerial, c.current);
        std::string cached;
        app.GetSerialByPrinter(cached, kPrinter);
        EXPECT_EQ(cached, c.current);
    }
    EXPECT_TRUE(Shown().empty());

    // A failed read differs from a blank serial: it returns kSerialUnreadable and shows text 703
    // rather than falling back to zeros.
    engine->serialReadable = kFalse;
    EXPECT_EQ(checks->CheckPrinterSerial(), kSerialUnreadable);
    EXPECT_EQ(Shown(), std::vector<std::string>{T(703)});
}

TEST_F(PrinterCheckTest, AnotherSerialOrDataOfTheFirstSerialChangesTheView) {
    engine->serialNumber = "AB12345678";
    // Serials are compared without regard to case, so this one is still the same printer and the
    // window is not told.
    app.currentSerial = "ab12345678";
    EXPECT_EQ(checks->CheckPrinterSerial(), kSerialSamePrinter);
    EXPECT_TRUE(window.newSerials.empty());

    // A really different serial replaces the current one, and the window is told with true because
    // a serial was known before.
    app.currentSerial = "ZZ00000000";
    EXPECT_EQ(checks->CheckPrinterSerial(), kSerialPrinterChanged);
    EXPECT_EQ(app.currentSerial, "AB12345678");
    EXPECT_EQ(window.newSerials, std::vector<bool>{true});

    std::string commonData;
    app.GetCommonDataDir(commonData);
    const auto folder = workflow::PrinterDataFolder(workflow::DataRootOf(commonData), kDriver, "CD12345678");
    // The data folder of CD12345678 must exist before the check. A first serial without such a
    // folder counts as the same printer, as in the test above; with it the view changes.
    std::filesystem::create_directories(*folder);
    engine->serialNumber = "CD12345678";
    app.currentSerial.clear();
    EXPECT_EQ(checks->CheckPrinterSerial(), kSerialPrinterChanged);
    EXPECT_EQ(app.currentSerial, "CD12345678");
    // The second entry is false, since the current serial was empty and no known printer was
    // replaced. Neither this list nor the boxes were cleared, so both expectations cover the whole
    // test.
    EXPECT_EQ(window.newSerials, (std::vector<bool>{true, false}));
    EXPECT_EQ(Shown(), (std::vector<std::string>{T(903), T(904)}));
}

}  // namespace
}  // namespace printer_test

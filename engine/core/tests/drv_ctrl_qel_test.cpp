// The driver-control object on the information route, against the scripted link class.

#include <gtest/gtest.h>
#include <sanitizer/asan_interface.h>

#include <string>
#include <vector>

#include "engine_core/drv_ctrl.h"
#include "qel_link_fake.h"

using qel_fake::Link;

namespace {

constexpr const char* kPrinter = "ORVEX Lumino 7100";

// Value initialisation zeroes the fields not set here, so a test's outcome rests on id and flag
// alone.
QEL_RANGEENTRY Entry(uint16_t id, int32_t flag) {
    QEL_RANGEENTRY entry{};
    entry.id = id;
    entry.flag = flag;
    return entry;
}

// Copies the answer out, so a test can compare it after a later query has replaced the control's
// buffer. A refused query comes back as the single id 0xDEAD, which keeps a failure distinct from
// an empty list. A successful answer must carry a non-null pointer even when its count is 0.
std::vector<uint16_t> List(engine_drv::CDrvCtrl& control, uint16_t value, Bool16* answer = nullptr) {
    uint16_t count = 0xBEEF;
    uint16_t* values = nullptr;
    const Bool16 result = control.GetItemValueList(value, &count, &values);
    if (answer != nullptr) *answer = result;
    if (result != kTrue) return {0xDEAD};
    EXPECT_NE(values, nullptr);
    return std::vector<uint16_t>(values, values + count);
}

// The driver's function table: a query entry that offers function 7 when told to, and a range entry with
// its own entries.
struct DriverTable {
    // The callbacks are plain function pointers without an object, so their state is static. It is
    // shared by all instances, and constructing a new DriverTable wipes it.
    static inline bool offersRange = false;
    static inline std::vector<QEL_RANGEENTRY> entries;
    static inline std::vector<int32_t> queried;
    static inline int rangeCalls = 0;

    // Answers 0 for an offered function and 1 otherwise, and records the number asked for. The
    // context must be the very pointer stored in the table's context slot.
    static int32_t Query(int32_t what, int32_t function, int32_t, int32_t, int32_t valueSize, void* value,
                         void* context) {
        EXPECT_EQ(what, 1);
        EXPECT_EQ(valueSize, 4);
        EXPECT_NE(value, nullptr);
        EXPECT_EQ(context, &entries);
        queried.push_back(function);
        return offersRange && function == 7 ? 0 : 1;
    }
    // Hands out the vector's own storage, not a copy, so entries must not be changed while a
    // caller still reads through the pointer.
    static int32_t Range(int32_t function, void* header, void** out, void* context) {
        EXPECT_EQ(function, 7);
        EXPECT_EQ(context, &entries);
        ++rangeCalls;
        static_cast<QEL_RANGEHEADER*>(header)->count = static_cast<int32_t>(entries.size());
        *out = entries.data();
        return 0;
    }

    QEL_FUNCTIONTABLE table{};
    DriverTable() {
        offersRange = false;
        entries.clear();
        queried.clear();
        rangeCalls = 0;
        // The address of entries serves as a recognisable context: both callbacks compare what
        // they receive with it.
        table.entries[kQelFunctionContext] = &entries;
        table.entries[kQelFunctionRange] = reinterpret_cast<void*>(&Range);
        table.entries[kQelFunctionQuery] = reinterpret_cast<void*>(&Query);
    }
};

class QelRouteTest : public ::testing::Test {
protected:
    // Members are built before this body runs and destroyed after the destructor's body, so
    // control_ goes away after the closing reset. The reset here clears whatever that leaves for
    // the next test.
    QelRouteTest() { qel_fake::Reset(); }
    ~QelRouteTest() override { qel_fake::Reset(); }

    engine_drv::CDrvCtrl control_;
};

TEST_F(QelRouteTest, InitializeIdentifiesWithAPresetLinkOfTheEngineVersion) {
    ASSERT_EQ(control_.Initialize(kPrinter), kTrue);
    EXPECT_EQ(Link().linksCreated, 1);
    EXPECT_EQ(Link().version, kQelEngineVersion);
    EXPECT_EQ(Link().printerName, kPrinter);

    // A second Initialize rebuilds the route: the first link goes.
    ASSERT_EQ(control_.Initialize("Other"), kTrue);
    // The counts run on across both calls: two links created and one destroyed leave exactly one
    // alive.
    EXPECT_EQ(Link().linksCreated, 2);
    EXPECT_EQ(Link().linksDestroyed, 1);
}

TEST_F(QelRouteTest, NamesThatCannotBeKeptAreRefusedBeforeAnyRoute) {
    const std::string longest(engine_drv::kMaxDriverPrinterName, 'p');
    for (const std::string& name : {std::string(), longest + "p", longest + std::string(300, 'q')})
        EXPECT_EQ(control_.Initialize(name.c_str()), kFalse) << name.size();
    EXPECT_EQ(control_.Initialize(nullptr), kFalse);
    // Must be checked before the longest name is tried, because that call succeeds and creates a
    // link. The limit is inclusive: kMaxDriverPrinterName characters pass, one more is refused.
    EXPECT_EQ(Link().linksCreated, 0);
    EXPECT_EQ(control_.Initialize(longest.c_str()), kTrue);
    EXPECT_EQ(Link().printerName, longest);
}

TEST_F(QelRouteTest, ValueListKeepsFlaggedEntriesInOrderWithinTheRecord) {
    ASSERT_EQ(control_.Initialize(kPrinter), kTrue);
    struct Case {
        const char* what;
        int32_t count;
        std::vector<QEL_RANGEENTRY> entries;
        std::vector<uint16_t> expected;
    };
    std::vector<QEL_RANGEENTRY> full;
    std::vector<uint16_t> allIds;
    // Fills the record completely with flagged ids from 100 upwards, so a reported count of 500
    // must be cut to kQelRangeEntries without losing an entry.
    for (uint16_t n = 0; n < kQelRangeEntries; ++n) {
        full.push_back(Entry(n + 100, 1));
        allIds.push_back(n + 100);
    }
    // Any flag but 0 keeps an entry, negative ones included: of 7, 3, 9, 4, 1 with flags 1, 0, -1,
    // 0, 2 there remain 7, 9, 1, in the driver's order and not sorted. A count of 2 over three
    // entries stops after id 3. A negative count is a successful empty list, not a failure, as
    // List would otherwise return 0xDEAD.
    const Case cases[] = {
        {"mixed flags", 5, {Entry(7, 1), Entry(3, 0), Entry(9, -1), Entry(4, 0), Entry(1, 2)}, {7, 9, 1}},
        {"only flag 0", 3, {Entry(7, 0), Entry(3, 0), Entry(9, 0)}, {}},
        {"no media allowed", 0, {}, {}},
        {"count beyond what is given", 2, {Entry(7, 1), Entry(3, 1), Entry(9, 1)}, {7, 3}},
        {"negative count", -4, {Entry(7, 1)}, {}},
        {"count beyond the record", 500, full, allIds},
    };
    for (const Case& c : cases) {
        Link().rangeCount = c.count;
        Link().rangeEntries = c.entries;
        EXPECT_EQ(List(control_, 2), c.expected) << c.what;
    }
    // The paper source goes to the driver sign-extended, with a count of 1.
    List(control_, 0xFFFE);
    // 0xFFFE is 65534 unsigned and -2 as a signed 16-bit number; widening it without the sign
    // would send 65534.
    EXPECT_EQ(Link().lastSetData.value, -2);
    EXPECT_EQ(Link().lastSetData.count, 1);
}

TEST_F(QelRouteTest, ValueListFailuresAnswerZero) {
    ASSERT_EQ(control_.Initialize(kPrinter), kTrue);
    Bool16 answer = kTrue;
    Link().setDataResult = 10;
    List(control_, 1, &answer);
    EXPECT_EQ(answer, kFalse);
    // Success is restored first, so the second refusal can only come from the range call.
    Link().setDataResult = kQelSuccess;
    Link().rangeResult = 10;
    List(control_, 1, &answer);
    EXPECT_EQ(answer, kFalse);
}

TEST_F(QelRouteTest, RangeComesFromTheDriverTableOnlyWhenItOffersFunction7) {
    DriverTable driver;
    Link().functionTable = &driver.table;
    Link().rangeCount = 1;
    Link().rangeEntries = {Entry(55, 1)};
    // The ids tell the sources apart: 55 can only come from the SDK's record, 11 and 13 only from
    // the driver's table.
    DriverTable::entries = {Entry(11, 1), Entry(12, 0), Entry(13, 1)};
    ASSERT_EQ(control_.Initialize(kPrinter), kTrue);

    EXPECT_EQ(List(control_, 1), std::vector<uint16_t>{55});
    EXPECT_EQ(DriverTable::queried, std::vector<int32_t>{7});
    EXPECT_EQ(DriverTable::rangeCalls, 0);

    DriverTable::offersRange = true;
    EXPECT_EQ(List(control_, 1), (std::vector<uint16_t>{11, 13}));
    EXPECT_EQ(DriverTable::rangeCalls, 1);
    // Still 1 from the first list: the SDK's range is not asked as well when the table serves the
    // request.
    EXPECT_EQ(Link().rangeCalls, 1);

    // A table without its context serves nothing: the SDK's range again.
    driver.table.entries[kQelFunctionContext] = nullptr;
    EXPECT_EQ(List(control_, 1), std::vector<uint16_t>{55});
    EXPECT_EQ(control_.QueryQelFunction(7), kFalse);
}

TEST_F(QelRouteTest, DriverCode11IsReadAsAHexNumberWithinItsField) {
    ASSERT_EQ(control_.Initialize(kPrinter), kTrue);
    // Reading stops at the first character that is no hex digit, so 0Bxyz matches, while the x in
    // 0x0B ends the number at 0. Leading spaces are skipped. 11 is hex 17 and fails. 10B is 267,
    // yet it must match, so a comparison of the whole value with 11 would break this case.
    const std::pair<std::string, Bool16> cases[] = {
        {"0B", kTrue},    {"0b", kTrue},
        {"  B", kTrue},   {"10B", kTrue},
        {"0Bxyz", kTrue}, {"0A", kFalse},
        {"", kFalse},     {"11", kFalse},
        {"0x0B", kFalse}, {std::string(15, '0') + "B", kTrue},  // fills the field without a zero
    };
    for (const auto& [code, expected] : cases) {
        Link().driverCode = code;
        EXPECT_EQ(control_.IsDriverCode11(), expected) << code;
        // Reads a field of zero bytes between cases, so that a code left over from one case cannot
        // satisfy the next.
        Link().driverCode = std::string(kQelDriverCodeSize, '\0');
        control_.IsDriverCode11();
    }
    Link().driverCode = "0B";
    // The code itself would match, so the refusal comes from the failed call alone.
    Link().printingInfoResult = 10;
    EXPECT_EQ(control_.IsDriverCode11(), kFalse);
}

TEST_F(QelRouteTest, StringsByKindAndTheirOwnership) {
    ASSERT_EQ(control_.Initialize(kPrinter), kTrue);
    Link().strings[{kQelTextPaperSource, 4}] = "Roll Paper";
    Link().strings[{kQelTextMedia, 9}] = "Glossy";
    Link().strings[{kQelTextMedia, 10}] = std::string(kQelTextBufferSize, 'x');  // no zero
    Link().rangeCount = 1;
    Link().rangeEntries = {Entry(9, 1)};

    uint16_t* list = nullptr;
    uint16_t count = 0;
    ASSERT_EQ(control_.GetItemValueList(4, &count, &list), kTrue);

    uint16_t length = 0;
    char* first = nullptr;
    ASSERT_EQ(control_.GetItemString(0, 4, &length, &first), kTrue);
    EXPECT_STREQ(first, "Roll Paper");
    // The length includes the terminating zero: 10 characters give 11.
    EXPECT_EQ(length, 11);
    char* second = nullptr;
    ASSERT_EQ(control_.GetItemString(1, 9, &length, &second), kTrue);
    EXPECT_STREQ(second, "Glossy");
    EXPECT_EQ(length, 7);
#if defined(__SANITIZE_ADDRESS__)
    // After the second text, first may only have its address inspected; reading through it would
    // be a use after free.
    EXPECT_TRUE(__asan_address_is_poisoned(first)) << "the first text is freed";
    EXPECT_FALSE(__asan_address_is_poisoned(list)) << "the list stays until the next list";
#endif
    EXPECT_EQ(list[0], 9);

    ASSERT_EQ(control_.GetItemString(1, 10, &length, &second), kTrue);
    // A text that fills the driver's buffer without a zero is kept whole and gets one appended,
    // hence the extra byte.
    EXPECT_EQ(length, kQelTextBufferSize + 1);
    EXPECT_EQ(std::string(second), std::string(kQelTextBufferSize, 'x'));

    const auto asked = Link().stringRequests.size();
    EXPECT_EQ(control_.GetItemString(2, 4, &length, &second), kFalse);
    EXPECT_EQ(control_.GetItemString(0, 77, &length, &second), kFalse);
    // Of the two refusals only paper source 77 adds a request, as the driver has to be asked
    // before it is known to have no text.
    EXPECT_EQ(Link().stringRequests.size(), asked + 1) << "kind 2 never reaches the driver";
}

TEST_F(QelRouteTest, AfterTerminateEveryQueryAnswersZero) {
    Link().driverCode = "0B";
    Link().strings[{kQelTextMedia, 1}] = "Matte";
    ASSERT_EQ(control_.Initialize(kPrinter), kTrue);
    // Shows that the scripted answers work beforehand, so the zeros further down are due to
    // Terminate and not to an empty script.
    ASSERT_EQ(control_.IsDriverCode11(), kTrue);
    EXPECT_EQ(control_.Terminate(), kTrue);
    EXPECT_EQ(Link().linksDestroyed, Link().linksCreated);

    uint16_t count = 0;
    uint16_t* values = nullptr;
    uint16_t length = 0;
    char* text = nullptr;
    EXPECT_EQ(control_.GetItemValueList(1, &count, &values), kFalse);
    EXPECT_EQ(control_.IsDriverCode11(), kFalse);
    EXPECT_EQ(control_.GetItemString(1, 1, &length, &text), kFalse);
}

}  // namespace

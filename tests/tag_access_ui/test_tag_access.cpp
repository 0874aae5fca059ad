// The tag-access page with the recording driver: the checks of each operation in their order
// (the first failing one reported, nothing sent), the exact arguments of each driver call, the
// success texts, the enabling rule and the alarm check loop.
#include "tag_access/tag_access_page.h"
#include "tests/ui/widget_texts.h"
#include "tests/ui/window_harness.h"
#include "widgets/tags_seen.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>
#include <string>
#include <vector>

// The controls of the pages this file tests.
namespace {
// A window rebuilt by fresh() has new controls, so the tests ask again through w() each time
// instead of keeping the result across a rebuild.
const vq::tag_access::TagAccessControls& tabSheet2(TfrmUHFReaderdemomain& w) {
    return page<vq::tag_access::TagAccessPage>(w).controls();
}
} // namespace

using vq::fake::Bytes;
using vq::fake::Reply;
using W = TfrmUHFReaderdemomain;
using Controls = vq::tag_access::TagAccessControls;

namespace {

// Status texts are compared whole, with this time in front, so the clock the window sees has to
// stand at exactly this value.
const QString kTime = QStringLiteral("09:15:02");
const QString kPasswordShort =
    QStringLiteral("Access Password Less Than 8 digit!Please input again!");
// One message serves both fields: an empty address and an empty length are reported with the same
// words.
const QString kAddressEmpty = QStringLiteral("Start address or length is empty!Please input!");
const QString kWordsInHex = QString::fromUtf8(
    "Please input Data in words in hexadecimal form!\r\nFor example: 1234\xE3\x80\x81"
    "12345678");
// runChecks() turns this into an empty list of boxes, so a row using it fails as soon as one box
// opens.
const QString kSilent; // the operation ends without a word
// tagCallCount() looks at these names and no others. An operation added to the page has to be
// added here as well, or the checks that nothing was sent would not notice it. The alarm check is
// not in the list; its tests look at its calls directly.
const char* const kAllTagOperations[] = {
    "WriteCard_G2",         "WriteBlock_G2",         "EraseCard_G2",      "SetCardProtect_G2",
    "DestroyCard_G2",       "WriteEPC_G2",           "SetReadProtect_G2", "SetMultiReadProtect_G2",
    "RemoveReadProtect_G2", "CheckReadProtected_G2", "SetEASAlarm_G2",    "LockUserBlock_G2"};

const QString kTag = QStringLiteral("E2003412013B0A01");
// The same tag as kTag, two digits to a byte: 16 digits make 8 bytes, which is the epcLength the
// tests expect with it.
const Bytes kTagBytes = {0xE2, 0x00, 0x34, 0x12, 0x01, 0x3B, 0x0A, 0x01};

// Sums the recorded calls over the listed names, so that one comparison with zero covers the whole
// set.
std::size_t tagCallCount() {
    std::size_t n = 0;
    for (const char* f : kAllTagOperations)
        n += vq::fake::calls(f).size();
    return n;
}

// One row of a check table: the fields as the row sets them, the operation, and the message
// expected (kSilent: none), with the box titles all "Information".
struct CheckRow {
    const char* name;
    // Runs on a freshly built window, so it sets only what differs from the start state.
    std::function<void(W&)> arrange;
    // The complete text of the one box expected, not a part of it.
    QString message;
};

} // namespace

// Every test function, and every row of a data-driven one, starts in init() with a new window that
// has a connection, a reader address and one chosen tag, and ends with cleanup() destroying it. A
// function whose name ends in _data supplies the rows for the function of the same name without
// that ending. Tests that need several clean windows call fresh() again in between.
class TagAccessTest : public QObject {
    Q_OBJECT
private slots:
    void init() { fresh(); }
    void cleanup() { h.reset(); }

    void memoryWriteChecks();
    void lockChecks();
    void killAndWriteEpcChecks();
    void readProtectionAndAlarmChecks();
    void writeSendsItsFieldsAndSaysSo();
    void blockWriteAndEraseSendTheirFields();
    void showOrChangeDataAloneSendsNothing();
    void tagErrorOpensTheErrorBox();
    void clearEmptiesTagsRead();
    void protectButtonsAreToldApart();
    void lockCodesAndQuestions_data();
    void lockCodesAndQuestions();
    void killAndWriteEpcSendTheirFields();
    void readProtectionSendsItsFields();
    void checkReadProtectedStates_data();
    void checkReadProtectedStates();
    void easAlarmSetAndClear();
    void lockUserBlockSendsTheBlockOfTheList_data();
    void lockUserBlockSendsTheBlockOfTheList();
    void alarmLoopStates();
    void alarmLoopReleasedDuringTheCall();
    void enablingRuleSetsEachStep_data();
    void enablingRuleSetsEachStep();
    void enablingRuleRunsOnlyWhileThePageShows();
    void alarmLabelKeepsCheckAlarmInPlace();

private:
    // Goes through h on each call, so it gives the current window after fresh() has replaced the
    // old one. A reference kept from before would dangle.
    W& w() { return h->w(); }
    void fresh() {
        h.reset(); // the old window's box recorder goes before the new one starts
        // make_unique() finishes before the assignment frees the old object, so without the reset
        // above two harnesses would exist at the same time.
        h = std::make_unique<WindowHarness>();
        // The number given here is the frmHandle the tests later expect in the driver calls.
        arrangeConnection(w()).madeCurrent(6);
        // This address has to arrive as comAdr in the driver calls; a value other than zero shows
        // that it was really passed on.
        arrange(w()).fReaderAddr = 0x2A;
        // Each operation with a target has its own EPC list, so all of them get the tag and have
        // it selected. The tests can then start any operation without choosing one first.
        for (QComboBox* list : page<vq::tag_access::TagAccessPage>(w()).epcLists()) {
            list->addItem(kTag);
            list->setCurrentIndex(0);
        }
    }
    // Runs each row on a fresh window and checks the message and that nothing was sent.
    void runChecks(const std::vector<CheckRow>& rows, const std::function<void(W&)>& operation);
    // Owns the window together with its box recorder; replacing it discards the boxes recorded so
    // far.
    std::unique_ptr<WindowHarness> h;
};

void TagAccessTest::runChecks(const std::vector<CheckRow>& rows,
                              const std::function<void(W&)>& operation) {
    // Each row gets its own window, so neither the fields nor the boxes of one row reach the next.
    for (const CheckRow& row : rows) {
        fresh();
        row.arrange(w());
        operation(w());
        // The whole list of boxes is compared, so a second message after the first failing check
        // is an error too. This is what proves that the checks stop at the first problem.
        const QStringList expected =
            row.message.isEmpty() ? QStringList() : QStringList{row.message};
        // A failing QVERIFY2 returns from runChecks() only; the calling test function goes on with
        // its next statement, although the test is already marked as failed.
        QVERIFY2(h->boxes.texts() == expected,
                 qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(row.name),
                                                         h->boxes.texts().join(" | "))));
        for (const auto& box : h->boxes.boxes())
            QCOMPARE(box.title, QStringLiteral("Information"));
        // The message alone is not enough: an operation could report a problem and still call the
        // driver.
        QVERIFY2(tagCallCount() == 0, row.name);
    }
}

void TagAccessTest::memoryWriteChecks() {
    // Takes a pointer to member instead of a widget, because the window does not exist yet when
    // the table is built. The edit field is looked up in the window of the row when the row runs.
    const auto field = [](QLineEdit* Controls::*edit, const char* text) {
        return [edit, text](W& w) { (tabSheet2(w).*edit)->setText(QString::fromUtf8(text)); };
    };
    // Chains two arrangements for the rows in which two fields are wrong at once; such a row shows
    // which check comes first. The functions are captured by value, so they outlive the
    // temporaries passed in.
    const auto both = [](const std::function<void(W&)>& a, const std::function<void(W&)>& b) {
        return [a, b](W& w) {
            a(w);
            b(w);
        };
    };
    // The shared checks, in order, for write, block write and erase alike.
    const std::vector<CheckRow> shared = {
        {"mask address empty", field(&Controls::Edit2, ""), kSilent},
        {"mask length empty", field(&Controls::Edit3, ""), kSilent},
        {"mask empty before a short password",
         both(field(&Controls::Edit2, ""), field(&Controls::Edit_AccessCode2, "1234567")), kSilent},
        {"short password", field(&Controls::Edit_AccessCode2, "1234567"), kPasswordShort},
        {"short password before an empty address",
         both(field(&Controls::Edit_AccessCode2, ""), field(&Controls::Edit_WordPtr, "")),
         kPasswordShort},
        {"empty address", field(&Controls::Edit_WordPtr, ""), kAddressEmpty},
        {"empty length", field(&Controls::Edit_Len, ""), kAddressEmpty},
    };
    // The same seven rows run for three ways in, two actions and one button, which makes 21
    // windows. A change in the order of the checks in one operation alone therefore shows.
    for (const auto& run : std::vector<std::function<void(W&)>>{
             [](W& w) { action(w, "Action_ShowOrChangeData_write")->trigger(); },
             [](W& w) { tabSheet2(w).Button_writeblock->click(); },
             [](W& w) { action(w, "Action_ShowOrChangeData_BlockErase")->trigger(); }})
        runChecks(shared, run);

    // 512 digits are 256 bytes, one above the limit of 255, and also 128 whole words, so the row
    // passes the word check and reaches the length check. The last row has both a missing address
    // and bad data and expects the address message, because the shared checks run first.
    const std::vector<CheckRow> data = {
        {"no data", field(&Controls::Edit_WriteData, ""), kWordsInHex},
        {"three digits", field(&Controls::Edit_WriteData, "123"), kWordsInHex},
        {"five digits", field(&Controls::Edit_WriteData, "12345"), kWordsInHex},
        {"more than 255 bytes",
         [](W& w) { tabSheet2(w).Edit_WriteData->setText(QString(512, QLatin1Char('A'))); },
         QStringLiteral("Write data longer than 255 bytes (510 hex digits)!Please input again!")},
        {"address before data",
         both(field(&Controls::Edit_WordPtr, ""), field(&Controls::Edit_WriteData, "1")),
         kAddressEmpty},
    };
    // Write and block write share the data checks, so both go through the same rows.
    runChecks(data, [](W& w) { action(w, "Action_ShowOrChangeData_write")->trigger(); });
    runChecks(data, [](W& w) { tabSheet2(w).Button_writeblock->click(); });

    // Word 0 is refused for this bank only, so the rows about the start address have to choose it
    // first.
    const auto epcBank = [](W& w) { tabSheet2(w).C_EPC->setChecked(true); };
    // The second row breaks both limits, word 0 and 17 words, and expects the message about the
    // start address: that check runs before the one on the length. 17 is the first length refused.
    const std::vector<CheckRow> erase = {
        {"EPC bank from word 0", both(epcBank, field(&Controls::Edit_WordPtr, "00")),
         QStringLiteral(
             "the length of start Address of erasing EPC area is equal or greater than 0x01!")},
        {"EPC bank from word 0 before a long length",
         both(both(epcBank, field(&Controls::Edit_WordPtr, "0")), field(&Controls::Edit_Len, "17")),
         QStringLiteral(
             "the length of start Address of erasing EPC area is equal or greater than 0x01!")},
        {"17 words", field(&Controls::Edit_Len, "17"),
         QStringLiteral("erasing length is equal or lesser than 16 word!Please input again!")},
        {"the write data are not looked at", field(&Controls::Edit_WriteData, ""),
         QString()}, // filled below: this one is sent
    };
    // runChecks() demands that nothing is sent, so the range ends before the last row, which
    // describes data that do not stop the erase.
    runChecks({erase.begin(), erase.end() - 1},
              [](W& w) { action(w, "Action_ShowOrChangeData_BlockErase")->trigger(); });

    // A word pointer that is no hex number ends the click with the conversion report.
    fresh();
    // The text is not empty and so gets past the check for missing fields; it fails in the
    // conversion, which puts a $ in front of the text it reports.
    tabSheet2(w()).Edit_WordPtr->setText(QStringLiteral("G1"));
    action(w(), "Action_ShowOrChangeData_write")->trigger();
    QCOMPARE(h->boxes.texts(), QStringList{"'$G1' is not a valid integer value"});
    QCOMPARE(tagCallCount(), std::size_t{0});
}

void TagAccessTest::lockChecks() {
    // This level makes the operation ask before it sends, which the tests need to find out whether
    // a check comes before or after the question.
    const auto permanent = [](W& w) { tabSheet2(w).Always2->setChecked(true); };
    // The last row has a level that asks and an empty mask. It expects silence, so the mask check
    // comes before the question.
    const std::vector<CheckRow> rows = {
        {"mask empty", [](W& w) { tabSheet2(w).Edit3->clear(); }, kSilent},
        {"short password",
         [](W& w) { tabSheet2(w).Edit_AccessCode1->setText(QStringLiteral("1234567")); },
         kPasswordShort},
        {"mask empty before the question",
         [&](W& w) {
             permanent(w);
             tabSheet2(w).Edit2->clear();
         },
         kSilent},
    };
    runChecks(rows, [](W& w) { action(w, "Action_SetProtectState")->trigger(); });

    // Cancel ends it without a word more; OK then a short password: question first, then the
    // password message.
    fresh();
    permanent(w());
    // The answer has to be queued before the trigger, because the box opens and is answered while
    // the action runs.
    h->boxes.queueAnswer(vq::widgets::BoxAnswer::Cancel);
    action(w(), "Action_SetProtectState")->trigger();
    QCOMPARE(h->boxes.texts(), QStringList{"Set permanently writeable Confirmed?"});
    // The question has to offer a way out: a box with OK alone could not be cancelled.
    QCOMPARE(h->boxes.boxes().at(0).buttons, vq::widgets::BoxButtons::OkCancel);
    QCOMPARE(tagCallCount(), std::size_t{0});

    fresh();
    permanent(w());
    tabSheet2(w()).Edit_AccessCode1->setText(QStringLiteral("1234567"));
    // No answer is queued this time and the operation still goes past the question, so the
    // recorder's own answer counts as OK.
    action(w(), "Action_SetProtectState")->trigger();
    // The order in the list matters: the password is checked after the question, while the mask is
    // checked before it.
    QCOMPARE(h->boxes.texts(),
             (QStringList{"Set permanently writeable Confirmed?", kPasswordShort}));
    QCOMPARE(tagCallCount(), std::size_t{0});
}

void TagAccessTest::killAndWriteEpcChecks() {
    // The two spaces after "Tag" are part of the text, since the comparison is exact.
    const QString question = QStringLiteral("Kill the Tag  Confirmed?");
    // The mask is checked first: with it empty not even the question appears.
    runChecks({{"mask empty", [](W& w) { tabSheet2(w).Edit2->clear(); }, kSilent}},
              [](W& w) { action(w, "Action_DestroyCard")->trigger(); });

    fresh();
    // Cancelling must leave the question as the one box and the tag untouched.
    h->boxes.queueAnswer(vq::widgets::BoxAnswer::Cancel);
    action(w(), "Action_DestroyCard")->trigger();
    QCOMPARE(h->boxes.texts(), QStringList{question});
    QCOMPARE(h->boxes.boxes().at(0).buttons, vq::widgets::BoxButtons::OkCancel);
    QCOMPARE(tagCallCount(), std::size_t{0});

    fresh();
    // Seven digits are one short. The kill password has its own field and its own message, and
    // both are tested after the question was accepted.
    tabSheet2(w()).Edit_DestroyCode->setText(QStringLiteral("1234567"));
    action(w(), "Action_DestroyCard")->trigger();
    QCOMPARE(h->boxes.texts(),
             (QStringList{question, "Kill Password Less Than 8 digit!Please input again!"}));
    QCOMPARE(tagCallCount(), std::size_t{0});

    // Six digits are 3 bytes, a word and a half, so they are refused. The row with both faults
    // expects the password message, which puts the password check before the word check.
    const std::vector<CheckRow> writeEpc = {
        {"short password", [](W& w) { tabSheet2(w).Edit_AccessCode3->setText("1234567"); },
         kPasswordShort},
        {"short password before half a word",
         [](W& w) {
             tabSheet2(w).Edit_AccessCode3->setText("1234567");
             tabSheet2(w).Edit_WriteEPC->setText("123456");
         },
         kPasswordShort},
        {"six digits", [](W& w) { tabSheet2(w).Edit_WriteEPC->setText("123456"); }, kWordsInHex},
        {"the mask is not looked at", [](W& w) { tabSheet2(w).Edit2->clear(); }, QString()},
    };
    // The last row leads to a driver call, which runChecks() would report as a failure, so the
    // range stops before it and the steps below run that case on their own.
    runChecks({writeEpc.begin(), writeEpc.end() - 1},
              [](W& w) { action(w, "Action_WriteEPC_G2")->trigger(); });
    fresh();
    tabSheet2(w()).Edit2->clear();
    action(w(), "Action_WriteEPC_G2")->trigger();
    // One call went out although the mask address is empty: this operation takes no mask.
    QCOMPARE(vq::fake::calls("WriteEPC_G2").size(), std::size_t{1});
}

void TagAccessTest::readProtectionAndAlarmChecks() {
    const std::vector<CheckRow> maskAndPassword = {
        {"mask empty", [](W& w) { tabSheet2(w).Edit3->clear(); }, kSilent},
    };
    // Builds the same row for different edit fields, since the groups of operations read their
    // access codes from separate fields. A test that set the wrong field would see the operation
    // go through.
    const auto shortPassword = [](QLineEdit* Controls::*edit) {
        return CheckRow{"short password",
                        [edit](W& w) { (tabSheet2(w).*edit)->setText("1234567"); }, kPasswordShort};
    };
    runChecks({maskAndPassword[0], shortPassword(&Controls::Edit_AccessCode4)},
              [](W& w) { action(w, "Action_SetReadProtect_G2")->trigger(); });
    // Protection without an EPC runs with the password row alone, and so does the removal below;
    // the row with the empty mask belongs to the operations that take a mask.
    runChecks({shortPassword(&Controls::Edit_AccessCode4)},
              [](W& w) { action(w, "Action_SetMultiReadProtect_G2")->trigger(); });
    runChecks({shortPassword(&Controls::Edit_AccessCode4)},
              [](W& w) { action(w, "Action_RemoveReadProtect_G2")->trigger(); });
    runChecks({maskAndPassword[0], shortPassword(&Controls::Edit_AccessCode5)},
              [](W& w) { action(w, "Action_SetEASAlarm_G2")->trigger(); });
    // The block list accepts typed text, so a text can name no item at all. The operation then has
    // no block address to send and has to say so.
    runChecks(
        {maskAndPassword[0],
         shortPassword(&Controls::Edit_AccessCode6),
         {"typed block that names no item",
          [](W& w) { tabSheet2(w).ComboBox_BlockNum->setEditText("5 and 9"); },
          QStringLiteral("Please choose the block to lock from the list (0 and 1 to 12 and 13)!")}},
        [](W& w) { action(w, "Action_LockUserBlock_G2")->trigger(); });

    // The protection check reads no field: a short password and an empty mask do not stop it.
    fresh();
    tabSheet2(w()).Edit_AccessCode4->setText(QStringLiteral("1234567"));
    tabSheet2(w()).Edit2->clear();
    action(w(), "Action_CheckReadProtected_G2")->trigger();
    // The call goes out although both fields would stop the neighbouring operations.
    QCOMPARE(vq::fake::calls("CheckReadProtected_G2").size(), std::size_t{1});
    QVERIFY(h->boxes.boxes().empty());
}

void TagAccessTest::writeSendsItsFieldsAndSaysSo() {
    // The four banks are numbered Reserved 0, EPC 1, TID 2, User 3; the call below has to carry 3.
    tabSheet2(w()).C_User->setChecked(true);
    // The word pointer is read as hexadecimal: 1A arrives as 0x1A, which is 26.
    tabSheet2(w()).Edit_WordPtr->setText(QStringLiteral("1A"));
    tabSheet2(w()).Edit_Len->setText(QStringLiteral("99")); // not used by the write
    tabSheet2(w()).Edit_AccessCode2->setText(QStringLiteral("0A0B0C0D"));
    tabSheet2(w()).Edit_WriteData->setText(QStringLiteral("12345678"));
    tabSheet2(w()).CheckBox1->setChecked(true);
    tabSheet2(w()).Edit2->setText(QStringLiteral("20"));
    tabSheet2(w()).Edit3->setText(QStringLiteral("1f0")); // only the low byte counts
    action(w(), "Action_ShowOrChangeData_write")->trigger();

    // Every field was given a value of its own above, so two arguments passed in the wrong order
    // would show here.
    const auto c = vq::fake::calls("WriteCard_G2").at(0);
    QCOMPARE(c.arg("comAdr"), 0x2A);
    QCOMPARE(c.bytes("epc"), kTagBytes);
    QCOMPARE(c.arg("mem"), 3);
    QCOMPARE(c.arg("wordPtr"), 0x1A);
    // The length counts bytes, not digits or words: eight digits give 4. The 99 in the length
    // field must not turn up.
    QCOMPARE(c.arg("writeDataLen"), 4);
    QCOMPARE(c.bytes("writeData"), (Bytes{0x12, 0x34, 0x56, 0x78}));
    QCOMPARE(c.bytes("password"), (Bytes{0x0A, 0x0B, 0x0C, 0x0D}));
    QCOMPARE(c.arg("maskAdr"), 0x20);
    // 0x1F0 & 0xFF = 0xF0.
    QCOMPARE(c.arg("maskLen"), 0xF0);
    QCOMPARE(c.arg("maskFlag"), 1);
    QCOMPARE(c.arg("reserved"), 0);
    QCOMPARE(c.arg("epcLength"), 8);
    // -1 is the value handed in before the driver has reported a tag error.
    QCOMPARE(c.arg("errorCode"), -1);
    QCOMPARE(c.arg("frmHandle"), 6);
    QCOMPARE(w().StatusText(0),
             kTime + "\"Write\"Command Response=0x00(completely write Data successfully)");
    QCOMPARE(w().operation().fLastResult, 0);

    // The start text writes one word; a failure leaves the result line of the log.
    vq::fake::reset();
    // The reset above dropped the first call, so index 0 below is the call made with this scripted
    // result.
    vq::fake::script("WriteCard_G2", 0xFB);
    tabSheet2(w()).Edit_WriteData->setText(QStringLiteral("0000"));
    action(w(), "Action_ShowOrChangeData_write")->trigger();
    // Four digits are one word, and the length counts its 2 bytes.
    QCOMPARE(vq::fake::calls("WriteCard_G2").at(0).arg("writeDataLen"), 2);
    // On failure the line holds the result alone, without the name of the operation.
    QCOMPARE(w().StatusText(0), kTime + "Command Response=0xFB(No Tag Operable)");
    // The error box is for errors the tag itself returns; no tag in the field is reported in the
    // status line alone.
    QVERIFY(h->boxes.boxes().empty());
}

void TagAccessTest::blockWriteAndEraseSendTheirFields() {
    // Chooses bank 1, so the word pointer must not be 0 if the same fields were used for an erase;
    // for writing there is no such limit in these checks.
    tabSheet2(w()).C_EPC->setChecked(true);
    tabSheet2(w()).Edit_WordPtr->setText(QStringLiteral("02"));
    tabSheet2(w()).Edit_WriteData->setText(QStringLiteral("ABCD"));
    tabSheet2(w()).Button_writeblock->click();
    const auto c = vq::fake::calls("WriteBlock_G2").at(0);
    // Compares the complete list of calls, so an extra call, such as a plain write before the
    // block write, would fail here.
    QCOMPARE(vq::fake::callNames(), std::vector<std::string>{"WriteBlock_G2"});
    QCOMPARE(c.arg("mem"), 1);
    QCOMPARE(c.arg("wordPtr"), 2);
    QCOMPARE(c.arg("writeDataLen"), 2);
    QCOMPARE(c.bytes("writeData"), (Bytes{0xAB, 0xCD}));
    QCOMPARE(c.bytes("password"), (Bytes{0, 0, 0, 0}));
    QCOMPARE(c.arg("maskFlag"), 0);
    QCOMPARE(c.arg("reserved"), 0);
    QCOMPARE(c.arg("epcLength"), 8);
    QCOMPARE(c.arg("frmHandle"), 6);
    QCOMPARE(w().StatusText(0),
             kTime +
                 QString::fromUtf8(" \xE2\x80\x9CWriteBlock\xE2\x80\x9D"
                                   "Command Response=0x00(completely write Block successfully)"));

    // Erase: word 0 of TID is allowed; 16 and 0 words are sent.
    for (const char* count : {"16", "0"}) {
        // Drops the calls of the round before, so index 0 below is the call of this round.
        vq::fake::reset();
        tabSheet2(w()).C_TID->setChecked(true);
        tabSheet2(w()).Edit_WordPtr->setText(QStringLiteral("00"));
        tabSheet2(w()).Edit_Len->setText(QString::fromLatin1(count));
        action(w(), "Action_ShowOrChangeData_BlockErase")->trigger();
        const auto e = vq::fake::calls("EraseCard_G2").at(0);
        QCOMPARE(e.arg("mem"), 2);
        QCOMPARE(e.arg("wordPtr"), 0);
        // The length is read as decimal, unlike the word pointer: the text 16 has to arrive as 16,
        // not as 0x16 = 22.
        QCOMPARE(e.arg("num"), QByteArray(count).toInt());
        QCOMPARE(e.bytes("epc"), kTagBytes);
        QCOMPARE(e.arg("epcLength"), 8);
        QCOMPARE(e.arg("errorCode"), -1);
        QCOMPARE(e.arg("frmHandle"), 6);
        QCOMPARE(w().StatusText(0),
                 kTime + " \"Block Erase\"Command Response=0x00(Block Erase successfully)");
    }
}

void TagAccessTest::showOrChangeDataAloneSendsNothing() {
    // One digit would be refused by the write itself, so silence here shows that this action
    // leaves the data check out.
    tabSheet2(w()).Edit_WriteData->setText(QStringLiteral("1")); // the data are not looked at
    action(w(), "Action_ShowOrChangeData")->trigger();
    QVERIFY(vq::fake::calls().empty());
    QVERIFY(h->boxes.boxes().empty());
    tabSheet2(w()).Edit_AccessCode2->setText(QStringLiteral("1"));
    action(w(), "Action_ShowOrChangeData")->trigger(); // its shared checks still run
    QCOMPARE(h->boxes.texts(), QStringList{kPasswordShort});
}

void TagAccessTest::tagErrorOpensTheErrorBox() {
    // The result 0xFC means that the tag answered with an error; the error itself comes back
    // separately in errorCode.
    vq::fake::script("WriteCard_G2", Reply{0xFC}.set("errorCode", 0x04));
    action(w(), "Action_ShowOrChangeData_write")->trigger();
    // One box holds both codes, the result of the command and the error of the tag, instead of two
    // boxes in a row.
    QCOMPARE(h->boxes.boxes().size(), std::size_t{1});
    QCOMPARE(h->boxes.boxes().at(0).title, QStringLiteral("Error Information"));
    QCOMPARE(h->boxes.texts(), QStringList{"Command Response=0xFC(Tag Return ErrorCode)\r\n"
                                           "ErrorCode=0x04(Memory Locked and unwritable)"});
    // The stored tag error is back at -1 after the report, so it cannot be taken for the error of
    // a later operation.
    QCOMPARE(w().operation().fTagError, -1);
}

// Both buttons deal with protection, one with locking and one with reading, so equal texts would
// leave the user guessing.
void TagAccessTest::protectButtonsAreToldApart() {
    QCOMPARE(tabSheet2(w()).Button_SetProtectState->text(), QStringLiteral("Set Lock"));
    QCOMPARE(tabSheet2(w()).Button_SetReadProtect_G2->text(), QStringLiteral("Set Protect"));
}

void TagAccessTest::clearEmptiesTagsRead() {

    // The memo and the edit field get different contents, to show which of them the button
    // empties.
    named<QPlainTextEdit>(w(), "Memo_DataShow")->setPlainText(QStringLiteral("1\n2"));
    named<QLineEdit>(w(), "Edit1")->setText(QStringLiteral("2"));
    tabSheet2(w()).Button16->click();
    // An emptied memo has to give no lines at all, not one blank line.
    QCOMPARE(memoLines(named<QPlainTextEdit>(w(), "Memo_DataShow")), QStringList());
    // Clearing the data read must not touch this field.
    QCOMPARE(named<QLineEdit>(w(), "Edit1")->text(), QStringLiteral("2"));
}

// The reserved area splits by the password button into code 0 for the kill password and 1 for the
// access password; EPC, TID and User are 2, 3 and 4. The level codes run from 0 to 3: unprotected,
// permanently writeable, secured, never writeable. Levels 1 and 3 ask a question, and its wording
// depends on whether a password or a bank is locked.
void TagAccessTest::lockCodesAndQuestions_data() {
    QTest::addColumn<QString>("area");     // the area button
    QTest::addColumn<QString>("password"); // the password button (DestroyCode / AccessCode)
    QTest::addColumn<QString>("level");    // the level button of either group
    QTest::addColumn<int>("areaCode");
    QTest::addColumn<int>("levelCode");
    QTest::addColumn<QString>("question");
    // No question belongs to this row: level 0 is sent at once.
    QTest::newRow("start-up") << "P_EPC"
                              << "DestroyCode"
                              << "NoProect2" << 2 << 0 << "";
    QTest::newRow("kill password, permanently")
        << "P_Reserve"
        << "DestroyCode"
        << "Always" << 0 << 1 << "Set permanently readable and writeable Confirmed?";
    QTest::newRow("access password, never")
        << "P_Reserve"
        << "AccessCode"
        << "AlwaysNot" << 1 << 3 << "Set never readable and writeable Confirmed?";
    // Level 2 is sent without a question too, although it restricts access.
    QTest::newRow("access password, secured") << "P_Reserve"
                                              << "AccessCode"
                                              << "Proect" << 1 << 2 << "";
    // The password button is set as well, but for a bank it has no effect: the area code is 3
    // either way.
    QTest::newRow("TID, permanently")
        << "P_TID"
        << "DestroyCode"
        << "Always2" << 3 << 1 << "Set permanently writeable Confirmed?";
    QTest::newRow("User, never") << "P_User"
                                 << "AccessCode"
                                 << "AlwaysNot2" << 4 << 3 << "Set never writeable Confirmed?";
    // The password group's choice stays when the area is a bank: the bank group decides.
    QTest::newRow("TID keeps the password level") << "P_TID"
                                                  << "AccessCode"
                                                  << "AlwaysNot" << 3 << 0 << "";
}

void TagAccessTest::lockCodesAndQuestions() {
    QFETCH(QString, area);
    QFETCH(QString, password);
    QFETCH(QString, level);
    QFETCH(int, areaCode);
    QFETCH(int, levelCode);
    QFETCH(QString, question);
    // All three buttons are set first and checked afterwards in a second loop. If two of them
    // shared an exclusive group, setting the later one would have cleared the earlier one, and the
    // row would test another choice than it names.
    for (const QString& name : {area, password, level})
        w().findChild<QRadioButton*>(name)->setChecked(true);
    for (const QString& name : {area, password, level}) // each choice keeps the others
        QVERIFY2(w().findChild<QRadioButton*>(name)->isChecked(), qPrintable(name));
    tabSheet2(w()).Edit_AccessCode1->setText(QStringLiteral("11223344"));
    // Clicks the button instead of triggering the action, so the connection between the two is
    // covered as well.
    tabSheet2(w()).Button_SetProtectState->click();

    // The rows with a question queue no answer and still reach the driver call below, because the
    // recorder accepts by itself.
    QCOMPARE(h->boxes.texts(), question.isEmpty() ? QStringList() : QStringList{question});
    const auto c = vq::fake::calls("SetCardProtect_G2").at(0);
    QCOMPARE(c.arg("comAdr"), 0x2A);
    QCOMPARE(c.bytes("epc"), kTagBytes);
    // Area and level are compared separately: a mix-up of the password group and the bank group
    // would show in the level while the area stays right.
    QCOMPARE(c.arg("area"), areaCode);
    QCOMPARE(c.arg("level"), levelCode);
    QCOMPARE(c.bytes("password"), (Bytes{0x11, 0x22, 0x33, 0x44}));
    QCOMPARE(c.arg("maskFlag"), 0);
    QCOMPARE(c.arg("epcLength"), 8);
    QCOMPARE(c.arg("errorCode"), -1);
    QCOMPARE(c.arg("frmHandle"), 6);
    QCOMPARE(w().StatusText(0), kTime + "\"SetProtect\"successfully"); // no text of its own
}

void TagAccessTest::killAndWriteEpcSendTheirFields() {
    tabSheet2(w()).Edit_DestroyCode->setText(QStringLiteral("DEADBEEF"));
    action(w(), "Action_DestroyCard")->trigger();
    // The question is accepted without a queued answer, so the call below follows.
    QCOMPARE(h->boxes.texts(), QStringList{"Kill the Tag  Confirmed?"});
    const auto k = vq::fake::calls("DestroyCard_G2").at(0);
    QCOMPARE(k.arg("comAdr"), 0x2A);
    QCOMPARE(k.bytes("epc"), kTagBytes);
    // The digits are turned into bytes in the order written, the first pair first.
    QCOMPARE(k.bytes("killPwd"), (Bytes{0xDE, 0xAD, 0xBE, 0xEF}));
    QCOMPARE(k.arg("epcLength"), 8);
    QCOMPARE(k.arg("errorCode"), -1);
    QCOMPARE(k.arg("frmHandle"), 6);
    QCOMPARE(w().StatusText(0), kTime + " \"Kill Tag\"Command Response=0x00(Kill successfully)");

    // Write EPC: no target, no mask; 0, 2 and 30 bytes.
    for (const QString& epc : {QStringLiteral(""), QStringLiteral("0000"), QString(60, 'C')}) {
        // Keeps one round's calls from being counted in the next; the count after the loop relies
        // on it too.
        vq::fake::reset();
        tabSheet2(w()).Edit_AccessCode3->setText(QStringLiteral("01020304"));
        tabSheet2(w()).Edit_WriteEPC->setText(epc);
        action(w(), "Action_WriteEPC_G2")->trigger();
        const auto c = vq::fake::calls("WriteEPC_G2").at(0);
        QCOMPARE(c.arg("comAdr"), 0x2A);
        QCOMPARE(c.bytes("password"), (Bytes{1, 2, 3, 4}));
        // Two digits make a byte, so the texts of 0, 4 and 60 digits give 0, 2 and 30.
        QCOMPARE(c.arg("writeEpcLen"), epc.size() / 2);
        // Each pair CC is the byte 0xCC and each pair 00 is 0, so one repeated byte describes the
        // expected data. The empty text is handled first, since it has no character to look at.
        QCOMPARE(c.bytes("writeEpc"), Bytes(static_cast<std::size_t>(epc.size() / 2),
                                            epc.isEmpty() ? 0 : (epc.at(0) == 'C' ? 0xCC : 0)));
        QCOMPARE(c.arg("frmHandle"), 6);
        QCOMPARE(w().StatusText(0),
                 kTime + " \"Write EPC\"Command Response=0x00(Write EPC successfully)");
    }
    // The reset in each round means that this counts the calls of the last round only.
    QCOMPARE(vq::fake::calls().size(), std::size_t{1}); // no other call, no target read
}

void TagAccessTest::readProtectionSendsItsFields() {
    tabSheet2(w()).Edit_AccessCode4->setText(QStringLiteral("CAFEF00D"));
    tabSheet2(w()).Button_SetReadProtect_G2->click();
    // Not const, because the later steps reuse it for their own calls.
    auto c = vq::fake::calls("SetReadProtect_G2").at(0);
    QCOMPARE(c.arg("comAdr"), 0x2A);
    QCOMPARE(c.bytes("epc"), kTagBytes);
    QCOMPARE(c.bytes("password"), (Bytes{0xCA, 0xFE, 0xF0, 0x0D}));
    QCOMPARE(c.arg("epcLength"), 8);
    QCOMPARE(c.arg("frmHandle"), 6);
    // This text has no brackets around its second half, unlike the two below; the comparison is
    // exact, so the difference has to stay.
    QCOMPARE(w().StatusText(0), kTime + " \"Set Single Tag Read Protection\"Command Response=0x00"
                                        "Set Single Tag Read Protection successfully");

    // Reads the same access code field as the single protection, so the password set at the top is
    // expected again.
    action(w(), "Action_SetMultiReadProtect_G2")->trigger();
    c = vq::fake::calls("SetMultiReadProtect_G2").at(0);
    QCOMPARE(c.bytes("password"), (Bytes{0xCA, 0xFE, 0xF0, 0x0D}));
    QCOMPARE(c.arg("errorCode"), -1);
    QCOMPARE(c.arg("frmHandle"), 6);
    QCOMPARE(w().StatusText(0),
             kTime + " \"Set Single Tag Read Protection without EPC\"Command Response=0x00"
                     "(Set Single Tag Read Protection without EPC successfully)");

    // The third operation on the same field; with no reset in between, each is found by its own
    // name and not by its position.
    action(w(), "Action_RemoveReadProtect_G2")->trigger();
    c = vq::fake::calls("RemoveReadProtect_G2").at(0);
    QCOMPARE(c.bytes("password"), (Bytes{0xCA, 0xFE, 0xF0, 0x0D}));
    QCOMPARE(c.arg("frmHandle"), 6);
    QCOMPARE(w().StatusText(0), kTime + " \"Reset Single Tag Read Protection\"Command Response=0x00"
                                        "(Reset Single Tag Read Protection successfully)");
}

// result is what the driver call returns, state is what it writes into readPro. The state counts
// only when the result is 0.
void TagAccessTest::checkReadProtectedStates_data() {
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("status");
    QTest::newRow("unprotected") << 0 << 0
                                 << " \"Detect Single Tag Read Protection\"Command Response=0x00"
                                    "(Single Tag is unprotected)";
    // The 0x01 in the text comes from the state; the call itself returned 0.
    QTest::newRow("protected") << 0 << 1
                               << " \"Detect Single Tag Read Protection\"Command Response=0x01"
                                  "(Single Tag is protected)";
    // A state that is neither 0 nor 1 has no text of its own and gets the general success line.
    QTest::newRow("other state") << 0 << 2 << "\"Detect Single Tag Read Protection\"successfully";
    // The state is set to 1 here on purpose: a failed call must not be shown as a protected tag.
    QTest::newRow("no tag") << 0xFB << 1 << "Command Response=0xFB(No Tag Operable)";
}

void TagAccessTest::checkReadProtectedStates() {
    QFETCH(int, result);
    QFETCH(int, state);
    QFETCH(QString, status);
    // Even a tag error is no box here: the check reports with -1.
    vq::fake::script("CheckReadProtected_G2",
                     Reply{result}.set("readPro", state).set("errorCode", result ? 0x00 : -1));
    action(w(), "Action_CheckReadProtected_G2")->trigger();
    const auto c = vq::fake::calls("CheckReadProtected_G2").at(0);
    // Arguments are recorded as they were handed in: a row may script state 1 or 2, yet the value
    // seen here is the 0 from before the call.
    QCOMPARE(c.arg("readPro"), 0);
    QCOMPARE(c.arg("comAdr"), 0x2A);
    QCOMPARE(c.arg("frmHandle"), 6);
    QCOMPARE(w().StatusText(0), kTime + status);
    QVERIFY(h->boxes.boxes().empty());
}

void TagAccessTest::easAlarmSetAndClear() {
    action(w(), "Action_SetEASAlarm_G2")->trigger(); // NoAlarm_G2 at start
    auto c = vq::fake::calls("SetEASAlarm_G2").at(0);
    // Clearing the alarm is the choice at start, sent as 0.
    QCOMPARE(c.arg("eas"), 0);
    QCOMPARE(c.bytes("epc"), kTagBytes);
    QCOMPARE(c.bytes("password"), (Bytes{0, 0, 0, 0}));
    QCOMPARE(c.arg("epcLength"), 8);
    QCOMPARE(c.arg("errorCode"), -1);
    QCOMPARE(c.arg("frmHandle"), 6);
    QCOMPARE(w().StatusText(0), kTime + " \"Alarm Setting\"Command Response=0x00"
                                        "(Clear EAS Alarm successfully)");
    tabSheet2(w()).Alarm_G2->setChecked(true);
    action(w(), "Action_SetEASAlarm_G2")->trigger();
    // There was no reset between the two calls, so the second one is at index 1.
    QCOMPARE(vq::fake::calls("SetEASAlarm_G2").at(1).arg("eas"), 1);
    // The same operation has two success texts, chosen by the flag that was sent.
    QCOMPARE(w().StatusText(0), kTime + " \"Alarm Setting\"Command Response=0x00"
                                        "(Set EAS Alarm successfully)");
}

// The number sent is the first word of the pair, twice the position in the list: the fourth item,
// at index 3, gives 6.
void TagAccessTest::lockUserBlockSendsTheBlockOfTheList_data() {
    QTest::addColumn<bool>("typed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("block");
    QTest::newRow("first item") << false << "0 and 1" << 0;
    QTest::newRow("fourth item") << false << "6 and 7" << 6;
    QTest::newRow("last item") << false << "12 and 13" << 12;
    // The list stops at 12 and 13, so this text lies inside it and has to work like a choice of
    // the item, at index 4, giving 8.
    QTest::newRow("typed text of an item") << true << "8 and 9" << 8;
}

void TagAccessTest::lockUserBlockSendsTheBlockOfTheList() {
    QFETCH(bool, typed);
    QFETCH(QString, text);
    QFETCH(int, block);
    if (typed) {
        // The index is set to an item other than the typed one. Code that relied on the index
        // would send 2 for this row instead of 8.
        tabSheet2(w()).ComboBox_BlockNum->setCurrentIndex(
            1); // Qt keeps this index while text is typed
        tabSheet2(w()).ComboBox_BlockNum->setEditText(text);
    } else {
        tabSheet2(w()).ComboBox_BlockNum->setCurrentIndex(
            tabSheet2(w()).ComboBox_BlockNum->findText(text));
    }
    // The one digit that is not zero stands at the end, so a password in reversed byte order would
    // show.
    tabSheet2(w()).Edit_AccessCode6->setText(QStringLiteral("00000001"));
    action(w(), "Action_LockUserBlock_G2")->trigger();
    QVERIFY(h->boxes.boxes().empty()); // no question: it is sent at once
    const auto c = vq::fake::calls("LockUserBlock_G2").at(0);
    QCOMPARE(c.arg("blockWordAdr"), block);
    QCOMPARE(c.bytes("epc"), kTagBytes);
    QCOMPARE(c.bytes("password"), (Bytes{0, 0, 0, 1}));
    QCOMPARE(c.arg("epcLength"), 8);
    QCOMPARE(c.arg("errorCode"), -1);
    QCOMPARE(c.arg("frmHandle"), 6);
    QCOMPARE(w().StatusText(0),
             kTime + " \"Lock User Block\"Command Response=0x00(Lock successfully)");
}

void TagAccessTest::alarmLoopStates() {
    tabSheet2(w()).Timer_G2_Alarm->setInterval(3600 * 1000); // the test ticks by hand
    // Calls the timer's handler directly, so each step of the loop happens exactly when the test
    // wants it and no waiting is needed.
    const auto tick = [this] {
        page<vq::tag_access::TagAccessPage>(w()).Timer_G2_AlarmTimer(tabSheet2(w()).Timer_G2_Alarm);
    };
    // A tick that arrives while the button is up must not reach the driver.
    tick(); // "Check Alarm" up: nothing
    QVERIFY(vq::fake::calls().empty());

    // A click both presses the button and runs its handler, which starts the timer; the first
    // driver call comes with the first tick.
    tabSheet2(w()).SpeedButton_CheckAlarm_G2->click();
    QVERIFY(tabSheet2(w()).Timer_G2_Alarm->isActive());
    QVERIFY(vq::fake::calls().empty()); // pressing checks no field and sends nothing

    vq::fake::script("CheckEASAlarm_G2", 0);
    tick();
    // isHidden() reports the label's own state, whether or not the window is on the screen;
    // isVisible() would also depend on its parents.
    QVERIFY(!tabSheet2(w()).Label_Alarm->isHidden());
    QCOMPARE(w().StatusText(0),
             kTime + " \"Check EAS Alarm\"Command Response=0x00(EAS alarm detected)");
    const auto c = vq::fake::calls("CheckEASAlarm_G2").at(0);
    QCOMPARE(c.arg("comAdr"), 0x2A);
    QCOMPARE(c.arg("errorCode"), -1);
    QCOMPARE(c.arg("frmHandle"), 6);

    // An error code is scripted along with the failure, to show that the loop ignores it.
    vq::fake::script("CheckEASAlarm_G2", Reply{0xFB}.set("errorCode", 0x00));
    tick();
    // An alarm shown by the tick before has to disappear as soon as a check finds none.
    QVERIFY(tabSheet2(w()).Label_Alarm->isHidden());
    QCOMPARE(w().StatusText(0), kTime + "Command Response=0xFB(No Tag Operable)");
    QVERIFY(h->boxes.boxes().empty()); // the loop never opens the error box

    // Brings the label back, so that the release below has something to hide.
    vq::fake::script("CheckEASAlarm_G2", 0);
    tick();
    QVERIFY(!tabSheet2(w()).Label_Alarm->isHidden());
    tabSheet2(w()).SpeedButton_CheckAlarm_G2->click();
    // Releasing the button stops the timer, hides the label and writes the closing line without
    // another driver call.
    QVERIFY(!tabSheet2(w()).Timer_G2_Alarm->isActive());
    QVERIFY(tabSheet2(w()).Label_Alarm->isHidden());
    QCOMPARE(w().StatusText(0), kTime + " \"Check EAS Alarm\"over");
}

void TagAccessTest::alarmLoopReleasedDuringTheCall() {
    tabSheet2(w()).Timer_G2_Alarm->setInterval(3600 * 1000);
    // setChecked() does not emit clicked(), so the button is down without going through a user's
    // click.
    tabSheet2(w()).SpeedButton_CheckAlarm_G2->setChecked(true);
    // The function runs inside the driver call, so the button goes up after the tick has looked at
    // it and before the result is handled.
    vq::fake::script("CheckEASAlarm_G2", Reply{0}.whileRunning([this] {
        tabSheet2(w()).SpeedButton_CheckAlarm_G2->setChecked(
            false); // as a release the handler has not seen
    }));
    page<vq::tag_access::TagAccessPage>(w()).Timer_G2_AlarmTimer(tabSheet2(w()).Timer_G2_Alarm);
    // The call returned 0, an alarm, but the button is up by then, so the result is dropped: the
    // label stays hidden and the loop reports its end.
    QVERIFY(tabSheet2(w()).Label_Alarm->isHidden());
    QCOMPARE(w().StatusText(0), kTime + " \"Check EAS Alarm\"over");
}

void TagAccessTest::enablingRuleSetsEachStep_data() {
    QTest::addColumn<bool>("comReady");
    QTest::addColumn<bool>("readTags");
    QTest::addColumn<bool>("read");
    QTest::addColumn<bool>("checkAlarm");
    QTest::addColumn<int>("tags");
    QTest::addColumn<bool>("passwordArea");
    // A set of letters, so their order does not matter: Q is the "Read Tags" button, F the
    // controls that need no listed tag, T those that need one, G the read group, E the alarm
    // check.
    QTest::addColumn<QString>("enabled"); // the conditions that hold
    // A tag is listed but no port is open, which shows that a tag alone enables nothing.
    QTest::newRow("no port") << false << false << false << false << 1 << false << "";
    // Without a tag T and G drop out, while Q, F and E need only the port.
    QTest::newRow("port, empty list") << true << false << false << false << 0 << false << "QFE";
    QTest::newRow("port, a tag") << true << false << false << false << 2 << false << "QFTGE";
    // The letters equal those of the row before; the difference is in the groups marked p and b,
    // which swap with the area.
    QTest::newRow("port, a tag, password area")
        << true << false << false << false << 2 << true << "QFTGE";
    // In this row and the next two, one toggle is down and only its own letter remains: the
    // running operation can be ended with its button, and no other can be started.
    QTest::newRow("Read Tags down") << true << true << false << false << 2 << false << "Q";
    QTest::newRow("Read down") << true << false << true << false << 2 << false << "G";
    QTest::newRow("Check Alarm down") << true << false << false << true << 2 << false << "E";
}

void TagAccessTest::enablingRuleSetsEachStep() {
    QFETCH(bool, comReady);
    QFETCH(bool, readTags);
    QFETCH(bool, read);
    QFETCH(bool, checkAlarm);
    QFETCH(int, tags);
    QFETCH(bool, passwordArea);
    QFETCH(QString, enabled);
    if (comReady)
        arrangeConnection(w()).listed();
    else
        arrangeConnection(w()).closed();
    // The toggles are set without a click, so they serve as input to the rule and start no
    // operation.
    named<QToolButton>(w(), "SpeedButton_Query")->setChecked(readTags);
    tabSheet2(w()).SpeedButton_Read_G2->setChecked(read);
    tabSheet2(w()).SpeedButton_CheckAlarm_G2->setChecked(checkAlarm);
    // The tags the inventory has seen, as it reports them.
    vq::widgets::TagsSeenUpdate seen;
    // The rule needs the number of rows; the texts only have to tell the rows apart.
    for (int i = 0; i < tags; ++i)
        seen.newRows << vq::widgets::TagSeen{QString::number(i), QStringLiteral("01"),
                                             QStringLiteral("1")};
    // The EPC lists hold kTag from fresh() in every row, also in the one that expects no T, so the
    // tags seen decide and not those lists.
    w().findChild<vq::widgets::TagsSeen*>()->apply(seen);
    (passwordArea ? tabSheet2(w()).P_Reserve : tabSheet2(w()).P_TID)->setChecked(true);
    // Every control starts the other way round, so a step that is missing shows.
    const std::vector<std::pair<QWidget*, QString>> steps = {
        {named<QToolButton>(w(), "SpeedButton_Query"), "Q"},
        {tabSheet2(w()).ComboBox_IntervalTime, "F"},
        {tabSheet2(w()).AccessCode, "p"},
        {tabSheet2(w()).DestroyCode, "p"},
        {tabSheet2(w()).NoProect, "p"},
        {tabSheet2(w()).Proect, "p"},
        {tabSheet2(w()).Always, "p"},
        {tabSheet2(w()).AlwaysNot, "p"},
        {tabSheet2(w()).NoProect2, "b"},
        {tabSheet2(w()).Proect2, "b"},
        {tabSheet2(w()).Always2, "b"},
        {tabSheet2(w()).AlwaysNot2, "b"},
        {tabSheet2(w()).GroupBox5, "T"},
        {tabSheet2(w()).Label24, "T"},
        {tabSheet2(w()).ComboBox_EPC1, "T"},
        {tabSheet2(w()).GroupBox18, "T"},
        {tabSheet2(w()).Edit_AccessCode1, "T"},
        {tabSheet2(w()).GroupBox1, "T"},
        {tabSheet2(w()).P_Reserve, "T"},
        {tabSheet2(w()).P_User, "T"},
        {tabSheet2(w()).GroupBox9, "T"},
        {tabSheet2(w()).Label33, "T"},
        {tabSheet2(w()).Edit_DestroyCode, "T"},
        {tabSheet2(w()).ComboBox_EPC3, "T"},
        {named<QGroupBox>(w(), "GroupBox10"), "G"},
        {tabSheet2(w()).SpeedButton_Read_G2, "G"},
        {named<QPlainTextEdit>(w(), "Memo_DataShow"), "G"},
        {tabSheet2(w()).Button16, "G"},
        {tabSheet2(w()).Label9, "T"},
        {tabSheet2(w()).Label20, "T"},
        {tabSheet2(w()).ComboBox_EPC2, "T"},
        {tabSheet2(w()).Edit_WriteData, "T"},
        {tabSheet2(w()).Edit_Len, "T"},
        {tabSheet2(w()).GroupBox6, "T"},
        {tabSheet2(w()).C_User, "T"},
        {tabSheet2(w()).Button_SetProtectState, "T"},
        {tabSheet2(w()).Button_DataWrite, "T"},
        {tabSheet2(w()).Button_BlockErase, "T"},
        {tabSheet2(w()).Button_DestroyCard, "T"},
        {tabSheet2(w()).Button_writeblock, "T"},
        {tabSheet2(w()).GroupBox23, "F"},
        {tabSheet2(w()).Label38, "F"},
        {tabSheet2(w()).Label39, "F"},
        {tabSheet2(w()).Edit_AccessCode3, "F"},
        {tabSheet2(w()).Button_WriteEPC_G2, "F"},
        {tabSheet2(w()).Edit_WriteEPC, "F"},
        {tabSheet2(w()).ComboBox_EPC4, "T"},
        {tabSheet2(w()).Button_SetReadProtect_G2, "T"},
        {tabSheet2(w()).GroupBox20, "F"},
        {tabSheet2(w()).Label32, "F"},
        {tabSheet2(w()).Edit_AccessCode4, "F"},
        {tabSheet2(w()).Button_SetMultiReadProtect_G2, "F"},
        {tabSheet2(w()).Button_RemoveReadProtect_G2, "F"},
        {tabSheet2(w()).Button_CheckReadProtected_G2, "F"},
        {tabSheet2(w()).Label35, "T"},
        {tabSheet2(w()).Button_SetEASAlarm_G2, "T"},
        {tabSheet2(w()).ComboBox_EPC5, "T"},
        {tabSheet2(w()).Edit_AccessCode5, "T"},
        {tabSheet2(w()).GroupBox24, "T"},
        {tabSheet2(w()).Alarm_G2, "T"},
        {tabSheet2(w()).NoAlarm_G2, "T"},
        {tabSheet2(w()).GroupBox21, "E"},
        {tabSheet2(w()).SpeedButton_CheckAlarm_G2, "E"},
        {tabSheet2(w()).GroupBox22, "T"},
        {tabSheet2(w()).Label36, "T"},
        {tabSheet2(w()).Label37, "T"},
        {tabSheet2(w()).Button_LockUserBlock_G2, "T"},
        {tabSheet2(w()).ComboBox_BlockNum, "T"},
        {tabSheet2(w()).ComboBox_EPC6, "T"},
        {tabSheet2(w()).Edit_AccessCode6, "T"},
        {tabSheet2(w()).Label_EPC1, "T"},
        {tabSheet2(w()).Label_EPC5, "T"},
    };
    // p marks the buttons of the password group and b those of the bank group. Both need T, and
    // the chosen area then enables exactly one of the two groups.
    const auto expectedFor = [&](const QString& c) {
        if (c == "p")
            return enabled.contains('T') && passwordArea;
        if (c == "b")
            return enabled.contains('T') && !passwordArea;
        return enabled.contains(c);
    };
    // This also disables controls the rule has to enable again, so both directions of each step
    // are tested.
    for (const auto& [control, c] : steps)
        control->setEnabled(!expectedFor(c));
    // Runs the rule once by hand, since this test does not show the page and so cannot wait for it
    // to run.
    page<vq::tag_access::TagAccessPage>(w()).Action_SetProtectStateUpdate(
        action(w(), "Action_SetProtectState"));
    // isEnabledTo() with the parent reads the control's own setting. isEnabled() would be false
    // for everything inside a disabled group box and would hide a step that is missing.
    for (const auto& [control, c] : steps)
        QVERIFY2(control->isEnabledTo(control->parentWidget()) == expectedFor(c),
                 qPrintable(control->objectName() + " " + c));
    // Not the rule's: the mask group and the password-lock group boxes.
    for (QWidget* untouched :
         std::initializer_list<QWidget*>{tabSheet2(w()).GroupBox29, tabSheet2(w()).GroupBox16,
                                         tabSheet2(w()).GroupBox4, tabSheet2(w()).GroupBox17})
        QVERIFY2(untouched->isEnabledTo(untouched->parentWidget()),
                 qPrintable(untouched->objectName()));
}

void TagAccessTest::enablingRuleRunsOnlyWhileThePageShows() {
    // Runs the event loop for 20 ms, so that work done while the application is idle gets its
    // turn; without it the rule would not have run before the checks.
    const auto letIdle = [] {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    };
    w().show();
    // The window has to be on the screen first, since the test is about which page is showing.
    QVERIFY(QTest::qWaitForWindowExposed(&w()));
    letIdle();
    // No port: the rule would disable "Read Tags"; while TabSheet2 is hidden it does not run.
    QVERIFY(named<QToolButton>(w(), "SpeedButton_Query")->isEnabled());
    // Asks about the button in relation to its group box, so the answer does not depend on whether
    // the box itself is enabled.
    QVERIFY(tabSheet2(w()).Button_SetProtectState->isEnabledTo(tabSheet2(w()).GroupBox5));

    shell(w()).PageControl1->setCurrentWidget(named<QWidget>(w(), "TabSheet2"));
    letIdle();
    // The page is showing now and no port is open, so the rule has run and disabled the button.
    QVERIFY(!tabSheet2(w()).Button_SetProtectState->isEnabledTo(tabSheet2(w()).GroupBox5));
    // This button lies outside the page but belongs to the rule too, as do the group box and the
    // memo below.
    QVERIFY(!named<QToolButton>(w(), "SpeedButton_Query")->isEnabled());
    QVERIFY(!named<QGroupBox>(w(), "GroupBox10")->isEnabled());
    QVERIFY(!named<QPlainTextEdit>(w(), "Memo_DataShow")
                 ->isEnabledTo(named<QGroupBox>(w(), "GroupBox10")));

    // Back on the first page the rule sleeps; "Read Tags", "Tags read" and the memo in it, which
    // the TID numbers go to once a port is open and "Read Tags" pressed, are usable again.
    shell(w()).PageControl1->setCurrentWidget(shell(w()).TabSheet_EPCC1G2);
    // Leaving the page needs an idle moment as well before the shared controls are enabled again.
    letIdle();
    QVERIFY(named<QToolButton>(w(), "SpeedButton_Query")->isEnabled());
    QVERIFY(named<QGroupBox>(w(), "GroupBox10")->isEnabled());
    // isEnabled() includes the parents, so this holds only if both the memo and the group box
    // around it were enabled again.
    QVERIFY(named<QPlainTextEdit>(w(), "Memo_DataShow")->isEnabled());
}

void TagAccessTest::alarmLabelKeepsCheckAlarmInPlace() {
    // The pages have to be made available before TabSheet2 can be chosen.
    w().ShowAllPages();
    shell(w()).PageControl1->setCurrentWidget(named<QWidget>(w(), "TabSheet2"));
    // Shown for real here, because the test compares positions, which the layouts settle for a
    // visible window.
    w().show();
    QVERIFY(QTest::qWaitForWindowExposed(&w()));
    tabSheet2(w()).Timer_G2_Alarm->setInterval(3600 * 1000); // the test ticks by hand
    // Scripts one result, ticks once and returns where the button is after the layouts have
    // reacted. The place is read after the events are processed; before that it could still be the
    // old one.
    const auto placeAfterTick = [this](std::int32_t result) {
        vq::fake::script("CheckEASAlarm_G2", result);
        page<vq::tag_access::TagAccessPage>(w()).Timer_G2_AlarmTimer(tabSheet2(w()).Timer_G2_Alarm);
        QCoreApplication::processEvents(); // the layouts settle
        return tabSheet2(w()).SpeedButton_CheckAlarm_G2->geometry();
    };
    // The button has to be down, or the ticks would do nothing and the label would never appear.
    tabSheet2(w()).SpeedButton_CheckAlarm_G2->click();
    // 0 reports an alarm and shows the label; 0xFB below finds no tag and hides it.
    const QRect alarmed = placeAfterTick(0);
    QVERIFY(tabSheet2(w()).Label_Alarm->isVisible());
    const QRect quiet = placeAfterTick(0xFB);
    QVERIFY(tabSheet2(w()).Label_Alarm->isHidden());
    // The hidden label has to keep its space. If it gave the space up, the button would jump under
    // the pointer each time the alarm comes or goes.
    QCOMPARE(quiet, alarmed);
    // Coordinates grow downwards, so a bottom edge smaller than the button's top edge means that
    // the label ends above the button.
    QVERIFY(tabSheet2(w()).Label_Alarm->geometry().bottom() <
            alarmed.top()); // the "!" stays above it
}

QTEST_MAIN(TagAccessTest)
#include "test_tag_access.moc"

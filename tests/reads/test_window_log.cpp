// The window's --log file with the recording driver: what each reading loop appends.
#include "inventory/read_tags_page.h"
#include "iso6b/iso6b_page.h"
#include "reads/tool_read_log.h"
#include "tag_access/tag_access_page.h"
#include "tests/ui/window_harness.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// The controls of the pages this file tests.
namespace {
const vq::inventory::ReadTagsControls& readTags(TfrmUHFReaderdemomain& w) {
    return page<vq::inventory::ReadTagsPage>(w).controls();
}
const vq::tag_access::TagAccessControls& tabSheet2(TfrmUHFReaderdemomain& w) {
    return page<vq::tag_access::TagAccessPage>(w).controls();
}
const vq::iso6b::Iso6bControls& iso6b(TfrmUHFReaderdemomain& w) {
    return page<vq::iso6b::Iso6bPage>(w).controls();
}
} // namespace

using vq::fake::Bytes;
using vq::fake::Reply;

namespace {

constexpr int kHour = 3600 * 1000;

Bytes hexBytes(const QString& hex) {
    const QByteArray raw = QByteArray::fromHex(hex.toLatin1());
    return Bytes(raw.begin(), raw.end());
}

Reply inventoryAnswer(const QStringList& epcs) {
    Bytes list;
    for (const QString& epc : epcs) {
        const Bytes bytes = hexBytes(epc);
        list.push_back(static_cast<std::uint8_t>(bytes.size()));
        list.insert(list.end(), bytes.begin(), bytes.end());
    }
    return Reply{0x01}
        .set("totalLen", static_cast<std::int64_t>(list.size()))
        .set("cardNum", epcs.size())
        .fill("epcList", list);
}

// The log's lines without their time, after checking that each has one.
QStringList linesWithoutTime(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("cannot read the log")};
    QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    const QRegularExpression time(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z,"));
    for (int i = 1; i < lines.size(); ++i) {
        if (!time.match(lines[i]).hasMatch())
            return {QStringLiteral("no time: ") + lines[i]};
        lines[i] = lines[i].mid(25);
    }
    return lines;
}

} // namespace

class WindowLogTest : public QObject {
    Q_OBJECT
private slots:
    void everyLoopAppendsWhatItShows();
    void noLogNoFile();
};

void WindowLogTest::everyLoopAppendsWhatItShows() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("reads.csv"));
    std::string error;
    auto log = vq::reads::ToolReadLog::open(path.toStdString(), error);
    QVERIFY2(log, error.c_str());
    WindowHarness h;
    TfrmUHFReaderdemomain& w = h.w();
    w.setReadLog(log.get());
    arrangeConnection(w).madeCurrent(7);

    // "Read Tags": an inventory tick, then a TID read of the tag reported last.
    readTags(w).Timer_Test_->setInterval(kHour);
    tabSheet2(w).Timer_G2_Read->setInterval(kHour);
    readTags(w).SpeedButton_Query->click();
    vq::fake::script("Inventory_G2", inventoryAnswer({"300833B2DDD9014000000001", "E200"}));
    page<vq::inventory::ReadTagsPage>(w).Timer_Test_Timer(readTags(w).Timer_Test_);
    Bytes tid = hexBytes(QStringLiteral("E2801160200012345678ABCD"));
    tid.resize(24, 0);
    vq::fake::script("ReadCard_G2", Reply{0}.fill("data", tid));
    page<vq::tag_access::TagAccessPage>(w).Timer_G2_ReadTimer(tabSheet2(w).Timer_G2_Read);
    // A failed read shows nothing and logs nothing.
    vq::fake::script("ReadCard_G2", Reply{0xFB});
    page<vq::tag_access::TagAccessPage>(w).Timer_G2_ReadTimer(tabSheet2(w).Timer_G2_Read);

    // The 6B query by one.
    iso6b(w).Timer_Test_6B->setInterval(kHour);
    iso6b(w).SpeedButton_Query_6B->click();
    vq::fake::script("Inventory_6B",
                     Reply{0}.fill("id", hexBytes(QStringLiteral("E004010012345678"))));
    page<vq::iso6b::Iso6bPage>(w).Timer_G2_Timer(iso6b(w).Timer_Test_6B);

    QCOMPARE(linesWithoutTime(path),
             (QStringList{"time,source,com,tag,value", "inventory,7,300833B2DDD9014000000001,",
                          "inventory,7,E200,", "tid,7,E200,305419896", "6b,7,E004010012345678,"}));
}

void WindowLogTest::noLogNoFile() {
    // Without --log the loops run as ever; this only has to not touch a log.
    WindowHarness h;
    readTags(h.w()).Timer_Test_->setInterval(kHour);
    readTags(h.w()).SpeedButton_Query->click();
    vq::fake::script("Inventory_G2", inventoryAnswer({"E200"}));
    page<vq::inventory::ReadTagsPage>(h.w()).Timer_Test_Timer(readTags(h.w()).Timer_Test_);
    QCOMPARE(tabSheet2(h.w()).ComboBox_EPC2->currentText(), QStringLiteral("E200"));
}

QTEST_MAIN(WindowLogTest)
#include "test_window_log.moc"

#pragma once

#include <QObject>
#include <QString>

namespace vq::widgets {

// What the "Read Tags" page and the tag-access page (TabSheet2) share: pressing "Read Tags" also
// presses the memory read loop's "Read"; that loop's values show in "Tags read" and "Last Tag
// Read:"; "Clear" and the interval list of "Query Tag" sit on TabSheet2 but act on "Read Tags";
// and TabSheet2's enabling rule covers "Read Tags" and "Tags read" as well. Each side writes its
// part here and follows the other's notices.
class ReadTagsLink : public QObject {
    Q_OBJECT
public:
    explicit ReadTagsLink(QObject* parent = nullptr) : QObject(parent) {}

    // Written by "Read Tags": whether its toggle is down.
    bool inventoryDown() const { return inventoryDown_; }
    void setInventoryDown(bool down) { inventoryDown_ = down; }
    // "Read Tags" was pressed: the memory read loop starts too (its own checks permitting).
    void startInventory() { emit inventoryStarted(); }

    // Written by TabSheet2.
    void setInventoryInterval(int ms) { emit inventoryIntervalChosen(ms); }
    void showValue(const QString& value) { emit valueRead(value); }
    void clearValues() { emit valuesCleared(); }
    void enableReadTags(bool enabled) { emit readTagsEnabled(enabled); }
    void enableTagsRead(bool enabled) { emit tagsReadEnabled(enabled); }

signals:
    void inventoryStarted();
    void inventoryIntervalChosen(int ms);
    void valueRead(const QString& value);
    void valuesCleared();
    void readTagsEnabled(bool enabled); // the "Read Tags" toggle
    void tagsReadEnabled(bool enabled); // "Tags read" and its memo

private:
    bool inventoryDown_ = false;
};

} // namespace vq::widgets

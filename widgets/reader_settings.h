#pragma once

#include <QObject>
#include <QString>

#include <cstdint>

namespace vq::widgets {

// The reader's settings that TabSheet1 shows and "Reader Parameter" works with: the reader's type
// and address as last read ("Type:", "Address:"), the address and the baud rate a parameter
// write sends ("Address(HEX):", "Baud Rate:") and the single-frequency box. TabSheet1's controls
// show these values and write the operator's changes back; "Reader Parameter" reads and sets
// them here. Every change is announced once; the type and the address, which are only shown, are
// announced at every write.
//
// And the steps of "Reader Parameter" that the port handlers take after an open, a close or a
// switch, and the baud code a parameter write chose, which only the port handlers, the
// connection's one writer, apply.
class ReaderSettings : public QObject {
    Q_OBJECT
public:
    explicit ReaderSettings(QObject* parent = nullptr) : QObject(parent) {}

    const QString& type() const { return type_; }
    const QString& address() const { return address_; }
    const QString& newAddress() const { return newAddress_; }
    int baudItem() const { return baudItem_; } // -1: none selected
    bool singleFrequency() const { return singleFrequency_; }

    void setType(const QString& text);
    void setAddress(const QString& text);
    void setNewAddress(const QString& text);
    void setBaudItem(int index);
    void setSingleFrequency(bool on);

    // Reads the reader's information into "Reader Information" and these settings; the driver's
    // result is in fLastResult afterwards.
    void readInformation() { emit informationWanted(); }
    // Blanks the reader's information and returns to the User band (after a close or a switch).
    void clearInformation() { emit informationCleared(); }
    // A parameter write chose this baud code for the opens and re-opens that follow.
    void chooseBaud(std::uint8_t code) { emit baudChosen(code); }

signals:
    void typeChanged(const QString& text);
    void addressChanged(const QString& text);
    void newAddressChanged(const QString& text);
    void baudItemChanged(int index);
    void singleFrequencyChanged(bool on);
    void informationWanted();
    void informationCleared();
    void baudChosen(std::uint8_t code);

private:
    QString type_;
    QString address_;
    QString newAddress_;
    int baudItem_ = -1;
    bool singleFrequency_ = false;
};

} // namespace vq::widgets

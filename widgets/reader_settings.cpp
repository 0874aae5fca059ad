#include "widgets/reader_settings.h"

namespace vq::widgets {

// The type and the address are shown only: every value written goes to the fields, even the
// one they showed, so that nothing written into them elsewhere stays.
void ReaderSettings::setType(const QString& text) {
    type_ = text;
    emit typeChanged(type_);
}

void ReaderSettings::setAddress(const QString& text) {
    address_ = text;
    emit addressChanged(address_);
}

void ReaderSettings::setNewAddress(const QString& text) {
    if (text == newAddress_)
        return;
    newAddress_ = text;
    emit newAddressChanged(newAddress_);
}

void ReaderSettings::setBaudItem(int index) {
    if (index == baudItem_)
        return;
    baudItem_ = index;
    emit baudItemChanged(baudItem_);
}

void ReaderSettings::setSingleFrequency(bool on) {
    if (on == singleFrequency_)
        return;
    singleFrequency_ = on;
    emit singleFrequencyChanged(singleFrequency_);
}

} // namespace vq::widgets

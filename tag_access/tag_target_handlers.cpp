// The preparation every EPC tag operation shares: the mask fields and the target tag.
#include "tag_access/tag_access_page.h"

#include "tag_access/read_checks.h"

#include <QCheckBox>
#include <QLineEdit>

#include <stdexcept>

namespace vq::tag_access {

bool TagAccessPage::GetMaskSettings() {
    if (!maskFieldsFilled(Edit2->text().toStdString(), Edit3->text().toStdString()))
        return false;
    fMaskEnabled = CheckBox1->isChecked() ? 1 : 0;
    // Only the low byte of each value counts; a field that is no hex number throws here.
    fMaskAddr = static_cast<std::uint8_t>(HexToInt(Edit2->text()) & 0xFF);
    fMaskLen = static_cast<std::uint8_t>(HexToInt(Edit3->text()) & 0xFF);
    return true;
}

std::uint8_t TagAccessPage::LoadTargetTag(const QString& EPC, const QString& Password) {
    // The driver takes the EPC length from us and reads that many bytes of fTargetEPC: a longer
    // target must never get as far as a call.
    if (const auto problem = targetEpcProblem(EPC.toStdString()))
        throw std::length_error(*problem);
    getCharStr(EPC, fTargetEPC);
    getCharStr(Password, fAccessPwd);
    return static_cast<std::uint8_t>(epcLengthBytes(EPC.toStdString()));
}

} // namespace vq::tag_access

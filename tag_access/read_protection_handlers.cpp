// Read protection: set for the chosen tag, set and remove for the one tag in the field, check.
#include "tag_access/tag_access_page.h"

#include "driver/UHFReader_DLL_Head.h"
#include "tag_access/read_checks.h"
#include "tag_access/tag_access.h"

#include <QComboBox>
#include <QLineEdit>

namespace vq::tag_access {

// The one operation here that names its tag, so it needs the mask settings and LoadTargetTag,
// whose returned EPC length goes to the driver along with fTargetEPC.
void TagAccessPage::Action_SetReadProtect_G2Execute(QObject*) {
    if (!GetMaskSettings())
        return;
    if (passwordTooShort(Edit_AccessCode4->text().toLatin1().toStdString())) {
        inform(kPasswordTooShort);
        return;
    }
    const std::uint8_t epcLength =
        LoadTargetTag(ComboBox_EPC4->currentText(), Edit_AccessCode4->text());
    fLastResult = SetReadProtect_G2(&fReaderAddr, fTargetEPC.data(), fAccessPwd.data(), fMaskAddr,
                                    fMaskLen, fMaskEnabled, epcLength, &fTagError, PortHandle());
    logResult("SetReadProtect_G2", "Set Single Tag Read Protection", fTagError);
    if (fLastResult == 0)
        showOwnStatus(" \"Set Single Tag Read Protection\"Command Response=0x00"
                      "Set Single Tag Read Protection successfully");
}

// Works without an EPC: neither the mask fields nor ComboBox_EPC4 are read, so an empty mask field
// does not stop it.
void TagAccessPage::Action_SetMultiReadProtect_G2Execute(QObject*) {
    if (passwordTooShort(Edit_AccessCode4->text().toLatin1().toStdString())) {
        inform(kPasswordTooShort);
        return;
    }
    // Loads the password alone; fTargetEPC keeps what an earlier operation left there. The length
    // check above has to come first, as getCharStr gets the text unchecked.
    getCharStr(Edit_AccessCode4->text(), fAccessPwd);
    fLastResult = SetMultiReadProtect_G2(&fReaderAddr, fAccessPwd.data(), &fTagError, PortHandle());
    logResult("SetMultiReadProtect_G2", "Set Single Tag Read Protection without EPC", fTagError);
    if (fLastResult == 0)
        showOwnStatus(" \"Set Single Tag Read Protection without EPC\"Command Response=0x00"
                      "(Set Single Tag Read Protection without EPC successfully)");
}

// Same steps as setting without an EPC: password check, password load, driver call, log, own
// status text on success.
void TagAccessPage::Action_RemoveReadProtect_G2Execute(QObject*) {
    if (passwordTooShort(Edit_AccessCode4->text().toLatin1().toStdString())) {
        inform(kPasswordTooShort);
        return;
    }
    getCharStr(Edit_AccessCode4->text(), fAccessPwd);
    fLastResult = RemoveReadProtect_G2(&fReaderAddr, fAccessPwd.data(), &fTagError, PortHandle());
    logResult("RemoveReadProtect_G2", "Reset Single Tag Read Protection", fTagError);
    if (fLastResult == 0)
        showOwnStatus(" \"Reset Single Tag Read Protection\"Command Response=0x00"
                      "(Reset Single Tag Read Protection successfully)");
}

// Needs no password and no EPC. The driver reports the protection through state, separately from
// its result code.
void TagAccessPage::Action_CheckReadProtected_G2Execute(QObject*) {
    std::uint8_t state = 0;
    fLastResult = CheckReadProtected_G2(&fReaderAddr, &state, &fTagError, PortHandle());
    // Passes -1, the value that stands for "no tag error", instead of fTagError.
    logResult("CheckReadProtected_G2", "Detect Single Tag Read Protection", -1);
    // On a failed call state may still hold its initial 0, which would read as "unprotected".
    if (fLastResult != 0)
        return;
    // A state other than 0 or 1 adds no text of its own.
    if (state == 0)
        showOwnStatus(" \"Detect Single Tag Read Protection\"Command Response=0x00"
                      "(Single Tag is unprotected)");
    else if (state == 1)
        showOwnStatus(" \"Detect Single Tag Read Protection\"Command Response=0x01"
                      "(Single Tag is protected)");
}

} // namespace vq::tag_access

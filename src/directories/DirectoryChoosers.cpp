/*
 * Opens the persons, firms, staff and banks lists in mode "Select" and reports whether the user
 * chose a row. InstallFirmStaffChoosers stores the firm and staff choosers in FirmStaffLists, and
 * DestroyPersonFirmLists empties them before it drops the lists.
 */
#include "directories/DirectoryChoosers.h"

#include <QPointer>
#include <QWidget>

#include "directories/BankLists.h"
#include "directories/FirmLists.h"
#include "directories/FirmStaffChoosers.h"
#include "directories/ListForm.h"
#include "directories/PeopleLists.h"
#include "directories/StaffLists.h"

namespace {

// The hint is set to "Select" before exec and read after the list closes; only Ok counts as a
// choice.
bool choose(ListForm *list)
{
    list->setHint(QLatin1String(formmode::Select));
    list->exec();
    return list->hint() == QLatin1String(formmode::Ok);
}

}  // namespace

bool ChoosePerson(QWidget *owner)
{
    return choose(PeopleList(owner));
}

bool ChooseFirm(QWidget *owner)
{
    return choose(FirmList(owner));
}

bool ChooseStaff(QWidget *owner)
{
    return choose(WorkingList(owner));
}

bool ChooseBank(QWidget *owner)
{
    return choose(BankList(owner));
}

void InstallFirmStaffChoosers(QWidget *owner)
{
    // Guarded, so once the main window is gone the choosers pass a null owner; the widget they are
    // given is ignored.
    QPointer<QWidget> main(owner);
    FirmStaffLists().firm = [main](QWidget *) { return ChooseFirm(main); };
    FirmStaffLists().staff = [main](QWidget *) { return ChooseStaff(main); };
}

void DestroyPersonFirmLists()
{
    // Emptied choosers make the decision editor disable its body and representative buttons.
    FirmStaffLists() = {};
    DestroyFirmList();
    DestroyStaffLists();
    DestroyPeopleList();
    DestroyBankList();
}

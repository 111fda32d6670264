#pragma once

#include <functional>

class QWidget;

// The firm list and the staff list as the territorial and decision editors open them to pick an
// authority or an issuing body and its representative. The windows of persons and firms install
// them: `firm` shows the firm list in mode "Select", `staff` the staff list of the current firm of
// TDM1.QbFirm; each answers whether a row was chosen, which is then the current row of
// TDM1.QbFirm or TDM1.TbWorking. While one is not installed, the buttons that need it stay
// disabled.
struct FirmStaffChoosers {
    std::function<bool(QWidget *parent)> firm;
    std::function<bool(QWidget *parent)> staff;
};

inline FirmStaffChoosers &FirmStaffLists()
{
    static FirmStaffChoosers choosers;
    return choosers;
}

// The main window's import and export commands: invoices from an Excel workbook and the
// tab-separated list of all parcels.
#include <QFileInfo>

#include "core/FGreed.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "directories/DirectoryChoosers.h"
#include "excel/WorkbookError.h"
#include "journal/ExcelImport.h"
#include "journal/FMain.h"
#include "journal/ParcelListExport.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/MessageBoxes.h"

void TMain::MSExcel1Click()
{
    // Without the data module there is nowhere to import into, so the command ends before the file
    // dialog.
    if (!DM1())
        return;
    // The filter lists pairs of description and patterns separated by "|". The default suffix is
    // xls, the dialog starts in the current directory, and the chosen name is trimmed.
    const QString fileName =
        ui::getOpenFileName(this, QStringLiteral("Імпорт рахунків та угод з MS Excel"),
                            QStringLiteral("Книги MS Excel (*.xls *.xlsx)|*.xls;*.xlsx|База данных MS Excel (*.xls)|*.xls|"
                                           "Книга MS Excel (*.xlsx)|*.xlsx"),
                            QStringLiteral("xls"), QStringLiteral("."))
            .trimmed();
    // A cancelled dialog gives an empty name. A path that is not an existing file also ends the
    // command.
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return;
    // The import object exists before the performer question, so a chosen performer can be set on
    // it.
    ExcelImport import(*DM1());
    // Each new invoice takes its performer from the one before; before the first invoice of the
    // catalog there is none to take, and every imported invoice would be stored without one.
    if (!DM1()->PerformerToTake().isValid()) {
        const ui::Answer answer = ui::messageBox(
            QStringLiteral("У реєстрі ще немає рахунку з виконавцем, від якого імпортовані рахунки взяли б свого "
                           "виконавця. Без нього рахунок, договір та акт не називатимуть виконавця.\n\n"
                           "Так — вибрати виконавця зі списку юридичних осіб;\n"
                           "Ні — імпортувати рахунки без виконавця;\n"
                           "Скасувати — не імпортувати."),
            ui::Icon::Question, ui::Buttons::YesNoCancel, QStringLiteral("Виконавець імпортованих рахунків"), this);
        if (answer == ui::Answer::Cancel)
            return;
        if (answer == ui::Answer::Yes) {
            // When choosePerformer is set, it replaces ChooseFirm. A false result ends the import.
            // On success, the ID_Firm of QbFirm's current row becomes the performer.
            const std::function<bool(QWidget *)> choose =
                choosePerformer ? choosePerformer : std::function<bool(QWidget *)>(ChooseFirm);
            if (!choose(this))
                return;
            import.setPerformer(DM1()->QbFirm->fieldByName(QStringLiteral("ID_Firm")).value());
        }
    }
    ExcelImport::Result result;
    // The progress window goes to run and is closed on every exit: on success, on a workbook
    // error, and before any other exception is rethrown.
    TGreed *greed = Greed();
    try {
        result = import.run(fileName, greed);
    } catch (const excel::WorkbookError &e) {
        greed->close();
        ui::messageBox(e.message(), ui::Icon::Warning, ui::Buttons::Ok, {}, this);
        return;
    } catch (...) {
        greed->close();
        throw;
    }
    greed->close();
    // The summary is always shown after run returns. Its icon is Information only when succeeded
    // accepts the result.
    ui::messageBox(ExcelImport::closingMessage(result),
                   ExcelImport::succeeded(result) ? ui::Icon::Information : ui::Icon::Warning,
                   ui::Buttons::Ok, {}, this);
}

namespace {

// The three orders of the parcel list share one dialog.
void askAndExport(TMain *main, const QString &orderColumn)
{
    // Only a non-empty file name leads to an export. The order column is passed through unchanged.
    const QString fileName = ui::getSaveFileName(main, QStringLiteral("Експорт загального переліку об'єктів"),
                                                 QStringLiteral("Текстовые файлы (*.txt)|*.txt"), QStringLiteral("txt"));
    if (!fileName.isEmpty())
        main->ExportObjectList(fileName, orderColumn);
}

}  // namespace

void TMain::N54Click()
{
    // Orders the list by IKN.
    askAndExport(this, QStringLiteral("IKN"));
}

void TMain::N55Click()
{
    // Orders the list by NameUser.
    askAndExport(this, QStringLiteral("NameUser"));
}

void TMain::N56Click()
{
    // Orders the list by Address.
    askAndExport(this, QStringLiteral("Address"));
}

void TMain::ExportObjectList(const QString &fileName, const QString &orderColumn)
{
    if (!DM1())
        return;
    try {
        // A FileError is shown as an error box. Any other exception leaves this method.
        ParcelListExport(*DM1()).write(fileName, orderColumn, Greed());
    } catch (const ParcelListExport::FileError &e) {
        ui::showError(e.message, this);
    }
}

#include "journal/ParcelListExport.h"

#include <QFile>
#include <QLocale>

#include "Cp1251.h"
#include "core/FGreed.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "platform/io/SavedFile.h"

namespace {

// The platform's text of a field: dates as dd.MM.yyyy (with the time when not midnight), numbers
// in plain decimal notation with the decimal comma and no group separators, empty for null.
QString valueText(const ds::Field &field)
{
    if (field.isNull())
        return {};
    if (field.def().type == ds::FieldType::Float) {
        QString text = QString::number(field.asFloat(), 'g', 15);
        return text.replace(QLatin1Char('.'), QLocale().decimalPoint());
    }
    return field.asString();
}

}  // namespace

ParcelListExport::ParcelListExport(TDM1 &dm1) : m_dm1(dm1) {}

const QStringList &ParcelListExport::header()
{
    static const QStringList names{QStringLiteral("Score_Num"), QStringLiteral("Score_Date"),
                                   QStringLiteral("Payment_Date"), QStringLiteral("IKN"),
                                   QStringLiteral("Address"), QStringLiteral("NameUser"),
                                   QStringLiteral("Area"), QStringLiteral("Summ")};
    return names;
}

QString ParcelListExport::line(const QStringList &values)
{
    QStringList clean;
    clean.reserve(values.size());
    for (QString value : values) {
        for (QChar &c : value)
            if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
                c = QLatin1Char(' ');
        clean.append(value);
    }
    return clean.join(QLatin1Char('\t'));
}

int ParcelListExport::write(const QString &path, const QString &orderColumn, TGreed *greed)
{
    // The list is made whole first and takes the file's place only once all of it is on disk:
    // a full disk leaves the file that was there, not half a list.
    QByteArray bytes;
    const auto writeLine = [&](const QStringList &values) {
        bytes += platform::toCp1251(line(values) + QStringLiteral("\r\n"));
    };
    struct Cleanup {
        TDM1 &dm1;
        TGreed *greed;
        ~Cleanup()
        {
            dm1.QbSelect->close();
            if (greed)
                greed->close();
        }
    } cleanup{m_dm1, greed};

    const auto store = [&] {
        QString error;
        if (!platform::writeFileSafely(path, bytes, &error))
            throw FileError{QStringLiteral("Не вдалося записати файл \"%1\": %2").arg(path, error)};
    };
    if (greed)
        greed->show();
    writeLine(header());
    try {
        m_dm1.OpenObjectList(orderColumn);
    } catch (...) {
        // The user is told of the query's error; the file holds the header alone, so that last
        // week's list is not taken for this one.
        store();
        throw;
    }
    ds::DataSet *list = m_dm1.QbSelect;
    if (greed)
        greed->PBar->showRows(list->recordCount());
    int lines = 0;
    QList<ds::Field *> fields;
    for (const QString &name : header())
        fields.append(&list->fieldByName(name));
    for (list->first(); !list->eof(); list->next()) {
        QStringList values;
        for (const ds::Field *field : std::as_const(fields))
            values.append(valueText(*field));
        writeLine(values);
        ++lines;
        if (greed)
            greed->PBar->addProgress();
    }
    store();
    return lines;
}

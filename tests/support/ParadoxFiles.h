#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace ds {
class DataSet;
}

namespace testsupport {

// Creates an empty Paradox table as another program would leave it, for tests of the readers and
// exchanges (the program itself creates none). Columns are (name, type): "A20" alpha of 20,
// "N" number, "$" money, "S" short, "I" long integer, "+" auto-increment, "D" date, "T" time,
// "@" timestamp, "L" logical, "M30" memo with a 30-byte leader, "B20" binary blob. A ".mb" file
// is written beside it when a column needs one.
void createParadoxTable(const QString &path, const QList<QPair<QString, QString>> &columns, int codePage = 1251);

// Empty tables for data sets declared against Paradox files (their declared data fields, in
// order), one per file, leaving out `without`.
void createTablesOf(const QList<ds::DataSet *> &sets, const QString &folder, const QList<ds::DataSet *> &without = {});

// The nine empty tables of a price book as other installations hold them.
void createPriceBook(const QString &folder);

// A file's bytes (empty when it cannot be read), to show that a refused write left it alone.
QByteArray fileBytes(const QString &path);

}  // namespace testsupport

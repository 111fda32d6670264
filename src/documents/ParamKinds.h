#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// How the estimate shows and reads back a parameter's value by its kind code
// (TypeParameter.ID_TypeValue): 0 fraction, 1 integer, 2 yes/no, 3 money, 4 category, 5 scale,
// 6 accuracy class, 7 traverse accuracy, 8 to 10 and 13 areas, 11 and 12 perimeters, 14 parcel
// count, 15 point count.
namespace paramkinds {

// The value as the parameter editor shows it.
QString Show(int kind, double value);

// The number a typed text stands for; nothing when the text does not give one of the kind
// without loss (a class 5, a category 25, "2.5" for an integer, a word that is neither "так" nor
// "ні"), so that the stored value is never silently rewritten.
std::optional<double> Read(int kind, const QString &text);

// The fixed choices the editor offers for a kind (after those of the price catalog).
QStringList FixedChoices(int kind);

// x rounded to 4 decimals, halves to the even neighbour.
double Round4(double x);

}  // namespace paramkinds

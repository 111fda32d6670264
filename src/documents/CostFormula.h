#pragma once

#include <QString>

#include <optional>

// The text helpers of the cost estimate: a note's formula with the parameter's value put in
// place of its "n", the arithmetic the estimate template evaluates on it, and the comparisons
// of a note's condition.
namespace costformula {

// The formula of a note with every "n" that stands as a word of its own replaced by `value`
// ("min" and "ln" keep theirs). A decimal comma between two digits becomes a point; a negative
// value goes in brackets, so "5-n" stays one subtraction.
QString Substitute(const QString &formula, double value);

// The value of a substituted formula: numbers, + - * / ^, brackets and the functions min, max
// (arguments separated by "," or ";"), ln, exp, sqrt, abs, round, trunc. Nothing when the text
// is no such expression or its value is no finite number; `error` then says why.
std::optional<double> Evaluate(const QString &expression, QString *error = nullptr);

// Whether two stored numbers are the same number: price rows and notes hold values typed as
// decimals, which binary floating point keeps only approximately.
bool SameNumber(double a, double b);

// Whether a note with comparison `code` (0 "=", 1 "<>", 2 ">", 3 "<", 4 to 7 the ranges)
// applies to `v`; a missing bound counts as 0, and other codes never apply.
bool NoteApplies(int code, double v, double from, double to);

}  // namespace costformula

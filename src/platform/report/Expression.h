#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace report {

// A template text split into its literal parts and its [expression] parts.
struct TextPart {
    QString text;             // for an expression: what stands between the brackets
    bool expression = false;
};

// Brackets nest, and brackets inside quoted texts do not count; a "[" without its "]" is text.
QList<TextPart> splitText(const QString &text);

// How the translator hands over what an expression refers to; each returns the number the
// JavaScript text uses for it (__h.f(n), __h.v(n), __h.a(n)).
struct ExpressionRefs {
    std::function<int(const QString &dataSet, const QString &field)> field;
    std::function<int(const QString &name)> variable;
    // `argument` is the aggregate's expression as written (empty for COUNT), `band` the data band
    // named as its last argument (empty for the default).
    std::function<int(bool count, const QString &argument, const QString &band)> aggregate;
};

struct TranslatedExpression {
    // What the whole expression is, when it is nothing but one reference; the engine reads those
    // without the script engine.
    enum class Kind { Script, Field, Variable, Aggregate, Page, TotalPages };
    Kind kind = Kind::Script;
    int index = -1;               // Field, Variable, Aggregate
    QString js;                   // the expression as JavaScript (always set)
    bool pageDependent = false;   // it mentions Page or TotalPages
    // Set when the whole expression is a dotted chain of names ("fbAgreement.Score_Num"): the
    // engine reads it as a field when the chain up to the last name is a data set.
    QStringList memberChain;
};

// Translates the template's expression syntax (field and variable references in angle brackets,
// data set."field", single-quoted texts with doubled quotes, SUM and COUNT, Page# and
// TotalPages#) into JavaScript. Throws ScriptError (with `source` as its source) for what cannot
// be translated.
TranslatedExpression translateExpression(const QString &expression, const ExpressionRefs &refs,
                                         const QString &source = {});

}  // namespace report

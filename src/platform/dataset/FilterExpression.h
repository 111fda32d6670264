#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace ds {

// A data set's filter text in the small syntax the program's windows and report scripts write:
//   ID_Kuatu = '1234567890'     Type < 1     Type_Place <> 'д'
//   Type_Place = 'д' Or Type_Place = 'м'     ID_ServiceLnk = Null     (A = 1) And Not (B > 2)
// Parsing checks the syntax only; names are resolved when evaluated.
class FilterExpression {
public:
    // Reads the current row's value of a field by name; throws ds::DataSetError for an
    // unknown field.
    using ValueGetter = std::function<QVariant(const QString &fieldName)>;

    FilterExpression();
    ~FilterExpression();
    FilterExpression(FilterExpression &&) noexcept;
    FilterExpression &operator=(FilterExpression &&) noexcept;

    // Throws ds::DataSetError with a readable message when the text does not parse.
    static FilterExpression parse(const QString &text);

    bool isEmpty() const;
    bool evaluate(const ValueGetter &get) const;
    QStringList fieldNames() const;

    struct Node;

private:
    std::unique_ptr<Node> m_root;
};

}  // namespace ds

#pragma once

#include <QString>
#include <QWidget>

class QLineEdit;

// The four read-only lines an editor shows above its KOATUU code: the names of the area,
// district, council and settlement the code stands for.
class PlaceNames : public QWidget {
    Q_OBJECT
public:
    explicit PlaceNames(QWidget *parent = nullptr);

    // Decodes the code (TDM2::DecodeKuatu) and shows the names; throws what the decoding throws.
    void showCode(const QString &code);
    QLineEdit *line(int i) const { return m_names[i]; }

private:
    QLineEdit *m_names[4] = {};
};

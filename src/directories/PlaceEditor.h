#pragma once

#include <QString>

#include "directories/EditorForm.h"
#include "directories/SimpleLists.h"

class QComboBox;
class QLineEdit;
class PlaceNames;
class QToolButton;

// An editor of a record with an address (a person, a firm): the names the KOATUU code stands
// for above the boxes, the code with its chooser, the street with its list, and the address
// composed from the place, the street and the house numbers. The descriptor's boxes must hold
// ID_Kuatu, ID_Street, Num_House, Num_GrpHouse, Num_Flat and Address.
class PlaceEditor : public EditorForm {
    Q_OBJECT
public:
    struct Texts {
        QString kuatuHint;      // the chooser button's hint
        QString streetHint;     // the street list button's hint
        QString streetFirst;    // the street list asked for before the code is complete
        QString addressHint;    // the composition button's hint
        QString addressAsk;     // the question before an address typed is replaced
    };
    PlaceEditor(const EditorDescriptor &descriptor, const Texts &texts, QWidget *parent);

    int exec() override;

    // The street text and the four names of the header from the record.
    virtual void ShowPlaceNames();
    // The buttons, as a click runs them.
    void pickKuatu();
    void pickStreet();
    void composeAddress();

    QLineEdit *placeName(int line) const;
    QLineEdit *streetText() const { return m_street; }
    QToolButton *kuatuButton() const { return m_kuatuButton; }
    QToolButton *streetButton() const { return m_streetButton; }
    QToolButton *addressButton() const { return m_addressButton; }

protected:
    // A row for a key of a small reference table, chosen through the table's list. The list opens
    // in `listMode`: "Select" makes a double-click choose; opened as a plain list, a double-click
    // edits the row and "Обрати" chooses.
    QComboBox *addListRow(const QString &field, const QString &label, SimpleListKind kind, const QString &listKey,
                          const QString &hint, int row = -1, const QString &listMode = QLatin1String(formmode::Select));

private:
    Texts m_texts;
    PlaceNames *m_names = nullptr;
    QLineEdit *m_street = nullptr;
    QToolButton *m_kuatuButton = nullptr, *m_streetButton = nullptr, *m_addressButton = nullptr;
};

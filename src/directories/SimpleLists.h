#pragma once

#include <QString>

class ListForm;
class QWidget;

// The small reference tables of TDM2, each kept in a list window with its editor.
enum class SimpleListKind {
    TypeDoc,
    Country,
    TypeWorking,
    TypeFirm,
    TypeOrg,
    TypeDec,
    TypePerson,
    TypeBlank,
    TypeActivity,
    TypeStreet,
    TypePlace,
    TypeAgrState,
    TypeWork,
};

// The list of a kind, made on first use as a child of owner (the main window; may be null) and
// kept for the run, like the program's other global windows. Needs DM2().
ListForm *SimpleList(SimpleListKind kind, QWidget *owner);

// Drops every list made so far, with its editor. The main window calls it when it goes, before
// the data modules whose data sets the lists show.
void DestroySimpleLists();

// Opens a list as the main menu does: writes the mode into its hint and shows it modally.
void OpenSimpleList(SimpleListKind kind, const QString &mode, QWidget *owner);

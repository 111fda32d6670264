#pragma once

#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <functional>

class QDialog;
class QString;
class QWidget;

namespace ds {
class BinderGroup;
class DataSet;
}  // namespace ds

namespace ui {

// A save refused for what a box holds (empty where the user must fill it, a text that does not
// read): the message (an error box over `parent`), then the user goes on in the first box it names,
// its tab shown (none: the focus stays).
void refuseUnfilled(const QString &message, QWidget *firstNamed, QWidget *parent);

// A panel floating inside its window (a completion list under a name box) counts as the
// window's pop-up: Esc closes it, and forgets the names it offered until the next typing,
// before the window hears the key.
void closesOnEscape(QWidget *panel);

// One key must not throw a typed record away. An editor makes one of these (a child of the
// window): it remembers the record and what every box of the window shows each time the window
// has shown it and filled its boxes (and again whenever the record is stored while the window
// stays open), and when the window is closed other than by its own buttons (Esc, the close box,
// Alt+F4) with changes since, it asks "Зберегти зміни?":
// "Так" runs the editor's save (which closes the window when the record is stored, and leaves
// it open with its message when not), "Ні" lets the close go on and drop the changes,
// "Скасувати" keeps the window as it is.
class UnsavedChanges : public QObject {
public:
    // `record` answers the edited data set (the data modules may be gone: nullptr then);
    // `binders` are the window's, whose pending input counts as a change.
    UnsavedChanges(QDialog *window, std::function<ds::DataSet *()> record, ds::BinderGroup *binders,
                   std::function<void()> save);

    // The record as the window shows it (done by itself just after each showing).
    void remember();
    // Whether the record is being edited and differs from what remember() saw, a bound box holds
    // input not yet in the record, or any box of the window (bound or copied into the record at
    // save: a date picker, a customer's name, a toggle) shows other than it did then.
    bool changed() const;
    // For a close other than by the buttons: true when the close may go on (nothing changed, or
    // "Ні"); false when the window stays, or when "Так" already closed it by saving.
    bool allowClose();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QDialog> m_window;
    std::function<ds::DataSet *()> m_record;
    QPointer<ds::BinderGroup> m_binders;
    std::function<void()> m_save;
    // Follows the edited record: stored while the window stays open, what the boxes show is
    // what it holds.
    void followRecord(ds::DataSet *set);
    bool boxesChanged() const;

    QVariantList m_shown;
    QHash<QWidget *, QString> m_boxes;   // what each box showed at remember()
    QPointer<ds::DataSet> m_followed;
    QMetaObject::Connection m_stored;
    bool m_wasEditing = false;
    bool m_asking = false;
};

// A window closing: rows typed into its grids edited in place are stored; one that cannot be
// (the reason already shown) is dropped only when the user agrees to lose it. True when the
// window may close.
bool storeTypedGridsOrAsk(QWidget *window);

}  // namespace ui

#pragma once

#include <QDialog>
#include <QList>

#include "data/register/RegisterModule.h"

class QLineEdit;
class QTableWidget;
class QPushButton;
class QRadioButton;
class TListObjUser;

// Finds land objects by subject name, address or cadastral number and positions the land-object
// list on them. The hits stay between uses, so the list's "Продовжити пошук" goes on from them.
class TSeekObject : public QDialog {
    Q_OBJECT
public:
    explicit TSeekObject(TListObjUser *list, QWidget *parent = nullptr);

    void findClick();       // "&Знайти"
    void nextClick();       // "&Продовжити пошук"
    bool hasHits() const { return !m_hits.isEmpty(); }
    bool searched() const { return m_searched; }

    QRadioButton *rbUser = nullptr, *rbAddress = nullptr, *rbIKN = nullptr;
    QLineEdit *edUser = nullptr, *edAddress = nullptr, *edIKN = nullptr;
    QTableWidget *lbResult = nullptr;
    QPushButton *btFind = nullptr, *btNext = nullptr, *btCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void positionOn(int row);

    TListObjUser *m_list;
    QList<TDM1::ObjectHit> m_hits;
    int m_cursor = 0;
    bool m_searched = false;
};

#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QStatusBar;
class QTableView;

namespace ds {
class DataSetModel;
}

// The change log of the record an editor has open. The caller writes the record kind into
// Mode ("agreement", "agrpay" or "agrtax") and shows the window modally; the window takes the
// key from the current row of that kind's register itself.
class TListEvent : public QDialog {
    Q_OBJECT
public:
    explicit TListEvent(QWidget *parent = nullptr);
    ~TListEvent() override;

    QString Mode;

    // "База даних": the kind of record, set when shown.
    QLabel *Label7 = nullptr;
    QTableView *DBGrid1 = nullptr;
    QStatusBar *StatusBar1 = nullptr;

    // The values of the header panel, by field name (for the window's own use and for tests).
    QLabel *headerLabel(const QString &fieldName) const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void FormShow();
    void FormClose();
    void showCurrentEvent();

    ds::DataSetModel *m_model = nullptr;
    QList<QPair<QString, QLabel *>> m_values;
};

// The single instance, created on first use and owned by the application.
TListEvent *ListEvent();

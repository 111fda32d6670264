#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

class TDM1;
class TDM2;
class TDM3;
class TGreed;
class QWidget;

// The import of the previous generation's agreements: each old agreement not yet in the register
// becomes an invoice with its customer and performer (persons, firms, staff, banks and accounts
// found or added), one subject of right with its decision, its parcels and work-progress rows,
// written through the business module's data sets so that their record events apply.
//
// Each old agreement with everything it brings is one transaction: an agreement that fails is
// rolled back whole, named in the summary, and the import goes on with the next one.
class TImportTavo1 {
public:
    struct Summary {
        int imported = 0;
        int present = 0;          // already in the register (same invoice number)
        QStringList skipped;      // "рахунок № …: reason", one per failed agreement
        bool stopped = false;     // the user stopped it
        // "рахунок № …" for each agreement a refused group commit took back (left out of
        // `imported`), and the database's reason; the import stopped there.
        QStringList lost;
        QString lostBecause;
        QString text() const;     // the closing message
    };

    TImportTavo1(TDM1 &dm1, TDM3 &dm3);

    // Opens the old tables in `folder` and imports; throws when a table cannot be opened (nothing
    // is imported then). Closes the old tables and re-reads the register afterwards in any case.
    // `progress` may be null.
    Summary Run(const QString &folder, TGreed *progress);

    // The menu command: asks for "Agreements.DB", runs, shows the summary.
    static void TAVO11Click(QWidget *parent);

    // The steps of one old row, on the current rows of the old tables.
    int ImportOldPeople();
    void AddWorkingIfAbsent(int personKey);
    int ImportOldBankScore();

private:
    void ImportAgreement();
    // Runs the firm step on the current old firm; the new firm's key, 0 when not taken.
    int ImportOldFirm();
    QString OldPlaceKuatu(const QVariant &placeCode) const;
    QString OldFullName() const;
    void CancelPending();

    TDM1 &m_dm1;
    TDM2 &m_dm2;
    TDM3 &m_dm3;
};

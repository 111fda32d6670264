#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

class TDM2;
class TDM4;
class TDM5;
class TGreed;
class QWidget;

namespace ds {
class DataSet;
}

// The price catalog, the parameter kinds and the estimate templates carried between the
// database and a price book (a folder of nine Paradox tables), rows matched by key and copied
// column by column between columns of the same name.
//
// An export reads and converts every row first and only then empties and fills the price book,
// all in one go: when any step fails the price book's files are put back as they were. An
// import keeps the references of the rows it adds consistent: a collection or parameter kind
// that gets a new key here is referred to by that key in the sections, parameters, notes and
// template items it brings.
class TPriceBookExchange {
public:
    struct Result {
        int collections = 0, sections = 0, rows = 0, kinds = 0, templates = 0, items = 0;
        bool stopped = false;
        // The sections a refused group commit took back (left out of the counts) and the
        // database's reason; the import stopped there.
        QStringList lost;
        QString lostBecause;
        QString text(bool exported) const;
    };

    TPriceBookExchange(TDM2 &dm2, TDM4 &dm4, TDM5 &dm5);

    // Both throw with a message naming the table when the price book cannot be used; `progress`
    // may be null.
    Result Export(const QString &folder, TGreed *progress);
    Result Import(const QString &folder, TGreed *progress);

    // The menu commands: "Збірників цін" under "Експорт" and under "Імпорт".
    static void N48Click(QWidget *parent);
    static void N44Click(QWidget *parent);

private:
    // Appends the target's row found by `keys` (or a new one) and copies the source's columns
    // that the target has, leaving out `skip`; `maps` turn old keys into this catalog's keys.
    // With `byName`, a row not found by key is looked for by its name. Returns whether a row was
    // appended.
    bool copyInto(ds::DataSet &target, const QStringList &keys, const QVariantList &keyValues, const ds::DataSet &source,
                  const QStringList &skip, const QSet<QString> &createdKeys, const QString &byName = {});
    void applyMaps(ds::DataSet &target);
    int importKeyed(ds::DataSet &book, ds::DataSet &catalog, const QString &key, QHash<QString, QVariant> &map,
                    TGreed *progress);

    TDM2 &m_dm2;
    TDM4 &m_dm4;
    TDM5 &m_dm5;
    QHash<QString, QVariant> m_serviceMap;   // price-book collection key -> catalog key (as text)
    QHash<QString, QVariant> m_kindMap;      // price-book parameter kind key -> catalog key
};

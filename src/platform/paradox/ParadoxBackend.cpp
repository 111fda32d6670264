#include "ParadoxBackend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "dataset/DataSetError.h"
#include "db/Connection.h"
#include "paradox/ParadoxTable.h"

namespace px {

namespace {

bool sameValue(const QVariant &a, const QVariant &b)
{
    const bool an = !a.isValid() || a.isNull() || (a.typeId() == QMetaType::QString && a.toString().isEmpty());
    const bool bn = !b.isValid() || b.isNull() || (b.typeId() == QMetaType::QString && b.toString().isEmpty());
    if (an || bn)
        return an == bn;
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
        return a.toString() == b.toString();
    if (a.typeId() == QMetaType::QDate || b.typeId() == QMetaType::QDate)
        return a.toDate() == b.toDate();
    if (a.typeId() == QMetaType::QDateTime || b.typeId() == QMetaType::QDateTime)
        return a.toDateTime() == b.toDateTime();
    if (a.typeId() == QMetaType::QByteArray || b.typeId() == QMetaType::QByteArray)
        return a.toByteArray() == b.toByteArray();
    if (a.typeId() == QMetaType::Bool || b.typeId() == QMetaType::Bool)
        return a.toBool() == b.toBool();
    return a.toDouble() == b.toDouble();
}

int compareValues(const QVariant &a, const QVariant &b)
{
    const bool an = !a.isValid() || a.isNull();
    const bool bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    switch (a.typeId()) {
    case QMetaType::QString:
        return a.toString().compare(b.toString(), Qt::CaseInsensitive);
    case QMetaType::QDate:
        return a.toDate() < b.toDate() ? -1 : (b.toDate() < a.toDate() ? 1 : 0);
    case QMetaType::QDateTime:
        return a.toDateTime() < b.toDateTime() ? -1 : (b.toDateTime() < a.toDateTime() ? 1 : 0);
    default: {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    }
}

// Values of a row keyed by column name, laid out in the table's column order.
QVariantList rowFor(const ParadoxTable &t, const QVariantMap &values, const QVariantList &base = {})
{
    QVariantList row = base;
    while (row.size() < t.columns().size())
        row << QVariant();
    for (auto it = values.begin(); it != values.end(); ++it) {
        const int i = t.columnIndex(it.key());
        if (i >= 0)
            row[i] = it.value();
    }
    return row;
}

bool matches(const ParadoxTable &t, const QVariantList &row, const QVariantMap &where)
{
    for (auto it = where.begin(); it != where.end(); ++it) {
        const int i = t.columnIndex(it.key());
        if (i < 0 || !sameValue(row.value(i), it.value()))
            return false;
    }
    return true;
}

// The undo journal of a folder: a line naming its format, then lines "table file<TAB>its copy"
// (bare names in the folder), the copies named after it, and a lock file held by the program
// whose transaction the journal belongs to. Journals of earlier versions lack the first line.
const QString kJournal = QStringLiteral(".tavo-undo");
const QString kJournalLock = QStringLiteral(".tavo-undo.lock");
const QByteArray kJournalFormat = QByteArrayLiteral("tavo2 undo journal 1");

using JournalEntries = QList<QPair<QString, QString>>;

// Why a file could not be written or opened, in words the user reads.
QString reasonOf(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT: return QStringLiteral("на диску немає місця");
    case EFBIG: return QStringLiteral("файл перевищує дозволений розмір");
    case EROFS: return QStringLiteral("носій лише для читання");
    case EACCES:
    case EPERM: return QStringLiteral("немає дозволу на запис");
    default: return QString::fromLocal8Bit(std::strerror(error));
    }
}

[[noreturn]] void writeFailed(const QString &path, int error)
{
    throw ds::DataSetError(QStringLiteral("Не вдалося записати файл \"%1\": %2").arg(QDir::toNativeSeparators(path), reasonOf(error)));
}

[[noreturn]] void foreignJournal(const QString &folder)
{
    throw ds::DataSetError(QStringLiteral("Тека \"%1\" містить журнал відкату змін (\"%2\"), якого ця програма не записувала. "
                                          "Теку не відкрито, у ній нічого не змінено.")
                               .arg(QDir::toNativeSeparators(folder), kJournal));
}

[[noreturn]] void linkedLock(const QString &folder)
{
    throw ds::DataSetError(QStringLiteral("Файл блокування журналу відкату змін (\"%1\") у теці \"%2\" є посиланням на інший файл. "
                                          "Теку не відкрито, у ній нічого не змінено.")
                               .arg(kJournalLock, QDir::toNativeSeparators(folder)));
}

// A journal names at most every table file of a folder, each once, by a name no longer than the
// system allows: one larger than this was not written by the program, and is not read whole.
constexpr qint64 kJournalLimit = 1024 * 1024;

// Flushes a file's or a folder's entries to the disk (errors only mean a power cut may undo it).
void syncToDisk(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Gives `path` the bytes whole or leaves it as it was: written beside it, flushed, then renamed.
// The file beside it is made anew, so that a link left under its name leads nowhere.
void writeDurably(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions = {})
{
    const QString temporary = path + QStringLiteral(".tmp");
    const QByteArray native = QFile::encodeName(temporary);
    ::unlink(native.constData());
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        writeFailed(path, errno);
    QFile f;
    int error = 0;
    errno = 0;
    if (!f.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        error = EIO;
    } else if (f.write(bytes) != bytes.size() || !f.flush() || ::fsync(fd) != 0)
        error = errno ? errno : EIO;
    if (error) {
        f.close();
        ::unlink(native.constData());
        writeFailed(path, error);
    }
    f.close();
    if (permissions)
        QFile::setPermissions(temporary, permissions);
    if (::rename(native.constData(), QFile::encodeName(path).constData()) != 0) {
        error = errno;
        ::unlink(native.constData());
        writeFailed(path, error);
    }
}

QByteArray wholeFile(const QString &path, bool followLinks = true)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW));
    QFile f;
    if (fd < 0 || !f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        throw ds::DataSetError(QStringLiteral("Не вдалося прочитати файл \"%1\"").arg(QDir::toNativeSeparators(path)));
    }
    return f.readAll();
}

// The kind of an entry of the folder without following a link: S_IFREG, S_IFLNK, ...; 0 when
// there is none.
mode_t kindOf(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & S_IFMT;
}

// Why writing `path` would change a file outside the folder, in the user's words; empty when it
// is a file of the folder alone.
QString leadsOutside(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("символьне посилання на \"%1\"").arg(QDir::toNativeSeparators(QFileInfo(path).symLinkTarget()));
    if (st.st_nlink > 1)
        return QStringLiteral("файл, що має ще інші імена (жорсткі посилання)");
    return {};
}

// Gives a copy of the journal a name of its own beside `live` ("<live>.копія", numbered when
// taken), so that the next transaction's copies and the journal's end leave it alone. A name
// given by an earlier attempt is taken again. Empty with errno set when none can be given.
QString keepAside(const QString &copy, const QString &live)
{
    struct stat original {};
    if (::lstat(QFile::encodeName(copy).constData(), &original) != 0)
        return {};
    for (int n = 1; n < 1000; ++n) {
        const QString kept = live + QStringLiteral(".копія") + (n > 1 ? QString::number(n) : QString());
        const QByteArray native = QFile::encodeName(kept);
        if (::link(QFile::encodeName(copy).constData(), native.constData()) == 0)
            return kept;
        if (errno != EEXIST)
            return {};
        struct stat st {};
        if (::lstat(native.constData(), &st) == 0 && st.st_dev == original.st_dev && st.st_ino == original.st_ino)
            return kept;
    }
    errno = EEXIST;
    return {};
}

bool bareName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

// The entries of a journal this program wrote: each a file of a table of the folder, by its bare
// name, that is there (a file, or a link, which earlier versions wrote through), with a copy
// ".tavo-undo.<n>" of the same folder that is no link (a copy not there was never made). False
// for anything else. A copy that shares its bytes with another name (a hard link: the program
// makes each copy anew) is named in `sharedCopy`.
bool readJournal(const QByteArray &text, const QDir &dir, JournalEntries &entries, QString &sharedCopy)
{
    static const QRegularExpression copyName(QStringLiteral("^\\.tavo-undo\\.[1-9][0-9]{0,8}$"));
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.first() == kJournalFormat)
        lines.removeFirst();
    entries.clear();
    for (const QByteArray &line : std::as_const(lines)) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> names = line.split('\t');
        if (names.size() != 2)
            return false;
        const QString live = QString::fromUtf8(names.at(0)), copy = QString::fromUtf8(names.at(1));
        const QString suffix = QFileInfo(live).suffix().toLower();
        if (!bareName(live) || live.toUtf8() != names.at(0) || (suffix != QLatin1String("db") && suffix != QLatin1String("mb"))
            || !copyName.match(copy).hasMatch())
            return false;
        const mode_t kind = kindOf(dir.filePath(live));
        if (kind != S_IFREG && kind != S_IFLNK)
            return false;
        struct stat st {};
        if (::lstat(QFile::encodeName(dir.filePath(copy)).constData(), &st) == 0) {
            if (!S_ISREG(st.st_mode))
                return false;
            if (st.st_nlink > 1) {
                sharedCopy = copy;
                return false;
            }
        }
        entries.append({dir.filePath(live), dir.filePath(copy)});
    }
    return true;
}

// The entries of the folder's journal (a regular file, no link), or a refusal that says why.
JournalEntries journalOf(const QString &folder, const QString &journalPath)
{
    const int fd = ::open(QFile::encodeName(journalPath).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        foreignJournal(folder);
    }
    if (st.st_size > kJournalLimit) {
        ::close(fd);
        throw ds::DataSetError(QStringLiteral("Журнал відкату змін (\"%1\") у теці \"%2\" більший, ніж потрібно будь-якій теці "
                                              "таблиць: його записала не ця програма. Теку не відкрито, у ній нічого не змінено.")
                                   .arg(kJournal, QDir::toNativeSeparators(folder)));
    }
    QFile f;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw ds::DataSetError(QStringLiteral("Не вдалося прочитати файл \"%1\"").arg(QDir::toNativeSeparators(journalPath)));
    }
    const QByteArray text = f.read(kJournalLimit);
    JournalEntries entries;
    QString sharedCopy;
    if (!readJournal(text, QDir(folder), entries, sharedCopy)) {
        if (!sharedCopy.isEmpty())
            throw ds::DataSetError(QStringLiteral("Копія таблиці \"%1\", названа журналом відкату змін у теці \"%2\", має ще інші "
                                                  "імена (жорсткі посилання), тож її вміст може належати файлу поза текою. "
                                                  "Теку не відкрито, у ній нічого не змінено.")
                                       .arg(sharedCopy, QDir::toNativeSeparators(folder)));
        foreignJournal(folder);
    }
    return entries;
}

// Opens (creating) the folder's journal lock without following a link; -1 with errno set.
int openJournalLock(const QDir &dir)
{
    const int fd = ::open(QFile::encodeName(dir.filePath(kJournalLock)).constData(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = ELOOP;
        return -1;
    }
    return fd;
}

}  // namespace

// A write outside a transaction runs as a transaction of its own, so that it too survives a kill.
class ParadoxBackend::WriteUnit {
public:
    explicit WriteUnit(ParadoxBackend &backend) : m_backend(backend), m_own(!backend.inTransaction())
    {
        if (m_own)
            m_backend.begin();
        try {
            m_backend.holdJournalLock();
        } catch (...) {
            if (m_own)
                m_backend.rollback();
            throw;
        }
    }
    ~WriteUnit()
    {
        if (m_own)
            m_backend.rollback();
    }
    void done()
    {
        if (m_own) {
            m_own = false;
            m_backend.commit();
        }
    }

private:
    ParadoxBackend &m_backend;
    bool m_own;
};

ParadoxBackend::ParadoxBackend(const QString &folder)
{
    setFolder(folder);
}

ParadoxBackend::~ParadoxBackend()
{
    // Changes of a transaction never committed go back, as after a kill.
    finishJournal(false);
}

void ParadoxBackend::setFolder(const QString &folder)
{
    QString f = folder;
    while (f.size() > 1 && (f.endsWith(QLatin1Char('/')) || f.endsWith(QLatin1Char('\\'))))
        f.chop(1);
    m_folder = f;
    recoverInterrupted();
}

void ParadoxBackend::recoverInterrupted()
{
    if (m_folder.isEmpty() || !m_levels.empty() || m_journalLock >= 0)
        return;
    const QDir dir(m_folder);
    const QString journalPath = dir.filePath(kJournal);
    const mode_t kind = kindOf(journalPath);
    if (kind == 0)
        return;
    // Looked at before anything in the folder is made, put back or removed.
    JournalEntries entries = journalOf(m_folder, journalPath);
    const int lock = takeJournalLock();
    if (lock < 0) {
        const int error = errno;
        unfinished(QStringLiteral("до теки не можна записати: %1").arg(reasonOf(error)));
    }
    // Read again under the lock: the program it belonged to may have ended it meanwhile.
    const mode_t kindNow = kindOf(journalPath);
    if (kindNow == 0) {
        ::close(lock);
        return;
    }
    try {
        entries = journalOf(m_folder, journalPath);
    } catch (...) {
        ::close(lock);
        throw;
    }
    m_journal = entries;
    m_journalLock = lock;
    QStringList keptAside;
    const QString failure = finishJournal(false, &keptAside);
    if (!failure.isEmpty())
        unfinished(failure);
    // Said once, as the refusal of what was asked: the journal is gone, the next open goes on.
    if (!keptAside.isEmpty())
        throw ds::DataSetError(QStringLiteral("Таблиці теки \"%1\" повернуто до стану перед перерваною зміною, крім тих, чиї файли "
                                              "ведуть до файлів поза текою:\n%2\nФайл поза текою програма не змінює, тож він міг "
                                              "лишитися пошкодженим; його вміст до перерваної зміни збережено у теці в названій копії. "
                                              "Теку знову можна відкривати: повторіть дію.")
                                   .arg(QDir::toNativeSeparators(m_folder), keptAside.join(QLatin1Char('\n'))));
}

void ParadoxBackend::unfinished(const QString &reason) const
{
    throw ds::DataSetError(QStringLiteral("Таблиці теки \"%1\" лишилися після перерваної зміни, і повернути їх до попереднього стану "
                                          "не вдалося (%2). Теку не прочитано і не змінено: таблиці та журнал відкату залишено як є "
                                          "до наступної спроби.")
                               .arg(QDir::toNativeSeparators(m_folder), reason));
}

void ParadoxBackend::busy() const
{
    throw ds::DataSetError(QStringLiteral("Таблиці у теці \"%1\" зараз змінює інша програма; спробуйте пізніше")
                               .arg(QDir::toNativeSeparators(m_folder)));
}

// The folder's journal lock, made and held: -1 with errno when it cannot be made; throws when it
// is a link or another program holds it (its transaction still runs).
int ParadoxBackend::takeJournalLock() const
{
    const int lock = openJournalLock(QDir(m_folder));
    if (lock < 0) {
        if (errno == ELOOP)
            linkedLock(m_folder);
        return -1;
    }
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        ::close(lock);
        busy();
    }
    return lock;
}

// The lock of the folder's journal, taken before a transaction's first change is begun, so that
// a folder that cannot be written is refused as such before any table is opened for writing.
void ParadoxBackend::holdJournalLock()
{
    if (m_journalLock >= 0)
        return;
    const int lock = takeJournalLock();
    if (lock < 0) {
        const int error = errno;
        throw ds::DataSetError(QStringLiteral("До теки \"%1\" не можна записати: %2.")
                                   .arg(QDir::toNativeSeparators(m_folder), reasonOf(error)));
    }
    m_journalLock = lock;
}

// The outermost transaction's copy of a table's files, made once, before its first change.
void ParadoxBackend::keepOnDisk(const QString &dbPath)
{
    Level &outermost = m_levels.front();
    if (outermost.contains(dbPath))
        return;
    const QDir dir(m_folder);
    // A table file that is a link, or has other names, would be written in the place it leads
    // to, outside the folder, and the journal could not put it back there.
    for (const QString &file : ParadoxTable::filesOf(dbPath)) {
        struct stat st {};
        if (::lstat(QFile::encodeName(file).constData(), &st) != 0)
            continue;
        if (S_ISLNK(st.st_mode) || st.st_nlink > 1)
            throw ds::DataSetError(QStringLiteral("Файл \"%1\" таблиці теки \"%2\" %3, тож запис змінив би файл поза текою. "
                                                  "Таблицю не змінено.")
                                       .arg(QFileInfo(file).fileName(), QDir::toNativeSeparators(m_folder),
                                            S_ISLNK(st.st_mode) ? QStringLiteral("є символьним посиланням на інший файл")
                                                                : QStringLiteral("має ще інші імена (жорсткі посилання)")));
    }
    holdJournalLock();
    JournalEntries journal = m_journal;
    for (const QString &file : ParadoxTable::filesOf(dbPath)) {
        const QString copy = dir.filePath(kJournal + QLatin1Char('.') + QString::number(journal.size() + 1));
        writeDurably(copy, wholeFile(file));
        journal.append({file, copy});
    }
    QByteArray text = kJournalFormat + '\n';
    for (const auto &[live, copy] : journal)
        text += QFileInfo(live).fileName().toUtf8() + '\t' + QFileInfo(copy).fileName().toUtf8() + '\n';
    // The journal names a copy only once the copy is whole on disk.
    writeDurably(dir.filePath(kJournal), text);
    syncToDisk(m_folder);
    m_journal = journal;
    outermost.insert(dbPath, {});
}

// Ends the journal: the changed files flushed (keepChanges) or their copies put back, then the
// journal removed (the moment the transaction counts as done) and the copies after it. A copy
// that cannot be put back (disk full) leaves the journal for the next open to try again, and
// its reason is returned; no throw, as rollback runs while another error is on its way.
// A table file that leads outside the folder (earlier versions wrote through links) is neither
// written nor read: its copy is kept under a name of its own, listed in `keptAside`.
QString ParadoxBackend::finishJournal(bool keepChanges, QStringList *keptAside)
{
    if (m_journalLock < 0)
        return {};
    const QDir dir(m_folder);
    QString failure;
    if (keepChanges) {
        for (const auto &[live, copy] : std::as_const(m_journal))
            syncToDisk(live);
    } else {
        for (const auto &[live, copy] : std::as_const(m_journal)) {
            if (kindOf(copy) == 0)
                continue;   // not made before the journal named it: the file was never changed
            const QString outside = leadsOutside(live);
            if (!outside.isEmpty()) {
                const QString kept = keepAside(copy, live);
                if (kept.isEmpty()) {
                    if (failure.isEmpty())
                        failure = QStringLiteral("Не вдалося зберегти копію таблиці \"%1\": %2")
                                      .arg(QFileInfo(live).fileName(), reasonOf(errno));
                } else if (keptAside) {
                    *keptAside << QStringLiteral("\"%1\" (%2): копія — \"%3\"")
                                      .arg(QFileInfo(live).fileName(), outside, QFileInfo(kept).fileName());
                }
                continue;
            }
            try {
                writeDurably(live, wholeFile(copy, false), QFile::permissions(live));
            } catch (const ds::DataSetError &e) {
                if (failure.isEmpty())
                    failure = e.message();
            }
        }
        m_cache.clear();
    }
    syncToDisk(m_folder);
    if (failure.isEmpty()) {
        QFile::remove(dir.filePath(kJournal));
        syncToDisk(m_folder);
        for (const auto &[live, copy] : std::as_const(m_journal))
            QFile::remove(copy);
    }
    m_journal.clear();
    ::close(m_journalLock);
    m_journalLock = -1;
    return failure;
}

bool ParadoxBackend::exists(const QString &table) const
{
    try {
        pathOf(table);
        return true;
    } catch (const ds::DataSetError &) {
        return false;
    }
}

QString ParadoxBackend::pathOf(const QString &table) const
{
    QString wanted = table;
    if (QFileInfo(wanted).suffix().isEmpty())
        wanted += QStringLiteral(".db");
    const QDir dir(m_folder);
    if (dir.exists()) {
        const QString exact = dir.filePath(wanted);
        if (QFileInfo(exact).isFile())
            return exact;
        // Tables written on other systems carry their names in any letter case.
        const QStringList names = dir.entryList(QDir::Files);
        for (const QString &name : names)
            if (name.compare(wanted, Qt::CaseInsensitive) == 0)
                return dir.filePath(name);
    }
    throw ds::DataSetError(QStringLiteral("Таблицю \"%1\" не знайдено у теці \"%2\"")
                               .arg(wanted, QDir::toNativeSeparators(m_folder)));
}

// A table's file, once the folder may be read.
QString ParadoxBackend::usablePath(const QString &table)
{
    recoverInterrupted();
    return pathOf(table);
}

qint64 ParadoxBackend::nextAutoInc(const QString &table)
{
    ParadoxTable t(usablePath(table), ParadoxTable::Access::Read);
    return t.nextAutoInc();
}

int ParadoxBackend::recordCount(const QString &table)
{
    ParadoxTable t(usablePath(table), ParadoxTable::Access::Read);
    return t.recordCount();
}

ParadoxBackend::Cached &ParadoxBackend::cached(const QString &dbPath)
{
    QDateTime modified;
    qint64 size = 0;
    for (const QString &file : ParadoxTable::filesOf(dbPath)) {
        const QFileInfo info(file);
        modified = std::max(modified, info.lastModified());
        size += info.size();
    }
    auto it = m_cache.find(dbPath);
    if (it != m_cache.end() && it->modified == modified && it->size == size)
        return *it;
    Cached c;
    ParadoxTable t(dbPath, ParadoxTable::Access::Read);
    for (const Column &col : t.columns()) {
        c.columns << ds::ResultColumn{col.name, col.type, true};
        c.names << col.name;
    }
    const int n = t.recordCount();
    c.rows.reserve(std::size_t(n));
    for (int r = 0; r < n; ++r)
        c.rows.push_back(t.record(r));
    c.modified = modified;
    c.size = size;
    return *m_cache.insert(dbPath, std::move(c));
}

QList<ds::ResultColumn> ParadoxBackend::beginFetch(const ds::FetchSpec &spec)
{
    if (spec.table.isEmpty())
        throw ds::DataSetError(QStringLiteral("Таблиці Paradox не виконують запитів SQL"));
    recoverInterrupted();
    Cached &t = cached(pathOf(spec.table));
    const auto columnIndex = [&](const QString &name) {
        for (int i = 0; i < t.names.size(); ++i)
            if (t.names[i].compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    const QList<ds::ResultColumn> columns = t.columns;

    m_rows.clear();
    m_next = 0;
    if (spec.linkEquals.isEmpty()) {
        m_rows = t.rows;
    } else {
        QList<int> linkColumns;
        QString indexName, valueKey;
        bool none = false;
        for (const auto &[column, value] : spec.linkEquals) {
            const int i = columnIndex(column);
            if (i < 0)
                throw ds::DataSetError(QStringLiteral("Таблиця \"%1\" не має поля \"%2\"").arg(spec.table, column));
            linkColumns << i;
            indexName += QString::number(i) + QLatin1Char(';');
            none = none || value.isNull() || !value.isValid();
            valueKey += value.toString() + QChar(0x1F);
        }
        if (!none) {
            auto index = t.indexes.find(indexName);
            if (index == t.indexes.end()) {
                QMultiHash<QString, int> built;
                for (int r = 0; r < int(t.rows.size()); ++r) {
                    QString key;
                    for (int i : linkColumns)
                        key += t.rows[std::size_t(r)].value(i).toString() + QChar(0x1F);
                    built.insert(key, r);
                }
                index = t.indexes.insert(indexName, built);
            }
            QList<int> hits = index->values(valueKey);
            std::sort(hits.begin(), hits.end());
            for (int r : hits) {
                // The text key narrows; the values decide (1 and 1.0 are one number).
                bool pass = true;
                for (int k = 0; k < linkColumns.size() && pass; ++k)
                    pass = sameValue(t.rows[std::size_t(r)].value(linkColumns[k]), spec.linkEquals[k].second);
                if (pass)
                    m_rows.push_back(t.rows[std::size_t(r)]);
            }
        }
    }

    struct Key {
        int column;
        bool descending;
    };
    std::vector<Key> keys;
    const QString order = QString(spec.order).replace(QLatin1Char(','), QLatin1Char(';'));
    for (const QString &item : order.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        QStringList words = item.simplified().split(QLatin1Char(' '));
        const int i = columnIndex(words.first());
        if (i < 0)
            throw ds::DataSetError(QStringLiteral("Таблиця \"%1\" не має поля \"%2\" для впорядкування")
                                       .arg(spec.table, words.first()));
        keys.push_back({i, words.size() > 1 && words.at(1).compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0});
    }
    if (!keys.empty())
        std::stable_sort(m_rows.begin(), m_rows.end(), [&](const QVariantList &a, const QVariantList &b) {
            for (const Key &k : keys) {
                const int c = compareValues(a.value(k.column), b.value(k.column));
                if (c != 0)
                    return k.descending ? c > 0 : c < 0;
            }
            return false;
        });
    return columns;
}

bool ParadoxBackend::fetchRow(QVariantList &values)
{
    if (m_next >= m_rows.size())
        return false;
    values = std::move(m_rows[m_next++]);
    return true;
}

void ParadoxBackend::endFetch()
{
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_next = 0;
}

QStringList ParadoxBackend::tableColumns(const QString &table)
{
    ParadoxTable t(usablePath(table), ParadoxTable::Access::Read);
    QStringList names;
    for (const Column &c : t.columns())
        names << c.name;
    return names;
}

// Only the primary key is known from the table file itself ("PR_..." or the table's own name);
// secondary indexes live in files of their own that other programs maintain.
QStringList ParadoxBackend::indexColumns(const QString &table, const QString &index)
{
    if (!index.startsWith(QLatin1String("PR_"), Qt::CaseInsensitive))
        return {};
    ParadoxTable t(usablePath(table), ParadoxTable::Access::Read);
    QStringList names;
    for (int i = 0; i < t.primaryKeyFields() && i < t.columns().size(); ++i)
        names << t.columns().at(i).name;
    return names;
}

void ParadoxBackend::keepBeforeChange(const QString &dbPath)
{
    forget(dbPath);
    keepOnDisk(dbPath);
    if (m_levels.size() == 1 || m_levels.back().contains(dbPath))
        return;
    QList<Snapshot> files;
    for (const QString &path : ParadoxTable::filesOf(dbPath)) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            throw ds::DataSetError(QStringLiteral("Не вдалося прочитати файл \"%1\"").arg(QDir::toNativeSeparators(path)));
        files << Snapshot{path, f.readAll()};
    }
    m_levels.back().insert(dbPath, files);
}

void ParadoxBackend::restore(const QList<Snapshot> &files)
{
    for (const Snapshot &s : files) {
        QFile f(s.path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(s.bytes);
    }
}

void ParadoxBackend::emptyTable(const QString &table)
{
    WriteUnit unit(*this);
    const QString path = pathOf(table);
    {
        ParadoxTable t(path, ParadoxTable::Access::Write);   // exclusive: refused while another holds it
        keepBeforeChange(path);
        t.removeAll();
    }
    unit.done();
}

void ParadoxBackend::appendRows(const QString &table, const QList<QVariantMap> &rows)
{
    WriteUnit unit(*this);
    const QString path = pathOf(table);
    {
        ParadoxTable t(path, ParadoxTable::Access::Write);
        keepBeforeChange(path);
        for (const QVariantMap &values : rows)
            t.append(rowFor(t, values));
    }
    unit.done();
}

QVariant ParadoxBackend::insertRow(const QString &table, const QVariantMap &values, const QString &identityColumn)
{
    WriteUnit unit(*this);
    const QString path = pathOf(table);
    QVariant identity;
    {
        ParadoxTable t(path, ParadoxTable::Access::Write);
        keepBeforeChange(path);
        QVariantList stored;
        t.append(rowFor(t, values), &stored);
        const int i = identityColumn.isEmpty() ? -1 : t.columnIndex(identityColumn);
        if (i >= 0)
            identity = stored.value(i);
    }
    unit.done();
    return identity;
}

int ParadoxBackend::updateRows(const QString &table, const QVariantMap &where, const QVariantMap &values)
{
    WriteUnit unit(*this);
    const QString path = pathOf(table);
    std::vector<std::pair<int, QVariantList>> changed;
    {
        ParadoxTable t(path, ParadoxTable::Access::Write);
        keepBeforeChange(path);
        // Every record is read before the first write: the library does not read back what it
        // wrote through the same handle.
        for (int r = 0; r < t.recordCount(); ++r) {
            const QVariantList row = t.record(r);
            if (matches(t, row, where))
                changed.emplace_back(r, rowFor(t, values, row));
        }
        for (const auto &[r, row] : changed)
            t.update(r, row);
    }
    unit.done();
    return int(changed.size());
}

int ParadoxBackend::deleteRows(const QString &table, const QVariantMap &where)
{
    WriteUnit unit(*this);
    const QString path = pathOf(table);
    std::vector<int> doomed;
    {
        ParadoxTable t(path, ParadoxTable::Access::Write);
        keepBeforeChange(path);
        for (int r = 0; r < t.recordCount(); ++r)
            if (matches(t, t.record(r), where))
                doomed.push_back(r);
        t.removeRecords(doomed);
    }
    unit.done();
    return int(doomed.size());
}

QVariantMap ParadoxBackend::readRow(const QString &table, const QVariantMap &key)
{
    ParadoxTable t(usablePath(table), ParadoxTable::Access::Read);
    const int n = t.recordCount();
    for (int r = 0; r < n; ++r) {
        const QVariantList row = t.record(r);
        if (!matches(t, row, key))
            continue;
        QVariantMap out;
        for (int i = 0; i < t.columns().size(); ++i)
            out.insert(t.columns().at(i).name, row.value(i));
        return out;
    }
    return {};
}

qlonglong ParadoxBackend::nextNumber(const QString &table, const QString &column)
{
    ParadoxTable t(usablePath(table), ParadoxTable::Access::Read);
    const int i = t.columnIndex(column);
    if (i < 0)
        throw ds::DataSetError(QStringLiteral("Таблиця \"%1\" не має поля \"%2\"").arg(table, column));
    qlonglong max = 0;
    for (int r = 0; r < t.recordCount(); ++r)
        max = std::max(max, t.record(r).value(i).toLongLong());
    return max + 1;
}

void ParadoxBackend::begin()
{
    if (m_levels.empty())
        recoverInterrupted();
    m_levels.emplace_back();
}

void ParadoxBackend::commit()
{
    if (m_levels.empty())
        throw ds::DataSetError(QStringLiteral("Підтвердження без відкритої транзакції"));
    Level done = std::move(m_levels.back());
    m_levels.pop_back();
    if (!m_levels.empty()) {
        // The outer level must still be able to put back what this one changed.
        for (auto it = done.begin(); it != done.end(); ++it)
            if (!m_levels.back().contains(it.key()))
                m_levels.back().insert(it.key(), it.value());
        return;
    }
    m_participants.clear();
    finishJournal(true);
}

void ParadoxBackend::rollback()
{
    if (m_levels.empty())
        return;
    const Level undone = std::move(m_levels.back());
    m_levels.pop_back();
    for (auto it = undone.begin(); it != undone.end(); ++it) {
        restore(it.value());
        forget(it.key());
    }
    if (m_levels.empty()) {
        finishJournal(false);
        const auto participants = m_participants;
        m_participants.clear();
        for (db::TransactionParticipant *p : participants)
            p->transactionRolledBack();
    }
}

void ParadoxBackend::enlist(db::TransactionParticipant *participant)
{
    if (!m_participants.contains(participant))
        m_participants << participant;
}

void ParadoxBackend::delist(db::TransactionParticipant *participant)
{
    m_participants.removeAll(participant);
}

}  // namespace px

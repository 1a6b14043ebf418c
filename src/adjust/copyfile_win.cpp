// The copy's file on Windows: the toolkit's QSaveFile beside the log, put
// in place only once complete, and only where no file came meanwhile that
// nobody agreed to replace.

#include "copyfile.h"

#include "fileaccess.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <QCoreApplication>
#include <QSaveFile>

#include <atomic>

namespace quarnel {

namespace {

const char kFolderInTheWay[] = "a folder of that name is in the way";

// A hidden name of its own beside `path`, free when asked.
QString hiddenNameBeside(const QString &path)
{
    const QString folder = folderOf(path);
    for (int i = 0;; ++i) {
        static std::atomic<unsigned> counter{0};
        const unsigned number = unsigned(QCoreApplication::applicationPid()) * 7919u + ++counter;
        const QString name = QStringLiteral("%1/.quarnel-%2").arg(folder).arg(number % 2176782336u, 6, 36, QLatin1Char('0'));
        if (!QFileInfo::exists(name) || i == 100)
            return name;
    }
}

// The toolkit's QSaveFile, after the earlier copy is free to be replaced.
// QSaveFile writes through a link to where it leads: where a link stands
// at the copy's place, the copy is saved under a hidden name, and takes the
// link's place only as it is committed.
class SaveFileCopy : public CopyFile
{
public:
    explicit SaveFileCopy(const CopyPlace &place)
        : m_savedAs(place.agreed.kind == CopyOccupant::Link ? hiddenNameBeside(place.path) : place.path),
          m_file(m_savedAs), m_place(place)
    {
    }

    bool open(QString *problem)
    {
        // Unbuffered: the run writes in large blocks of its own, and a
        // write that fails part way says why when it is tried again.
        if (m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return true;
        *problem = QFileInfo(m_place.path).isDir() ? QLatin1String(kFolderInTheWay) : m_file.errorString();
        return false;
    }
    QIODevice &device() override { return m_file; }
    // Its commit flushes the file whatever was flushed before, and Wine's
    // server flushes one file at a time whichever thread asks: a flush of
    // its own ahead would only double the wait.
    QString syncAhead() override { return m_file.flush() ? QString() : m_file.errorString(); }
    bool nameWaitsForFolderSync() const override { return false; }
    Commit commit(QString *problem) override
    {
        // QSaveFile replaces whatever stands there: only the entry agreed
        // on, or none, may, checked as the copy takes its place.
        const FileIdentity now = identityOf(m_place.path);
        const bool occupied = now != FileIdentity() || QFileInfo::exists(m_place.path)
                              || QFileInfo(m_place.path).isSymLink();
        if (occupied && (m_place.agreed.kind == CopyOccupant::None || now != m_place.agreed.identity)) {
            drop();
            return PlaceTaken;
        }
        // The earlier copy may be held for a moment by another program.
        *problem = occupied && m_savedAs == m_place.path ? waitUntilReplaceable(m_place.path) : QString();
        if (!problem->isEmpty()) {
            drop();
            return Failed;
        }
        if (!m_file.commit()) {
            *problem = m_file.errorString();
            return Failed;
        }
        return m_savedAs == m_place.path ? Placed : replaceLink(problem);
    }

private:
    void drop()
    {
        m_file.cancelWriting();
        m_file.commit(); // only removes what was written
    }
    Commit replaceLink(QString *problem)
    {
        QFile saved(m_savedAs);
        if (QFile::exists(m_place.path) || QFileInfo(m_place.path).isSymLink())
            QFile::remove(m_place.path);
        if (saved.rename(m_place.path))
            return Placed;
        *problem = saved.errorString();
        saved.remove();
        return Failed;
    }

    const QString m_savedAs;
    QSaveFile m_file;
    const CopyPlace m_place;
};

} // namespace

std::unique_ptr<CopyFile> createCopyFile(const CopyPlace &place, QString *problem)
{
    std::unique_ptr<SaveFileCopy> file(new SaveFileCopy(place));
    if (!file->open(problem))
        return nullptr;
    return file;
}

} // namespace quarnel

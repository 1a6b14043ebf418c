#ifndef QUARNEL_EXFATMOUNT_H
#define QUARNEL_EXFATMOUNT_H

// An exFAT file system of its own, as on a technician's USB stick: an
// image in a scratch folder, mounted through FUSE as Linux mounts a stick
// without the kernel's own exFAT. It keeps no owners or permissions and
// takes names without their case. Only root may mount it, and only where
// exfatprogs, exfat-fuse and loop devices are to be had.

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#ifdef Q_OS_UNIX
#include <unistd.h>

namespace testsupport {

class ExfatMount
{
public:
    ExfatMount()
    {
        if (::geteuid() != 0) {
            m_problem = QStringLiteral("mounting a file system needs root");
            return;
        }
        if (!m_scratch.isValid() || QStandardPaths::findExecutable(QStringLiteral("mkfs.exfat")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("mount.exfat-fuse")).isEmpty()) {
            m_problem = QStringLiteral("exfatprogs and exfat-fuse are not installed");
            return;
        }
        const QString image = m_scratch.filePath(QStringLiteral("stick.img"));
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(64 << 20)) {
            m_problem = QStringLiteral("cannot make an image");
            return;
        }
        file.close();
        QString device;
        m_path = m_scratch.filePath(QStringLiteral("stick"));
        if (!QDir().mkpath(m_path) || !run(QStringLiteral("mkfs.exfat"), {image})
            || !run(QStringLiteral("losetup"), {QStringLiteral("-f"), QStringLiteral("--show"), image}, &device)) {
            m_problem = QStringLiteral("cannot make an exFAT image on a loop device here");
            return;
        }
        m_device = device.trimmed();
        if (!run(QStringLiteral("mount.exfat-fuse"), {m_device, m_path})) {
            m_problem = QStringLiteral("cannot mount exFAT through FUSE here");
            return;
        }
        m_mounted = true;
    }
    ~ExfatMount()
    {
        if (m_mounted)
            run(QStringLiteral("umount"), {m_path});
        if (!m_device.isEmpty())
            run(QStringLiteral("losetup"), {QStringLiteral("-d"), m_device});
    }
    ExfatMount(const ExfatMount &) = delete;
    ExfatMount &operator=(const ExfatMount &) = delete;

    // Empty when mounted; else why not, to skip the test with.
    QString problem() const { return m_problem; }
    QString path() const { return m_path; }

private:
    static bool run(const QString &program, const QStringList &arguments, QString *out = nullptr)
    {
        QProcess process;
        process.start(program, arguments);
        if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit
            || process.exitCode() != 0)
            return false;
        if (out)
            *out = QString::fromLocal8Bit(process.readAllStandardOutput());
        return true;
    }

    QTemporaryDir m_scratch;
    QString m_path;
    QString m_device;
    QString m_problem;
    bool m_mounted = false;
};

} // namespace testsupport

#endif // Q_OS_UNIX

#endif

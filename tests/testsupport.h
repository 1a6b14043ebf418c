#ifndef QUARNEL_TESTSUPPORT_H
#define QUARNEL_TESTSUPPORT_H

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QString>
#include <QTextCodec>

namespace testsupport {

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QString fixture(const char *name)
{
    return QStringLiteral(QUARNEL_FIXTURES "/") + QLatin1String(name);
}

// Numbers and text must not depend on the machine the tests run on.
inline void pinLocale()
{
    QLocale::setDefault(QLocale::c());
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
}

// Names of the entries in `dir`, hidden ones included (leftover temporary files).
inline QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                               QDir::Name);
}

} // namespace testsupport

#endif

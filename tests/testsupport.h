#ifndef QUARNEL_TESTSUPPORT_H
#define QUARNEL_TESTSUPPORT_H

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QString>
#include <QtEndian>

#include "textencoding.h"

namespace testsupport {

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

// A copy that the program wrote, with the platform's line endings turned
// back into line feeds: on Windows every line ends in CR LF, and a copy holds
// no other carriage return, since they are dropped from the log's lines.
inline QByteArray readCopy(const QString &path)
{
    QByteArray bytes = readBytes(path);
#ifdef Q_OS_WIN
    QByteArray lineFeeds = bytes;
    lineFeeds.replace("\r\n", "\n");
    if (lineFeeds.count('\r') != 0 || lineFeeds.count('\n') != bytes.count('\n'))
        return "<not CR LF throughout>" + bytes;
    bytes = lineFeeds;
#endif
    return bytes;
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
    quarnel::useUtf8AsSystemEncoding();
}

// `text` in UTF-16 or UTF-32 (`unitBytes` 2 or 4), little or big endian,
// after a byte-order mark.
inline QByteArray wideText(const QString &text, int unitBytes, bool littleEndian)
{
    const QString marked = QChar(QChar::ByteOrderMark) + text;
    QByteArray out;
    auto put = [&](quint32 unit) {
        for (int i = 0; i < unitBytes; ++i) {
            const int shift = 8 * (littleEndian ? i : unitBytes - 1 - i);
            out += char((unit >> shift) & 0xff);
        }
    };
    if (unitBytes == 2) {
        for (const QChar c : marked)
            put(c.unicode());
    } else {
        for (const uint c : marked.toUcs4())
            put(c);
    }
    return out;
}

// Names of the entries in `dir`, hidden ones included (leftover temporary files).
inline QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                               QDir::Name);
}

} // namespace testsupport

#endif

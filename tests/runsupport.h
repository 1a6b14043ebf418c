#ifndef QUARNEL_RUNSUPPORT_H
#define QUARNEL_RUNSUPPORT_H

// What the tests of the file-level run share: a small log and its copy,
// answers given from a script, the copy by the rule's plainest form, and a
// scratch folder.

#include "adjustmentrun.h"
#include "linerule.h"
#include "reference.h"
#include "testsupport.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

namespace runsupport {

inline const QByteArray kLog = "Halcyra recorder\nConditions log\nDate\tTemperature\tHumidity\n"
                        "2015-10-27 10:00\t20\t55\t1013\n";
inline const QByteArray kAdjusted = "Halcyra recorder\nConditions log\nDate\tTemperature\tHumidity\n"
                             "2015-10-27 10:00\t16.1\t55\n";

class ScriptedAnswers : public quarnel::RunDelegate
{
public:
    bool replace = true;
    bool proceed = true;
    QStringList asked;

    bool replaceExistingCopy(const QString &outputPath) override
    {
        asked << QLatin1String("replace ") + outputPath;
        return replace;
    }
    bool adjustUnrecognisedFile(const QString &inputPath) override
    {
        asked << QLatin1String("proceed ") + inputPath;
        return proceed;
    }
};

// Answers as ScriptedAnswers, and asks the run to stop from the
// (`stopAfter` + 1)th time it looks for a stop on.
class StoppingAnswers : public ScriptedAnswers
{
public:
    explicit StoppingAnswers(int stopAfter) : m_stopAfter(stopAfter) {}
    int stopChecks = 0;
    bool stopRequested() override { return ++stopChecks > m_stopAfter; }

private:
    int m_stopAfter;
};

// The copy of `plain`, an ASCII-compatible log without a byte-order mark,
// by the reference.
inline QByteArray referenceCopy(const QByteArray &plain)
{
    return reference::adjustLog(plain).copy;
}

// A new folder for each test function, removed after it.
class ScratchDir
{
public:
    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    QString write(const QString &name, const QByteArray &bytes) const
    {
        const QString path = m_dir.filePath(name);
        if (!testsupport::writeBytes(path, bytes))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private:
    QTemporaryDir m_dir;
};

} // namespace runsupport

#endif

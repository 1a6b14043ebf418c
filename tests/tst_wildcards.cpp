// Windows' wildcards in the batch command's arguments, expanded as its
// console programs expand them: sorted, files at the end, folders between.

#include "testsupport.h"
#include "wildcards.h"

#include <QtTest>

using quarnel::expandWildcards;

class TestWildcards : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void expands_data();
    void expands();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestWildcards::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    const QDir dir(m_dir->path());
    for (const char *folder : {"site-b", "site-a", "site-c.txt", "empty"})
        QVERIFY(dir.mkpath(QLatin1String(folder)));
    for (const char *file : {"site-b/quarnel.txt", "site-a/quarnel.txt", "site-a/quarnel_adjusted.txt",
                             "site-a/notes.log", "top.txt", "Top2.txt"})
        QVERIFY(testsupport::writeBytes(dir.filePath(QLatin1String(file)), "x"));
}

void TestWildcards::expands_data()
{
    QTest::addColumn<QString>("pattern"); // under the test's folder
    QTest::addColumn<QStringList>("files");

    QTest::newRow("no pattern") << "site-a/quarnel.txt" << QStringList{"site-a/quarnel.txt"};
    QTest::newRow("no pattern, no file") << "missing.txt" << QStringList{"missing.txt"};
    QTest::newRow("every folder's log") << "*/quarnel.txt" << QStringList{"site-a/quarnel.txt", "site-b/quarnel.txt"};
    QTest::newRow("files only at the end") << "*.txt" << QStringList{"top.txt", "Top2.txt"};
    QTest::newRow("question mark") << "site-?/quarnel*.txt"
                                   << QStringList{"site-a/quarnel.txt", "site-a/quarnel_adjusted.txt",
                                                  "site-b/quarnel.txt"};
    QTest::newRow("backslashes") << "site-*\\quarnel.txt" << QStringList{"site-a/quarnel.txt", "site-b/quarnel.txt"};
    QTest::newRow("nothing matches") << "*/missing*.txt" << QStringList();
}

void TestWildcards::expands()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, files);
    const QString root = m_dir->path() + QLatin1Char('/');
    QStringList expected;
    for (const QString &file : files)
        expected << root + file;
    if (!quarnel::hasWildcards(pattern))
        expected = QStringList{root + pattern};

    QCOMPARE(expandWildcards(root + pattern), expected);
}

QTEST_GUILESS_MAIN(TestWildcards)
#include "tst_wildcards.moc"

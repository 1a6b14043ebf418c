// Windows' wildcards in the batch command's arguments, expanded as its
// console programs expand them: sorted, files at the end, folders between.

#include "testsupport.h"
#include "wildcards.h"

#include <QtTest>

using quarnel::expandWildcards;

// Tests that wildcard expansion finds the expected paths in a small folder tree that is rebuilt
// before each test. Each row of expands gives a pattern relative to that tree and the matches it
// must yield. The test prefixes both with the tree's root, and an argument without wildcards must
// come back unchanged whether or not it exists. The long-path rows check that hasWildcards rejects
// such arguments and that expansion returns the path without its long-path prefix.
class TestWildcards : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void expands_data();
    void expands();
    void longAndDevicePathsAreNoPatterns_data();
    void longAndDevicePathsAreNoPatterns();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestWildcards::init()
{
    // init runs before every data row, so resetting here drops the previous row's folder and each
    // row starts from the same tree.
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    const QDir dir(m_dir->path());
    for (const char *folder : {"site-b", "site-a", "site-c.txt", "empty", "brackets/Site [1]", "brackets/Site 1"})
        QVERIFY(dir.mkpath(QLatin1String(folder)));
    for (const char *file : {"site-b/quarnel.txt", "site-a/quarnel.txt", "site-a/quarnel_adjusted.txt",
                             "site-a/notes.log", "top.txt", "Top2.txt", "brackets/site[1].txt", "brackets/site1.txt",
                             "brackets/Site [1]/quarnel.txt", "brackets/Site 1/quarnel.txt"})
        QVERIFY(testsupport::writeBytes(dir.filePath(QLatin1String(file)), "x"));
}

void TestWildcards::expands_data()
{
    QTest::addColumn<QString>("pattern"); // under the test's folder
    QTest::addColumn<QStringList>("files");

    QTest::newRow("no pattern") << "site-a/quarnel.txt" << QStringList{"site-a/quarnel.txt"};
    QTest::newRow("no pattern, no file") << "missing.txt" << QStringList{"missing.txt"};
    QTest::newRow("every folder's log") << "*/quarnel.txt" << QStringList{"site-a/quarnel.txt", "site-b/quarnel.txt"};
    // The folder site-c.txt fits the pattern but is left out. top.txt comes before Top2.txt
    // because the order ignores case: "top." sorts before "top2" since '.' precedes '2'.
    QTest::newRow("files only at the end") << "*.txt" << QStringList{"top.txt", "Top2.txt"};
    QTest::newRow("question mark") << "site-?/quarnel*.txt"
                                   << QStringList{"site-a/quarnel.txt", "site-a/quarnel_adjusted.txt",
                                                  "site-b/quarnel.txt"};
    // A backslash works as a separator too, and the results come back with forward slashes.
    QTest::newRow("backslashes") << "site-*\\quarnel.txt" << QStringList{"site-a/quarnel.txt", "site-b/quarnel.txt"};
    // Unlike a plain name, a pattern that matches nothing yields an empty list rather than the
    // pattern itself.
    QTest::newRow("nothing matches") << "*/missing*.txt" << QStringList();
    // Brackets are letters, as in cmd's own dir, not a set of characters.
    QTest::newRow("brackets") << "brackets/site[1]*.txt" << QStringList{"brackets/site[1].txt"};
    QTest::newRow("brackets in a folder") << "brackets/Site [1]*/quarnel.txt"
                                          << QStringList{"brackets/Site [1]/quarnel.txt"};
    // Matching ignores case, and site[1].txt is not matched because ? stands for one character,
    // not three.
    QTest::newRow("letter case") << "brackets/SITE?.TXT" << QStringList{"brackets/site1.txt"};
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

// Windows' long paths and device paths stand as they are: the "?" of
// \\?\ is no pattern, nor is anything after it.
void TestWildcards::longAndDevicePathsAreNoPatterns_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("file");
    QTest::newRow("long path") << "\\\\?\\C:\\logs\\clean.txt" << "C:\\logs\\clean.txt";
    QTest::newRow("long path with a star") << "\\\\?\\C:\\logs\\*.txt" << "C:\\logs\\*.txt";
    // The UNC form loses its prefix and becomes an ordinary share path starting with two
    // backslashes.
    QTest::newRow("long path of a share") << "\\\\?\\UNC\\station\\logs\\a.txt" << "\\\\station\\logs\\a.txt";
    QTest::newRow("device") << "\\\\.\\COM1" << "\\\\.\\COM1";
}

void TestWildcards::longAndDevicePathsAreNoPatterns()
{
    QFETCH(QString, argument);
    QFETCH(QString, file);
    QVERIFY(!quarnel::hasWildcards(argument));
    QCOMPARE(expandWildcards(argument), QStringList{file});
}

QTEST_GUILESS_MAIN(TestWildcards)
#include "tst_wildcards.moc"

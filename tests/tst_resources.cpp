// The compiled-in icon: where it sits, how it is stored, and what it holds.

#include "temperature.h"
#include "testsupport.h"

#include <QtTest>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QResource>
#include <QtEndian>

namespace {
// The resource path that every test here opens.
const char kIconPath[] = ":/quarnelAdjuster_Icon.ico";
}

class TestResources : public QObject
{
    Q_OBJECT

private slots:
    void iconIsTheOnlyResourceAtTheRoot();
    void iconDirectory_data();
    void iconDirectory();
    void iconOffersEverySize();
    void correctionPictureMatchesProgram();
};

void TestResources::iconIsTheOnlyResourceAtTheRoot()
{
    // Qt's own resources live in directories of their own.
    QCOMPARE(QDir(QStringLiteral(":/")).entryList(QDir::Files),
             QStringList(QStringLiteral("quarnelAdjuster_Icon.ico")));
    // The icon must be stored uncompressed; from Qt 5.13 this is checked through
    // compressionAlgorithm, and on older versions through isCompressed.
    const QResource resource(QString::fromLatin1(kIconPath));
    QVERIFY(resource.isValid());
#if QT_VERSION >= QT_VERSION_CHECK(5, 13, 0)
    QCOMPARE(resource.compressionAlgorithm(), QResource::NoCompression);
#else
    QVERIFY(!resource.isCompressed());
#endif
    // The embedded bytes must be identical to the icon file in the source tree.
    QCOMPARE(testsupport::readBytes(QString::fromLatin1(kIconPath)),
             testsupport::readBytes(QStringLiteral(QUARNEL_SOURCE_DIR "/resources/quarnelAdjuster_Icon.ico")));
}

void TestResources::iconDirectory_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("bits");
    QTest::addColumn<bool>("png");

    // There are ten directory entries, five sizes twice over: entries 0 to 4 are 8-bit and entries
    // 5 to 9 are 32-bit. Only the 256-pixel entries are PNG; for example, i = 7 gives the row
    // "entry 8" with 32 pixels, 32 bits and no PNG.
    const int sizes[] = {256, 48, 32, 24, 16};
    for (int i = 0; i < 10; ++i) {
        const int size = sizes[i % 5];
        QTest::newRow(qPrintable(QStringLiteral("entry %1").arg(i + 1))) << i << size << (i < 5 ? 8 : 32) << (size == 256);
    }
}

void TestResources::iconDirectory()
{
    QFETCH(int, entry);
    QFETCH(int, size);
    QFETCH(int, bits);
    QFETCH(bool, png);

    const QByteArray ico = testsupport::readBytes(QString::fromLatin1(kIconPath));
    const auto *data = reinterpret_cast<const uchar *>(ico.constData());
    // The 6-byte header and ten 16-byte directory entries must fit inside the file.
    QVERIFY(ico.size() > 6 + 16 * 10);
    QCOMPARE(qFromLittleEndian<quint16>(data + 2), quint16(1)); // icon, not cursor
    QCOMPARE(qFromLittleEndian<quint16>(data + 4), quint16(10));

    const uchar *dir = data + 6 + 16 * entry;
    // A width or height byte of 0 stands for 256.
    QCOMPARE(dir[0] == 0 ? 256 : int(dir[0]), size);
    QCOMPARE(dir[1] == 0 ? 256 : int(dir[1]), size);
    QCOMPARE(int(qFromLittleEndian<quint16>(dir + 6)), bits);
    const quint32 length = qFromLittleEndian<quint32>(dir + 8);
    const quint32 offset = qFromLittleEndian<quint32>(dir + 12);
    // The image an entry points to must lie wholly inside the file.
    QVERIFY(offset + length <= quint32(ico.size()));
    const QByteArray image = ico.mid(int(offset), int(length));

    if (png) {
        QVERIFY(image.startsWith("\x89PNG\r\n\x1a\n"));
        // Offset 24 is reached as 8 signature bytes, then 4 bytes of chunk length, 4 of chunk
        // type, 4 of width and 4 of height.
        QCOMPARE(int(image[24]), 8); // bits per channel
        QCOMPARE(int(image[25]), 6); // RGBA
        const QImage decoded = QImage::fromData(image, "PNG");
        QCOMPARE(decoded.size(), QSize(size, size));
        QVERIFY(decoded.hasAlphaChannel());
    } else {
        // BITMAPINFOHEADER: the height counts the colour image and its mask.
        QCOMPARE(qFromLittleEndian<quint32>(image.constData()), quint32(40));
        QCOMPARE(qFromLittleEndian<qint32>(image.constData() + 4), size);
        QCOMPARE(qFromLittleEndian<qint32>(image.constData() + 8), 2 * size);
        QCOMPARE(int(qFromLittleEndian<quint16>(image.constData() + 14)), bits);
        QCOMPARE(qFromLittleEndian<quint32>(image.constData() + 16), quint32(0)); // uncompressed
        // Rows are padded to 4 bytes; every size here is a multiple of 4, so an 8-bit row is
        // exactly size bytes.
        const int stride = bits == 8 ? (size + 3) / 4 * 4 : 4 * size;
        // The mask has one bit per pixel, with rows padded to 32 bits; a 24-pixel row needs
        // (24+31)/32*4 = 4 bytes.
        const int mask = (size + 31) / 32 * 4 * size;
        const int palette = bits == 8 ? 256 * 4 : 0;
        // For example, a 16-pixel 8-bit entry needs 40 + 1024 + 256 + 64 = 1384 bytes.
        QCOMPARE(int(length), 40 + palette + stride * size + mask);
    }
}

void TestResources::iconOffersEverySize()
{
    const QIcon icon(QString::fromLatin1(kIconPath));
    const QList<QSize> sizes = icon.availableSizes();
    for (int side : {16, 24, 32, 48, 256})
        QVERIFY2(sizes.contains(QSize(side, side)), qPrintable(QString::number(side)));
    QImageReader reader(QString::fromLatin1(kIconPath));
    QCOMPARE(reader.imageCount(), 10);
    // The artwork is not blank at the smallest size.
    const QImage small = icon.pixmap(16, 16).toImage();
    int opaque = 0;
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x)
            opaque += qAlpha(small.pixel(x, y)) > 128;
    // More than 100 of the 256 pixels must be mostly opaque.
    QVERIFY(opaque > 100);
}

// QTEST_MAIN creates a GUI application object, which the pixmap built in iconOffersEverySize
// requires.
QTEST_MAIN(TestResources)
// docs/correction.png carries the values it was drawn from; they must still
// be what the program writes (tools/make_correction_plot.sh redraws it).
void TestResources::correctionPictureMatchesProgram()
{
    const QImage picture(QStringLiteral(QUARNEL_SOURCE_DIR "/docs/correction.png"));
    QVERIFY(!picture.isNull());
    QString expected;
    // The expected text has one "reading, tab, corrected value" line for each whole reading from
    // -40 to 60, 101 lines in all; the line for 0 is "0\t-2.9".
    for (int reading = -40; reading <= 60; ++reading) {
        expected += QStringLiteral("%1\t%2\n").arg(reading).arg(
            QString::asprintf("%.1f", quarnel::correctTemperature(float(reading))));
    }
    QCOMPARE(picture.text(QStringLiteral("Readings")), expected);
}

#include "tst_resources.moc"

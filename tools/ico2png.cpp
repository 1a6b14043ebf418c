// Writes the images of an ICO file as PNG files, one a size, taking the image
// with the most colours where a size comes twice:
//   ico2png ICON.ico OUTPUT_DIR NAME
// writes OUTPUT_DIR/<size>x<size>/apps/NAME.png, the hicolor theme's layout,
// so that the desktop icons are always the program's own icon.

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QMap>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: ico2png ICON.ico OUTPUT_DIR NAME\n");
        return 2;
    }
    QImageReader reader(args.at(1), "ico");
    QMap<int, QImage> best;
    for (int i = 0; i < reader.imageCount(); ++i) {
        if (!reader.jumpToImage(i)) {
            std::fprintf(stderr, "ico2png: cannot reach image %d of %s\n", i, qPrintable(args.at(1)));
            return 1;
        }
        const QImage image = reader.read();
        if (image.isNull() || image.width() != image.height()) {
            std::fprintf(stderr, "ico2png: cannot read image %d of %s\n", i, qPrintable(args.at(1)));
            return 1;
        }
        QImage &kept = best[image.width()];
        if (kept.isNull() || image.depth() > kept.depth())
            kept = image;
    }
    for (auto it = best.constBegin(); it != best.constEnd(); ++it) {
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(args.at(2)).arg(it.key());
        const QString file = dir + QLatin1Char('/') + args.at(3) + QLatin1String(".png");
        if (!QDir().mkpath(dir) || !it.value().convertToFormat(QImage::Format_ARGB32).save(file, "PNG")) {
            std::fprintf(stderr, "ico2png: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}

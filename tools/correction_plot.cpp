// Draws docs/correction.png from the program's own correction: the
// corrected value against the reading, and the change the correction makes,
// from -40 to 60 degrees, with a few readings labelled.
//   correction_plot OUTPUT.png
// The PNG also carries the corrected value of every whole degree as text
// ("Readings"), so that a test can tell when the picture no longer matches
// the program.

#include "temperature.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>

namespace {

// Draws two panels of quarnel::correctTemperature over readings -40 to 60 into a 960x720 PNG, and
// stores every whole degree's corrected value in the image under the "Readings" key. main sets up
// one painter and font, then calls drawPanel twice: first the corrected value with a dashed C = T
// line, then the change C − T. drawPanel places readings and values through its x and y lambdas,
// so kFrom and kTo fix the horizontal range of both panels and of the text table. Labels and table
// both go through printed, so they round alike.
constexpr int kFrom = -40;
constexpr int kTo = 60;
// Each reading here gets a dot and a label in both panels.
const int kLabelled[] = {-40, -5, 20, 60};

QString printed(double value)
{
    // One decimal place, so the labels and the stored table agree digit for digit.
    return QString::asprintf("%.1f", value);
}

double corrected(double reading)
{
    return quarnel::correctTemperature(float(reading));
}

// One panel: a curve of f over the readings, its axes, grid and labels.
void drawPanel(QPainter &p, const QRectF &area, const QString &title, double yFrom, double yTo,
               double yStep, const std::function<double(double)> &f, const QString &pointLabel,
               bool identity)
{
    // x puts kFrom at the left edge and kTo at the right; y is flipped so that yFrom sits at the
    // bottom. For example, reading 10 lands halfway across: 80 + 0.5 × 840 = 500 px in main's
    // panels.
    const auto x = [&](double t) { return area.left() + (t - kFrom) / (kTo - kFrom) * area.width(); };
    const auto y = [&](double v) { return area.bottom() - (v - yFrom) / (yTo - yFrom) * area.height(); };
    QFont font = p.font();
    p.setPen(QColor(220, 220, 220));
    for (int t = kFrom; t <= kTo; t += 10)
        p.drawLine(QPointF(x(t), area.top()), QPointF(x(t), area.bottom()));
    // The 1e-9 slack keeps the grid line at yTo from being dropped when repeated adding of yStep
    // comes out slightly above it.
    for (double v = yFrom; v <= yTo + 1e-9; v += yStep)
        p.drawLine(QPointF(area.left(), y(v)), QPointF(area.right(), y(v)));
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    p.drawRect(area);
    for (int t = kFrom; t <= kTo; t += 10)
        p.drawText(QRectF(x(t) - 30, area.bottom() + 4, 60, 18), Qt::AlignHCenter, QString::number(t));
    for (double v = yFrom; v <= yTo + 1e-9; v += yStep)
        p.drawText(QRectF(area.left() - 56, y(v) - 9, 50, 18), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(v));
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRectF(area.left(), area.top() - 26, area.width(), 20), Qt::AlignLeft, title);
    font.setBold(false);
    p.setFont(font);

    // The axis ranges are fixed by the caller and not taken from the data, so the clip keeps the
    // lines inside the frame. Clipping is turned off again before the labels, which may reach past
    // the frame.
    p.setClipRect(area);
    if (identity) { // where the corrected value would equal the reading
        p.setPen(QPen(QColor(150, 150, 150), 1.5, Qt::DashLine));
        p.drawLine(QPointF(x(kFrom), y(kFrom)), QPointF(x(kTo), y(kTo)));
    }
    QPainterPath curve;
    // 1001 evenly spaced samples, which is 0.1 degree apart over the 100-degree range.
    for (int i = 0; i <= 1000; ++i) {
        const double t = kFrom + (kTo - kFrom) * i / 1000.0;
        const QPointF point(x(t), y(f(t)));
        if (i == 0)
            curve.moveTo(point);
        else
            curve.lineTo(point);
    }
    p.setPen(QPen(QColor(0, 102, 170), 2.5));
    p.drawPath(curve);
    p.setClipping(false);

    for (const int t : kLabelled) {
        const QPointF point(x(t), y(f(t)));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(122, 184, 0));
        p.drawEllipse(point, 5, 5);
        const QString text = pointLabel.arg(t).arg(printed(f(t)));
        // Points left of the middle reading (10) take their label on the right, the others on the
        // left. So -40 and -5 are labelled to the right, and 20 and 60 to the left.
        const bool right = t < (kFrom + kTo) / 2;
        // A larger y is lower on the image, so points in the lower half are labelled above the
        // dot.
        const bool above = point.y() > area.center().y();
        const QRectF box(right ? point.x() + 10 : point.x() - 190, point.y() + (above ? -26 : 6), 180, 18);
        // The white backing is sized to the measured text, not to the 180-pixel box.
        const QRectF used = p.boundingRect(box, right ? Qt::AlignLeft : Qt::AlignRight, text);
        p.setBrush(Qt::white);
        p.drawRect(used.adjusted(-2, 0, 2, 0));
        p.setBrush(Qt::NoBrush);
        p.setPen(Qt::black);
        p.drawText(box, right ? Qt::AlignLeft : Qt::AlignRight, text);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: correction_plot OUTPUT.png\n");
        return 2;
    }
    QImage image(960, 720, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = p.font();
    font.setPixelSize(14);
    p.setFont(font);

    drawPanel(p, QRectF(80, 50, 840, 330),
              QStringLiteral("Corrected value C against the reading T (\u00b0C); dashed: C = T"),
              -60, 60, 20, corrected, QStringLiteral("%1 \u2192 %2"), true);
    drawPanel(p, QRectF(80, 450, 840, 220),
              QStringLiteral("Change made by the correction, C \u2212 T (\u00b0C)"), -14, 0, 2,
              [](double t) { return corrected(t) - t; }, QStringLiteral("%1: %2"), false);
    p.drawText(QRectF(80, 690, 840, 24), Qt::AlignHCenter,
               QStringLiteral("reading T (\u00b0C), as the log holds it"));
    p.end();

    QString readings;
    // 101 lines of "reading<TAB>corrected".
    for (int t = kFrom; t <= kTo; ++t)
        readings += QStringLiteral("%1\t%2\n").arg(t).arg(printed(corrected(t)));
    image.setText(QStringLiteral("Readings"), readings);
    // Exit status 1 means the write failed; 2 means a usage error.
    if (!image.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "correction_plot: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

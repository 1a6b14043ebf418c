// The window's scaling on high-resolution displays, set before the
// application object exists.

#include "displayscaling.h"

#include <QGuiApplication>

void enableDisplayScaling()
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps); // sharp icons
#if QT_VERSION >= QT_VERSION_CHECK(5, 14, 0)
    // Qt 6's rounding: 125 % scales by 1.25, not by 1.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
#endif
#endif
}

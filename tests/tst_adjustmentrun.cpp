#include <QtTest>
class X : public QObject { Q_OBJECT };
QTEST_APPLESS_MAIN(X)
#include "tst_adjustmentrun.moc"

// CpuMeter and ZuCpuInfoWidget drawn at the same size and state give the
// same pixels: graphs of several histories, the enabled and disabled looks,
// the glyph while the pointer is on the button's square, the look of a
// processor that cannot be used, in the classic and high-contrast colours.

#include "zucpuinfowidget.h"
#include "zuprocessoravailability.h"

#include <QtCore/QScopedPointer>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>

#include <cmath>
#include <limits>

namespace {

enum History { Idle, Ramp, Full, Unusual };

QList<float> historyOf(History eHistory, int nWidth)
{
    QList<float> lstHistory;
    // One more than the widget keeps, so that both drop the oldest.
    for (int i = 0; i < nWidth + 2; ++i) {
        switch (eHistory) {
        case Idle:
            lstHistory.append(0.0f);
            break;
        case Ramp:
            lstHistory.append(float((i * 7) % 101) / 100.0f);
            break;
        case Full:
            lstHistory.append(1.0f);
            break;
        case Unusual:
            // Not a number draws no bar; beyond the range is held to it.
            lstHistory.append(i % 3 == 0 ? std::numeric_limits<float>::quiet_NaN() : (i % 3 == 1 ? 1.5f : -0.25f));
            break;
        }
    }
    return lstHistory;
}

// The first pixel where the two differ, for the failure message.
QString firstDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return QStringLiteral("sizes %1x%2 and %3x%4")
            .arg(a.width()).arg(a.height()).arg(b.width()).arg(b.height());
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral("(%1, %2): widget %3, quick %4")
                    .arg(x).arg(y).arg(a.pixel(x, y), 8, 16).arg(b.pixel(x, y), 8, 16);
        }
    }
    return QString();
}

} // namespace

Q_DECLARE_METATYPE(History)

class tst_QuickPixels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void sameAsTheWidget_data();
    void sameAsTheWidget();

private:
    QQmlEngine m_engine;
};

void tst_QuickPixels::initTestCase()
{
    QQmlComponent component(&m_engine);
    component.setData("import ZuCpuInfo\nCpuMeter {}\n", QUrl());
    QScopedPointer<QObject> pMeter(component.create());
    QVERIFY2(pMeter, qPrintable(component.errorString()));
}

void tst_QuickPixels::sameAsTheWidget_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<History>("history");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("hovered");
    QTest::addColumn<bool>("available");
    QTest::addColumn<int>("scheme");

    // The widget's own size first.
    const QList<QSize> lstSizes = { QSize(80, 20), QSize(80, 40), QSize(20, 20), QSize(33, 17), QSize(120, 61) };
    const struct {
        const char *pszName;
        History eHistory;
        bool bEnabled;
        bool bHovered;
        bool bAvailable;
    } aStates[] = {
        { "idle", Idle, true, false, true },
        { "ramp", Ramp, true, false, true },
        { "ramp disabled", Ramp, false, false, true },
        { "full hovered", Full, true, true, true },
        { "ramp disabled hovered", Ramp, false, true, true },
        { "unusual", Unusual, true, false, true },
        { "unavailable", Ramp, true, true, false },
    };
    const struct {
        const char *pszName;
        int nScheme;
    } aSchemes[] = {
        { "classic", int(ZuCpuInfoWidget::ClassicColors) },
        { "high contrast", int(ZuCpuInfoWidget::HighContrastColors) },
    };
    for (const QSize &size : lstSizes) {
        for (const auto &state : aStates) {
            for (const auto &scheme : aSchemes) {
                QTest::addRow("%dx%d %s %s", size.width(), size.height(), state.pszName, scheme.pszName)
                    << size << state.eHistory << state.bEnabled << state.bHovered << state.bAvailable
                    << scheme.nScheme;
            }
        }
    }
}

void tst_QuickPixels::sameAsTheWidget()
{
    QFETCH(QSize, size);
    QFETCH(History, history);
    QFETCH(bool, enabled);
    QFETCH(bool, hovered);
    QFETCH(bool, available);
    QFETCH(int, scheme);
    const QList<float> lstHistory = historyOf(history, size.width());

    ZuCpuInfoWidget widget;
    // The widget is 20 high unless its host says otherwise.
    widget.setMinimumSize(size);
    widget.setMaximumSize(size);
    widget.resize(size);
    widget.setColorScheme(ZuCpuInfoWidget::ColorScheme(scheme));
    widget.setEnableShowBt(true);
    widget.setEnabled(enabled);
    widget.setAvailability(available ? ZuProcessorAvailability::Available : ZuProcessorAvailability::Offline);
    for (float fLoad : lstHistory)
        widget.addCpuInfo(fLoad);
    if (hovered) {
        const QPointF ptButton(size.width() - 5, 5);
        QMouseEvent move(QEvent::MouseMove, ptButton, widget.mapToGlobal(ptButton), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(&widget, &move);
    }
    const QImage imageWidget = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);

    QQuickWindow window;
    window.setColor(Qt::white);
    // Away from the pointer, whose place the window would take for a hover.
    window.setGeometry(QRect(QPoint(300, 300), size));
    QQmlComponent component(&m_engine);
    component.setData("import ZuCpuInfo\nCpuMeter {}\n", QUrl());
    QScopedPointer<QQuickItem> pMeter(qobject_cast<QQuickItem *>(component.create()));
    QVERIFY2(pMeter, qPrintable(component.errorString()));
    pMeter->setSize(QSizeF(size));
    pMeter->setParentItem(window.contentItem());
    QVariantList lstValues;
    for (float fLoad : lstHistory)
        lstValues.append(double(fLoad));
    pMeter->setProperty("history", lstValues);
    pMeter->setProperty("colorScheme", scheme);
    pMeter->setProperty("processorEnabled", enabled);
    pMeter->setProperty("available", available);
    QMetaObject::invokeMethod(pMeter.data(), "setButtonHovered", Q_ARG(bool, hovered));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(pMeter->property("buttonHovered").toBool(), hovered);
    const QImage imageQuick = window.grabWindow().convertToFormat(QImage::Format_RGB32);

    const QString strDifference = firstDifference(imageWidget, imageQuick);
    if (!strDifference.isEmpty()) {
        const QString strBase = QDir::tempPath() + QLatin1Char('/') + QString::fromLatin1(QTest::currentDataTag())
                                    .replace(QLatin1Char(' '), QLatin1Char('_'));
        imageWidget.save(strBase + QStringLiteral("-widget.png"));
        imageQuick.save(strBase + QStringLiteral("-quick.png"));
    }
    QVERIFY2(strDifference.isEmpty(), qPrintable(strDifference));
}

QTEST_MAIN(tst_QuickPixels)
#include "tst_quickpixels.moc"

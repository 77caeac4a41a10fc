// The smallest host of the installed component: it builds the panel as a
// host does, reads the mask, connects to the panel's signals, loads a
// translation, and has the library report a refused argument to its log,
// which must be named after the library's own file (ZU_EXPECT_LOG_NAME).
// Prints one line and exits 0 when all is as expected.
#include <zucpuinfoex.h>
#include <zucpuinfotranslation.h>
#include <zucpuinfowidget.h>
#include <zucpuinfownd.h>
#include <zuprocessorselection.h>
#include <zuprocessorset.h>
#include <zuprocessortopology.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QLocale>
#include <QtCore/QString>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <cstring>

static_assert(QT_VERSION_MAJOR == ZU_EXPECT_QT_MAJOR, "the host was given another Qt than the package's");

namespace {

int fail(const char *pszWhat)
{
    std::fprintf(stderr, "zucpuinfo-host: %s\n", pszWhat);
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (std::strncmp(qVersion(), QT_VERSION_STR, 2) != 0)
        return fail("runs with another Qt major version than it was built with");
    const QString strLog = QDir::tempPath() + QLatin1String("/" ZU_EXPECT_LOG_NAME);
    QFile::remove(strLog);

    ZuCpuInfoWnd panel;
    const int nCount = CZuCpuInfoEx::GetCpuNumber();
    const int nExpected = nCount >= 32 ? -1 : int((1u << nCount) - 1u);
    if (panel.cpuMask() != nExpected)
        return fail("a new panel does not have every processor enabled");

    int nSignalled = 0;
    int nSignalledMask = 0;
    QObject::connect(&panel, &ZuCpuInfoWnd::cpuAffinityChanged, [&](int mask) {
        ++nSignalled;
        nSignalledMask = mask;
    });
    ZuProcessorSet signalledSet;
    QObject::connect(panel.processorSelection(), &ZuProcessorSelection::enabledProcessorsChanged,
                     [&](const ZuProcessorSet &enabled) { signalledSet = enabled; });
    ZuProcessorSet expectedSet = panel.enabledProcessors();
    expectedSet.remove(CZuCpuInfoEx::GetProcessorId(0));
    panel.onCpuEnableStatusChanged(0, 0);
    if (nSignalled != 1 || nSignalledMask != (nExpected & ~1))
        return fail("cpuAffinityChanged did not report the toggle");
    if (signalledSet != expectedSet || panel.enabledProcessors() != expectedSet)
        return fail("enabledProcessorsChanged did not report the toggle");

    bool bOk = false;
    const ZuProcessorSet set = ZuProcessorSet::fromListText(QStringLiteral("0-3,8"), &bOk);
    if (!bOk || set.count() != 5 || set.toListText() != QLatin1String("0-3,8"))
        return fail("the processor set does not read its list text");

    // The machine does not change between two readings.
    const ZuProcessorTopology topology = ZuProcessorTopology::system();
    if (topology != ZuProcessorTopology::system())
        return fail("the processor topology reads differently twice");

    ZuCpuInfoWidget meter;
    if (!zuCpuInfoLoadTranslation(QLocale(QLocale::German, QLocale::Germany)))
        return fail("the German translation did not load");
    // Widgets hear of the new language from the event loop.
    QCoreApplication::processEvents();
    if (meter.accessibleDescription() != QString::fromUtf8("Aktiviert"))
        return fail("the meter's text is not in German");

    // A count beyond the processors is refused and reported.
    panel.setCpuEnableNumber(nCount + 1);
    if (!QFile::exists(strLog))
        return fail("no log named " ZU_EXPECT_LOG_NAME " in the temporary folder after a refused argument");

    std::printf("Qt %s, %d processors, mask %#x, log %s\n", qVersion(), nCount, unsigned(panel.cpuMask()),
                ZU_EXPECT_LOG_NAME);
    return 0;
}

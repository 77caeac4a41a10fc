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

// The int mask the panel reports for a set of enabled processors: the
// processor at index i sets bit i % 32.
int maskOf(const ZuProcessorSet &enabled, int nCount)
{
    unsigned nMask = 0;
    for (int i = 0; i < nCount; ++i) {
        if (enabled.contains(CZuCpuInfoEx::GetProcessorId(i)))
            nMask |= 1u << (unsigned(i) % 32u);
    }
    return int(nMask);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (std::strncmp(qVersion(), QT_VERSION_STR, 2) != 0)
        return fail("runs with another Qt major version than it was built with");
    const QString strLog = QDir::tempPath() + QLatin1String("/" ZU_EXPECT_LOG_NAME);
    QFile::remove(strLog);

    // Every processor the process may use starts enabled (a host may run
    // confined, in a container's cpuset or under taskset).
    ZuCpuInfoWnd panel;
    const int nCount = CZuCpuInfoEx::GetCpuNumber();
    const ZuProcessorSet available = panel.availableProcessors();
    if (available.isEmpty() || panel.enabledProcessors() != available)
        return fail("a new panel does not have every available processor enabled");
    if (panel.cpuMask() != maskOf(available, nCount))
        return fail("a new panel's mask is not that of every available processor");

    int nSignalled = 0;
    int nSignalledMask = 0;
    QObject::connect(&panel, &ZuCpuInfoWnd::cpuAffinityChanged, [&](int mask) {
        ++nSignalled;
        nSignalledMask = mask;
    });
    ZuProcessorSet signalledSet;
    QObject::connect(panel.processorSelection(), &ZuProcessorSelection::enabledProcessorsChanged,
                     [&](const ZuProcessorSet &enabled) { signalledSet = enabled; });
    // The first available processor is switched off, as its button would.
    int nFirst = 0;
    while (!available.contains(CZuCpuInfoEx::GetProcessorId(nFirst)))
        ++nFirst;
    ZuProcessorSet expectedSet = available;
    expectedSet.remove(CZuCpuInfoEx::GetProcessorId(nFirst));
    panel.onCpuEnableStatusChanged(0, nFirst);
    if (nSignalled != 1 || nSignalledMask != maskOf(expectedSet, nCount))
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

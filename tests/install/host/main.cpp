// The smallest host of the installed component: it builds the panel as a
// host does, reads the mask, connects to the panel's signals and loads a
// translation. Prints one line and exits 0 when all is as expected.
#include <zucpuinfoex.h>
#include <zucpuinfotranslation.h>
#include <zucpuinfowidget.h>
#include <zucpuinfownd.h>
#include <zuprocessorselection.h>
#include <zuprocessorset.h>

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

    ZuCpuInfoWidget meter;
    if (!zuCpuInfoLoadTranslation(QLocale(QLocale::German, QLocale::Germany)))
        return fail("the German translation did not load");
    // Widgets hear of the new language from the event loop.
    QCoreApplication::processEvents();
    if (meter.accessibleDescription() != QString::fromUtf8("Aktiviert"))
        return fail("the meter's text is not in German");

    std::printf("Qt %s, %d processors, mask %#x\n", qVersion(), nCount, unsigned(panel.cpuMask()));
    return 0;
}

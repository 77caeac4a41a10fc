// A host that uses the installed host framework stand-in as well: the
// panel inside a ZuApplication writes the count of enabled processors to
// the application's store on a user toggle.
#include <zucpuinfoex.h>
#include <zucpuinfownd.h>

#include <zuapplication.h>
#include <zupref.h>

#include <QtCore/QDir>
#include <QtCore/QVariant>

#include <cstdio>

int main(int argc, char **argv)
{
    ZuApplication app(argc, argv);
    ZuPref pref(QDir::tempPath() + QLatin1String("/zucpuinfo-frameworkhost.ini"));
    app.setPref(&pref);

    ZuCpuInfoWnd panel;
    const int nCount = CZuCpuInfoEx::GetCpuNumber();
    panel.onCpuEnableStatusChanged(1, 0);
    // The count is written only with more than one processor; it counts
    // the processors enabled, which are all those the process may use.
    const int nExpected = nCount > 1 ? panel.availableProcessors().count() : 0;
    const int nStored = pref.value(QLatin1String("SettingCpuCoreCount"), -1).toInt();
    if (nStored != nExpected) {
        std::fprintf(stderr, "zucpuinfo-frameworkhost: stored %d, expected %d\n", nStored, nExpected);
        return 1;
    }
    std::printf("SettingCpuCoreCount %d\n", nStored);
    return 0;
}

#include "zucpuinfotranslation.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTranslator>

// Registers the resource that holds the compiled translations. A shared
// library registers it when loaded anyway; linked in statically, the
// resource's object file is only pulled in through this reference. Calling
// it again does nothing. Q_INIT_RESOURCE must be used outside a namespace.
static void initTranslationResource()
{
    Q_INIT_RESOURCE(zucpuinfo_translations);
}

namespace {

const char s_szResourceDir[] = ":/zucpuinfo/translations";
const char s_szTranslatorName[] = "zuCpuInfoTranslator";

// The texts are written in English; the C locale shows them as they are.
bool isSourceLanguage(const QString &strLanguage)
{
    return strLanguage == QLatin1String("C") || strLanguage == QLatin1String("en")
        || strLanguage.startsWith(QLatin1String("en_"));
}

} // namespace

bool zuCpuInfoLoadTranslation(const QLocale &locale)
{
    QCoreApplication *pApplication = QCoreApplication::instance();
    if (!pApplication)
        return false;
    initTranslationResource();

    QTranslator *pPrevious = pApplication->findChild<QTranslator *>(
        QLatin1String(s_szTranslatorName), Qt::FindDirectChildrenOnly);

    const QStringList lstLanguages = locale.uiLanguages();
    for (int i = 0; i < lstLanguages.size(); ++i) {
        QString strLanguage = lstLanguages.at(i);
        strLanguage.replace(QLatin1Char('-'), QLatin1Char('_'));
        if (isSourceLanguage(strLanguage)) {
            if (pPrevious) {
                pApplication->removeTranslator(pPrevious);
                delete pPrevious;
            }
            return true;
        }

        // QTranslator::load also tries the name without its last parts
        // ("de_DE", then "de"), down to the bare "zucpuinfo", of which
        // there is none.
        QTranslator *pTranslator = new QTranslator(pApplication);
        pTranslator->setObjectName(QLatin1String(s_szTranslatorName));
        if (!pTranslator->load(QLatin1String("zucpuinfo_") + strLanguage, QLatin1String(s_szResourceDir))) {
            delete pTranslator;
            continue;
        }
        pApplication->installTranslator(pTranslator);
        if (pPrevious) {
            pApplication->removeTranslator(pPrevious);
            delete pPrevious;
        }
        return true;
    }
    return false;
}

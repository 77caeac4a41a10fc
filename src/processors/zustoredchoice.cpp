#include "zustoredchoice.h"

#include "messagequote.h"

#include <QtCore/QStringList>

namespace {

QString parseErrorText(ZuProcessorSet::ParseError error)
{
    switch (error) {
    case ZuProcessorSet::UnexpectedCharacter:
        return QStringLiteral("an unexpected character");
    case ZuProcessorSet::EmptyElement:
        return QStringLiteral("an empty element");
    case ZuProcessorSet::ReversedRange:
        return QStringLiteral("a reversed range");
    case ZuProcessorSet::IdAboveMaximum:
    case ZuProcessorSet::Overflow:
        return QStringLiteral("a processor number too large");
    case ZuProcessorSet::NoError:
        break;
    }
    return QString();
}

// The stored text as the log quotes it: cut shorter than elsewhere, since
// the line goes into the small diagnostic log.
const int StoredTextQuoteLength = 64;

} // namespace

QVariant ZuStoredChoice::storedValue(const ZuProcessorSet &choice)
{
    return QVariant(choice.toListText());
}

ZuStoredChoice::Restore ZuStoredChoice::restore(const QVariant &stored, const ZuProcessorSet &available)
{
    Restore restore{ NothingStored, ZuProcessorSet(), ZuProcessorSet(), QString() };
    if (!stored.isValid() || stored.isNull())
        return restore;
    const QString strText = stored.userType() == QMetaType::QStringList
                                ? stored.toStringList().join(QLatin1Char(','))
                                : stored.toString().trimmed();
    if (strText.isEmpty()) {
        restore.outcome = EmptyList;
        restore.strLog = QStringLiteral("the stored processor list is empty; the count holds");
        return restore;
    }
    bool bOk = false;
    ZuProcessorSet::ParseError error = ZuProcessorSet::NoError;
    int nPosition = -1;
    const ZuProcessorSet choice = ZuProcessorSet::fromListText(strText, &bOk, 0x7fffffff, &error, &nPosition);
    if (!bOk) {
        restore.outcome = Unreadable;
        restore.strLog = QStringLiteral("the stored processor list %1 cannot be read (%2 at offset %3); the count holds")
                             .arg(ZuMessage::quoted(strText, StoredTextQuoteLength), parseErrorText(error))
                             .arg(nPosition);
        return restore;
    }
    restore.choice = choice;
    restore.enabled = choice.intersected(available);
    const ZuProcessorSet missing = choice.subtracted(available);
    if (restore.enabled.isEmpty()) {
        restore.outcome = NoneAvailable;
        restore.strLog = QStringLiteral("no processor of the stored list %1 is available (%2 are); the count holds")
                             .arg(ZuMessage::quoted(strText, StoredTextQuoteLength), available.toListText());
        return restore;
    }
    if (missing.isEmpty()) {
        restore.outcome = Restored;
        return restore;
    }
    restore.outcome = RestoredInPart;
    restore.strLog = QStringLiteral("processors %1 of the stored list are not available now and stay chosen")
                         .arg(ZuMessage::quoted(missing.toListText(), StoredTextQuoteLength));
    return restore;
}

ZuProcessorSet ZuStoredChoice::merged(const ZuProcessorSet &choice, const ZuProcessorSet &enabled,
                                      const ZuProcessorSet &available)
{
    return choice.subtracted(available).united(enabled.intersected(available));
}

#ifndef PANELINVARIANTS_H
#define PANELINVARIANTS_H

// What must hold of a panel after every step, whatever the details of its
// rules, stated in terms of what the panel shows:
//  - a meter offers its button exactly when it is not the only enabled one
//    (a lone meter never does);
//  - bit i of cpuMask() is set exactly when a processor on that bit (i,
//    i + 32, ...) shows the enabled look;
//  - a toggle emits the mask that cpuMask() then returns, and writes the
//    number of enabled processors (0 on a lone processor);
//  - a processor that cannot be used (its meter in the unavailable look)
//    is not enabled, offers no button, and is no candidate for the only
//    enabled one, nor in the count;
//  - the enabled set holds exactly the ids of the meters in the enabled
//    look, and never the id of an unavailable one.
//
// Only the meters' looks show which processors are enabled, and a look can
// lag behind its state: a direct call of onCpuEnableStatusChanged() by the
// host stores a state (any value) without touching the look. So the oracle
// follows which looks still show their state: all of them after the host's
// setCpuEnableNumber() or setCpuAffinity(), which set every look, and the
// look of a meter that the user has just switched. Where a look does not
// tell, the invariants are checked as far as the others reach.

#include <QtCore/QString>
#include <QtCore/QVector>

namespace PanelTest {

class PanelInvariants
{
public:
    // A fresh panel of nCount meters: every look shows its state.
    explicit PanelInvariants(int nCount)
        : m_vecLookTells(nCount, true)
    {
    }

    // The host set every state and look (setCpuAffinity(), or a
    // setCpuEnableNumber() that the panel took).
    void hostSetAll() { m_vecLookTells.fill(true); }
    // The host called onCpuEnableStatusChanged() for nIndex; an index of
    // no meter sets nothing.
    void hostSetState(int nIndex)
    {
        if (nIndex >= 0 && nIndex < m_vecLookTells.size())
            m_vecLookTells[nIndex] = false;
    }
    // The user switched meter nIndex (the click was taken: a signal came).
    void userSwitched(int nIndex) { m_vecLookTells[nIndex] = true; }
    // Meter nIndex's processor became available or unavailable: the panel
    // set its look.
    void availabilityChanged(int nIndex) { m_vecLookTells[nIndex] = true; }

    bool allLooksTell() const { return !m_vecLookTells.contains(false); }

    // Checks a panel after a step: its looks and buttons (one character
    // per meter, '1' for the enabled look or an offered button, 'x' for the
    // unavailable look), its mask, and, when the step emitted and wrote,
    // the mask emitted and the count written (pass bToggled false
    // otherwise). Returns what does not hold, or an empty text.
    QString check(const QString &strLooks, const QString &strOffered, int nMask,
                  bool bToggled = false, int nEmitted = 0, int nWritten = 0) const
    {
        const int n = m_vecLookTells.size();
        if (strLooks.size() != n || strOffered.size() != n)
            return QStringLiteral("%1 meters seen, %2 expected").arg(strLooks.size()).arg(n);
        int nEnabled = 0;
        for (int i = 0; i < n; ++i) {
            const QChar cLook = strLooks.at(i);
            if (cLook != QLatin1Char('0') && cLook != QLatin1Char('1') && cLook != QLatin1Char('x'))
                return QStringLiteral("meter %1 shows no look").arg(i);
            if (cLook == QLatin1Char('x') && strOffered.at(i) != QLatin1Char('0'))
                return QStringLiteral("meter %1 is unavailable and offers its button").arg(i);
            nEnabled += cLook == QLatin1Char('1') ? 1 : 0;
        }

        for (int nBit = 0; nBit < 32; ++nBit) {
            bool bAllTell = true;
            bool bEnabledOnBit = false;
            for (int i = nBit; i < n; i += 32) {
                bAllTell = bAllTell && m_vecLookTells[i];
                bEnabledOnBit = bEnabledOnBit || (m_vecLookTells[i] && strLooks.at(i) == QLatin1Char('1'));
            }
            const bool bSet = (unsigned(nMask) >> nBit) & 1u;
            if (bEnabledOnBit && !bSet)
                return QStringLiteral("mask %1: bit %2 clear beside an enabled look").arg(hex(nMask)).arg(nBit);
            if (bAllTell && !bEnabledOnBit && bSet)
                return QStringLiteral("mask %1: bit %2 set with no enabled look on it").arg(hex(nMask)).arg(nBit);
        }
        if (bToggled && nEmitted != nMask)
            return QStringLiteral("emitted %1, cpuMask() %2").arg(hex(nEmitted), hex(nMask));
        if (!allLooksTell())
            return QString();

        for (int i = 0; i < n; ++i) {
            const bool bOnly = strLooks.at(i) == QLatin1Char('1') && nEnabled == 1;
            const bool bOffers = n > 1 && !bOnly && strLooks.at(i) != QLatin1Char('x');
            if ((strOffered.at(i) == QLatin1Char('1')) != bOffers)
                return QStringLiteral("looks %1: meter %2 %3 its button").arg(strLooks).arg(i)
                    .arg(QLatin1String(bOffers ? "does not offer" : "offers"));
        }
        const int nCount = n > 1 ? nEnabled : 0;
        if (bToggled && nWritten != nCount)
            return QStringLiteral("looks %1: count %2 written").arg(strLooks).arg(nWritten);
        return QString();
    }

    // Checks the enabled set against the looks: meter i, of processor id
    // vecIds[i], in the enabled look has its id in the set, one in another
    // look (where it tells) has not. Returns what does not hold, or an
    // empty text.
    QString checkSet(const QString &strLooks, const QVector<int> &vecIds, const QVector<int> &vecEnabledIds) const
    {
        for (int nId : vecEnabledIds) {
            if (!vecIds.contains(nId))
                return QStringLiteral("id %1 enabled, but no meter has it").arg(nId);
        }
        for (int i = 0; i < vecIds.size() && i < strLooks.size(); ++i) {
            const bool bInSet = vecEnabledIds.contains(vecIds.at(i));
            if (strLooks.at(i) == QLatin1Char('x') && bInSet)
                return QStringLiteral("meter %1 is unavailable and its id %2 enabled").arg(i).arg(vecIds.at(i));
            if (m_vecLookTells.value(i) && bInSet != (strLooks.at(i) == QLatin1Char('1')))
                return QStringLiteral("meter %1 looks %2, its id %3 %4 the enabled set").arg(i).arg(strLooks.at(i))
                    .arg(vecIds.at(i)).arg(QLatin1String(bInSet ? "in" : "not in"));
        }
        return QString();
    }

private:
    static QString hex(int nValue) { return QStringLiteral("0x%1").arg(unsigned(nValue), 0, 16); }

    // Entry i: meter i's look shows whether its processor is enabled.
    QVector<bool> m_vecLookTells;
};

} // namespace PanelTest

#endif // PANELINVARIANTS_H

#ifndef PANELINVARIANTS_H
#define PANELINVARIANTS_H

// What must hold of a panel after every step, whatever the details of its
// rules, stated in terms of what the panel shows:
//  - a meter offers its button exactly when it is not the only enabled one
//    (a lone meter never does);
//  - bit i of cpuMask() is set exactly when a processor on that bit (i,
//    i + 32, ...) shows the enabled look;
//  - a toggle emits the mask that cpuMask() then returns, and writes the
//    number of enabled processors (0 on a lone processor).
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

    bool allLooksTell() const { return !m_vecLookTells.contains(false); }

    // Checks a panel after a step: its looks and buttons (one character
    // per meter, '1' for the enabled look or an offered button), its mask,
    // and, when the step emitted and wrote, the mask emitted and the count
    // written (pass bToggled false otherwise). Returns what does not hold,
    // or an empty text.
    QString check(const QString &strLooks, const QString &strOffered, int nMask,
                  bool bToggled = false, int nEmitted = 0, int nWritten = 0) const
    {
        const int n = m_vecLookTells.size();
        if (strLooks.size() != n || strOffered.size() != n)
            return QStringLiteral("%1 meters seen, %2 expected").arg(strLooks.size()).arg(n);
        int nEnabled = 0;
        for (int i = 0; i < n; ++i) {
            if (strLooks.at(i) != QLatin1Char('0') && strLooks.at(i) != QLatin1Char('1'))
                return QStringLiteral("meter %1 shows no look").arg(i);
            nEnabled += strLooks.at(i) == QLatin1Char('1') ? 1 : 0;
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
            const bool bOffers = n > 1 && !bOnly;
            if ((strOffered.at(i) == QLatin1Char('1')) != bOffers)
                return QStringLiteral("looks %1: meter %2 %3 its button").arg(strLooks).arg(i)
                    .arg(QLatin1String(bOffers ? "does not offer" : "offers"));
        }
        const int nCount = n > 1 ? nEnabled : 0;
        if (bToggled && nWritten != nCount)
            return QStringLiteral("looks %1: count %2 written").arg(strLooks).arg(nWritten);
        return QString();
    }

private:
    static QString hex(int nValue) { return QStringLiteral("0x%1").arg(unsigned(nValue), 0, 16); }

    // Entry i: meter i's look shows whether its processor is enabled.
    QVector<bool> m_vecLookTells;
};

} // namespace PanelTest

#endif // PANELINVARIANTS_H

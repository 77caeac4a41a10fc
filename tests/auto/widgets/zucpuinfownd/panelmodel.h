#ifndef PANELMODEL_H
#define PANELMODEL_H

// The panel's enable states as the documented rules have them, kept by a
// test beside a real panel: the states, the meters' enabled looks and
// whether each meter offers its button.

#include <QtCore/QLatin1Char>
#include <QtCore/QString>
#include <QtCore/QVector>

namespace PanelTest {

// Processor i's bit of the affinity mask; bits wrap round after 32.
inline unsigned int bitOf(int i)
{
    return 1u << (i % 32);
}

struct PanelModel
{
    // What statusChanged() returns for a call the panel ignores.
    enum { NoWrite = -99 };

    explicit PanelModel(int nCount = 0)
        : vecState(nCount, 1), vecLook(nCount, true), vecOffered(nCount, nCount > 1)
    {
    }

    int mask() const
    {
        unsigned int nMask = 0;
        for (int i = 0; i < vecState.size(); ++i)
            nMask |= vecState[i] != 0 ? bitOf(i) : 0u;
        return int(nMask);
    }

    // onCpuEnableStatusChanged(): the count of enabled processors that the
    // panel writes, or NoWrite when it ignores the call.
    int statusChanged(int nState, int nIndex)
    {
        const int n = vecState.size();
        if (nIndex < 0 || nIndex >= n)
            return NoWrite;
        vecState[nIndex] = nState;
        int nCount = 0;
        if (n > 1) {
            long long nSum = 0;
            int nLast = 0;
            for (int i = 0; i < n; ++i) {
                nSum += vecState[i];
                vecOffered[i] = true;
                if (vecState[i] == 1) {
                    ++nCount;
                    nLast = i;
                }
            }
            if (nSum == 1)
                vecOffered[nLast] = false;
        }
        return nCount;
    }

    // A press in meter i's button square: false when it offers none,
    // otherwise nWrite is what the panel writes.
    bool click(int i, int &nWrite)
    {
        if (!vecOffered[i])
            return false;
        vecLook[i] = !vecLook[i];
        nWrite = statusChanged(vecLook[i] ? 1 : 0, i);
        return true;
    }

    // setCpuEnableNumber(): false for a count outside -1 to n, or a panel
    // of one meter, which the panel refuses.
    bool setEnableNumber(int nNumber)
    {
        const int n = vecState.size();
        if (n < 2 || nNumber < -1 || nNumber > n)
            return false;
        const int nCount = nNumber == -1 ? n : nNumber == 0 ? 1 : nNumber;
        for (int i = 0; i < n; ++i) {
            vecState[i] = i < nCount ? 1 : 0;
            vecLook[i] = i < nCount;
            vecOffered[i] = i < nCount ? nCount > 1 : true;
        }
        return true;
    }

    // setCpuAffinity(): afterwards every meter offers its button but that
    // of the one processor left enabled, as after a toggle.
    void setAffinity(int nMask)
    {
        enableWhere([nMask](int i) { return (unsigned(nMask) & bitOf(i)) != 0; });
    }

    // setEnabledProcessors() with the ids nFirst to nLast, where processor
    // i has id i: the same rule, processor by processor.
    void setEnabledRange(int nFirst, int nLast)
    {
        enableWhere([nFirst, nLast](int i) { return i >= nFirst && i <= nLast; });
    }

    // One character a meter, '1' for the enabled look / an offered button.
    QString looks() const { return flags(vecLook); }
    QString offered() const { return flags(vecOffered); }

    QVector<int> vecState;
    QVector<bool> vecLook;
    QVector<bool> vecOffered;

private:
    template <typename Chosen>
    void enableWhere(Chosen isChosen)
    {
        const int n = vecState.size();
        int nOnly = -1;
        for (int i = 0; i < n; ++i) {
            const bool bSet = isChosen(i);
            vecState[i] = bSet ? 1 : 0;
            vecLook[i] = bSet;
            if (bSet)
                nOnly = nOnly == -1 ? i : -2;
        }
        for (int i = 0; i < n; ++i)
            vecOffered[i] = n > 1 && i != nOnly;
    }

    static QString flags(const QVector<bool> &vec)
    {
        QString str;
        for (bool b : vec)
            str += QLatin1Char(b ? '1' : '0');
        return str;
    }
};

} // namespace PanelTest

#endif // PANELMODEL_H

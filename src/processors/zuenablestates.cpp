#include "zuenablestates.h"

ZuEnableStates::ZuEnableStates(int nProcessors)
    : m_vecState(nProcessors > 0 ? std::size_t(nProcessors) : 0u, 1)
    , m_vecAvailable(m_vecState.size(), true)
    , m_nWithoutButton(-1)
{
    updateButtons();
}

int ZuEnableStates::state(int nIndex) const
{
    if (nIndex < 0 || nIndex >= processorCount())
        return 0;
    return m_vecState[std::size_t(nIndex)];
}

bool ZuEnableStates::isAvailable(int nIndex) const
{
    return nIndex >= 0 && nIndex < processorCount() && m_vecAvailable[std::size_t(nIndex)];
}

bool ZuEnableStates::isEnabled(int nIndex) const
{
    return isAvailable(nIndex) && state(nIndex) != 0;
}

bool ZuEnableStates::offersButton(int nIndex) const
{
    return isAvailable(nIndex) && nIndex != m_nWithoutButton;
}

int ZuEnableStates::enabledCount() const
{
    if (processorCount() < 2)
        return 0;
    int nCount = 0;
    for (int i = 0; i < processorCount(); ++i) {
        if (isAvailable(i) && m_vecState[std::size_t(i)] == 1)
            ++nCount;
    }
    return nCount;
}

uint32_t ZuEnableStates::mask() const
{
    // Built with OR: adding the bits would carry into the neighbouring bit
    // once two processors share one.
    uint32_t nMask = 0;
    for (int i = 0; i < processorCount(); ++i) {
        if (isEnabled(i))
            nMask |= maskBit(i);
    }
    return nMask;
}

uint32_t ZuEnableStates::maskBit(int nIndex)
{
    return uint32_t(1) << (unsigned(nIndex) % 32u);
}

bool ZuEnableStates::setState(int nIndex, int nState)
{
    if (nIndex < 0 || nIndex >= processorCount())
        return false;
    m_vecState[std::size_t(nIndex)] = nState;
    updateButtons();
    return true;
}

ZuEnableStates::NumberResult ZuEnableStates::setEnableNumber(int nNumber)
{
    const int n = processorCount();
    if (n < 2)
        return TooFewProcessors;
    if (nNumber < -1 || nNumber > n)
        return NumberOutOfRange;
    if (nNumber == -1 || nNumber == n) {
        // Every processor, the unavailable ones for when they come back.
        enableWhere([](int) { return true; });
        return NumberSet;
    }
    // The first processor that can be used stays enabled when none is
    // asked for. The number counts available processors, as the count
    // that the panel stores does, so that a count stored on a restricted
    // machine gives back as many processors there.
    int nLeft = nNumber == 0 ? 1 : nNumber;
    enableWhere([this, &nLeft](int i) {
        if (nLeft == 0 || !isAvailable(i))
            return false;
        --nLeft;
        return true;
    });
    return NumberSet;
}

void ZuEnableStates::setAffinity(uint32_t nMask)
{
    enableWhere([nMask](int i) { return (nMask & maskBit(i)) != 0; });
}

void ZuEnableStates::setEnabledWhere(const std::vector<bool> &vecEnabled)
{
    enableWhere([&vecEnabled](int i) { return std::size_t(i) < vecEnabled.size() && vecEnabled[std::size_t(i)]; });
}

bool ZuEnableStates::setAvailability(const std::vector<bool> &vecAvailable)
{
    bool bChanged = false;
    for (std::size_t i = 0; i < m_vecAvailable.size(); ++i) {
        const bool bAvailable = i >= vecAvailable.size() || vecAvailable[i];
        if (m_vecAvailable[i] != bAvailable) {
            m_vecAvailable[i] = bAvailable;
            bChanged = true;
        }
    }
    if (bChanged)
        updateButtons();
    return bChanged;
}

template <typename Choice>
void ZuEnableStates::enableWhere(Choice isChosen)
{
    for (int i = 0; i < processorCount(); ++i)
        m_vecState[std::size_t(i)] = isChosen(i) ? 1 : 0;
    updateButtons();
}

void ZuEnableStates::updateButtons()
{
    m_nWithoutButton = -1;
    const int n = processorCount();
    if (n == 1) {
        m_nWithoutButton = 0;
        return;
    }
    // Only available processors take part: an unavailable one is enabled
    // nowhere, so it cannot be the one left. Host-given states can be
    // anything: a wide sum cannot overflow, and the processor taken for the
    // one left is the last available one whose state is 1 (processor 0 when
    // none is).
    long long nSum = 0;
    int nLast = 0;
    for (int i = 0; i < n; ++i) {
        if (!m_vecAvailable[std::size_t(i)])
            continue;
        nSum += m_vecState[std::size_t(i)];
        if (m_vecState[std::size_t(i)] == 1)
            nLast = i;
    }
    if (nSum == 1)
        m_nWithoutButton = nLast;
}

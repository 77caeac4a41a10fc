#include "zuprocessoravailability.h"

#include "zucpuinfoex.h"
#include "zulog.h"
#include "zuplatform.h"

ZuProcessorAvailability::ZuProcessorAvailability()
    : m_vecFlags(CZuCpuInfoEx::GetCpuNumber(), quint8(ZuPlatform::ProcessorAvailable))
{
    makeSets();
}

bool ZuProcessorAvailability::refresh()
{
    // The platform compares its answer with these bytes and rewrites only
    // those that differ. data() gives this object bytes of its own: a copy
    // shares them until one of the two refreshes.
    const ZuPlatform::AvailabilityResult result =
        ZuPlatform::readProcessorAvailability(m_vecFlags.data(), m_vecFlags.size());
    if (result == ZuPlatform::AvailabilityFailed) {
        LOG_FAILURE("");
        return false;
    }
    if (result == ZuPlatform::AvailabilityUnchanged)
        return false;
    makeSets();
    return true;
}

ZuProcessorAvailability::State ZuProcessorAvailability::state(int nIndex) const
{
    if (nIndex < 0 || nIndex >= m_vecFlags.size())
        return Offline;
    const quint8 nFlags = m_vecFlags.at(nIndex);
    if (!(nFlags & ZuPlatform::ProcessorOnline))
        return Offline;
    return (nFlags & ZuPlatform::ProcessorAllowed) ? Available : NotAllowed;
}

void ZuProcessorAvailability::makeSets()
{
    m_setAvailable.clear();
    m_setOffline.clear();
    m_setNotAllowed.clear();
    for (int i = 0; i < m_vecFlags.size(); ++i) {
        // The sampler's GetProcessorId() without its range check, which
        // would ask for the processor count again.
        const int nId = ZuPlatform::processorId(i);
        switch (state(i)) {
        case Available:
            m_setAvailable.insert(nId);
            break;
        case Offline:
            m_setOffline.insert(nId);
            break;
        case NotAllowed:
            m_setNotAllowed.insert(nId);
            break;
        }
    }
}

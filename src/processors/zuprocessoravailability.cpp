#include "zuprocessoravailability.h"

#include "zucpuinfoex.h"
#include "zulog.h"
#include "zuplatform.h"

#include <QtCore/QSharedData>
#include <QtCore/QVector>

// The states and the sets made from them; shared by copies until one of
// them refreshes.
class Q_DECL_HIDDEN ZuProcessorAvailability::Data : public QSharedData
{
public:
    explicit Data(int nCount)
        : vecFlags(nCount, quint8(ZuPlatform::ProcessorAvailable))
    {
    }

    State state(int nIndex) const;
    void makeSets();

    // One byte per processor: ZuPlatform::ProcessorAvailabilityFlag bits.
    QVector<quint8> vecFlags;
    ZuProcessorSet setAvailable;
    ZuProcessorSet setOffline;
    ZuProcessorSet setNotAllowed;
};

ZuProcessorAvailability::ZuProcessorAvailability()
    : d(new Data(CZuCpuInfoEx::GetCpuNumber()))
{
    d->makeSets();
}

ZuProcessorAvailability::ZuProcessorAvailability(const ZuProcessorAvailability &other) = default;
ZuProcessorAvailability &ZuProcessorAvailability::operator=(const ZuProcessorAvailability &other) = default;
ZuProcessorAvailability::~ZuProcessorAvailability() = default;

bool ZuProcessorAvailability::refresh()
{
    // The platform compares its answer with these bytes and rewrites only
    // those that differ. The write access gives this object states of its
    // own: a copy shares them until one of the two refreshes.
    Data *pData = d.data();
    const ZuPlatform::AvailabilityResult result =
        ZuPlatform::readProcessorAvailability(pData->vecFlags.data(), pData->vecFlags.size());
    if (result == ZuPlatform::AvailabilityFailed) {
        LOG_FAILURE("");
        return false;
    }
    if (result == ZuPlatform::AvailabilityUnchanged)
        return false;
    pData->makeSets();
    return true;
}

int ZuProcessorAvailability::count() const
{
    return d->vecFlags.size();
}

ZuProcessorAvailability::State ZuProcessorAvailability::state(int nIndex) const
{
    return d->state(nIndex);
}

ZuProcessorSet ZuProcessorAvailability::availableProcessors() const
{
    return d->setAvailable;
}

ZuProcessorSet ZuProcessorAvailability::availableSet() const
{
    return d->setAvailable;
}

ZuProcessorSet ZuProcessorAvailability::offlineSet() const
{
    return d->setOffline;
}

ZuProcessorSet ZuProcessorAvailability::notAllowedSet() const
{
    return d->setNotAllowed;
}

ZuProcessorAvailability::State ZuProcessorAvailability::Data::state(int nIndex) const
{
    if (nIndex < 0 || nIndex >= vecFlags.size())
        return Offline;
    const quint8 nFlags = vecFlags.at(nIndex);
    if (!(nFlags & ZuPlatform::ProcessorOnline))
        return Offline;
    return (nFlags & ZuPlatform::ProcessorAllowed) ? Available : NotAllowed;
}

void ZuProcessorAvailability::Data::makeSets()
{
    setAvailable.clear();
    setOffline.clear();
    setNotAllowed.clear();
    for (int i = 0; i < vecFlags.size(); ++i) {
        // The sampler's GetProcessorId() without its range check, which
        // would ask for the processor count again.
        const int nId = ZuPlatform::processorId(i);
        switch (state(i)) {
        case Available:
            setAvailable.insert(nId);
            break;
        case Offline:
            setOffline.insert(nId);
            break;
        case NotAllowed:
            setNotAllowed.insert(nId);
            break;
        }
    }
}

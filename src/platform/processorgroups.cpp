#include "processorgroups.h"

#include "windowsrecords.h"

#include <cstring>

namespace ZuProcessorGroups {

namespace {

using namespace ZuWindowsRecords;

const std::size_t RecordSize = ZuPlatform::ProcessorRecordSize;

} // namespace

Layout Layout::singleGroup(int nCount)
{
    Layout layout;
    if (nCount > MaxProcessorsPerGroup)
        nCount = MaxProcessorsPerGroup;
    if (nCount > 0)
        layout.addGroup(nCount, nCount == 64 ? ~uint64_t(0) : (uint64_t(1) << nCount) - 1);
    return layout;
}

void Layout::addGroup(int nActiveCount, uint64_t nMask)
{
    Group group;
    group.nActiveCount = nActiveCount;
    group.nListed = 0;
    group.nFirstIndex = int(m_vecIds.size());
    group.nMask = nMask;
    const int nBase = int(m_vecGroups.size()) * ZuPlatform::ProcessorsPerGroup;
    for (int n = 0; n < ZuPlatform::ProcessorsPerGroup && group.nListed < nActiveCount; ++n) {
        if ((nMask >> n) & 1u) {
            m_vecIds.push_back(nBase + n);
            ++group.nListed;
        }
    }
    m_vecGroups.push_back(group);
}

bool Layout::parseGroupRecord(const unsigned char *pRecord, std::size_t nSize,
                              std::size_t nMaskBytes)
{
    if (nSize < std::size_t(ArrayOffset))
        return false;
    const std::size_t nMaximumGroups =
        std::size_t(readUnsigned(pRecord + MaximumGroupCountOffset, 2));
    const std::size_t nActiveGroups =
        std::size_t(readUnsigned(pRecord + ActiveGroupCountOffset, 2));
    const std::size_t nInfoSize = groupInfoSize(nMaskBytes);
    if (nActiveGroups == 0 || nActiveGroups > nMaximumGroups
        || nActiveGroups > (nSize - ArrayOffset) / nInfoSize)
        return false;
    for (std::size_t g = 0; g < nActiveGroups; ++g) {
        const unsigned char *pInfo = pRecord + ArrayOffset + g * nInfoSize;
        const int nMaximum = pInfo[0];
        const int nActive = pInfo[ActiveProcessorCountOffset];
        if (nMaximum > MaxProcessorsPerGroup || nActive > nMaximum)
            return false;
        addGroup(nActive, readUnsigned(pInfo + ActiveProcessorMaskOffset, nMaskBytes));
    }
    return true;
}

bool Layout::parse(const unsigned char *pBuffer, std::size_t nLength, std::size_t nMaskBytes)
{
    m_vecGroups.clear();
    m_vecIds.clear();
    if (!pBuffer || (nMaskBytes != 4 && nMaskBytes != 8))
        return false;
    // The first group record decides; a broken record before it ends the
    // reading.
    RecordReader reader(pBuffer, nLength);
    Record record;
    while (reader.next(record)) {
        if (record.nRelationship == uint32_t(RelationGroup)) {
            if (parseGroupRecord(record.pBytes, record.nSize, nMaskBytes) && !m_vecIds.empty())
                return true;
            break;
        }
    }
    m_vecGroups.clear();
    m_vecIds.clear();
    return false;
}

int Layout::activeCount(int nGroup) const
{
    return nGroup >= 0 && nGroup < groupCount() ? m_vecGroups[std::size_t(nGroup)].nActiveCount : 0;
}

int Layout::listedCount(int nGroup) const
{
    return nGroup >= 0 && nGroup < groupCount() ? m_vecGroups[std::size_t(nGroup)].nListed : 0;
}

int Layout::firstIndex(int nGroup) const
{
    return nGroup >= 0 && nGroup < groupCount() ? m_vecGroups[std::size_t(nGroup)].nFirstIndex
                                                 : processorCount();
}

int Layout::processorId(int nIndex) const
{
    return nIndex >= 0 && nIndex < processorCount() ? m_vecIds[std::size_t(nIndex)] : -1;
}

int32_t queryProcessorTimes(const Layout &layout, GroupQueryFunction pfnGroupQuery,
                            uint32_t infoClass, void *pBuffer, uint32_t nLength,
                            uint32_t *pReturnLength)
{
    if (infoClass != uint32_t(ZuPlatform::ProcessorPerformanceInformation))
        return StatusInvalidInfoClass;
    if (nLength < RecordSize)
        return StatusInfoLengthMismatch;
    if (!pBuffer)
        return StatusAccessViolation;
    if (!pfnGroupQuery)
        return StatusUnsuccessful;

    std::size_t nRecords = nLength / RecordSize;
    if (nRecords > std::size_t(layout.processorCount()))
        nRecords = std::size_t(layout.processorCount());
    unsigned char *pRecords = static_cast<unsigned char *>(pBuffer);
    unsigned char aGroupRecords[MaxProcessorsPerGroup * RecordSize];
    for (int g = 0; g < layout.groupCount(); ++g) {
        const std::size_t nFirst = std::size_t(layout.firstIndex(g));
        const std::size_t nListed = std::size_t(layout.listedCount(g));
        if (nListed == 0)
            continue;
        if (nFirst >= nRecords)
            break;
        uint16_t nGroup = uint16_t(g);
        uint32_t nReturned = 0;
        const int32_t nStatus = pfnGroupQuery(infoClass, &nGroup, sizeof(nGroup), aGroupRecords,
                                              uint32_t(sizeof(aGroupRecords)), &nReturned);
        if (nStatus != 0)
            return nStatus;
        // The group's records come in increasing processor number, one per
        // active processor: the listed ones are the first of them.
        if (nReturned > sizeof(aGroupRecords) || nReturned / RecordSize < nListed)
            return StatusUnsuccessful;
        const std::size_t nCopied = nRecords - nFirst < nListed ? nRecords - nFirst : nListed;
        std::memcpy(pRecords + nFirst * RecordSize, aGroupRecords, nCopied * RecordSize);
    }
    if (pReturnLength)
        *pReturnLength = uint32_t(nRecords * RecordSize);
    return 0;
}

bool updateAvailability(const Layout &layout, const uint16_t *pGroups, std::size_t nGroups,
                        uint64_t nProcessMask, unsigned char *pFlags, int nCount)
{
    // The group that confines the process, if one does.
    int nConfiningGroup = -1;
    if (pGroups && nGroups == 1 && nProcessMask != 0 && int(pGroups[0]) < layout.groupCount()) {
        const int g = pGroups[0];
        const int nFirst = layout.firstIndex(g);
        for (int i = nFirst; i < nFirst + layout.listedCount(g); ++i) {
            const int nNumber = layout.processorId(i) % ZuPlatform::ProcessorsPerGroup;
            if (!((nProcessMask >> nNumber) & 1u))
                nConfiningGroup = g;
        }
    }
    bool bChanged = false;
    for (int i = 0; i < nCount; ++i) {
        const int nId = layout.processorId(i);
        unsigned char nFlags = 0;
        if (nId >= 0) {
            nFlags = ZuPlatform::ProcessorOnline;
            const int nGroup = nId / ZuPlatform::ProcessorsPerGroup;
            const int nNumber = nId % ZuPlatform::ProcessorsPerGroup;
            if (nConfiningGroup < 0
                || (nGroup == nConfiningGroup && ((nProcessMask >> nNumber) & 1u)))
                nFlags |= ZuPlatform::ProcessorAllowed;
        }
        if (pFlags[i] != nFlags) {
            pFlags[i] = nFlags;
            bChanged = true;
        }
    }
    return bChanged;
}

} // namespace ZuProcessorGroups

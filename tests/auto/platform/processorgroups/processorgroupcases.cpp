#include "processorgroupcases.h"

#include "cpulist.h"
#include "windowsrecords.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using ZuProcessorGroups::Layout;

namespace ProcessorGroupCases {

namespace {

const std::size_t RecordSize = ZuPlatform::ProcessorRecordSize;
const uint64_t Forty = (uint64_t(1) << 40) - 1;
const uint64_t AllBits = ~uint64_t(0);
// LOGICAL_PROCESSOR_RELATIONSHIP values of records the parser steps over.
const uint32_t RelationProcessorCore = 0;
const uint32_t RelationNumaNode = 1;

// Writes nValue little-endian into nBytes at nAt, which must be inside.
void put(std::vector<unsigned char> &vecBytes, std::size_t nAt, uint64_t nValue, std::size_t nBytes)
{
    if (nAt > vecBytes.size() || nBytes > vecBytes.size() - nAt)
        return;
    for (std::size_t i = 0; i < nBytes; ++i)
        vecBytes[nAt + i] = (unsigned char)(nValue >> (8 * i));
}

// A record of another relationship, nSize bytes, its body zero.
std::vector<unsigned char> otherRecord(uint32_t nRelationship, uint32_t nSize)
{
    std::vector<unsigned char> vecRecord(nSize, 0);
    put(vecRecord, 0, nRelationship, 4);
    put(vecRecord, 4, nSize, 4);
    return vecRecord;
}

std::vector<unsigned char> joined(std::vector<unsigned char> vecFirst,
                                  const std::vector<unsigned char> &vecSecond)
{
    vecFirst.insert(vecFirst.end(), vecSecond.begin(), vecSecond.end());
    return vecFirst;
}

std::string format(const char *pszFormat, long long a, long long b = 0, long long c = 0)
{
    char szText[256];
    std::snprintf(szText, sizeof(szText), pszFormat, a, b, c);
    return szText;
}

// Whether nId is in the list text (the expected answers are written as
// the kernel writes processor lists).
bool inList(const std::string &strList, int nId)
{
    std::vector<ZuCpuList::Range> vecRanges;
    ZuCpuList::Error error;
    if (!ZuCpuList::parse(strList.c_str(), strList.size(), 0x7fffffff, vecRanges, error))
        return false;
    for (const ZuCpuList::Range &range : vecRanges) {
        if (range.first <= nId && nId <= range.second)
            return true;
    }
    return false;
}

Layout parsed(const std::vector<unsigned char> &vecBuffer, std::size_t nMaskBytes)
{
    Layout layout;
    layout.parse(vecBuffer.data(), vecBuffer.size(), nMaskBytes);
    return layout;
}

Layout eightyProcessors()
{
    return parsed(eightyProcessorRecord(), 8);
}

// What a 32-bit process lists of the same machine: masks of 32 bits.
Layout eightyProcessorsIn32Bits()
{
    return parsed(groupRecord({{40, 40, 0xffffffffu}, {40, 40, 0xffffffffu}}, 4), 4);
}

// The group record wine 8 returned on a machine with 15 processors, as a
// 32-bit process (76 bytes: header, 24 bytes of groups, one 44-byte group).
std::vector<unsigned char> recordedUnderWine()
{
    std::vector<unsigned char> vecRecord(76, 0);
    const unsigned char aHead[] = {0x04, 0, 0, 0, 0x4c, 0, 0, 0, 0x01, 0, 0x01, 0};
    std::memcpy(&vecRecord[0], aHead, sizeof(aHead));
    vecRecord[32] = 0x0f;
    vecRecord[33] = 0x0f;
    vecRecord[72] = 0xff;
    vecRecord[73] = 0x7f;
    return vecRecord;
}

// ---------------------------------------------------------------- layouts

struct LayoutRow
{
    const char *pszName;
    std::vector<unsigned char> vecBuffer;
    std::size_t nMaskBytes;
    // The ids listed, "" when the buffer must be refused.
    const char *pszIds;
};

std::vector<LayoutRow> layoutRows()
{
    const std::vector<unsigned char> vecEighty = eightyProcessorRecord();
    std::vector<unsigned char> vecCut = vecEighty;
    vecCut.resize(vecEighty.size() - 1);
    std::vector<unsigned char> vecShortRecord = vecEighty;
    vecShortRecord.resize(vecEighty.size() - 48);
    put(vecShortRecord, 4, vecShortRecord.size(), 4);
    std::vector<unsigned char> vecSizeZero = vecEighty;
    put(vecSizeZero, 4, 0, 4);
    std::vector<unsigned char> vecSizeBeyond = vecEighty;
    put(vecSizeBeyond, 4, vecEighty.size() + 1, 4);
    std::vector<unsigned char> vecNoActiveGroup = vecEighty;
    put(vecNoActiveGroup, 10, 0, 2);
    std::vector<unsigned char> vecMoreActiveThanMaximum = vecEighty;
    put(vecMoreActiveThanMaximum, 8, 1, 2);
    std::vector<unsigned char> vecHeaderOnly = otherRecord(ZuWindowsRecords::RelationGroup, 8);

    return {
        {"80 processors in 2 groups of 40", vecEighty, 8, "0-39,64-103"},
        {"80 processors in 2 groups, seen by a 32-bit process (32-bit masks)",
         groupRecord({{40, 40, 0xffffffffu}, {40, 40, 0xffffffffu}}, 4), 4, "0-31,64-95"},
        {"128 processors in 2 full groups", groupRecord({{64, 64, AllBits}, {64, 64, AllBits}}, 8), 8,
         "0-127"},
        {"3 groups of 20, 20 and 10", groupRecord({{20, 20, 0xfffff}, {20, 20, 0xfffff}, {10, 10, 0x3ff}}, 8),
         8, "0-19,64-83,128-137"},
        {"one group of 15, recorded under wine", recordedUnderWine(), 4, "0-14"},
        {"groups with room for processors added later",
         groupRecord({{64, 36, 0xfffffffffu}, {64, 36, 0xfffffffffu}}, 8), 8, "0-35,64-99"},
        {"a mask with holes", groupRecord({{4, 3, 0xb}}, 8), 8, "0-1,3"},
        {"a mask with more bits than active processors", groupRecord({{4, 2, 0xf}}, 8), 8, "0-1"},
        {"a mask with fewer bits than active processors", groupRecord({{40, 40, 0xff}}, 8), 8, "0-7"},
        {"a group without an active processor", groupRecord({{40, 40, Forty}, {40, 0, 0}}, 8), 8, "0-39"},
        {"the group record after records of other kinds",
         joined(joined(otherRecord(RelationProcessorCore, 48), otherRecord(RelationNumaNode, 80)),
                vecEighty),
         8, "0-39,64-103"},
        {"records of other kinds after the group record",
         joined(vecEighty, otherRecord(RelationProcessorCore, 48)), 8, "0-39,64-103"},
        {"empty buffer", std::vector<unsigned char>(), 8, ""},
        {"less than a record header", std::vector<unsigned char>(7, 0), 8, ""},
        {"a group record of its header only", vecHeaderOnly, 8, ""},
        {"cut short by one byte", vecCut, 8, ""},
        {"a record too short for its groups", vecShortRecord, 8, ""},
        {"a record of size 0", vecSizeZero, 8, ""},
        {"a record larger than the buffer", vecSizeBeyond, 8, ""},
        {"no active group", vecNoActiveGroup, 8, ""},
        {"more active groups than the maximum", vecMoreActiveThanMaximum, 8, ""},
        {"a group of 65 processors", groupRecord({{65, 65, AllBits}}, 8), 8, ""},
        {"more active than maximum processors", groupRecord({{32, 40, Forty}}, 8), 8, ""},
        {"no processor at all", groupRecord({{40, 0, 0}}, 8), 8, ""},
        {"records of other kinds only", otherRecord(RelationProcessorCore, 48), 8, ""},
        {"a mask width that no process has", vecEighty, 5, ""},
        {"64-bit masks read as 32-bit ones", vecEighty, 4, ""},
    };
}

// Every shorter prefix of a good buffer is refused.
bool everyPrefixRefused(std::string &strDetail)
{
    const std::vector<unsigned char> vecEighty = eightyProcessorRecord();
    for (std::size_t n = 0; n < vecEighty.size(); ++n) {
        Layout layout;
        if (layout.parse(vecEighty.data(), n, 8) || !layout.isEmpty()) {
            strDetail = format("a prefix of %lld of %lld bytes was taken", (long long)n,
                               (long long)vecEighty.size());
            return false;
        }
    }
    strDetail = format("%lld prefixes refused", (long long)vecEighty.size());
    return true;
}

// Random bytes, some behind a group record's header: whatever is taken
// must be a layout the bytes can hold.
bool garbageStaysBounded(std::string &strDetail)
{
    uint32_t nState = 12345;
    const auto next = [&nState]() {
        nState = nState * 1103515245u + 12345u;
        return nState >> 16;
    };
    int nTaken = 0;
    for (int nRound = 0; nRound < 4000; ++nRound) {
        std::vector<unsigned char> vecBuffer(next() % 400);
        for (unsigned char &c : vecBuffer)
            c = (unsigned char)next();
        if (nRound % 2 && vecBuffer.size() >= 12) {
            put(vecBuffer, 0, ZuWindowsRecords::RelationGroup, 4);
            put(vecBuffer, 4, vecBuffer.size(), 4);
            put(vecBuffer, 8, 0xffff, 2);
            put(vecBuffer, 10, 1 + next() % 8, 2);
        }
        const std::size_t nMaskBytes = nRound % 3 ? 8 : 4;
        Layout layout;
        if (!layout.parse(vecBuffer.data(), vecBuffer.size(), nMaskBytes))
            continue;
        ++nTaken;
        const int nRoom = int((vecBuffer.size() - 32) / (40 + nMaskBytes));
        if (layout.groupCount() > nRoom || layout.processorCount() > 64 * layout.groupCount()) {
            strDetail = format("round %lld: %lld groups, %lld processors", nRound,
                               layout.groupCount(), layout.processorCount());
            return false;
        }
        for (int i = 1; i < layout.processorCount(); ++i) {
            if (layout.processorId(i) <= layout.processorId(i - 1)) {
                strDetail = format("round %lld: ids not increasing at %lld", nRound, i);
                return false;
            }
        }
    }
    strDetail = format("%lld of 4000 buffers taken, all within bounds", nTaken);
    return true;
}

// ---------------------------------------------------------------- queries

// The stand-in for the per-group query: group g answers with records
// whose counters tell the group and the record's place in it.
struct StandIn
{
    std::vector<int> vecRecords;     // records each group has
    std::vector<int32_t> vecStatus;  // each group's status
    uint32_t nExtraReturned;         // added to the length it returns
    std::vector<int> vecAsked;       // the groups asked, in order
    std::vector<uint32_t> vecLengths; // the room it was given each time
};

StandIn &standIn()
{
    static StandIn s;
    return s;
}

void resetStandIn(const std::vector<int> &vecRecords)
{
    StandIn &s = standIn();
    s.vecRecords = vecRecords;
    s.vecStatus.assign(vecRecords.size(), 0);
    s.nExtraReturned = 0;
    s.vecAsked.clear();
    s.vecLengths.clear();
}

int64_t idleOf(int nGroup, int nRecord) { return 1000 * nGroup + nRecord + 1; }

int32_t ZU_SYSTEM_API standInQuery(uint32_t infoClass, void *input, uint32_t inputLength,
                                   void *buffer, uint32_t length, uint32_t *returnLength)
{
    StandIn &s = standIn();
    if (infoClass != 8 || inputLength != 2 || !input)
        return ZuProcessorGroups::StatusInvalidInfoClass;
    uint16_t nGroup = 0;
    std::memcpy(&nGroup, input, 2);
    s.vecAsked.push_back(nGroup);
    s.vecLengths.push_back(length);
    if (nGroup >= s.vecRecords.size())
        return ZuProcessorGroups::StatusInvalidInfoClass;
    if (s.vecStatus[nGroup] != 0)
        return s.vecStatus[nGroup];
    int nRecords = s.vecRecords[nGroup];
    if (uint32_t(nRecords) * RecordSize > length)
        nRecords = int(length / RecordSize);
    std::vector<unsigned char> vecRecord(RecordSize);
    for (int k = 0; k < nRecords; ++k) {
        std::fill(vecRecord.begin(), vecRecord.end(), 0);
        put(vecRecord, 0, uint64_t(idleOf(nGroup, k)), 8);
        put(vecRecord, 8, uint64_t(2 * idleOf(nGroup, k)), 8);
        put(vecRecord, 16, uint64_t(3 * idleOf(nGroup, k)), 8);
        std::memcpy(static_cast<unsigned char *>(buffer) + k * RecordSize, vecRecord.data(),
                    RecordSize);
    }
    if (returnLength)
        *returnLength = uint32_t(nRecords) * RecordSize + s.nExtraReturned;
    return 0;
}

int64_t counterAt(const std::vector<unsigned char> &vecBuffer, std::size_t nOffset)
{
    uint64_t nValue = 0;
    for (int i = 7; i >= 0; --i)
        nValue = (nValue << 8) | vecBuffer[nOffset + std::size_t(i)];
    return int64_t(nValue);
}

struct QueryRow
{
    const char *pszName;
    Layout layout;
    std::vector<int> vecGroupRecords; // what each group answers with
    int nRefusingGroup;               // -1: none
    uint32_t nExtraReturned;
    uint32_t nClass;
    uint32_t nLength;
    bool bNoBuffer;
    bool bNoQuery;
    int32_t nStatus;                  // expected
    std::vector<int> vecAsked;        // groups expected to be asked
    // Expected on success: for record i, the group and record number whose
    // counters it carries.
    std::vector<std::pair<int, int>> vecRecordSources;
};

std::vector<std::pair<int, int>> sources(const Layout &layout, int nRecords)
{
    std::vector<std::pair<int, int>> vecSources;
    for (int i = 0; i < nRecords && i < layout.processorCount(); ++i) {
        const int nGroup = layout.processorId(i) / 64;
        vecSources.push_back(std::make_pair(nGroup, i - layout.firstIndex(nGroup)));
    }
    return vecSources;
}

std::vector<QueryRow> queryRows()
{
    const Layout eighty = eightyProcessors();
    const Layout eighty32 = eightyProcessorsIn32Bits();
    const Layout withEmptyGroup = parsed(groupRecord({{40, 0, 0}, {40, 40, Forty}}, 8), 8);
    const uint32_t R = RecordSize;
    const int32_t Refused = int32_t(0xC0000022u);
    return {
        {"every record of 80 processors in 2 groups", eighty, {40, 40}, -1, 0, 8, 80 * R, false,
         false, 0, {0, 1}, sources(eighty, 80)},
        {"room for 50 records", eighty, {40, 40}, -1, 0, 8, 50 * R, false, false, 0, {0, 1},
         sources(eighty, 50)},
        {"room for 30 records: the second group is not asked", eighty, {40, 40}, -1, 0, 8, 30 * R,
         false, false, 0, {0}, sources(eighty, 30)},
        {"room for 40 records: the first group only", eighty, {40, 40}, -1, 0, 8, 40 * R, false,
         false, 0, {0}, sources(eighty, 40)},
        {"room for more records than processors", eighty, {40, 40}, -1, 0, 8, 100 * R, false, false,
         0, {0, 1}, sources(eighty, 80)},
        {"room that ends inside a record", eighty, {40, 40}, -1, 0, 8, 50 * R + 20, false, false, 0,
         {0, 1}, sources(eighty, 50)},
        {"a 32-bit process takes the first 32 records of each group", eighty32, {40, 40}, -1, 0, 8,
         64 * R, false, false, 0, {0, 1}, sources(eighty32, 64)},
        {"a group without processors is not asked", withEmptyGroup, {0, 40}, -1, 0, 8, 40 * R, false,
         false, 0, {1}, sources(withEmptyGroup, 40)},
        {"the second group refuses: its status comes back", eighty, {40, 40}, 1, 0, 8, 80 * R,
         false, false, Refused, {0, 1}, {}},
        {"the second group answers with fewer records than it has", eighty, {40, 39}, -1, 0, 8,
         80 * R, false, false, ZuProcessorGroups::StatusUnsuccessful, {0, 1}, {}},
        {"a group claims more bytes than it was given", eighty, {40, 40}, -1, 64 * R, 8, 80 * R,
         false, false, ZuProcessorGroups::StatusUnsuccessful, {0}, {}},
        {"another information class", eighty, {40, 40}, -1, 0, 5, 80 * R, false, false,
         ZuProcessorGroups::StatusInvalidInfoClass, {}, {}},
        {"less than one record of room", eighty, {40, 40}, -1, 0, 8, R - 1, false, false,
         ZuProcessorGroups::StatusInfoLengthMismatch, {}, {}},
        {"no buffer", eighty, {40, 40}, -1, 0, 8, 80 * R, true, false,
         ZuProcessorGroups::StatusAccessViolation, {}, {}},
        {"no group query", eighty, {40, 40}, -1, 0, 8, 80 * R, false, true,
         ZuProcessorGroups::StatusUnsuccessful, {}, {}},
    };
}

bool runQueryRow(const QueryRow &row, std::string &strDetail)
{
    resetStandIn(row.vecGroupRecords);
    if (row.nRefusingGroup >= 0)
        standIn().vecStatus[std::size_t(row.nRefusingGroup)] = int32_t(0xC0000022u);
    standIn().nExtraReturned = row.nExtraReturned;
    // Room past the length given, to see that nothing is written there.
    const unsigned char Filler = 0xcc;
    std::vector<unsigned char> vecBuffer(row.nLength + 2 * RecordSize, Filler);
    uint32_t nReturned = 0xdeadbeef;
    const int32_t nStatus = ZuProcessorGroups::queryProcessorTimes(
        row.layout, row.bNoQuery ? 0 : &standInQuery, row.nClass,
        row.bNoBuffer ? 0 : vecBuffer.data(), row.nLength, &nReturned);
    const StandIn &s = standIn();
    strDetail = format("status 0x%08llx, returned %lld, %lld group queries",
                       (long long)(uint32_t)nStatus, (long long)nReturned,
                       (long long)s.vecAsked.size());
    if (nStatus != row.nStatus || s.vecAsked != row.vecAsked)
        return false;
    for (uint32_t nLength : s.vecLengths) {
        if (nLength != 64 * RecordSize) {
            strDetail += format("; a group was given %lld bytes", nLength);
            return false;
        }
    }
    if (nStatus != 0)
        return true;
    const std::size_t nFilled = row.vecRecordSources.size() * RecordSize;
    if (nReturned != nFilled) {
        strDetail += format("; %lld bytes expected", (long long)nFilled);
        return false;
    }
    for (std::size_t i = 0; i < row.vecRecordSources.size(); ++i) {
        const int64_t nIdle = idleOf(row.vecRecordSources[i].first, row.vecRecordSources[i].second);
        if (counterAt(vecBuffer, i * RecordSize) != nIdle
            || counterAt(vecBuffer, i * RecordSize + 8) != 2 * nIdle
            || counterAt(vecBuffer, i * RecordSize + 16) != 3 * nIdle) {
            strDetail += format("; record %lld carries idle %lld, not %lld", (long long)i,
                                counterAt(vecBuffer, i * RecordSize), nIdle);
            return false;
        }
    }
    for (std::size_t n = nFilled; n < vecBuffer.size(); ++n) {
        if (vecBuffer[n] != Filler) {
            strDetail += format("; byte %lld past the records was written", (long long)n);
            return false;
        }
    }
    return true;
}

// ------------------------------------------------------------ availability

struct AvailabilityRow
{
    const char *pszName;
    Layout layout;
    std::vector<uint16_t> vecGroups;
    bool bGroupsKnown;
    uint64_t nProcessMask;
    int nCount;
    const char *pszAllowed; // the ids allowed
};

std::vector<AvailabilityRow> availabilityRows()
{
    const Layout eighty = eightyProcessors();
    const Layout fifteen = Layout::singleGroup(15);
    return {
        {"in group 0, its whole group's mask: every processor", eighty, {0}, true, Forty, 80,
         "0-39,64-103"},
        {"in group 1, its whole group's mask: every processor", eighty, {1}, true, Forty, 80,
         "0-39,64-103"},
        {"confined to processors 0 and 2 of group 0", eighty, {0}, true, 0x5, 80, "0,2"},
        {"confined to processors 0 and 1 of group 1", eighty, {1}, true, 0x3, 80, "64-65"},
        {"threads in both groups (no mask)", eighty, {0, 1}, true, 0, 80, "0-39,64-103"},
        {"two groups and a mask", eighty, {0, 1}, true, 0x3, 80, "0-39,64-103"},
        {"groups not known", eighty, {}, false, 0x3, 80, "0-39,64-103"},
        {"a group the system does not have", eighty, {7}, true, 0x3, 80, "0-39,64-103"},
        {"a mask wider than the group", eighty, {0}, true, AllBits, 80, "0-39,64-103"},
        {"a 32-bit process with its whole group's mask", eightyProcessorsIn32Bits(), {0}, true,
         0xffffffffu, 64, "0-31,64-95"},
        {"a 32-bit process confined to processor 31 of group 1", eightyProcessorsIn32Bits(), {1},
         true, 0x80000000u, 64, "95"},
        {"one group of 15, every processor", fifteen, {0}, true, 0x7fff, 15, "0-14"},
        {"one group of 15, confined to 0 and 2", fifteen, {0}, true, 0x5, 15, "0,2"},
        {"one group of 15, asked for 20 processors", fifteen, {0}, true, 0x7fff, 20, "0-14"},
    };
}

bool runAvailabilityRow(const AvailabilityRow &row, std::string &strDetail)
{
    // Bytes that hold nothing a real answer can hold, so that the first
    // call must rewrite every one of them.
    std::vector<unsigned char> vecFlags(std::size_t(row.nCount), 0xff);
    const uint16_t *pGroups = row.bGroupsKnown ? row.vecGroups.data() : 0;
    const bool bFirst = ZuProcessorGroups::updateAvailability(
        row.layout, pGroups, row.vecGroups.size(), row.nProcessMask, vecFlags.data(), row.nCount);
    std::string strSeen;
    for (int i = 0; i < row.nCount; ++i) {
        const int nId = row.layout.processorId(i);
        const bool bListed = nId >= 0;
        const unsigned char nExpected =
            (unsigned char)((bListed ? ZuPlatform::ProcessorOnline : 0)
                            | (bListed && inList(row.pszAllowed, nId) ? ZuPlatform::ProcessorAllowed
                                                                      : 0));
        strSeen += char('0' + vecFlags[std::size_t(i)]);
        if (vecFlags[std::size_t(i)] != nExpected) {
            strDetail = format("index %lld (id %lld) has %lld", i, nId, vecFlags[std::size_t(i)]);
            strDetail += ", flags " + strSeen;
            return false;
        }
    }
    const bool bSecond = ZuProcessorGroups::updateAvailability(
        row.layout, pGroups, row.vecGroups.size(), row.nProcessMask, vecFlags.data(), row.nCount);
    strDetail = "flags " + strSeen;
    if (!bFirst || bSecond) {
        strDetail += bFirst ? "; the same answer again counted as a change"
                            : "; the first answer was not counted as a change";
        return false;
    }
    return true;
}

} // namespace

std::vector<unsigned char> groupRecord(const std::vector<GroupInfo> &vecGroups,
                                       std::size_t nMaskBytes)
{
    const std::size_t nInfoSize = 40 + nMaskBytes;
    std::vector<unsigned char> vecRecord(32 + vecGroups.size() * nInfoSize, 0);
    put(vecRecord, 0, ZuWindowsRecords::RelationGroup, 4);
    put(vecRecord, 4, vecRecord.size(), 4);
    put(vecRecord, 8, vecGroups.size(), 2);  // MaximumGroupCount
    put(vecRecord, 10, vecGroups.size(), 2); // ActiveGroupCount
    for (std::size_t g = 0; g < vecGroups.size(); ++g) {
        const std::size_t nInfo = 32 + g * nInfoSize;
        vecRecord[nInfo] = (unsigned char)vecGroups[g].nMaximum;
        vecRecord[nInfo + 1] = (unsigned char)vecGroups[g].nActive;
        put(vecRecord, nInfo + 40, vecGroups[g].nMask, nMaskBytes);
    }
    return vecRecord;
}

std::vector<unsigned char> eightyProcessorRecord()
{
    return groupRecord({{40, 40, Forty}, {40, 40, Forty}}, 8);
}

std::string idList(const Layout &layout)
{
    std::vector<ZuCpuList::Range> vecRanges;
    for (int i = 0; i < layout.processorCount(); ++i) {
        const int nId = layout.processorId(i);
        if (!vecRanges.empty() && vecRanges.back().second + 1 == nId)
            vecRanges.back().second = nId;
        else
            vecRanges.push_back(ZuCpuList::Range(nId, nId));
    }
    return ZuCpuList::format(vecRanges);
}

std::vector<Case> layoutCases()
{
    std::vector<Case> vecCases;
    for (const LayoutRow &row : layoutRows()) {
        vecCases.push_back({row.pszName, [row](std::string &strDetail) {
            Layout layout;
            const bool bOk = layout.parse(row.vecBuffer.data(), row.vecBuffer.size(), row.nMaskBytes);
            strDetail = std::string(bOk ? "taken: " : "refused: ") + idList(layout);
            const bool bExpected = *row.pszIds != '\0';
            if (bOk != bExpected || idList(layout) != row.pszIds)
                return false;
            // The ids and the groups' places agree.
            for (int g = 0; g < layout.groupCount(); ++g) {
                for (int k = 0; k < layout.listedCount(g); ++k) {
                    if (layout.processorId(layout.firstIndex(g) + k) / 64 != g)
                        return false;
                }
            }
            return layout.processorId(-1) == -1
                && layout.processorId(layout.processorCount()) == -1;
        }});
    }
    vecCases.push_back({"every prefix of a good buffer is refused", everyPrefixRefused});
    vecCases.push_back({"random bytes give bounded layouts or none", garbageStaysBounded});
    return vecCases;
}

std::vector<Case> queryCases()
{
    std::vector<Case> vecCases;
    for (const QueryRow &row : queryRows())
        vecCases.push_back({row.pszName, [row](std::string &strDetail) { return runQueryRow(row, strDetail); }});
    return vecCases;
}

std::vector<Case> availabilityCases()
{
    std::vector<Case> vecCases;
    for (const AvailabilityRow &row : availabilityRows())
        vecCases.push_back(
            {row.pszName, [row](std::string &strDetail) { return runAvailabilityRow(row, strDetail); }});
    return vecCases;
}

} // namespace ProcessorGroupCases

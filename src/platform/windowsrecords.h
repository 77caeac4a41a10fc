#ifndef WINDOWSRECORDS_H
#define WINDOWSRECORDS_H

// The layout of the SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX records that
// GetLogicalProcessorInformationEx returns, and a reader that steps through
// them, for the readers of the processor groups and of the topology.
//
// Nothing here calls the system or needs its headers, so the readers are
// built and tested on every system; the bytes may come from anywhere, and
// nothing is read outside the length given.
//
// A record starts with its relationship and its size in bytes (32-bit
// each); the relationship's structure follows:
// - PROCESSOR_RELATIONSHIP (core, package): Flags, EfficiencyClass, 20
//   reserved bytes, GroupCount (16-bit), then GroupCount GROUP_AFFINITY;
// - NUMA_NODE_RELATIONSHIP: NodeNumber (32-bit), 18 reserved bytes,
//   GroupCount (16-bit; 0 in older systems, meaning one), then the
//   GROUP_AFFINITY array;
// - GROUP_RELATIONSHIP: MaximumGroupCount and ActiveGroupCount (16-bit
//   each), 20 reserved bytes, then one PROCESSOR_GROUP_INFO per active
//   group.
// Each array starts 32 bytes into the record, which suits the alignment of
// KAFFINITY in 32-bit and 64-bit processes alike. KAFFINITY is as wide as
// a pointer: 4 bytes in a 32-bit process and 8 in a 64-bit one.

#include <cstddef>
#include <cstdint>

namespace ZuWindowsRecords {

// LOGICAL_PROCESSOR_RELATIONSHIP.
enum Relationship {
    RelationProcessorCore = 0,
    RelationNumaNode = 1,
    RelationProcessorPackage = 3,
    RelationGroup = 4,
    RelationNumaNodeEx = 6
};

enum {
    HeaderSize = 8,
    // PROCESSOR_RELATIONSHIP.
    EfficiencyClassOffset = HeaderSize + 1,
    // NUMA_NODE_RELATIONSHIP.
    NodeNumberOffset = HeaderSize,
    // GROUP_RELATIONSHIP.
    MaximumGroupCountOffset = HeaderSize,
    ActiveGroupCountOffset = HeaderSize + 2,
    // PROCESSOR_RELATIONSHIP and NUMA_NODE_RELATIONSHIP.
    GroupCountOffset = HeaderSize + 22,
    // Where every relationship's array starts.
    ArrayOffset = HeaderSize + 24,
    // PROCESSOR_GROUP_INFO: MaximumProcessorCount and ActiveProcessorCount
    // (one byte each), 38 reserved bytes, then ActiveProcessorMask.
    ActiveProcessorCountOffset = 1,
    ActiveProcessorMaskOffset = 40
};

// GROUP_AFFINITY: the mask, then Group (16-bit) and 3 reserved WORDs.
inline std::size_t groupAffinitySize(std::size_t nMaskBytes)
{
    return nMaskBytes + 8;
}

inline std::size_t groupInfoSize(std::size_t nMaskBytes)
{
    return std::size_t(ActiveProcessorMaskOffset) + nMaskBytes;
}

// An unsigned little-endian number of nBytes (at most 8).
inline uint64_t readUnsigned(const unsigned char *p, std::size_t nBytes)
{
    uint64_t nValue = 0;
    for (std::size_t i = nBytes; i > 0; --i)
        nValue = (nValue << 8) | p[i - 1];
    return nValue;
}

// One record: its relationship, and its bytes from the header on.
struct Record
{
    uint32_t nRelationship;
    const unsigned char *pBytes;
    std::size_t nSize;
};

// The records of a buffer, in order. It stops at the first record whose
// header does not fit in what is left, whose size is shorter than its
// header, or that runs past the end: what comes after such a record cannot
// be told apart from noise.
class RecordReader
{
public:
    RecordReader(const unsigned char *pBuffer, std::size_t nLength)
        : m_pBuffer(pBuffer)
        , m_nLength(pBuffer ? nLength : 0)
        , m_nAt(0)
    {
    }

    bool next(Record &record)
    {
        if (m_nLength - m_nAt < std::size_t(HeaderSize))
            return false;
        const unsigned char *pRecord = m_pBuffer + m_nAt;
        const uint64_t nSize = readUnsigned(pRecord + 4, 4);
        if (nSize < uint64_t(HeaderSize) || nSize > uint64_t(m_nLength - m_nAt))
            return false;
        record.nRelationship = uint32_t(readUnsigned(pRecord, 4));
        record.pBytes = pRecord;
        record.nSize = std::size_t(nSize);
        m_nAt += std::size_t(nSize);
        return true;
    }

private:
    const unsigned char *m_pBuffer;
    std::size_t m_nLength;
    std::size_t m_nAt;
};

} // namespace ZuWindowsRecords

#endif // WINDOWSRECORDS_H

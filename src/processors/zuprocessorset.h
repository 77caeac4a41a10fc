#ifndef ZUPROCESSORSET_H
#define ZUPROCESSORSET_H

//! \file zuprocessorset.h
//! ZuProcessorSet, a set of processor ids, and its Windows group form.

#include "zucpuinfoglobal.h"

#include <QtCore/QHashFunctions>
#include <QtCore/QMetaType>
#include <QtCore/QString>
#include <QtCore/QVector>

#include <cstddef>
#include <iterator>

class QDebug;

//! One processor group's part of a processor set, as Windows takes it: the
//! group's number and a mask in which bit n stands for processor n of that
//! group.
struct ZuProcessorGroupAffinity
{
    quint16 group; //!< The processor group's number, from 0.
    quint64 mask;  //!< Bit n set: processor n of the group is in the set.
};

//! A set of processor ids from 0 to ZuProcessorSet::MaxId. An id is the
//! number the operating system gives the processor
//! (CZuCpuInfoEx::GetProcessorId): the kernel's number on Linux; on Windows
//! group x 64 + the processor's number in its group, so that every group's
//! ids start at a multiple of 64.
//!
//! The set is held as sorted, disjoint ranges and implicitly shared, so it is
//! cheap to copy and to keep for the usual sets of a few ranges, however large
//! the ids. Negative ids and ids above MaxId are never members: adding one
//! leaves the set as it was, a range adds only its ids from 0 to MaxId, and a
//! list text that names one is refused. So count(), cpuSetCount() and the size
//! of toVector() never exceed MaxId + 1.
class ZUCPUINFO_EXPORT ZuProcessorSet
{
public:
    //! The bound of the ids a set holds.
    enum IdBound {
        //! The largest id a set holds: 65535 x 64 + 63 = 4194303, processor 63
        //! of group 65535, the last id Windows can give (its group numbers
        //! are 16 bits). It is far above the largest number the Linux kernel
        //! gives a processor (8191, at the largest CONFIG_NR_CPUS).
        MaxId = 65535 * 64 + 63
    };

    //! One range of ids, both ends included.
    struct Range
    {
        int first; //!< The range's smallest id.
        int last;  //!< The range's largest id.
    };

    //! Why a list text was refused.
    enum ParseError {
        NoError,             //!< the text was read
        UnexpectedCharacter, //!< a letter, a space, a sign, a second dash
        EmptyElement,        //!< nothing between commas ("1,,2"), or at either end
        ReversedRange,       //!< "3-1"
        IdAboveMaximum,      //!< an id above the largest the caller allows
        Overflow             //!< an id that does not fit an int
    };

    //! Iterates over the ids in increasing order.
    class ZUCPUINFO_EXPORT const_iterator
    {
    public:
        //! @{
        //! The standard iterator types: a forward iterator over ints.
        typedef std::forward_iterator_tag iterator_category;
        typedef int value_type;
        typedef std::ptrdiff_t difference_type;
        typedef const int *pointer;
        typedef const int &reference;
        //! @}

        //! An iterator that points at nothing, equal to the end of an empty set.
        const_iterator() : m_pRanges(nullptr), m_nRange(0), m_nId(0) {}
        //! The id it points at.
        const int &operator*() const { return m_nId; }
        //! Moves to the next larger id of the set (prefix form).
        const_iterator &operator++();
        //! Moves to the next larger id of the set; returns where it was.
        const_iterator operator++(int)
        {
            const_iterator previous = *this;
            ++*this;
            return previous;
        }
        //! True when both point at the same id of the same set, or are both at its end.
        bool operator==(const const_iterator &other) const
        {
            return m_nRange == other.m_nRange && (atEnd() || m_nId == other.m_nId);
        }
        //! The opposite of operator==().
        bool operator!=(const const_iterator &other) const { return !(*this == other); }

    private:
        friend class ZuProcessorSet;
        const_iterator(const QVector<Range> *pRanges, int nRange);
        bool atEnd() const { return !m_pRanges || m_nRange >= m_pRanges->size(); }

        const QVector<Range> *m_pRanges;
        int m_nRange;
        int m_nId;
    };

    //! The empty set.
    ZuProcessorSet() {}

    //! The ids first to last, both included, of those from 0 to MaxId; empty
    //! when last < first.
    static ZuProcessorSet range(int first, int last);
    //! The ids vecIds.at(i) for which holds(i) is true, i from 0 to
    //! vecIds.size() - 1: for example the ids of the enabled processors,
    //! vecIds holding each processor index's id. Ids that follow one
    //! another in vecIds and in value go in as one range, so ids in
    //! increasing order cost one insertion per run.
    template <typename Holds>
    static ZuProcessorSet idsWhere(const QVector<int> &vecIds, Holds holds)
    {
        ZuProcessorSet set;
        int nFirst = -1;
        int nLast = -1;
        for (int i = 0; i < vecIds.size(); ++i) {
            if (!holds(i))
                continue;
            const int nId = vecIds.at(i);
            // nLast below MaxId: nLast + 1 cannot overflow, and a run never
            // grows past the ids a set holds.
            if (nFirst >= 0 && nLast < MaxId && nId == nLast + 1) {
                nLast = nId;
                continue;
            }
            if (nFirst >= 0)
                set.insertRange(nFirst, nLast);
            nFirst = nLast = nId;
        }
        if (nFirst >= 0)
            set.insertRange(nFirst, nLast);
        return set;
    }

    //! True when the set has no id.
    bool isEmpty() const { return m_vecRanges.isEmpty(); }
    //! The number of ids in the set.
    int count() const;
    //! True when id is in the set (never for a negative id).
    bool contains(int id) const;
    //! @{
    //! The smallest and largest id; -1 when the set is empty.
    int first() const;
    int last() const;
    //! @}

    //! Adds id; adding a negative id or one above MaxId does nothing.
    void insert(int id);
    //! Adds the ids first to last, both included; the negative ones, those
    //! above MaxId and an empty range (last < first) add nothing.
    void insertRange(int first, int last);
    //! Takes id out of the set, if it is in it.
    void remove(int id);
    //! Makes the set empty.
    void clear() { m_vecRanges.clear(); }

    //! The ids of this set and of other.
    ZuProcessorSet united(const ZuProcessorSet &other) const;
    //! The ids in both this set and other.
    ZuProcessorSet intersected(const ZuProcessorSet &other) const;
    //! The ids of this set that are not in other.
    ZuProcessorSet subtracted(const ZuProcessorSet &other) const;

    //! The smallest id, for range-based for loops over the ids in increasing order.
    const_iterator begin() const { return const_iterator(&m_vecRanges, 0); }
    //! Past the largest id.
    const_iterator end() const { return const_iterator(&m_vecRanges, m_vecRanges.size()); }
    //! The ranges of the set, sorted, disjoint and never adjacent.
    const QVector<Range> &ranges() const { return m_vecRanges; }
    //! The ids, in increasing order.
    QVector<int> toVector() const;

    //! Exchanges the ids of this set and \a other; never fails.
    void swap(ZuProcessorSet &other) noexcept { m_vecRanges.swap(other.m_vecRanges); }

    //! True when both sets hold the same ids.
    bool operator==(const ZuProcessorSet &other) const;
    //! True when the sets differ in an id.
    bool operator!=(const ZuProcessorSet &other) const { return !(*this == other); }

    //! The list text: "0-3,8,10-11"; the empty set gives the empty text.
    QString toListText() const;
    //! Reads a list text. Strict: anything but ids, dashes between two ids and
    //! commas between elements is refused (one line feed at the very end is
    //! allowed, as the kernel's list files end in one); so are ids above
    //! nMaxId or above MaxId (IdAboveMaximum), whichever is smaller. On a refusal the result is empty, and *pError and
    //! *pErrorPosition (the offset of the first wrong character) say why.
    static ZuProcessorSet fromListText(const QString &strText, bool *pOk = nullptr,
                                       int nMaxId = 0x7fffffff, ParseError *pError = nullptr,
                                       int *pErrorPosition = nullptr);

    //! @{
    //! Reads and writes a Linux cpu_set_t of nSetSize bytes (CPU_ALLOC_SIZE(n) for a set made
    //! with CPU_ALLOC(n), or sizeof(cpu_set_t)), in the C library's layout:
    //! processor n is bit n % B of the n / B-th unsigned long, B bits each.
    //! toCpuSet() clears the whole set first and returns false when an id of
    //! this set does not fit (those ids are left out). fromCpuSet() reads
    //! the bits of ids 0 to MaxId; bits past them are no processor's and are
    //! left out.
    static ZuProcessorSet fromCpuSet(const void *pCpuSet, std::size_t nSetSize);
    //! Writes the set into a cpu_set_t of nSetSize bytes (see above).
    bool toCpuSet(void *pCpuSet, std::size_t nSetSize) const;
    //! @}
    //! The smallest CPU_ALLOC count that holds every id of the set: from 1
    //! (the empty set) to MaxId + 1.
    int cpuSetCount() const { return isEmpty() ? 1 : last() + 1; }

    //! @{
    //! Windows' form: one entry for each processor group with a member, in
    //! group order, where the id of processor n of group g is g x 64 + n.
    QVector<ZuProcessorGroupAffinity> toGroupAffinities() const;
    //! The set of Windows group affinities (see above).
    static ZuProcessorSet fromGroupAffinities(const QVector<ZuProcessorGroupAffinity> &vecAffinities);
    //! @}

private:
    QVector<Range> m_vecRanges;
};

Q_DECLARE_TYPEINFO(ZuProcessorSet::Range, Q_PRIMITIVE_TYPE);
Q_DECLARE_TYPEINFO(ZuProcessorGroupAffinity, Q_PRIMITIVE_TYPE);
ZUCPUINFO_DECLARE_SHARED(ZuProcessorSet)
Q_DECLARE_METATYPE(ZuProcessorSet)

//! The hash of the ids of \a set with \a seed, for QHash and QSet: equal
//! sets hash alike, since their ranges are the same.
inline decltype(qHash(0)) qHash(const ZuProcessorSet &set, decltype(qHash(0)) seed = 0) noexcept
{
    const QVector<ZuProcessorSet::Range> &vecRanges = set.ranges();
    return qHashBits(vecRanges.constData(), std::size_t(vecRanges.size()) * sizeof(ZuProcessorSet::Range), seed);
}

//! Writes the set to a debug stream: "ZuProcessorSet(0-3,8)".
ZUCPUINFO_EXPORT QDebug operator<<(QDebug debug, const ZuProcessorSet &set);

#endif // ZUPROCESSORSET_H

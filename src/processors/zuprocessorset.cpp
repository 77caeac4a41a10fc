#include "zuprocessorset.h"

#include "cpulist.h"

#include <QtCore/QByteArray>
#include <QtCore/QDebug>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

typedef ZuProcessorSet::Range Range;

// Queued connections and QVariant need the type registered by name.
void registerProcessorSetType()
{
    qRegisterMetaType<ZuProcessorSet>("ZuProcessorSet");
}
Q_CONSTRUCTOR_FUNCTION(registerProcessorSetType)

const int BitsPerCpuWord = int(sizeof(unsigned long) * CHAR_BIT);
static_assert((ZuProcessorSet::MaxId + 1) % (sizeof(unsigned long) * CHAR_BIT) == 0,
              "a cpu_set_t's words end at the largest id");

// Width of a Windows processor group's affinity mask.
const int ProcessorsPerGroup = 64;
static_assert(ZuProcessorSet::MaxId / ProcessorsPerGroup == 0xffff
                  && ZuProcessorSet::MaxId % ProcessorsPerGroup == ProcessorsPerGroup - 1,
              "the largest id is the last processor of the last group");

// Whether a and b touch or overlap, so that they make one range.
bool joins(const Range &a, const Range &b)
{
    return qint64(a.first) <= qint64(b.last) + 1 && qint64(b.first) <= qint64(a.last) + 1;
}

// Sorts and merges ranges into the form the set keeps.
QVector<Range> normalised(QVector<Range> vecRanges)
{
    std::sort(vecRanges.begin(), vecRanges.end(),
              [](const Range &a, const Range &b) { return a.first < b.first; });
    QVector<Range> vecMerged;
    vecMerged.reserve(vecRanges.size());
    for (const Range &range : vecRanges) {
        if (!vecMerged.isEmpty() && joins(vecMerged.last(), range))
            vecMerged.last().last = std::max(vecMerged.last().last, range.last);
        else
            vecMerged.append(range);
    }
    return vecMerged;
}

// The index of the first range whose last id is id or above.
int firstRangeReaching(const QVector<Range> &vecRanges, int id)
{
    const auto it = std::lower_bound(vecRanges.begin(), vecRanges.end(), id,
                                     [](const Range &range, int value) { return range.last < value; });
    return int(it - vecRanges.begin());
}

} // namespace

ZuProcessorSet::const_iterator::const_iterator(const QVector<Range> *pRanges, int nRange)
    : m_pRanges(pRanges), m_nRange(nRange), m_nId(0)
{
    if (!atEnd())
        m_nId = (*m_pRanges)[m_nRange].first;
}

ZuProcessorSet::const_iterator &ZuProcessorSet::const_iterator::operator++()
{
    if (atEnd())
        return *this;
    if (m_nId < (*m_pRanges)[m_nRange].last) {
        ++m_nId;
    } else {
        ++m_nRange;
        if (!atEnd())
            m_nId = (*m_pRanges)[m_nRange].first;
    }
    return *this;
}

ZuProcessorSet ZuProcessorSet::range(int first, int last)
{
    ZuProcessorSet set;
    set.insertRange(first, last);
    return set;
}

int ZuProcessorSet::count() const
{
    qint64 nCount = 0;
    for (const Range &range : m_vecRanges)
        nCount += qint64(range.last) - range.first + 1;
    return int(std::min<qint64>(nCount, INT_MAX));
}

bool ZuProcessorSet::contains(int id) const
{
    const int nRange = firstRangeReaching(m_vecRanges, id);
    return nRange < m_vecRanges.size() && m_vecRanges[nRange].first <= id;
}

int ZuProcessorSet::first() const
{
    return isEmpty() ? -1 : m_vecRanges.first().first;
}

int ZuProcessorSet::last() const
{
    return isEmpty() ? -1 : m_vecRanges.last().last;
}

void ZuProcessorSet::insert(int id)
{
    insertRange(id, id);
}

void ZuProcessorSet::insertRange(int first, int last)
{
    first = std::max(first, 0);
    last = std::min(last, int(MaxId));
    if (last < first)
        return;
    // Only the ranges that touch the new one change: they merge into it.
    int nFrom = firstRangeReaching(m_vecRanges, first == 0 ? 0 : first - 1);
    Range merged = { first, last };
    int nTo = nFrom;
    while (nTo < m_vecRanges.size() && joins(m_vecRanges[nTo], merged)) {
        merged.first = std::min(merged.first, m_vecRanges[nTo].first);
        merged.last = std::max(merged.last, m_vecRanges[nTo].last);
        ++nTo;
    }
    if (nTo - nFrom == 1 && m_vecRanges[nFrom].first == merged.first
        && m_vecRanges[nFrom].last == merged.last)
        return; // already members; keep the data shared
    m_vecRanges.remove(nFrom, nTo - nFrom);
    m_vecRanges.insert(nFrom, merged);
}

void ZuProcessorSet::remove(int id)
{
    if (!contains(id))
        return;
    const int nRange = firstRangeReaching(m_vecRanges, id);
    const Range range = m_vecRanges[nRange];
    m_vecRanges.remove(nRange);
    if (id < range.last) {
        const Range after = { id + 1, range.last };
        m_vecRanges.insert(nRange, after);
    }
    if (range.first < id) {
        const Range before = { range.first, id - 1 };
        m_vecRanges.insert(nRange, before);
    }
}

ZuProcessorSet ZuProcessorSet::united(const ZuProcessorSet &other) const
{
    if (other.isEmpty())
        return *this;
    if (isEmpty())
        return other;
    ZuProcessorSet result;
    result.m_vecRanges = normalised(m_vecRanges + other.m_vecRanges);
    return result;
}

ZuProcessorSet ZuProcessorSet::intersected(const ZuProcessorSet &other) const
{
    ZuProcessorSet result;
    int i = 0;
    int j = 0;
    while (i < m_vecRanges.size() && j < other.m_vecRanges.size()) {
        const Range &a = m_vecRanges[i];
        const Range &b = other.m_vecRanges[j];
        const Range overlap = { std::max(a.first, b.first), std::min(a.last, b.last) };
        if (overlap.first <= overlap.last)
            result.m_vecRanges.append(overlap);
        if (a.last < b.last)
            ++i;
        else
            ++j;
    }
    return result;
}

ZuProcessorSet ZuProcessorSet::subtracted(const ZuProcessorSet &other) const
{
    ZuProcessorSet result;
    int j = 0;
    for (Range rest : m_vecRanges) {
        while (j < other.m_vecRanges.size() && other.m_vecRanges[j].last < rest.first)
            ++j;
        int k = j;
        bool bGone = false;
        while (k < other.m_vecRanges.size() && other.m_vecRanges[k].first <= rest.last) {
            const Range &cut = other.m_vecRanges[k];
            if (cut.first > rest.first) {
                const Range before = { rest.first, cut.first - 1 };
                result.m_vecRanges.append(before);
            }
            if (cut.last >= rest.last) {
                bGone = true;
                break;
            }
            rest.first = cut.last + 1;
            ++k;
        }
        if (!bGone)
            result.m_vecRanges.append(rest);
    }
    return result;
}

QVector<int> ZuProcessorSet::toVector() const
{
    QVector<int> vecIds;
    vecIds.reserve(count());
    for (int id : *this)
        vecIds.append(id);
    return vecIds;
}

bool ZuProcessorSet::operator==(const ZuProcessorSet &other) const
{
    if (m_vecRanges.size() != other.m_vecRanges.size())
        return false;
    for (int i = 0; i < m_vecRanges.size(); ++i) {
        if (m_vecRanges[i].first != other.m_vecRanges[i].first
            || m_vecRanges[i].last != other.m_vecRanges[i].last)
            return false;
    }
    return true;
}

QString ZuProcessorSet::toListText() const
{
    std::vector<ZuCpuList::Range> vecRanges;
    vecRanges.reserve(std::size_t(m_vecRanges.size()));
    for (const Range &range : m_vecRanges)
        vecRanges.push_back(ZuCpuList::Range(range.first, range.last));
    return QString::fromLatin1(ZuCpuList::format(vecRanges).c_str());
}

ZuProcessorSet ZuProcessorSet::fromListText(const QString &strText, bool *pOk, int nMaxId,
                                            ParseError *pError, int *pErrorPosition)
{
    // Any character outside Latin-1 is wrong anyway; '?' keeps its place.
    const QByteArray baText = strText.toLatin1();
    std::vector<ZuCpuList::Range> vecRanges;
    ZuCpuList::Error error;
    const bool bOk = ZuCpuList::parse(baText.constData(), std::size_t(baText.size()),
                                      std::min(nMaxId, int(MaxId)), vecRanges, error);
    if (pOk)
        *pOk = bOk;
    if (pError)
        *pError = ParseError(error.kind);
    if (pErrorPosition)
        *pErrorPosition = bOk ? -1 : int(error.position);
    ZuProcessorSet set;
    if (!bOk)
        return set;
    QVector<Range> vecSetRanges;
    vecSetRanges.reserve(int(vecRanges.size()));
    for (const ZuCpuList::Range &range : vecRanges) {
        const Range setRange = { range.first, range.second };
        vecSetRanges.append(setRange);
    }
    set.m_vecRanges = normalised(vecSetRanges);
    return set;
}

ZuProcessorSet ZuProcessorSet::fromCpuSet(const void *pCpuSet, std::size_t nSetSize)
{
    ZuProcessorSet set;
    if (!pCpuSet)
        return set;
    const unsigned long *pWords = static_cast<const unsigned long *>(pCpuSet);
    // MaxId + 1 is a multiple of the word's width: the words read end at
    // MaxId, and every id made below fits an int.
    const std::size_t nWords = std::min<std::size_t>(nSetSize / sizeof(unsigned long),
                                                     std::size_t(MaxId + 1) / BitsPerCpuWord);
    int nRunStart = -1;
    for (std::size_t w = 0; w < nWords; ++w) {
        const unsigned long nWord = pWords[w];
        for (int b = 0; b < BitsPerCpuWord; ++b) {
            const int id = int(w * BitsPerCpuWord) + b;
            const bool bSet = (nWord >> b) & 1ul;
            if (bSet && nRunStart < 0) {
                nRunStart = id;
            } else if (!bSet && nRunStart >= 0) {
                const Range range = { nRunStart, id - 1 };
                set.m_vecRanges.append(range);
                nRunStart = -1;
            }
        }
    }
    if (nRunStart >= 0) {
        const Range range = { nRunStart, int(nWords * BitsPerCpuWord) - 1 };
        set.m_vecRanges.append(range);
    }
    return set;
}

bool ZuProcessorSet::toCpuSet(void *pCpuSet, std::size_t nSetSize) const
{
    if (!pCpuSet)
        return isEmpty();
    unsigned long *pWords = static_cast<unsigned long *>(pCpuSet);
    const std::size_t nWords = nSetSize / sizeof(unsigned long);
    std::fill(pWords, pWords + nWords, 0ul);
    const qint64 nCapacity = qint64(nWords) * BitsPerCpuWord;
    bool bComplete = true;
    for (const Range &range : m_vecRanges) {
        if (range.last >= nCapacity)
            bComplete = false;
        const qint64 nLast = std::min<qint64>(range.last, nCapacity - 1);
        for (qint64 id = range.first; id <= nLast; ++id)
            pWords[id / BitsPerCpuWord] |= 1ul << (id % BitsPerCpuWord);
    }
    return bComplete;
}

QVector<ZuProcessorGroupAffinity> ZuProcessorSet::toGroupAffinities() const
{
    QVector<ZuProcessorGroupAffinity> vecAffinities;
    for (const Range &range : m_vecRanges) {
        for (qint64 id = range.first; id <= range.last; ++id) {
            // At most 65535: MaxId is the last id of the last group.
            const int nGroup = int(id / ProcessorsPerGroup);
            if (vecAffinities.isEmpty() || vecAffinities.last().group != nGroup) {
                const ZuProcessorGroupAffinity affinity = { quint16(nGroup), 0 };
                vecAffinities.append(affinity);
            }
            vecAffinities.last().mask |= quint64(1) << (id % ProcessorsPerGroup);
        }
    }
    return vecAffinities;
}

ZuProcessorSet ZuProcessorSet::fromGroupAffinities(const QVector<ZuProcessorGroupAffinity> &vecAffinities)
{
    ZuProcessorSet set;
    for (const ZuProcessorGroupAffinity &affinity : vecAffinities) {
        for (int n = 0; n < ProcessorsPerGroup; ++n) {
            if ((affinity.mask >> n) & 1u)
                set.insert(affinity.group * ProcessorsPerGroup + n);
        }
    }
    return set;
}

QDebug operator<<(QDebug debug, const ZuProcessorSet &set)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "ZuProcessorSet(" << set.toListText().toLatin1().constData() << ')';
    return debug;
}

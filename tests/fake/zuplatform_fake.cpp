#include "fakeplatform.h"
#include "zuplatform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Ids at or above this are refused, so that a mistyped range cannot make
// the fake allocate without bound.
const int MaxProcessorId = 65536;

// Reads the digits at p into nId and moves p past them; false when there
// are none or they make an id of MaxProcessorId or more.
bool readId(const char *&p, int &nId)
{
    if (*p < '0' || *p > '9')
        return false;
    long nValue = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        nValue = nValue * 10 + (*p - '0');
        // Testing after every digit also keeps the arithmetic in range: nValue is at most 65535
        // before a step, so it never exceeds 655359.
        if (nValue >= MaxProcessorId)
            return false;
    }
    nId = int(nValue);
    return true;
}

// Reads a processor list such as "0,2-3,5" into increasing ids; false
// when the text is not such a list.
bool parseIdList(const char *p, std::vector<int> &vecIds)
{
    // On failure the ids read so far stay in vecIds, so the result may be used only after a return
    // of true.
    vecIds.clear();
    for (;;) {
        int nFirst = 0;
        if (!readId(p, nFirst))
            return false;
        // A single id is treated as a range from itself to itself.
        int nLast = nFirst;
        if (*p == '-') {
            ++p;
            if (!readId(p, nLast) || nLast < nFirst)
                return false;
        }
        // Comparing the first id is enough since a range only rises: "0,2-3,3" fails here because
        // 3 is not above 3.
        if (!vecIds.empty() && nFirst <= vecIds.back())
            return false;
        for (int nId = nFirst; nId <= nLast; ++nId)
            vecIds.push_back(nId);
        if (*p == '\0')
            return true;
        // Steps over the comma, after which the loop demands another id, so a trailing comma as in
        // "0,2," is refused by readId().
        if (*p++ != ',')
            return false;
    }
}

std::vector<int> idsFromEnvironment()
{
    std::vector<int> vecIds;
    const char *pszIds = std::getenv("ZU_FAKE_CPU_IDS");
    if (!pszIds || !*pszIds)
        return vecIds;
    if (!parseIdList(pszIds, vecIds)) {
        std::fprintf(stderr, "fake platform: ZU_FAKE_CPU_IDS=\"%s\" is not an increasing list "
                             "of processor ids below %d such as 0,2-3,5\n",
                     pszIds, MaxProcessorId);
        std::exit(EXIT_FAILURE);
    }
    return vecIds;
}

struct Times
{
    int64_t nIdle;
    int64_t nKernel;
    int64_t nUser;
};

struct State
{
    State() { reset(); }

    void reset()
    {
        const char *pszCpus = std::getenv("ZU_FAKE_CPUS");
        nProcessorCount = pszCpus ? std::atoi(pszCpus) : 4;
        nProcessorCountCalls = 0;
        vecIds = idsFromEnvironment();
        bQueryAvailable = true;
        nQueryStatus = 0;
        statusFunction = std::function<int32_t(int)>();
        nQueryCalls = 0;
        nLastQueryLength = 0;
        nLastQueryClass = 0;
        vecTimes.clear();
        nLastErrorCode = 0;
        strComponentPath = "/tmp/fakecomponent/libzucpuinfo.so";
        cSeparator = '/';
        bHighContrast = false;
    }

    int nProcessorCount;
    int nProcessorCountCalls;
    std::vector<int> vecIds;
    bool bQueryAvailable;
    int32_t nQueryStatus;
    std::function<int32_t(int)> statusFunction;
    int nQueryCalls;
    uint32_t nLastQueryLength;
    uint32_t nLastQueryClass;
    std::vector<Times> vecTimes;
    unsigned long nLastErrorCode;
    std::string strComponentPath;
    char cSeparator;
    bool bHighContrast;
};

State &state()
{
    // Built at the first call, so environment variables have to be set before anything here is
    // used, or be followed by reset().
    static State s;
    return s;
}

// Grows the list with zero entries up to nCpu, which must not be negative. The reference is good
// only until the next call that grows the list.
Times &timesOf(int nCpu)
{
    std::vector<Times> &vec = state().vecTimes;
    if (nCpu >= int(vec.size()))
        vec.resize(nCpu + 1, Times{0, 0, 0});
    return vec[nCpu];
}

void putCounter(unsigned char *pDest, int64_t nValue)
{
    // Writes the lowest byte first whatever the host's byte order and the alignment of pDest. The
    // unsigned copy gives negative values well-defined shifts.
    const uint64_t nBits = uint64_t(nValue);
    for (int i = 0; i < 8; ++i)
        pDest[i] = (unsigned char)(nBits >> (8 * i));
}

int32_t ZU_SYSTEM_API fakeQuery(uint32_t infoClass, void *buffer, uint32_t length,
                                uint32_t *returnLength)
{
    State &s = state();
    // Counted before the status is worked out, so that a status function sees 1 at the first query
    // and failed queries count too.
    ++s.nQueryCalls;
    s.nLastQueryClass = infoClass;
    s.nLastQueryLength = length;
    const int32_t nStatus = s.statusFunction ? s.statusFunction(s.nQueryCalls) : s.nQueryStatus;
    // A failing query leaves both the buffer and *returnLength as they were.
    if (nStatus != 0)
        return nStatus;
    // Only whole records are written; bytes left over at the end of the buffer are not touched or
    // reported.
    const uint32_t nRecords = length / ZuPlatform::ProcessorRecordSize;
    unsigned char *pRecord = static_cast<unsigned char *>(buffer);
    for (uint32_t i = 0; i < nRecords; ++i, pRecord += ZuPlatform::ProcessorRecordSize) {
        std::memset(pRecord, 0, ZuPlatform::ProcessorRecordSize);
        // Read without timesOf(), so a query for many processors does not lengthen the stored
        // list.
        const Times t = i < s.vecTimes.size() ? s.vecTimes[i] : Times{0, 0, 0};
        putCounter(pRecord, t.nIdle);
        putCounter(pRecord + 8, t.nKernel);
        putCounter(pRecord + 16, t.nUser);
    }
    if (returnLength)
        *returnLength = nRecords * ZuPlatform::ProcessorRecordSize;
    return 0;
}

} // namespace

namespace FakePlatform {

void reset() { state().reset(); }
void setProcessorCount(int nCount) { state().nProcessorCount = nCount; }
int processorCountCalls() { return state().nProcessorCountCalls; }
void setProcessorIds(const std::vector<int> &vecIds) { state().vecIds = vecIds; }
void setQueryAvailable(bool bAvailable) { state().bQueryAvailable = bAvailable; }
void setQueryStatus(int32_t nStatus) { state().nQueryStatus = nStatus; }
void setQueryStatusFunction(const std::function<int32_t(int)> &function) { state().statusFunction = function; }
int queryCalls() { return state().nQueryCalls; }
uint32_t lastQueryLength() { return state().nLastQueryLength; }
uint32_t lastQueryClass() { return state().nLastQueryClass; }

void setTimes(int nCpu, int64_t nIdle, int64_t nKernel, int64_t nUser)
{
    timesOf(nCpu) = Times{nIdle, nKernel, nUser};
}

void addTimes(int nCpu, int64_t nIdle, int64_t nKernel, int64_t nUser)
{
    Times &t = timesOf(nCpu);
    t.nIdle += nIdle;
    t.nKernel += nKernel;
    t.nUser += nUser;
}

void setLastErrorCode(unsigned long nCode) { state().nLastErrorCode = nCode; }
void setComponentFilePath(const std::string &strPath) { state().strComponentPath = strPath; }
void setPathSeparator(char cSeparator) { state().cSeparator = cSeparator; }
void setHighContrast(bool bActive) { state().bHighContrast = bActive; }

} // namespace FakePlatform

namespace ZuPlatform {

int processorCount()
{
    ++state().nProcessorCountCalls;
    return state().nProcessorCount;
}

SystemQueryFunction findSystemQuery()
{
    return state().bQueryAvailable ? &fakeQuery : 0;
}

int processorId(int nIndex)
{
    const std::vector<int> &vecIds = state().vecIds;
    if (nIndex < 0 || nIndex >= MaxProcessorId)
        return -1;
    if (std::size_t(nIndex) < vecIds.size())
        return vecIds[std::size_t(nIndex)];
    if (vecIds.empty())
        return nIndex;
    // With ids 0, 2, 3, 5, index 4 gives 5 + 1 + 0 = 6 and index 5 gives 7.
    return vecIds.back() + 1 + (nIndex - int(vecIds.size()));
}

unsigned long lastErrorCode() { return state().nLastErrorCode; }
std::string componentFilePath() { return state().strComponentPath; }
char pathSeparator() { return state().cSeparator; }
bool highContrastActive() { return state().bHighContrast; }

} // namespace ZuPlatform

#include "cpulist.h"

#include <climits>
#include <cstdio>

namespace ZuCpuList {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads the id at nAt, which must start with a digit. On success nAt is past
// its last digit.
bool readId(const char *pszText, std::size_t nLength, std::size_t &nAt, int nMaxId, int &nId,
            Error &error)
{
    const std::size_t nStart = nAt;
    if (nAt >= nLength || !isDigit(pszText[nAt])) {
        const bool bMissing = nAt >= nLength || pszText[nAt] == ',';
        error.kind = bMissing ? EmptyElement : UnexpectedCharacter;
        error.position = nAt;
        return false;
    }
    long long nValue = 0;
    bool bOverflow = false;
    for (; nAt < nLength && isDigit(pszText[nAt]); ++nAt) {
        nValue = nValue * 10 + (pszText[nAt] - '0');
        if (nValue > INT_MAX) {
            bOverflow = true;
            nValue = INT_MAX;
        }
    }
    if (bOverflow || nValue > nMaxId) {
        error.kind = bOverflow ? Overflow : IdAboveMaximum;
        error.position = nStart;
        return false;
    }
    nId = int(nValue);
    return true;
}

} // namespace

bool parse(const char *pszText, std::size_t nLength, int nMaxId, std::vector<Range> &ranges,
           Error &error)
{
    error.kind = NoError;
    error.position = 0;
    ranges.clear();
    if (nLength > 0 && pszText[nLength - 1] == '\n')
        --nLength;
    if (nLength == 0)
        return true;

    std::size_t nAt = 0;
    for (;;) {
        const std::size_t nElement = nAt;
        int nFirst = 0;
        if (!readId(pszText, nLength, nAt, nMaxId, nFirst, error))
            return false;
        int nLast = nFirst;
        if (nAt < nLength && pszText[nAt] == '-') {
            ++nAt;
            if (!readId(pszText, nLength, nAt, nMaxId, nLast, error)) {
                // "1-" and "1-,2" lack the end of the range: that is the
                // character (or the end) after the dash, not an empty element.
                if (error.kind == EmptyElement)
                    error.kind = UnexpectedCharacter;
                return false;
            }
            if (nLast < nFirst) {
                error.kind = ReversedRange;
                error.position = nElement;
                return false;
            }
        }
        ranges.push_back(Range(nFirst, nLast));
        if (nAt == nLength)
            return true;
        if (pszText[nAt] != ',') {
            error.kind = UnexpectedCharacter;
            error.position = nAt;
            return false;
        }
        ++nAt;
    }
}

std::string format(const std::vector<Range> &ranges)
{
    std::string strText;
    char szRange[32];
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        const Range &range = ranges[i];
        if (range.first == range.second)
            std::snprintf(szRange, sizeof(szRange), "%s%d", i ? "," : "", range.first);
        else
            std::snprintf(szRange, sizeof(szRange), "%s%d-%d", i ? "," : "", range.first,
                          range.second);
        strText += szRange;
    }
    return strText;
}

const char *describe(ErrorKind kind)
{
    switch (kind) {
    case NoError:
        return "no error";
    case UnexpectedCharacter:
        return "unexpected character";
    case EmptyElement:
        return "empty element";
    case ReversedRange:
        return "range ends before it starts";
    case IdAboveMaximum:
        return "processor id above the largest allowed";
    case Overflow:
        return "processor id too large";
    }
    return "unknown error";
}

} // namespace ZuCpuList

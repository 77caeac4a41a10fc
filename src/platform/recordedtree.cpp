#include "recordedtree.h"

#include <cerrno>
#include <climits>
#include <cstdio>

namespace ZuTree {

namespace {

bool readWholeFile(const std::string &strPath, std::string &strContents)
{
    std::FILE *pFile = std::fopen(strPath.c_str(), "rb");
    if (!pFile)
        return false;
    strContents.clear();
    char achBuffer[4096];
    std::size_t nRead = 0;
    while ((nRead = std::fread(achBuffer, 1, sizeof achBuffer, pFile)) > 0)
        strContents.append(achBuffer, nRead);
    const bool bFailed = std::ferror(pFile) != 0;
    std::fclose(pFile);
    return !bFailed;
}

} // namespace

Reader fromRoot(const std::string &strRoot)
{
    std::string strPrefix = strRoot;
    if (strPrefix.empty() || strPrefix[strPrefix.size() - 1] != '/')
        strPrefix += '/';
    return [strPrefix](const std::string &strPath, std::string &strContents) {
        return readWholeFile(strPrefix + strPath, strContents);
    };
}

bool leadingInteger(const std::string &strText, long long &nValue)
{
    std::size_t i = 0;
    while (i < strText.size() && (strText[i] == ' ' || strText[i] == '\t'))
        ++i;
    bool bNegative = false;
    if (i < strText.size() && (strText[i] == '-' || strText[i] == '+'))
        bNegative = strText[i++] == '-';
    if (i >= strText.size() || strText[i] < '0' || strText[i] > '9')
        return false;
    long long n = 0;
    for (; i < strText.size() && strText[i] >= '0' && strText[i] <= '9'; ++i) {
        const int nDigit = strText[i] - '0';
        if (n > (LLONG_MAX - nDigit) / 10)
            return false;
        n = n * 10 + nDigit;
    }
    nValue = bNegative ? -n : n;
    return true;
}

} // namespace ZuTree

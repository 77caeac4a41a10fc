#include "cpuclock.h"

#include <map>
#include <sstream>

namespace ZuClock {

namespace {

std::string trim(const std::string &str)
{
    std::size_t nFirst = 0, nLast = str.size();
    while (nFirst < nLast && (str[nFirst] == ' ' || str[nFirst] == '\t'))
        ++nFirst;
    while (nLast > nFirst && (str[nLast - 1] == ' ' || str[nLast - 1] == '\t' || str[nLast - 1] == '\r'))
        --nLast;
    return str.substr(nFirst, nLast - nFirst);
}

// "2445.406" as kHz (2445406); false when it is not a positive decimal.
bool parseMegahertz(const std::string &strText, uint64_t &nKHz)
{
    uint64_t nWhole = 0, nFraction = 0;
    std::size_t i = 0;
    int nDigits = 0;
    for (; i < strText.size() && strText[i] >= '0' && strText[i] <= '9'; ++i, ++nDigits) {
        if (nWhole > 100000000)
            return false;
        nWhole = nWhole * 10 + uint64_t(strText[i] - '0');
    }
    if (nDigits == 0)
        return false;
    if (i < strText.size() && strText[i] == '.') {
        ++i;
        for (int nPlace = 0; nPlace < 3; ++nPlace) {
            nFraction *= 10;
            if (i < strText.size() && strText[i] >= '0' && strText[i] <= '9')
                nFraction += uint64_t(strText[i++] - '0');
        }
    }
    nKHz = nWhole * 1000 + nFraction;
    return nKHz > 0;
}

// The "cpu MHz" of each "processor" block of /proc/cpuinfo, by id.
std::map<int, uint64_t> cpuInfoClocks(const std::string &strText)
{
    std::map<int, uint64_t> clocks;
    std::istringstream stream(strText);
    std::string strLine;
    int nProcessor = -1;
    while (std::getline(stream, strLine)) {
        const std::size_t nColon = strLine.find(':');
        if (nColon == std::string::npos) {
            if (trim(strLine).empty())
                nProcessor = -1;
            continue;
        }
        const std::string strKey = trim(strLine.substr(0, nColon));
        const std::string strValue = trim(strLine.substr(nColon + 1));
        long long nValue = 0;
        if (strKey == "processor") {
            nProcessor = ZuTree::leadingInteger(strValue, nValue) && nValue >= 0 && nValue < (1 << 20)
                             ? int(nValue)
                             : -1;
        } else if (strKey == "cpu MHz" && nProcessor >= 0) {
            uint64_t nKHz = 0;
            if (parseMegahertz(strValue, nKHz))
                clocks[nProcessor] = nKHz;
        }
    }
    return clocks;
}

uint32_t readUnsigned32(const unsigned char *p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

} // namespace

std::vector<Clock> notAvailable(std::size_t nCount, const std::string &strReason)
{
    Clock clock;
    clock.strReason = strReason;
    return std::vector<Clock>(nCount, clock);
}

std::vector<Clock> readLinux(const std::vector<int> &vecIds, const ZuTree::Reader &reader)
{
    std::vector<Clock> vecClocks;
    const IndexedReader curFreq = [&vecIds, &reader](std::size_t nIndex, std::string &strText) {
        return reader("sys/devices/system/cpu/cpu" + std::to_string(vecIds[nIndex])
                          + "/cpufreq/scaling_cur_freq",
                      strText);
    };
    readLinux(vecIds, curFreq, reader, vecClocks);
    return vecClocks;
}

void readLinux(const std::vector<int> &vecIds, const IndexedReader &curFreq,
               const ZuTree::Reader &reader, std::vector<Clock> &vecClocks)
{
    vecClocks.resize(vecIds.size());
    bool bCpuInfoRead = false, bCpuInfoThere = false;
    std::map<int, uint64_t> cpuInfo;
    std::string strText;
    for (std::size_t i = 0; i < vecIds.size(); ++i) {
        Clock &clock = vecClocks[i];
        clock.source = NotAvailable;
        clock.nKHz = 0;
        clock.strReason.clear();
        long long nKHz = 0;
        strText.clear();
        if (curFreq(i, strText) && ZuTree::leadingInteger(strText, nKHz) && nKHz > 0) {
            clock.source = CpuFreq;
            clock.nKHz = uint64_t(nKHz);
            continue;
        }
        if (!bCpuInfoRead) {
            bCpuInfoRead = true;
            std::string strCpuInfo;
            bCpuInfoThere = reader("proc/cpuinfo", strCpuInfo);
            if (bCpuInfoThere)
                cpuInfo = cpuInfoClocks(strCpuInfo);
        }
        const std::map<int, uint64_t>::const_iterator it = cpuInfo.find(vecIds[i]);
        if (it != cpuInfo.end()) {
            clock.source = CpuInfo;
            clock.nKHz = it->second;
        } else {
            clock.strReason = bCpuInfoThere ? "no cpufreq, and /proc/cpuinfo gives no clock"
                                            : "no cpufreq and no /proc/cpuinfo";
        }
    }
}

std::vector<Clock> parseWindows(const unsigned char *pBuffer, std::size_t nLength,
                                const std::vector<int> &vecIds, int nGroup)
{
    std::map<uint32_t, uint32_t> current;
    for (std::size_t nOffset = 0; nOffset + WindowsRecordSize <= nLength; nOffset += WindowsRecordSize)
        current[readUnsigned32(pBuffer + nOffset)] = readUnsigned32(pBuffer + nOffset + 8);
    std::vector<Clock> vecClocks(vecIds.size());
    for (std::size_t i = 0; i < vecIds.size(); ++i) {
        Clock &clock = vecClocks[i];
        if (vecIds[i] / 64 != nGroup) {
            clock.strReason = "the system gives the clocks of one processor group";
            continue;
        }
        const std::map<uint32_t, uint32_t>::const_iterator it = current.find(uint32_t(vecIds[i] % 64));
        if (it == current.end() || it->second == 0) {
            clock.strReason = "the power information gives no clock for this processor";
            continue;
        }
        clock.source = PowerInformation;
        clock.nKHz = uint64_t(it->second) * 1000;
    }
    return vecClocks;
}

} // namespace ZuClock

#include "cpuquota.h"

#include <sstream>
#include <vector>

namespace ZuQuota {

namespace {

std::vector<std::string> split(const std::string &strText, char cSeparator)
{
    std::vector<std::string> vec;
    std::string strPart;
    std::istringstream stream(strText);
    while (std::getline(stream, strPart, cSeparator))
        vec.push_back(strPart);
    if (!strText.empty() && strText[strText.size() - 1] == cSeparator)
        vec.push_back(std::string());
    return vec;
}

std::vector<std::string> words(const std::string &strLine)
{
    std::vector<std::string> vec;
    std::istringstream stream(strLine);
    std::string strWord;
    while (stream >> strWord)
        vec.push_back(strWord);
    return vec;
}

bool hasToken(const std::string &strList, const std::string &strToken)
{
    for (const std::string &str : split(strList, ','))
        if (str == strToken)
            return true;
    return false;
}

// mountinfo writes blanks, tabs, line feeds and backslashes in paths as
// \ and three octal digits.
std::string unescape(const std::string &str)
{
    std::string strOut;
    for (std::size_t i = 0; i < str.size(); ++i) {
        if (str[i] == '\\' && i + 3 < str.size()
            && str[i + 1] >= '0' && str[i + 1] <= '3' && str[i + 2] >= '0' && str[i + 2] <= '7'
            && str[i + 3] >= '0' && str[i + 3] <= '7') {
            strOut += char((str[i + 1] - '0') * 64 + (str[i + 2] - '0') * 8 + (str[i + 3] - '0'));
            i += 3;
        } else {
            strOut += str[i];
        }
    }
    return strOut;
}

struct Mount
{
    std::string strRoot;  // the cgroup path the mount shows at its top
    std::string strPoint; // where, relative to the tree's root, no slashes at the ends
};

std::string trimSlashes(const std::string &str)
{
    std::size_t nFirst = 0, nLast = str.size();
    while (nFirst < nLast && str[nFirst] == '/')
        ++nFirst;
    while (nLast > nFirst && str[nLast - 1] == '/')
        --nLast;
    return str.substr(nFirst, nLast - nFirst);
}

// The mount of a v1 hierarchy with the cpu controller (bV2 false) or of
// the v2 hierarchy.
bool findMount(const std::string &strMountInfo, bool bV2, Mount &mount)
{
    for (const std::string &strLine : split(strMountInfo, '\n')) {
        const std::vector<std::string> vec = words(strLine);
        std::size_t nDash = 0;
        while (nDash < vec.size() && vec[nDash] != "-")
            ++nDash;
        if (nDash < 5 || nDash + 2 >= vec.size())
            continue;
        const std::string &strType = vec[nDash + 1];
        const bool bMatch = bV2 ? strType == "cgroup2"
                                : strType == "cgroup" && nDash + 3 < vec.size()
                                      && hasToken(vec[nDash + 3], "cpu");
        if (!bMatch)
            continue;
        mount.strRoot = unescape(vec[3]);
        mount.strPoint = trimSlashes(unescape(vec[4]));
        return true;
    }
    return false;
}

// The limit in one cgroup folder: true when its files were read (bLimited
// then tells whether they set one).
bool readLimit(const ZuTree::Reader &reader, const std::string &strFolder, bool bV2,
               bool &bLimited, int64_t &nQuota, int64_t &nPeriod)
{
    const std::string strPrefix = strFolder.empty() ? std::string() : strFolder + "/";
    std::string strText;
    bLimited = false;
    if (bV2) {
        if (!reader(strPrefix + "cpu.max", strText))
            return false;
        const std::vector<std::string> vec = words(strText);
        long long nP = 0, nQ = 0;
        if (vec.size() < 1)
            return false;
        if (vec.size() >= 2 && (!ZuTree::leadingInteger(vec[1], nP) || nP <= 0))
            return false;
        if (vec.size() < 2)
            nP = 100000;
        if (vec[0] == "max")
            return true;
        if (!ZuTree::leadingInteger(vec[0], nQ) || nQ <= 0)
            return false;
        bLimited = true;
        nQuota = nQ;
        nPeriod = nP;
        return true;
    }
    long long nQ = 0, nP = 0;
    if (!reader(strPrefix + "cpu.cfs_quota_us", strText) || !ZuTree::leadingInteger(strText, nQ))
        return false;
    if (nQ < 0)
        return true;
    if (!reader(strPrefix + "cpu.cfs_period_us", strText) || !ZuTree::leadingInteger(strText, nP)
        || nP <= 0 || nQ == 0)
        return false;
    bLimited = true;
    nQuota = nQ;
    nPeriod = nP;
    return true;
}

Quota notAvailable(const std::string &strReason)
{
    Quota quota;
    quota.strReason = strReason;
    return quota;
}

} // namespace

double Quota::processors() const
{
    if (state != Limited || nPeriod <= 0)
        return 0.0;
    const double dShare = double(nQuota) / double(nPeriod);
    return source == WindowsJob ? dShare * nProcessors : dShare;
}

bool operator==(const Quota &a, const Quota &b)
{
    return a.state == b.state && a.source == b.source && a.nQuota == b.nQuota
           && a.nPeriod == b.nPeriod && a.nProcessors == b.nProcessors && a.strWhere == b.strWhere
           && a.strReason == b.strReason;
}

Quota readLinux(const ZuTree::Reader &reader)
{
    std::string strCgroups;
    if (!reader("proc/self/cgroup", strCgroups))
        return notAvailable("no /proc/self/cgroup");
    std::string strV1Path, strV2Path;
    bool bV1 = false, bV2 = false;
    for (const std::string &strLine : split(strCgroups, '\n')) {
        const std::size_t nFirst = strLine.find(':');
        const std::size_t nSecond = nFirst == std::string::npos ? nFirst : strLine.find(':', nFirst + 1);
        if (nSecond == std::string::npos)
            continue;
        const std::string strControllers = strLine.substr(nFirst + 1, nSecond - nFirst - 1);
        const std::string strPath = strLine.substr(nSecond + 1);
        if (strLine.compare(0, nFirst, "0") == 0 && strControllers.empty()) {
            bV2 = true;
            strV2Path = strPath;
        } else if (hasToken(strControllers, "cpu")) {
            bV1 = true;
            strV1Path = strPath;
        }
    }
    if (!bV1 && !bV2)
        return notAvailable("the process is in no cgroup of the cpu controller");
    std::string strMountInfo;
    if (!reader("proc/self/mountinfo", strMountInfo))
        return notAvailable("no /proc/self/mountinfo");

    Mount mount;
    const bool bUseV2 = !(bV1 && findMount(strMountInfo, false, mount));
    if (bUseV2 && !(bV2 && findMount(strMountInfo, true, mount)))
        return notAvailable(bV1 ? "the cgroup cpu controller is not mounted"
                                : "the cgroup hierarchy is not mounted");
    const std::string strPath = bUseV2 ? strV2Path : strV1Path;
    // The part of the process's cgroup path below the mount's root (a
    // container's mount shows its own cgroup at the top); a path outside
    // the root is that of another namespace, seen from the root.
    std::string strRelative = trimSlashes(strPath);
    const std::string strRoot = trimSlashes(mount.strRoot);
    if (!strRoot.empty()) {
        if (strRelative == strRoot)
            strRelative.clear();
        else if (strRelative.compare(0, strRoot.size() + 1, strRoot + "/") == 0)
            strRelative = strRelative.substr(strRoot.size() + 1);
    }
    std::vector<std::string> vecLevels = split(strRelative, '/');
    if (strRelative.empty())
        vecLevels.clear();

    Quota quota;
    quota.source = bUseV2 ? CgroupV2 : CgroupV1;
    quota.state = Unlimited;
    quota.strWhere = mount.strPoint;
    for (const std::string &strLevel : vecLevels)
        quota.strWhere += "/" + strLevel;
    bool bReadOwn = false;
    // From the process's own cgroup up to the mount's root.
    for (std::size_t nDepth = vecLevels.size() + 1; nDepth-- > 0;) {
        std::string strFolder = mount.strPoint;
        for (std::size_t i = 0; i < nDepth; ++i)
            strFolder += "/" + vecLevels[i];
        bool bLimited = false;
        int64_t nQuota = 0, nPeriod = 0;
        if (!readLimit(reader, strFolder, bUseV2, bLimited, nQuota, nPeriod)) {
            // The root of a v2 hierarchy has no cpu.max, nor has a cgroup
            // whose parent does not hand it the cpu controller.
            if (nDepth == vecLevels.size() && !bUseV2)
                return notAvailable("cannot read the cpu.cfs_quota_us of " + strFolder);
            continue;
        }
        if (nDepth == vecLevels.size())
            bReadOwn = true;
        if (!bLimited)
            continue;
        if (quota.state != Limited
            || double(nQuota) / double(nPeriod) < double(quota.nQuota) / double(quota.nPeriod)) {
            quota.state = Limited;
            quota.nQuota = nQuota;
            quota.nPeriod = nPeriod;
            quota.strWhere = strFolder;
        }
    }
    if (bUseV2 && !bReadOwn && quota.state != Limited && !vecLevels.empty()) {
        // No level named a limit, and the own cgroup has no cpu.max: the
        // cpu controller is not enabled for it, which is no limit either,
        // but say where that was seen.
        quota.strWhere = mount.strPoint;
        for (const std::string &strLevel : vecLevels)
            quota.strWhere += "/" + strLevel;
    }
    return quota;
}

Quota fromWindowsJob(bool bInJob, bool bQueried, unsigned long nError, uint32_t nFlags,
                     uint32_t nRate, int nProcessorCount)
{
    if (bInJob && !bQueried)
        return notAvailable("the job object's CPU rate control cannot be read (error "
                            + std::to_string(nError) + ")");
    Quota quota;
    quota.source = WindowsJob;
    quota.state = Unlimited;
    quota.strWhere = bInJob ? "job object" : std::string();
    if (!bInJob || !(nFlags & JobCpuRateEnable) || (nFlags & JobCpuRateWeightBased))
        return quota;
    uint32_t nLimit = 0;
    if (nFlags & JobCpuRateMinMax)
        nLimit = nRate >> 16;
    else if (nFlags & JobCpuRateHardCap)
        nLimit = nRate;
    else
        return quota; // a rate without the hard cap is a target, not a limit
    if (nLimit == 0 || nLimit >= 10000 || nProcessorCount <= 0)
        return quota;
    quota.state = Limited;
    quota.nQuota = nLimit;
    quota.nPeriod = 10000;
    quota.nProcessors = nProcessorCount;
    return quota;
}

} // namespace ZuQuota

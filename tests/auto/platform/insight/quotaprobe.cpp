// Prints the process's CPU quota as the Linux backend reads it, one line
// for each line read from standard input, until its end: the child that
// tst_linuxinsight moves into a cgroup of its own.

#include "zuinsight.h"

#include <cstdio>
#include <iostream>
#include <string>

int main()
{
    std::string strLine;
    while (std::getline(std::cin, strLine)) {
        const ZuQuota::Quota quota = ZuPlatform::readCpuQuota();
        std::printf("%d %d %lld %lld %s|%s\n", int(quota.state), int(quota.source),
                    (long long)quota.nQuota, (long long)quota.nPeriod, quota.strWhere.c_str(),
                    quota.strReason.c_str());
        std::fflush(stdout);
    }
    return 0;
}

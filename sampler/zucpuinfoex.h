#ifndef ZUCPUINFOEX_H
#define ZUCPUINFOEX_H

#include "zucpuinfoglobal.h"

#include <QtCore/QQueue>

class ZUCPUINFO_EXPORT CZuCpuInfoEx
{
public:
    CZuCpuInfoEx();
    ~CZuCpuInfoEx();

    static int GetCpuNumber();
    float GetCpuUsage(QQueue<float> &queCpuUsage);

private:
    CZuCpuInfoEx(const CZuCpuInfoEx &);
    CZuCpuInfoEx &operator=(const CZuCpuInfoEx &);

    void InitData();
    void ReleaseData();

    struct CpuInfoData;
    CpuInfoData *m_pData;
    static int m_nCpuNumber;
};

#endif // ZUCPUINFOEX_H

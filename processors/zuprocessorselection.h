#ifndef ZUPROCESSORSELECTION_H
#define ZUPROCESSORSELECTION_H

#include "zucpuinfoglobal.h"
#include "zuprocessorset.h"

#include <QtCore/QObject>

class ZuCpuInfoWnd;

// The panel's processor sets and their signals, beside the panel's int
// API. Owned by the panel (ZuCpuInfoWnd::processorSelection()).
class ZUCPUINFO_EXPORT ZuProcessorSelection : public QObject
{
    Q_OBJECT

public:
    // The ids of the enabled, available processors.
    ZuProcessorSet enabledProcessors() const;
    // The ids of the processors that are online and that the process may use.
    ZuProcessorSet availableProcessors() const;

signals:
    // After every user change, right after ZuCpuInfoWnd::cpuAffinityChanged()
    // and before the preference write.
    void enabledProcessorsChanged(const ZuProcessorSet &enabled);
    // When availability changes, with the new set.
    void availableProcessorsChanged(const ZuProcessorSet &available);

private:
    friend class ZuCpuInfoWnd;
    explicit ZuProcessorSelection(ZuCpuInfoWnd *pPanel);

    ZuCpuInfoWnd *m_pPanel;
};

#endif // ZUPROCESSORSELECTION_H

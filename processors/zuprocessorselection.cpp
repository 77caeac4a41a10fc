/*
 * Passes both set queries on to the panel, its QObject parent, and keeps no copy of either answer.
 */
#include "zuprocessorselection.h"

#include "zucpuinfownd.h"

ZuProcessorSelection::ZuProcessorSelection(ZuCpuInfoWnd *pPanel)
    : QObject(pPanel)
    , m_pPanel(pPanel)
{
}

ZuProcessorSet ZuProcessorSelection::enabledProcessors() const
{
    return m_pPanel->enabledProcessors();
}

ZuProcessorSet ZuProcessorSelection::availableProcessors() const
{
    return m_pPanel->availableProcessors();
}

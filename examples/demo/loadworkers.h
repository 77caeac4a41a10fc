#ifndef LOADWORKERS_H
#define LOADWORKERS_H

#include "zuprocessorset.h"
#include "zuthreadkeeper.h"

#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QWaitCondition>

class LoadWorker;

// A set of busy threads that keep the processors they may use fully
// loaded. The library's thread keeper pins every thread to the allowed
// processors as it starts and whenever they change, and puts back one that
// was moved off them from outside; a thread waits, idle, while none is
// allowed.
class LoadWorkers
{
public:
    LoadWorkers();
    ~LoadWorkers();

    // Starts or stops threads until nCount of them run.
    void setCount(int nCount);
    int count() const;

    // The processors the threads may run on, by their ids
    // (CZuCpuInfoEx::GetProcessorId), as the panel's sets hold them.
    void setProcessors(const ZuProcessorSet &processors);

    // Stops every thread and waits for it to end.
    void stopAll();

private:
    LoadWorkers(const LoadWorkers &);
    LoadWorkers &operator=(const LoadWorkers &);

    friend class LoadWorker;

    // Shared with the threads, guarded by m_mutex.
    QMutex m_mutex;
    QWaitCondition m_condition;
    ZuProcessorSet m_processors;

    ZuThreadKeeper m_keeper;
    QList<LoadWorker *> m_lstWorkers;
    int m_nNextName;
};

#endif // LOADWORKERS_H

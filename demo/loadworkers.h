#ifndef LOADWORKERS_H
#define LOADWORKERS_H

#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QWaitCondition>

#include <vector>

class LoadWorker;

// A set of busy threads that keep the processors they may use fully
// loaded. Every thread pins itself to the allowed processors as soon as
// they change, and waits, idle, while none is allowed.
class LoadWorkers
{
public:
    LoadWorkers();
    ~LoadWorkers();

    // Starts or stops threads until nCount of them run.
    void setCount(int nCount);
    int count() const;

    // The processors the threads may run on, by the panel's index (meter
    // i, bit i of the mask). The threads are pinned to the processors that
    // the component names by these indexes (CZuCpuInfoEx::GetProcessorId),
    // whatever gaps the system's numbering has.
    void setProcessors(const std::vector<int> &vecIndexes);

    // Stops every thread and waits for it to end.
    void stopAll();

private:
    LoadWorkers(const LoadWorkers &);
    LoadWorkers &operator=(const LoadWorkers &);

    friend class LoadWorker;

    // Shared with the threads, guarded by m_mutex.
    QMutex m_mutex;
    QWaitCondition m_condition;
    std::vector<int> m_vecProcessorIds;
    int m_nGeneration;

    QList<LoadWorker *> m_lstWorkers;
    int m_nNextName;
};

#endif // LOADWORKERS_H

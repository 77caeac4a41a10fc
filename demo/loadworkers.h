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

    // The processors (panel indexes) the threads may run on.
    void setProcessors(const std::vector<int> &vecProcessors);

    // Stops every thread and waits for it to end.
    void stopAll();

private:
    LoadWorkers(const LoadWorkers &);
    LoadWorkers &operator=(const LoadWorkers &);

    friend class LoadWorker;

    // Shared with the threads, guarded by m_mutex.
    QMutex m_mutex;
    QWaitCondition m_condition;
    std::vector<int> m_vecProcessors;
    int m_nGeneration;

    QList<LoadWorker *> m_lstWorkers;
    int m_nNextName;
};

#endif // LOADWORKERS_H

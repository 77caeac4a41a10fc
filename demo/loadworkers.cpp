#include "loadworkers.h"
#include "threadaffinity.h"

#include <QtCore/QThread>

#include <atomic>
#include <cstdio>

class LoadWorker : public QThread
{
public:
    // nNumber: the thread's place among the running ones (0, 1, 2, ...).
    LoadWorker(LoadWorkers *pOwner, int nNumber) : m_pOwner(pOwner), m_nNumber(nNumber), m_bStop(false) {}

    // Asks the thread to end; the caller wakes it and waits for it.
    void requestStop() { m_bStop.store(true); }

protected:
    virtual void run();

private:
    LoadWorkers *m_pOwner;
    const int m_nNumber;
    std::atomic<bool> m_bStop;
};

void LoadWorker::run()
{
    nameCurrentThread(qPrintable(objectName()));
    int nPinnedGeneration = -1;
    volatile unsigned int nSink = 1;
    for (;;) {
        ZuProcessorSet processors;
        {
            QMutexLocker locker(&m_pOwner->m_mutex);
            while (!m_bStop.load() && m_pOwner->m_processors.isEmpty())
                m_pOwner->m_condition.wait(&m_pOwner->m_mutex);
            if (m_bStop.load())
                return;
            if (m_pOwner->m_nGeneration != nPinnedGeneration) {
                processors = m_pOwner->m_processors;
                nPinnedGeneration = m_pOwner->m_nGeneration;
            }
        }
        if (!processors.isEmpty()) {
            std::string strError;
            if (!pinCurrentThread(processors, m_nNumber, &strError))
                std::fprintf(stderr, "zucpuinfo-demo: cannot pin %s to the enabled processors: %s\n",
                             qPrintable(objectName()), strError.c_str());
        }
        // A short burst of work between two looks at the shared state, so
        // that a change of processors or a stop takes effect at once.
        unsigned int nValue = nSink;
        for (int i = 0; i < 200000; ++i)
            nValue = nValue * 1664525u + 1013904223u;
        nSink = nValue;
    }
}

LoadWorkers::LoadWorkers() : m_nGeneration(0), m_nNextName(0) {}

LoadWorkers::~LoadWorkers()
{
    stopAll();
}

void LoadWorkers::setCount(int nCount)
{
    if (nCount < 0)
        nCount = 0;
    while (m_lstWorkers.size() < nCount) {
        // Threads stop from the end of the list, so a thread keeps its place.
        LoadWorker *pWorker = new LoadWorker(this, m_lstWorkers.size());
        // The thread's name on Linux and its description on Windows, by which
        // scripts find it.
        pWorker->setObjectName(QString::fromLatin1("zuload-%1").arg(m_nNextName++));
        m_lstWorkers.append(pWorker);
        pWorker->start();
    }
    QList<LoadWorker *> lstStopping;
    while (m_lstWorkers.size() > nCount)
        lstStopping.append(m_lstWorkers.takeLast());
    if (lstStopping.isEmpty())
        return;
    for (int i = 0; i < lstStopping.size(); ++i)
        lstStopping[i]->requestStop();
    {
        QMutexLocker locker(&m_mutex);
        m_condition.wakeAll();
    }
    for (int i = 0; i < lstStopping.size(); ++i) {
        lstStopping[i]->wait();
        delete lstStopping[i];
    }
}

int LoadWorkers::count() const
{
    return m_lstWorkers.size();
}

void LoadWorkers::setProcessors(const ZuProcessorSet &processors)
{
    QMutexLocker locker(&m_mutex);
    m_processors = processors;
    ++m_nGeneration;
    m_condition.wakeAll();
}

void LoadWorkers::stopAll()
{
    setCount(0);
}

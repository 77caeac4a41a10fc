#include "loadworkers.h"
#include "threadname.h"

#include <QtCore/QThread>

#include <atomic>
#include <cstdio>

class LoadWorker : public QThread
{
public:
    explicit LoadWorker(LoadWorkers *pOwner) : m_pOwner(pOwner), m_bStop(false) {}

    // Asks the thread to end; the caller wakes it and waits for it.
    void requestStop() { m_bStop.store(true); }

protected:
    void run() override;

private:
    LoadWorkers *m_pOwner;
    std::atomic<bool> m_bStop;
};

void LoadWorker::run()
{
    nameCurrentThread(qPrintable(objectName()));
    volatile unsigned int nSink = 1;
    for (;;) {
        {
            QMutexLocker locker(&m_pOwner->m_mutex);
            while (!m_bStop.load() && m_pOwner->m_processors.isEmpty())
                m_pOwner->m_condition.wait(&m_pOwner->m_mutex);
            if (m_bStop.load())
                return;
        }
        // A short burst of work between two looks at the shared state, so
        // that a change of processors or a stop takes effect at once.
        unsigned int nValue = nSink;
        for (int i = 0; i < 200000; ++i)
            nValue = nValue * 1664525u + 1013904223u;
        nSink = nValue;
    }
}

LoadWorkers::LoadWorkers() : m_nNextName(0)
{
    QObject::connect(&m_keeper, &ZuThreadKeeper::pinFailed, [](const ZuPinResult &result) {
        std::fprintf(stderr, "zucpuinfo-demo: cannot pin a load thread to the enabled processors: %s\n",
                     qPrintable(result.errorString()));
    });
}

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
        LoadWorker *pWorker = new LoadWorker(this);
        // The thread's name on Linux and its description on Windows, by which
        // scripts find it.
        pWorker->setObjectName(QString::fromLatin1("zuload-%1").arg(m_nNextName++));
        m_lstWorkers.append(pWorker);
        // Pinned as it starts; a thread that replaces one that stopped takes
        // its processor group on Windows.
        m_keeper.addThread(pWorker);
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
    m_keeper.setProcessors(processors);
    QMutexLocker locker(&m_mutex);
    m_processors = processors;
    m_condition.wakeAll();
}

void LoadWorkers::stopAll()
{
    setCount(0);
}

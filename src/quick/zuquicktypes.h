#ifndef ZUQUICKTYPES_H
#define ZUQUICKTYPES_H

#include "zuprocessormodel.h"
#include "zuprocessorset.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/qqml.h>

class QThreadPool;
class ZuThreadKeeper;
class ZuThreadPoolPinner;

// The processor list model as the QML type ProcessorModel.
struct ZuQuickProcessorModelForeign
{
    Q_GADGET
    QML_FOREIGN(ZuProcessorModel)
    QML_NAMED_ELEMENT(ProcessorModel)
};

// A thread keeper that follows a processor model's choice: ThreadKeeper in
// QML. The C++ side of a QML host reaches the keeper itself through
// keeper() (the property "keeper") and adds its threads to it.
class ZuQuickThreadKeeper : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ThreadKeeper)
    Q_PROPERTY(ZuProcessorModel *model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QObject *keeper READ keeper CONSTANT)
    Q_PROPERTY(QString processorsText READ processorsText NOTIFY processorsChanged)
    Q_PROPERTY(int threadCount READ threadCount NOTIFY processorsChanged)

public:
    explicit ZuQuickThreadKeeper(QObject *parent = nullptr);
    ~ZuQuickThreadKeeper() override;

    ZuProcessorModel *model() const { return m_pModel; }
    void setModel(ZuProcessorModel *pModel);
    QObject *keeper() const;
    ZuThreadKeeper *threadKeeper() const { return m_pKeeper; }
    QString processorsText() const;
    int threadCount() const;

    //! Keeps the calling thread on the choice; whether it was pinned.
    Q_INVOKABLE bool addCurrentThread();
    Q_INVOKABLE bool removeCurrentThread();

Q_SIGNALS:
    void modelChanged();
    void processorsChanged();

private:
    void follow(const ZuProcessorSet &enabled);

    ZuThreadKeeper *const m_pKeeper;
    QPointer<ZuProcessorModel> m_pModel;
    QMetaObject::Connection m_connection;
};

// A pool pinner on the global thread pool (or a host's pool, set from C++)
// that follows a processor model's choice: PoolPinner in QML.
class ZuQuickPoolPinner : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(PoolPinner)
    Q_PROPERTY(ZuProcessorModel *model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QObject *pinner READ pinner CONSTANT)
    Q_PROPERTY(QString processorsText READ processorsText NOTIFY processorsChanged)

public:
    explicit ZuQuickPoolPinner(QObject *parent = nullptr);
    ~ZuQuickPoolPinner() override;

    ZuProcessorModel *model() const { return m_pModel; }
    void setModel(ZuProcessorModel *pModel);
    QObject *pinner() const;
    ZuThreadPoolPinner *poolPinner() const { return m_pPinner; }
    QString processorsText() const;

Q_SIGNALS:
    void modelChanged();
    void processorsChanged();

private:
    void follow(const ZuProcessorSet &enabled);

    ZuThreadPoolPinner *const m_pPinner;
    QPointer<ZuProcessorModel> m_pModel;
    QMetaObject::Connection m_connection;
};

#endif // ZUQUICKTYPES_H

#ifndef ZUQUICKTYPES_H
#define ZUQUICKTYPES_H

#include "zuprocessormodel.h"
#include "zuprocessorselection.h"
#include "zuprocessorset.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/qqml.h>

#include <functional>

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

// The owner of the choice as the QML type ProcessorSelection: a panel, a
// model and the keepers that share one follow the one choice.
struct ZuQuickProcessorSelectionForeign
{
    Q_GADGET
    QML_FOREIGN(ZuProcessorSelection)
    QML_NAMED_ELEMENT(ProcessorSelection)
};

// Which selection a keeper or a pinner follows: the one it is given, or
// else that of the model it is given, also when the model takes another.
class ZuQuickFollowedSelection
{
public:
    // \a follow hands the selection followed now to the keeper or pinner
    // (which takes its set at once and at every change); \a changed tells
    // the owner's processorsChanged() after either.
    ZuQuickFollowedSelection(QObject *pOwner, std::function<void(ZuProcessorSelection *)> follow,
                             std::function<void()> changed)
        : m_pOwner(pOwner), m_follow(std::move(follow)), m_changed(std::move(changed)) {}

    ZuProcessorModel *model() const { return m_pModel; }
    ZuProcessorSelection *selection() const { return m_pSelection; }
    // The one followed now.
    ZuProcessorSelection *followed() const;
    void setModel(ZuProcessorModel *pModel);
    void setSelection(ZuProcessorSelection *pSelection);

private:
    void update();

    QObject *const m_pOwner;
    const std::function<void(ZuProcessorSelection *)> m_follow;
    const std::function<void()> m_changed;
    QPointer<ZuProcessorModel> m_pModel;
    QPointer<ZuProcessorSelection> m_pSelection;
    QPointer<ZuProcessorSelection> m_pFollowed;
    QMetaObject::Connection m_modelConnection;
    QMetaObject::Connection m_setConnection;
    QMetaObject::Connection m_goneConnection;
};

// A thread keeper that follows a processor selection's choice, given as
// the selection or as a processor model, whose selection it follows:
// ThreadKeeper in QML. The C++ side of a QML host reaches the keeper
// itself through keeper() (the property "keeper") and adds its threads to
// it.
class ZuQuickThreadKeeper : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ThreadKeeper)
    Q_PROPERTY(ZuProcessorModel *model READ model WRITE setModel NOTIFY modelChanged)
    //! Followed in place of the model's, when set.
    Q_PROPERTY(ZuProcessorSelection *selection READ selection WRITE setSelection NOTIFY selectionChanged)
    Q_PROPERTY(QObject *keeper READ keeper CONSTANT)
    Q_PROPERTY(QString processorsText READ processorsText NOTIFY processorsChanged)
    Q_PROPERTY(int threadCount READ threadCount NOTIFY processorsChanged)

public:
    explicit ZuQuickThreadKeeper(QObject *parent = nullptr);
    ~ZuQuickThreadKeeper() override;

    ZuProcessorModel *model() const { return m_followed.model(); }
    void setModel(ZuProcessorModel *pModel);
    ZuProcessorSelection *selection() const { return m_followed.selection(); }
    void setSelection(ZuProcessorSelection *pSelection);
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
    void selectionChanged();

private:
    ZuThreadKeeper *const m_pKeeper;
    ZuQuickFollowedSelection m_followed;
};

// A pool pinner on the global thread pool (or a host's pool, set from C++)
// that follows a processor selection's choice, given as the selection or
// as a processor model: PoolPinner in QML.
class ZuQuickPoolPinner : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(PoolPinner)
    Q_PROPERTY(ZuProcessorModel *model READ model WRITE setModel NOTIFY modelChanged)
    //! Followed in place of the model's, when set.
    Q_PROPERTY(ZuProcessorSelection *selection READ selection WRITE setSelection NOTIFY selectionChanged)
    Q_PROPERTY(QObject *pinner READ pinner CONSTANT)
    Q_PROPERTY(QString processorsText READ processorsText NOTIFY processorsChanged)

public:
    explicit ZuQuickPoolPinner(QObject *parent = nullptr);
    ~ZuQuickPoolPinner() override;

    ZuProcessorModel *model() const { return m_followed.model(); }
    void setModel(ZuProcessorModel *pModel);
    ZuProcessorSelection *selection() const { return m_followed.selection(); }
    void setSelection(ZuProcessorSelection *pSelection);
    QObject *pinner() const;
    ZuThreadPoolPinner *poolPinner() const { return m_pPinner; }
    QString processorsText() const;

Q_SIGNALS:
    void modelChanged();
    void processorsChanged();
    void selectionChanged();

private:
    ZuThreadPoolPinner *const m_pPinner;
    ZuQuickFollowedSelection m_followed;
};

#endif // ZUQUICKTYPES_H

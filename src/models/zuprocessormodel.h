#ifndef ZUPROCESSORMODEL_H
#define ZUPROCESSORMODEL_H

#include "zucpuinfoglobal.h"
#include "zuprocessorselection.h"
#include "zuprocessorset.h"

#include <QtCore/QAbstractListModel>

class ZuProcessorModelPrivate;

//! The processors as a list: one row per processor, in the panel's order
//! (row i is the sampler's processor i, id CZuCpuInfoEx::GetProcessorId(i)),
//! with its load, the history its meter draws, whether it is enabled, can be
//! used and can be toggled, and where it sits in the topology.
//!
//! The model is a view of a ZuProcessorSelection, the owner of the choice:
//! its own, made with it, or one given to it (selection(), setSelection()),
//! such as a widget panel's ZuCpuInfoWnd::processorSelection(), so that the
//! widget panel, a QML panel and the host's thread keeper and pool pinner
//! all follow the one choice. The rows are the selection's processors in
//! its order; the model's enable calls write the selection, and every
//! change of the selection, whoever made it, reaches the rows and the
//! model's signals.
//!
//! The model samples the processor times every interval() milliseconds
//! (1000, as the panel) while it is running, reads which processors can be
//! used at each refresh, and reports each refresh with one dataChanged()
//! over every row. The number of rows is fixed at construction, as the
//! sampler's processor count is; a processor that goes offline or leaves
//! the process's allowed set keeps its row and turns unavailable.
//!
//! The enable states follow the panel's rules: an unavailable processor is
//! never enabled, the last enabled processor cannot be disabled, and a
//! lone processor offers no toggle. A processor that goes away is no longer
//! enabled and is enabled again when it comes back, if it was before.
//!
//! After every change by the user (setProcessorEnabled(), toggle(), the
//! enable-only calls), as after a toggle on the panel, the selection's
//! enabledProcessorsChanged() and enabledSetChanged() go out, then the
//! model's enabledProcessorsChanged(), and the number of enabled processors
//! is written to the host's preference store (ZuApplication::pref(), when
//! the application is a ZuApplication with a store) under
//! "SettingCpuCoreCount", and then, while the exact choice is kept
//! (setExactChoiceKey()), the list text of the choice under its key.
class ZUCPUINFO_EXPORT ZuProcessorModel : public QAbstractListModel
{
    Q_OBJECT
    //! The number of rows, one per processor; fixed at construction.
    Q_PROPERTY(int count READ rowCount CONSTANT)
    //! The milliseconds between samples (setInterval()); 1000 unless set.
    Q_PROPERTY(int interval READ interval WRITE setInterval NOTIFY intervalChanged)
    //! Whether the model samples every interval (setRunning()); true from
    //! construction.
    Q_PROPERTY(bool running READ isRunning WRITE setRunning NOTIFY runningChanged)
    //! How many samples each row keeps (setHistoryLength()).
    Q_PROPERTY(int historyLength READ historyLength WRITE setHistoryLength NOTIFY historyLengthChanged)
    //! The mean load in percent of the last refresh (meanLoad()).
    Q_PROPERTY(double meanLoad READ meanLoad NOTIFY refreshed)
    //! The mean load as the panel's text shows it (meanText()).
    Q_PROPERTY(QString meanText READ meanText NOTIFY refreshed)
    //! The number of enabled processors (enabledCount()).
    Q_PROPERTY(int enabledCount READ enabledCount NOTIFY enabledSetChanged)
    //! The enabled set, the selection's (enabledProcessors()).
    Q_PROPERTY(ZuProcessorSet enabledProcessors READ enabledProcessors NOTIFY enabledSetChanged)
    //! The enabled set as a processor list (enabledText()).
    Q_PROPERTY(QString enabledText READ enabledText NOTIFY enabledSetChanged)
    //! The processors that can be used, the selection's (availableProcessors()).
    Q_PROPERTY(ZuProcessorSet availableProcessors READ availableProcessors NOTIFY availableSetChanged)
    //! The selection the model shows (setSelection()); never null.
    Q_PROPERTY(ZuProcessorSelection *selection READ selection WRITE setSelection NOTIFY selectionChanged)
    //! The key of the exact choice in the host's store (setExactChoiceKey()).
    Q_PROPERTY(QString exactChoiceKey READ exactChoiceKey WRITE setExactChoiceKey NOTIFY exactChoiceKeyChanged)
    //! Why the last setExactChoiceKey() left the states as they were.
    Q_PROPERTY(QString exactChoiceProblem READ exactChoiceProblem NOTIFY exactChoiceKeyChanged)

public:
    //! The data of each row; roleNames() gives the names QML reads them by
    //! (DisplayRole is the label too).
    enum Roles {
        IdRole = Qt::UserRole + 1, //!< int: the processor's id
        LabelRole,                 //!< QString: "CPU <id>", as the panel names its meters
        LoadRole,                  //!< double: the newest load fraction (0.0 to 1.0), 0 before the first sample
        HistoryRole,               //!< QVariantList of double: the load fractions, oldest first
        EnabledRole,               //!< bool: in the choice
        AvailableRole,             //!< bool: online and allowed to the process
        CanToggleRole,             //!< bool: a toggle would change its state (the rules allow it)
        CoreRole,                  //!< int: the core's number in its package, -1 when unknown
        PackageRole,               //!< int: the package (socket), -1 when unknown
        KindRole,                  //!< int: ZuProcessorTopology::Kind
        GroupRole                  //!< int: the processor group (id / 64)
    };
    Q_ENUM(Roles)

    //! A model that shows a selection of its own, made with it, and starts
    //! sampling every 1000 milliseconds; \a parent owns it.
    explicit ZuProcessorModel(QObject *parent = nullptr);
    //! A model that shows \a pSelection (its own one, as the constructor
    //! above makes, where that is null). The model does not own it.
    explicit ZuProcessorModel(ZuProcessorSelection *pSelection, QObject *parent = nullptr);
    ~ZuProcessorModel() override;

    //! The number of processors, the selection's; 0 under a valid \a parent.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    //! The \a role (Qt::DisplayRole or one of Roles) of the processor at
    //! \a index; an invalid QVariant for an index not in the model or a
    //! role it does not know.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    //! The names of Qt::DisplayRole ("display") and of Roles: "processorId",
    //! "label", "load", "history", "processorEnabled", "available",
    //! "canToggle", "core", "package", "kind", "group".
    QHash<int, QByteArray> roleNames() const override;

    //! The milliseconds between samples.
    int interval() const;
    //! Samples every \a nMilliseconds from now on; a value of 0 or less is
    //! ignored. intervalChanged() when it changed.
    void setInterval(int nMilliseconds);
    //! Whether the model samples every interval().
    bool isRunning() const;
    //! Starts or stops the sampling; runningChanged() when it changed.
    //! \sa refresh()
    void setRunning(bool bRunning);
    //! How many samples each row keeps (at least 1; 256 unless set).
    int historyLength() const;
    //! Keeps \a nSamples samples (at least 1) in each row from now on,
    //! dropping the oldest beyond them; historyLengthChanged() when it
    //! changed.
    void setHistoryLength(int nSamples);

    //! The mean load in percent of the last refresh; 0 before the first.
    double meanLoad() const;
    //! meanLoad() as the panel's text shows it ("CPU:12.50%").
    QString meanText() const;

    //! The number of processors in enabledProcessors().
    int enabledCount() const;
    //! The ids of the enabled processors, the selection's choice.
    ZuProcessorSet enabledProcessors() const;
    //! The enabled set as a processor list ("0-3,6").
    QString enabledText() const;
    //! The ids of the processors that can be used (online and allowed to
    //! the process), as the selection last read them.
    ZuProcessorSet availableProcessors() const;

    //! The selection whose processors and choice the model shows.
    ZuProcessorSelection *selection() const;
    //! Shows \a pSelection from now on (the model's own selection again
    //! where it is null), with a reset of the model; selectionChanged()
    //! when it changed. The model does not own a selection it is given,
    //! and goes back to its own when that one is deleted. The histories
    //! start anew unless the processors are the same.
    void setSelection(ZuProcessorSelection *pSelection);

    //! Keeps the user's exact choice in the host's store under \a strKey,
    //! as ZuCpuInfoWnd::setExactChoiceKey() does, and restores it from
    //! there at once; an empty key turns it off. The key belongs to the
    //! selection: a panel and a model that share one share the key.
    void setExactChoiceKey(const QString &strKey);
    //! The key of the exact choice in the host's store; empty while off.
    QString exactChoiceKey() const;
    //! As ZuCpuInfoWnd::exactChoiceProblem(): why the last restore left the
    //! states as they were; empty when it did not.
    QString exactChoiceProblem() const;

    //! The row of the processor with that id, -1 when there is none.
    Q_INVOKABLE int rowOfId(int nId) const;

    //! Enables or disables the processor of row nRow, within the rules;
    //! returns whether its state changed.
    Q_INVOKABLE bool setProcessorEnabled(int nRow, bool bEnabled);
    //! Enables the processor of row \a nRow when it is disabled, disables
    //! it when it is enabled, as setProcessorEnabled() does; returns
    //! whether its state changed (false for a row not in the model).
    Q_INVOKABLE bool toggle(int nRow);
    //! The enable-only choices: the processors of the given set that can be
    //! used become the choice, unless none can (then nothing changes).
    Q_INVOKABLE bool enableOnly(const ZuProcessorSet &processors);
    //! Makes the processor of row \a nRow the only one enabled, as
    //! enableOnly() does with its id; false for a row not in the model.
    Q_INVOKABLE bool enableOnlyRow(int nRow);
    //! Enables every processor that can be used, as a change by the user;
    //! returns whether the choice changed.
    Q_INVOKABLE bool enableAll();
    //! Sets the choice from a processor list ("0-3,6"); false for a text
    //! that is not one, or a set of which no processor can be used.
    Q_INVOKABLE bool setEnabledText(const QString &strList);

public Q_SLOTS:
    //! Takes one sample now, as the timer does.
    void refresh();
    //! Sets the choice to the processors of \a enabled that can be used,
    //! unless none can, as a change by the host: enabledSetChanged() goes
    //! out, enabledProcessorsChanged() does not and nothing is written to
    //! the store. \sa setEnabledText()
    void setEnabledProcessors(const ZuProcessorSet &enabled);

Q_SIGNALS:
    //! After setInterval() changed the interval.
    void intervalChanged();
    //! After setRunning() started or stopped the sampling.
    void runningChanged();
    //! After setHistoryLength() changed the length.
    void historyLengthChanged();
    //! After every refresh, once its dataChanged() is out.
    void refreshed();
    //! At every change of the enabled set, with the set after it.
    void enabledSetChanged(const ZuProcessorSet &enabled);
    //! Only after a change by setProcessorEnabled(), toggle() and the
    //! enable-only calls, i.e. by the user: after enabledSetChanged().
    void enabledProcessorsChanged(const ZuProcessorSet &enabled);
    //! At every change of the set of processors that can be used, with
    //! the set after it; before enabledSetChanged() where both change.
    void availableSetChanged(const ZuProcessorSet &available);
    //! After setSelection() changed the selection, once the model is reset.
    void selectionChanged();
    //! After every setExactChoiceKey() through the model.
    void exactChoiceKeyChanged();

private:
    ZuProcessorModelPrivate *const d;
    friend class ZuProcessorModelPrivate;
};

#endif // ZUPROCESSORMODEL_H

#ifndef ZUPROCESSORMODEL_H
#define ZUPROCESSORMODEL_H

#include "zucpuinfoglobal.h"
#include "zuprocessorset.h"

#include <QtCore/QAbstractListModel>

class ZuProcessorModelPrivate;

//! The processors as a list: one row per processor, in the panel's order
//! (row i is the sampler's processor i, id CZuCpuInfoEx::GetProcessorId(i)),
//! with its load, the history its meter draws, whether it is enabled, can be
//! used and can be toggled, and where it sits in the topology.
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
class ZUCPUINFO_EXPORT ZuProcessorModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount CONSTANT)
    Q_PROPERTY(int interval READ interval WRITE setInterval NOTIFY intervalChanged)
    Q_PROPERTY(bool running READ isRunning WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(int historyLength READ historyLength WRITE setHistoryLength NOTIFY historyLengthChanged)
    Q_PROPERTY(double meanLoad READ meanLoad NOTIFY refreshed)
    Q_PROPERTY(QString meanText READ meanText NOTIFY refreshed)
    Q_PROPERTY(int enabledCount READ enabledCount NOTIFY enabledSetChanged)
    Q_PROPERTY(ZuProcessorSet enabledProcessors READ enabledProcessors NOTIFY enabledSetChanged)
    Q_PROPERTY(QString enabledText READ enabledText NOTIFY enabledSetChanged)
    Q_PROPERTY(ZuProcessorSet availableProcessors READ availableProcessors NOTIFY availableSetChanged)

public:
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

    explicit ZuProcessorModel(QObject *parent = nullptr);
    ~ZuProcessorModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int interval() const;
    void setInterval(int nMilliseconds);
    bool isRunning() const;
    void setRunning(bool bRunning);
    //! How many samples each row keeps (at least 1; 256 unless set).
    int historyLength() const;
    void setHistoryLength(int nSamples);

    //! The mean load in percent of the last refresh, and as the panel's
    //! text shows it ("CPU:12.50%").
    double meanLoad() const;
    QString meanText() const;

    int enabledCount() const;
    ZuProcessorSet enabledProcessors() const;
    //! The enabled set as a processor list ("0-3,6").
    QString enabledText() const;
    ZuProcessorSet availableProcessors() const;

    //! The row of the processor with that id, -1 when there is none.
    Q_INVOKABLE int rowOfId(int nId) const;

    //! Enables or disables the processor of row nRow, within the rules;
    //! returns whether its state changed.
    Q_INVOKABLE bool setProcessorEnabled(int nRow, bool bEnabled);
    Q_INVOKABLE bool toggle(int nRow);
    //! The enable-only choices: the processors of the given set that can be
    //! used become the choice, unless none can (then nothing changes).
    Q_INVOKABLE bool enableOnly(const ZuProcessorSet &processors);
    Q_INVOKABLE bool enableOnlyRow(int nRow);
    Q_INVOKABLE bool enableAll();
    //! Sets the choice from a processor list ("0-3,6"); false for a text
    //! that is not one, or a set of which no processor can be used.
    Q_INVOKABLE bool setEnabledText(const QString &strList);

public Q_SLOTS:
    //! Takes one sample now, as the timer does.
    void refresh();
    void setEnabledProcessors(const ZuProcessorSet &enabled);

Q_SIGNALS:
    void intervalChanged();
    void runningChanged();
    void historyLengthChanged();
    //! After every refresh, once its dataChanged() is out.
    void refreshed();
    //! At every change of the enabled set, with the set after it.
    void enabledSetChanged(const ZuProcessorSet &enabled);
    //! Only after a change by setProcessorEnabled(), toggle() and the
    //! enable-only calls, i.e. by the user: after enabledSetChanged().
    void enabledProcessorsChanged(const ZuProcessorSet &enabled);
    void availableSetChanged(const ZuProcessorSet &available);

private:
    ZuProcessorModelPrivate *const d;
    friend class ZuProcessorModelPrivate;
};

#endif // ZUPROCESSORMODEL_H

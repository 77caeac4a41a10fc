#ifndef ZUSELECTIONFOLLOWER_H
#define ZUSELECTIONFOLLOWER_H

// Hands the enabled set of a ZuProcessorSelection to a setter now and at
// every change of its enabled or its available set (the enabled set may
// change with the available one without a signal of its own). Internal to
// the threads layer.

#include "zuprocessorselection.h"

#include <QtCore/QPointer>

#include <functional>

class ZuSelectionFollower
{
public:
    // Follows pSelection (null: stops, the setter is not called); the
    // connections end with pContext.
    void follow(const ZuProcessorSelection *pSelection, QObject *pContext,
                const std::function<void(const ZuProcessorSet &)> &setter)
    {
        QObject::disconnect(m_enabledConnection);
        QObject::disconnect(m_availableConnection);
        m_selection = pSelection;
        if (!pSelection)
            return;
        m_enabledConnection =
            QObject::connect(pSelection, &ZuProcessorSelection::enabledProcessorsChanged, pContext, setter);
        m_availableConnection = QObject::connect(pSelection, &ZuProcessorSelection::availableProcessorsChanged,
                                                 pContext, [pSelection, setter]() {
                                                     setter(pSelection->enabledProcessors());
                                                 });
        setter(pSelection->enabledProcessors());
    }

private:
    QPointer<const ZuProcessorSelection> m_selection;
    QMetaObject::Connection m_enabledConnection;
    QMetaObject::Connection m_availableConnection;
};

#endif // ZUSELECTIONFOLLOWER_H

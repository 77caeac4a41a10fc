#ifndef ZUSELECTIONFOLLOWER_H
#define ZUSELECTIONFOLLOWER_H

// Hands the enabled set of a ZuProcessorSelection to a setter now and at
// every change of it, whoever made it: the selection's enabledSetChanged()
// reports each one, a change of the available set that changes the
// enabled set among them. Internal to the threads layer.

#include "zuprocessorselection.h"

#include <QtCore/QPointer>

#include <functional>

class ZuSelectionFollower
{
public:
    // Follows pSelection (null: stops, the setter is not called); the
    // connection ends with pContext.
    void follow(const ZuProcessorSelection *pSelection, QObject *pContext,
                const std::function<void(const ZuProcessorSet &)> &setter)
    {
        QObject::disconnect(m_connection);
        m_selection = pSelection;
        if (!pSelection)
            return;
        m_connection = QObject::connect(pSelection, &ZuProcessorSelection::enabledSetChanged, pContext, setter);
        setter(pSelection->enabledProcessors());
    }

private:
    QPointer<const ZuProcessorSelection> m_selection;
    QMetaObject::Connection m_connection;
};

#endif // ZUSELECTIONFOLLOWER_H

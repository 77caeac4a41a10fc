#ifndef ZUSELECTIONFOLLOWER_H
#define ZUSELECTIONFOLLOWER_H

// Internal to the threads layer.

#include "zuprocessorselection.h"

#include <functional>

/// Hands the enabled set of a ZuProcessorSelection to a setter now and at
/// every change of it, whoever made it: the one signal
/// ZuProcessorSelection::enabledSetChanged() reports each one, a change of
/// the available set that changes the enabled set among them.
class ZuSelectionFollower
{
public:
    /// Follows \a pSelection (null: stops, and \a setter is not called);
    /// the connection ends with \a pContext, or with the selection.
    void follow(const ZuProcessorSelection *pSelection, QObject *pContext,
                const std::function<void(const ZuProcessorSet &)> &setter)
    {
        QObject::disconnect(m_connection);
        m_connection = QMetaObject::Connection();
        if (!pSelection)
            return;
        m_connection = QObject::connect(pSelection, &ZuProcessorSelection::enabledSetChanged, pContext, setter);
        setter(pSelection->enabledProcessors());
    }

private:
    QMetaObject::Connection m_connection;
};

#endif // ZUSELECTIONFOLLOWER_H

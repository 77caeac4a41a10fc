#ifndef ZUCPUINFOACCESSIBLE_H
#define ZUCPUINFOACCESSIBLE_H

// What assistive technologies see of the meters and the panel. Internal to
// the library: nothing here is exported.
//
// A meter is a progress bar whose value is its newest load in whole
// percent (0 to 100), with its toggle as an action named like its tooltip
// ("Disable CPU" or "Enable CPU") for as long as it offers its button
// (never while its processor cannot be used).
// The panel is a group named "Processors" whose children are its meters,
// in processor order. Both texts are translated.
//
// Screen readers are told of a new value with the sample that brings it,
// and only when its whole percentage differs from the one before. No clock
// or timer is involved: the panel samples once a second, so each meter
// announces at most once a second, and a load that stays within the same
// percent is not announced at all.

#include <QtCore/QList>
#include <QtCore/QQueue>

class QWidget;
class ZuCpuInfoWidget;
class ZuProcessorTopology;

namespace ZuCpuInfoAccessible {

// Makes the library's accessible interfaces known to Qt. Once per process:
// later calls do nothing. Changes nothing on screen.
void installFactory();

// Gives the panel its accessible name, and renews it when the application
// changes its language, unless the host has named the panel itself.
void initPanel(QWidget *pPanel);

/// Names each meter of \a lstMeters (meter i shows processor i) its
/// processor's place in \a topology in its accessible description, and its
/// capacity group in its tooltip (big.LITTLE machines only), in the
/// current language. Where the topology tells no more than that every
/// processor is one of its own, the descriptions are left as they are.
void showPlaces(const QList<ZuCpuInfoWidget *> &lstMeters, const ZuProcessorTopology &topology);

// The newest sample as a whole percentage, bounded as its bar is (0 to
// 100); -1 while there is no sample, or when it is not a number and so
// draws no bar.
int loadPercent(const QQueue<float> &queCpuInfo);

// A meter has taken a sample, which has changed its load figure (as
// loadPercent() gives it) from nPercentBefore to nPercentNow: tells
// assistive technologies of the new value if its whole percentage differs.
void announceLoad(QWidget *pMeter, int nPercentBefore, int nPercentNow);

} // namespace ZuCpuInfoAccessible

#endif // ZUCPUINFOACCESSIBLE_H

#include "zuprocessorselection.h"

ZuProcessorSelection::ZuProcessorSelection(QObject *parent)
    : QObject(parent)
{
}

ZuProcessorSelection::~ZuProcessorSelection()
{
}

#ifndef PROCSTAT_H
#define PROCSTAT_H
// to be written
#endif

#ifndef THREADNAME_H
#define THREADNAME_H

// Gives the calling thread the name (ASCII) that debuggers and system tools
// show for it, and by which scripts tell the load threads apart.
// - Linux: nothing to do; Qt names a QThread after its object name.
// - Windows: the thread's description (SetThreadDescription, looked up at
//   run time as systems before Windows 10 1607 lack it), which Qt built
//   with mingw-w64 leaves unset. Nothing happens where the call is missing.
void nameCurrentThread(const char *pszName);

#endif // THREADNAME_H

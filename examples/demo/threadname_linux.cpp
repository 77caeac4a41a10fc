#include "threadname.h"

void nameCurrentThread(const char * /* pszName */)
{
}

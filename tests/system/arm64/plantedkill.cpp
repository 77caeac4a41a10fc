// The planted fault of the namespace check (namespace_planted_kill): what
// Qt 5's QProcess does under qemu-user when its clone() is refused, on
// purpose. Built only for a build whose tests run under qemu-user, and run
// only by planted-kill.sh, inside scripts/arm64/in-namespace.sh.
#include <csignal>
#include <cstdio>
#include <unistd.h>

int main()
{
    // Unbuffered: the namespace ends, and this program with it, as soon as
    // the signal has ended the shell that started it.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::printf("planted: calling kill(-1, SIGKILL) as pid %d\n", int(::getpid()));
    const int nResult = ::kill(-1, SIGKILL);
    std::printf("planted: kill(-1, SIGKILL) returned %d\n", nResult);
    ::sleep(5);
    return 0;
}

// Entry point of the terminal and desktop programs on POSIX systems.
#include "core/run.h"

int main()
{
    return run();
}

#include <cstdio>

// Placeholder: the ScummVM launcher lands with the engine work.
int main()
{
    std::fputs("Error: pellamy-engine is not built yet\n", stderr);
    return 1;
}

// Loses one block for the leak check to find at exit.
#include <cstdlib>

namespace {
// Out of line, so no copy of the pointer stays in main's frame.
[[gnu::noinline]] void LoseBlock()
{
    void* volatile block = std::malloc(48);
    block = nullptr;
    (void)block;
}
}

int main()
{
    LoseBlock();
    return 0;
}

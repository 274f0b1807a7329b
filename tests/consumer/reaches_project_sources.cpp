// Must not compile in a consumer: the relay's decoding is the project's own, not part of its package.
#include "decode/jump_task.h"

int main() {
    return 0;
}

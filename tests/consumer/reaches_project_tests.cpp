// Must not compile in a consumer: the project's tests are not part of its package.
#include "tests/support/receiver.h"

int main() {
    return 0;
}

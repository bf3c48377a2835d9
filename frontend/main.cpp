#include <cstdio>

#include "frontend/commandloop.h"
#include "search/keys.h"

int main() {
    initKeys();
    commandLoop(stdin);
    return 1;  // the engine's exit status is 1 in every case
}

/* Loaded into the game (LD_PRELOAD) by the session tests: the seed its random source takes from
 * std::random_device becomes TOBARIN_E2E_SEED, so the test knows where the watermelon lies. */
#include <stdlib.h>

unsigned int _ZNSt13random_device9_M_getvalEv(void* self);

unsigned int _ZNSt13random_device9_M_getvalEv(void* self) {
    (void)self;
    const char* seed = getenv("TOBARIN_E2E_SEED");
    return seed ? (unsigned int)strtoul(seed, NULL, 10) : 1u;
}

/*
 * Gives the constant 1 that a(), c() and d() pass on.
 */
#include "mod_b/b.h"

int b()
{
    return 1;
}

/*
 * Passes on the result of b(), declared in mod_b's header.
 */
#include "mod_b/b.h"

int c()
{
    return b();
}

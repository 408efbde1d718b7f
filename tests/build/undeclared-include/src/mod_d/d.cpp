/*
 * Hands back b()'s value unchanged, relying on mod_b for it.
 */
#include "mod_b/b.h"

int d()
{
    return b();
}

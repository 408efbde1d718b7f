/*
 * Returns what b() from mod_b gives, which is 1.
 */
#include "mod_b/b.h"
#include <vector>

int a()
{
    return b();
}

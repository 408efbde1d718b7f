#include "foundation/Dates.h"

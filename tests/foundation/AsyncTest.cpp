#include "foundation/Async.h"

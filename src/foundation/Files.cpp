#include "foundation/Files.h"

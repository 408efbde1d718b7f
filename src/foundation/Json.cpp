#include "foundation/Json.h"

#include "actions/ActionsSelections.h"

// The values are defined in the header; this unit gives the module its library.

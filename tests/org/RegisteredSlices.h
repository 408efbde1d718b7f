#pragma once

// The registered slices live with the features' registration, shared with the other tests.
#include "support/FeatureSlices.h"

// A header of a lower layer for the include check: one include from its own
// folder, one from the layer above it, one from the standard library.
#include <vector>

#include "lower/part.h"
#include "upper/gadget.h"

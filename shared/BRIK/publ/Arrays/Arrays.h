// The four array kinds.
#pragma once

#include "Arrays/Array.h"
#include "Arrays/ArrayOfSmartPtrs.h"

/*
 * Counts every shot as ready unless a supplier overrides the query.
 */
#include "stitch/CtbComputationImage_Itf.h"

bool CtbComputationImage_Itf::IsShotImageReady(int, int) { return true; }

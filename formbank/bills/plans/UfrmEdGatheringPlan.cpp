/*
 * Registers the gathering plan's edit form; the class itself is header-only.
 */
#include "UfrmEdGatheringPlan.h"

#include "uEdFormRegistry.h"

MH_REGISTER_EDFORM(TfrmEdGatheringPlan);

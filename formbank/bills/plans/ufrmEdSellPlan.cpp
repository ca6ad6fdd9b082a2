/*
 * Registers the sell plan form with the edit form registry.
 */
#include "ufrmEdSellPlan.h"

#include "uEdFormRegistry.h"

MH_REGISTER_EDFORM(TfrmEdSellPlan);

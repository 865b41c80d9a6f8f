/*
 * Binds the panel's kind by name, so scene data can set it.
 */
#include "flow/AllPanels.h"

#include "platform/data/Registry.h"

void AllPanels::bind(sc::TypeBinder<AllPanels>& b) { b.field("AllPanel", &AllPanels::AllPanel); }

/*
 * Implements the run-time type of the abstract change-event channel.
 */
#include "Database/Provider/IProviderBus.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.db.IProviderBus", IProviderBus, Object)

}

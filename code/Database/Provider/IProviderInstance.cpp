/*
 * Registers the abstract store-instance interface with the RTTI system, with Object as its base.
 */
#include "Database/Provider/IProviderInstance.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.db.IProviderInstance", IProviderInstance, Object)

}

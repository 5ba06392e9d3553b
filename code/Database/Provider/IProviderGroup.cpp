/*
 * Implements the run-time type of the abstract provider group.
 */
#include "Database/Provider/IProviderGroup.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.db.IProviderGroup", IProviderGroup, Object)

}

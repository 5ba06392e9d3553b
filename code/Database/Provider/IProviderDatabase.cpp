/*
 * Implements the run-time type of the abstract provider store.
 */
#include "Database/Provider/IProviderDatabase.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.db.IProviderDatabase", IProviderDatabase, Object)

}

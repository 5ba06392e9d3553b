/*
 * A request without fields: it needs no handle because the connection's bound database is implied.
 */
#include "Database/Remote/Messages/DbmGetRootGroup.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.DbmGetRootGroup", 0, DbmGetRootGroup, IMessage)

DbmGetRootGroup::DbmGetRootGroup() = default;

bool DbmGetRootGroup::serialize(ISerializer&)
{
	return true;
}

}

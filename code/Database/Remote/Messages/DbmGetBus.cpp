/*
 * A request without fields, since it concerns the database already bound to the connection.
 */
#include "Database/Remote/Messages/DbmGetBus.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.DbmGetBus", 0, DbmGetBus, IMessage)

DbmGetBus::DbmGetBus() = default;

bool DbmGetBus::serialize(ISerializer&)
{
	return true;
}

}

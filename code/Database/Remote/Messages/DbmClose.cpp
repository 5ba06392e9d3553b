/*
 * A message without fields: its type is the whole request.
 */
#include "Database/Remote/Messages/DbmClose.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.DbmClose", 0, DbmClose, IMessage)

DbmClose::DbmClose() = default;

bool DbmClose::serialize(ISerializer&)
{
	// Success with nothing transferred; false would signal a failed encoding.
	return true;
}

}

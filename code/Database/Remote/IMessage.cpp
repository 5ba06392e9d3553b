/*
 * Registers the common message base with RTTI, with ISerializable as its parent.
 */
#include "Database/Remote/IMessage.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.db.IMessage", IMessage, ISerializable)

}

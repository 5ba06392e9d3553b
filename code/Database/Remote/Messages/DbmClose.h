#pragma once

#include "Database/Remote/IMessage.h"

namespace korvane::db
{

//! Releases the server database bound to the connection.
class DbmClose : public IMessage
{
	KORVANE_RTTI_CLASS;

public:
	DbmClose();

	bool serialize(ISerializer& serializer) override;
};

}

#pragma once

#include "Database/Remote/IMessage.h"

namespace korvane::db
{

//! Asks for the bound database's event bus.
class DbmGetBus : public IMessage
{
	KORVANE_RTTI_CLASS;

public:
	DbmGetBus();

	bool serialize(ISerializer& serializer) override;
};

}

#pragma once

#include "Database/Remote/IMessage.h"

namespace korvane::db
{

//! Asks for the bound database's root group.
class DbmGetRootGroup : public IMessage
{
	KORVANE_RTTI_CLASS;

public:
	DbmGetRootGroup();

	bool serialize(ISerializer& serializer) override;
};

}

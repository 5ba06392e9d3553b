/*
 * One-handle request; it has no field to say whether a transaction is open.
 */
#pragma once

#include <cstdint>
#include "Database/Remote/IMessage.h"

namespace korvane::db
{

//! Removes an instance.
class DbmRemoveInstance : public IMessage
{
	KORVANE_RTTI_CLASS;

public:
	DbmRemoveInstance();

	explicit DbmRemoveInstance(uint32_t handle);

	bool serialize(ISerializer& serializer) override;

private:
	uint32_t m_handle = 0;
};

}

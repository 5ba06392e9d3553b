/*
 * One-handle request; the default handle of 0 stands until the constructor or a serializer
 * replaces it.
 */
#pragma once

#include <cstdint>
#include "Database/Remote/IMessage.h"

namespace korvane::db
{

//! Removes a group.
class DbmRemoveGroup : public IMessage
{
	KORVANE_RTTI_CLASS;

public:
	DbmRemoveGroup();

	explicit DbmRemoveGroup(uint32_t handle);

	bool serialize(ISerializer& serializer) override;

private:
	uint32_t m_handle = 0;
};

}

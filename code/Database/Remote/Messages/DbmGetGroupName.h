/*
 * One-handle query; the handle is fixed at construction and changes afterwards only through
 * serialize.
 */
#pragma once

#include <cstdint>
#include "Database/Remote/IMessage.h"

namespace korvane::db
{

//! Asks for a group's name.
class DbmGetGroupName : public IMessage
{
	KORVANE_RTTI_CLASS;

public:
	DbmGetGroupName();

	explicit DbmGetGroupName(uint32_t handle);

	bool serialize(ISerializer& serializer) override;

private:
	uint32_t m_handle = 0;
};

}

/*
 * One-handle query; default construction leaves the handle 0, to be filled in when the message is
 * read by a serializer.
 */
#pragma once

#include <cstdint>
#include "Database/Remote/IMessage.h"

namespace korvane::db
{

//! Asks for a group's child instances.
class DbmGetChildInstances : public IMessage
{
	KORVANE_RTTI_CLASS;

public:
	DbmGetChildInstances();

	explicit DbmGetChildInstances(uint32_t handle);

	bool serialize(ISerializer& serializer) override;

private:
	uint32_t m_handle = 0;
};

}

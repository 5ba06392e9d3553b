/*
 * One-handle query; explicit construction prevents an accidental conversion from any integer
 * passed where a message is expected.
 */
#pragma once

#include <cstdint>
#include "Database/Remote/IMessage.h"

namespace korvane::db
{

//! Asks for an instance's name.
class DbmGetInstanceName : public IMessage
{
	KORVANE_RTTI_CLASS;

public:
	DbmGetInstanceName();

	explicit DbmGetInstanceName(uint32_t handle);

	bool serialize(ISerializer& serializer) override;

private:
	uint32_t m_handle = 0;
};

}

#pragma once

#include <cstdint>
#include "Database/Remote/IMessage.h"

namespace korvane::db
{

//! Ends the handle of a group, instance or bus.
class CnmReleaseObject : public IMessage
{
	KORVANE_RTTI_CLASS;

public:
	CnmReleaseObject();

	explicit CnmReleaseObject(uint32_t handle);

	bool serialize(ISerializer& serializer) override;

private:
	uint32_t m_handle = 0;
};

}

#pragma once

#include <cstdint>
#include <string>
#include "Database/Remote/IMessage.h"

namespace korvane::db
{

//! Asks for a stream that replaces an instance's object.
class DbmWriteObject : public IMessage
{
	KORVANE_RTTI_CLASS;

public:
	DbmWriteObject();

	DbmWriteObject(uint32_t handle, const std::wstring& primaryTypeName);

	bool serialize(ISerializer& serializer) override;

private:
	uint32_t m_handle = 0;
	std::wstring m_primaryTypeName;
};

}

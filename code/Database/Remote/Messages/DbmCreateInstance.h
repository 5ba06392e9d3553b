#pragma once

#include <cstdint>
#include <string>
#include "Core/Guid.h"
#include "Database/Remote/IMessage.h"

namespace korvane::db
{

//! Creates a child instance in the group of the handle.
class DbmCreateInstance : public IMessage
{
	KORVANE_RTTI_CLASS;

public:
	DbmCreateInstance();

	DbmCreateInstance(uint32_t handle, const std::wstring& name, const Guid& guid);

	bool serialize(ISerializer& serializer) override;

private:
	uint32_t m_handle = 0;
	std::wstring m_name;
	Guid m_guid;
};

}

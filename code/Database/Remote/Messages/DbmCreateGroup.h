#pragma once

#include <cstdint>
#include <string>
#include "Database/Remote/IMessage.h"

namespace korvane::db
{

//! Creates a child group in the group of the handle.
class DbmCreateGroup : public IMessage
{
	KORVANE_RTTI_CLASS;

public:
	DbmCreateGroup();

	DbmCreateGroup(uint32_t handle, const std::wstring& name);

	bool serialize(ISerializer& serializer) override;

private:
	uint32_t m_handle = 0;
	std::wstring m_name;
};

}

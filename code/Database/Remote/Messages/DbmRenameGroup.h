/*
 * Request with handle and name; the name is copied, so the caller's string may go away after
 * construction.
 */
#pragma once

#include <cstdint>
#include <string>
#include "Database/Remote/IMessage.h"

namespace korvane::db
{

//! Renames a group.
class DbmRenameGroup : public IMessage
{
	KORVANE_RTTI_CLASS;

public:
	DbmRenameGroup();

	DbmRenameGroup(uint32_t handle, const std::wstring& name);

	bool serialize(ISerializer& serializer) override;

private:
	uint32_t m_handle = 0;
	std::wstring m_name;
};

}

/*
 * Carries an instance handle and the name to give it; a default-built message holds handle 0 and
 * an empty name.
 */
#pragma once

#include <cstdint>
#include <string>
#include "Database/Remote/IMessage.h"

namespace korvane::db
{

//! Renames an instance.
class DbmSetInstanceName : public IMessage
{
	KORVANE_RTTI_CLASS;

public:
	DbmSetInstanceName();

	DbmSetInstanceName(uint32_t handle, const std::wstring& name);

	bool serialize(ISerializer& serializer) override;

private:
	uint32_t m_handle = 0;
	std::wstring m_name;
};

}

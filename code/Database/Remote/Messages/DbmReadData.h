#pragma once

#include <cstdint>
#include <string>
#include "Database/Remote/IMessage.h"

namespace korvane::db
{

//! Asks for a stream over one of an instance's data streams.
class DbmReadData : public IMessage
{
	KORVANE_RTTI_CLASS;

public:
	DbmReadData();

	DbmReadData(uint32_t handle, const std::wstring& name);

	bool serialize(ISerializer& serializer) override;

private:
	uint32_t m_handle = 0;
	std::wstring m_name;
};

}

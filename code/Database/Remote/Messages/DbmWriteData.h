#pragma once

#include <cstdint>
#include <string>
#include "Database/Remote/IMessage.h"

namespace korvane::db
{

//! Asks for a stream that creates or replaces one of an instance's data streams.
class DbmWriteData : public IMessage
{
	KORVANE_RTTI_CLASS;

public:
	DbmWriteData();

	DbmWriteData(uint32_t handle, const std::wstring& name);

	bool serialize(ISerializer& serializer) override;

private:
	uint32_t m_handle = 0;
	std::wstring m_name;
};

}

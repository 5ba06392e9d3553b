#pragma once

#include <cstdint>
#include <string>
#include "Database/Remote/IMessage.h"

namespace korvane::db
{

//! Answers with a readable stream over an instance's object and the serializer that reads it.
class DbmReadObjectResult : public IMessage
{
	KORVANE_RTTI_CLASS;

public:
	DbmReadObjectResult();

	bool serialize(ISerializer& serializer) override;

	uint32_t getHandle() const { return m_handle; }

	const std::wstring& getSerializerTypeName() const { return m_serializerTypeName; }

private:
	uint32_t m_handle = 0;
	std::wstring m_serializerTypeName;
};

}

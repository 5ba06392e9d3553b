#pragma once

#include <cstdint>
#include <string>
#include "Database/Remote/IMessage.h"

namespace korvane::db
{

//! Answers with a writable stream for an instance's object and the serializer that must write it.
class DbmWriteObjectResult : public IMessage
{
	KORVANE_RTTI_CLASS;

public:
	DbmWriteObjectResult();

	bool serialize(ISerializer& serializer) override;

	uint32_t getHandle() const { return m_handle; }

	const std::wstring& getSerializerTypeName() const { return m_serializerTypeName; }

private:
	uint32_t m_handle = 0;
	std::wstring m_serializerTypeName;
};

}

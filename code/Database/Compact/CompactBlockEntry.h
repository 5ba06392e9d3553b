#pragma once

#include <cstdint>
#include "Core/Serialization/ISerializable.h"

namespace korvane::db
{

//! One block in use by the compact index: an instance's object or one of its data streams.
class CompactBlockEntry : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	uint32_t getBlockId() const { return m_blockId; }

	void setBlockId(uint32_t blockId) { m_blockId = blockId; }

	bool serialize(ISerializer& serializer) override;

private:
	uint32_t m_blockId = 0;
};

}

#pragma once

#include <cstdint>
#include "Core/Serialization/ISerializable.h"

namespace korvane::terrain
{

//! Marks an asset as a material mask and gives its cells per side; the cells are its "Data" stream.
class MaterialMaskResource : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	MaterialMaskResource() = default;

	explicit MaterialMaskResource(uint32_t size) : m_size(size) {}

	bool serialize(ISerializer& serializer) override;

	uint32_t getSize() const { return m_size; }

private:
	uint32_t m_size = 0;
};

}

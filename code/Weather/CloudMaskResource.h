#pragma once

#include <cstdint>
#include "Core/Serialization/ISerializable.h"

namespace korvane::terrain
{

/*! The stored description of a cloud mask: the samples along each side; the samples themselves
 * are the asset's "Data" stream. It belongs to the weather module, but stored assets name it as
 * a terrain type, so it keeps that namespace and type name.
 */
class CloudMaskResource : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& serializer) override;

	int32_t getSize() const { return m_size; }

	void setSize(int32_t size) { m_size = size; }

private:
	int32_t m_size = 0;
};

}

#pragma once

#include <cstdint>
#include "Core/Math/Vector4.h"
#include "Core/Serialization/ISerializable.h"

namespace korvane::physics
{

//! Marks an asset as a heightfield and gives its size; the samples are its "Data" stream.
class HeightfieldResource : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& serializer) override;

	uint32_t getSize() const { return m_size; }
	void setSize(uint32_t size) { m_size = size; }

	//! x the width along world x, y the height range, z the depth along world z.
	const Vector4& getWorldExtent() const { return m_worldExtent; }
	void setWorldExtent(const Vector4& worldExtent) { m_worldExtent = worldExtent; }

private:
	uint32_t m_size = 0;
	Vector4 m_worldExtent = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
};

}

#pragma once

#include <cstdint>
#include "Core/Math/Vector4.h"
#include "Core/Serialization/ISerializable.h"

namespace korvane::terrain
{

//! Marks an asset as a terrain heightfield: grid size, world box and patch layout; the samples are its "Data" stream.
class HeightfieldResource : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	HeightfieldResource() = default;

	HeightfieldResource(uint32_t size, const Vector4& worldExtent, uint32_t patchDim, uint32_t detailSkip)
	:	m_size(size)
	,	m_worldExtent(worldExtent)
	,	m_patchDim(patchDim)
	,	m_detailSkip(detailSkip)
	{
	}

	bool serialize(ISerializer& serializer) override;

	//! Samples per side of the square grid.
	uint32_t getSize() const { return m_size; }

	//! x the width along world x, y the height range, z the depth along world z.
	const Vector4& getWorldExtent() const { return m_worldExtent; }

	//! Vertices per side of one terrain patch.
	uint32_t getPatchDim() const { return m_patchDim; }

	//! Height samples per vertex step of a terrain patch.
	uint32_t getDetailSkip() const { return m_detailSkip; }

private:
	uint32_t m_size = 0;
	Vector4 m_worldExtent = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
	uint32_t m_patchDim = 0;
	uint32_t m_detailSkip = 0;
};

}

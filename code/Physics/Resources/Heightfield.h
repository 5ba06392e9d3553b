#pragma once

#include <cstdint>
#include <vector>
#include "Core/Math/Vector4.h"
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"
#include "Resource/AssetType.h"

namespace korvane
{
class IStream;
}

namespace korvane::physics
{

/*! n × n height samples centred on the heightfield's origin. Sample i lies at
 * −extent/2 + i·extent/n, and the grid repeats outside the extent (indices wrap with a mask), so
 * the size must be a power of two. World height is sample × extent.y / 2.
 */
class Heightfield : public Object
{
	KORVANE_RTTI_CLASS;

public:
	//! Sizes the factory accepts: powers of two below this.
	static constexpr uint32_t SizeLimit = 32768;

	//! The heights are not initialized.
	Heightfield(uint32_t size, const Vector4& worldExtent);

	~Heightfield() override;

	//! True for a size and extent this class can sample: a power of two below SizeLimit, a finite extent with positive x and z.
	static bool isValidSize(uint32_t size, const Vector4& worldExtent);

	//! Reads n × n little-endian floats; a shorter stream fails with one error line.
	bool read(IStream* stream);

	//! Bilinear height at (x, z) in the heightfield's own frame.
	float getWorldHeight(float x, float z) const;

	uint32_t getSize() const { return m_size; }

	const Vector4& getWorldExtent() const { return m_worldExtent; }

	const float* getHeights() const { return m_heights.data(); }

	float* getHeights() { return m_heights.data(); }

private:
	uint32_t m_size;
	Vector4 m_worldExtent;
	std::vector<float> m_heights;
};

}

namespace korvane::resource
{

//! Heightfields are made from assets whose object is a heightfield resource.
template <>
struct AssetType<physics::Heightfield>
{
	static const TypeInfo& getTypeInfo();
};

}

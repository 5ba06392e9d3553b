/*
 * Loads a square grid of heights and samples it with bilinear interpolation. isValidSize states
 * what the sampling code relies on, and read must succeed before getWorldHeight gives meaningful
 * results.
 */
#include <cmath>
#include "Core/Io/IStream.h"
#include "Core/Io/ReadExact.h"
#include "Core/Log/Log.h"
#include "Physics/Resources/Heightfield.h"
#include "Physics/Resources/HeightfieldResource.h"

namespace korvane::physics
{
namespace
{

// Grid positions are wrapped by the mask anyway; the clamp keeps the float to int conversion
// defined for far-away or non-finite query points.
constexpr float GridLimit = 1073741824.0f;

float clampGrid(float g)
{
	// NaN fails both comparisons here and the one below, so it becomes -GridLimit. The limit is
	// 2^30, which leaves room for the + 1 on the grid index.
	if (g >= -GridLimit && g <= GridLimit)
		return g;
	return g > 0.0f ? GridLimit : -GridLimit;
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.physics.Heightfield", Heightfield, Object)

Heightfield::Heightfield(uint32_t size, const Vector4& worldExtent)
	: m_size(size)
	, m_worldExtent(worldExtent)
	, m_heights(size_t(size) * size)
{
}

Heightfield::~Heightfield() = default;

bool Heightfield::isValidSize(uint32_t size, const Vector4& worldExtent)
{
	// A power of two shares no bit with the number below it: 8 & 7 is 0, but 6 & 5 is 4.
	if (size == 0 || size >= SizeLimit || (size & (size - 1)) != 0)
		return false;
	return std::isfinite(worldExtent.x) && std::isfinite(worldExtent.y) && std::isfinite(worldExtent.z) && worldExtent.x > 0.0f && worldExtent.z > 0.0f;
}

bool Heightfield::read(IStream* stream)
{
	const int64_t bytes = int64_t(m_heights.size()) * int64_t(sizeof(float));
	// The byte count is passed to readExact as a signed 32-bit number. A size of 16384 needs 2^30
	// bytes and fits; 32768 would need 2^32.
	if (bytes > 0x7fffffff)
	{
		log::error << L"Reading heightfield failed; size " << int32_t(m_size) << L" is too large" << Endl;
		return false;
	}
	if (!stream || (bytes > 0 && !readExact(stream, m_heights.data(), int32_t(bytes))))
	{
		log::error << L"Reading heightfield failed; stream holds fewer than " << int32_t(m_size) << L" x " << int32_t(m_size) << L" heights" << Endl;
		return false;
	}
	return true;
}

float Heightfield::getWorldHeight(float x, float z) const
{
	const uint32_t n = m_size;
	if (n == 0)
		return 0.0f;
	const float ex = m_worldExtent.x;
	const float ez = m_worldExtent.z;
	const int32_t mask = int32_t(n - 1);

	// Moves the origin from the centre to the edge and scales to grid steps: with n = 4, an extent
	// of 8 and x = 1, gx is (4 + 1) / 8 * 4 = 2.5.
	const float gx = clampGrid(((ex * 0.5f + x) / ex) * float(n));
	const float gz = clampGrid(((ez * 0.5f + z) / ez) * float(n));
	const int32_t ix = int32_t(gx);
	const int32_t iz = int32_t(gz);

	const int32_t c0 = ix & mask;
	// The last column's neighbour is the first: with n = 4, (3 + 1) & 3 is 0.
	const int32_t c1 = (ix + 1) & mask;
	const int32_t r0 = iz & mask;
	const int32_t r1 = (iz + 1) & mask;
	const float fx = gx - float(ix);
	const float fz = gz - float(iz);

	const float* h = m_heights.data();
	const float h00 = h[size_t(r0) * n + c0];
	const float h10 = h[size_t(r0) * n + c1];
	const float h01 = h[size_t(r1) * n + c0];
	const float h11 = h[size_t(r1) * n + c1];
	const float a = h00 + (h10 - h00) * fx;
	const float b = h01 + (h11 - h01) * fx;
	return (a + (b - a) * fz) * m_worldExtent.y * 0.5f;
}

}

namespace korvane::resource
{

const TypeInfo& AssetType<physics::Heightfield>::getTypeInfo()
{
	return physics::HeightfieldResource::getClassTypeInfo();
}

}

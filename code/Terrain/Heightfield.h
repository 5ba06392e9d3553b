#pragma once

#include <cstdint>
#include <vector>
#include "Core/Math/Vector4.h"
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"
#include "Render/ISimpleTexture.h"
#include "Resource/AssetType.h"
#include "Terrain/HeightfieldResource.h"

namespace korvane::terrain
{

/*! The heights of one terrain: size × size 16-bit samples over a box centred on the world origin
 * (0 the bottom of the box, 65535 its top), kept in memory for lookups, and the height and normal
 * textures the factory derives from them for the shaders. Complete once the factory returns it;
 * read-only and shared without locks afterwards.
 */
class Heightfield : public Object
{
	KORVANE_RTTI_CLASS;

public:
	//! Copies the resource's values and makes room for size² samples, all zero.
	explicit Heightfield(const HeightfieldResource& resource);

	~Heightfield() override;

	uint32_t getSize() const { return m_size; }

	const Vector4& getWorldExtent() const { return m_worldExtent; }

	uint32_t getPatchDim() const { return m_patchDim; }

	uint32_t getDetailSkip() const { return m_detailSkip; }

	//! Row-major samples, sample (x, z) at z · size + x.
	const uint16_t* getHeights() const { return m_heights.data(); }

	uint16_t* getHeights() { return m_heights.data(); }

	render::ISimpleTexture* getHeightTexture() const { return m_heightTexture; }

	render::ISimpleTexture* getNormalTexture() const { return m_normalTexture; }

	void setHeightTexture(render::ISimpleTexture* heightTexture) { m_heightTexture = heightTexture; }

	void setNormalTexture(render::ISimpleTexture* normalTexture) { m_normalTexture = normalTexture; }

	/*! Normalized height 0..1 at grid position (gx, gz) in samples, bilinear in the cell found by
	 * clamping to [0, size − 2]; outside the grid the border cell is extrapolated linearly.
	 */
	float getGridHeight(float gx, float gz) const;

	//! World y at world position (wx, wz); sample centres sit half a sample in from the box border.
	float getWorldHeight(float wx, float wz) const;

private:
	uint32_t m_size;
	Vector4 m_worldExtent;
	uint32_t m_patchDim;
	uint32_t m_detailSkip;
	std::vector<uint16_t> m_heights;
	Ref<render::ISimpleTexture> m_heightTexture;
	Ref<render::ISimpleTexture> m_normalTexture;
};

}

namespace korvane::resource
{

//! Heightfields are made from assets whose object is a terrain heightfield resource.
template <>
struct AssetType<terrain::Heightfield>
{
	static const TypeInfo& getTypeInfo();
};

}

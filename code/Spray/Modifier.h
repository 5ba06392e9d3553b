#pragma once

#include <cstdint>
#include "Core/Math/SimdScalar.h"
#include "Core/Math/Transform.h"
#include "Core/Memory/AlignedArray.h"
#include "Core/Serialization/ISerializable.h"
#include "Spray/Point.h"

namespace korvane::spray
{

/*! Changes the particles of an emitter once per update. Four job workers call update at once
 * on disjoint index ranges of the same array, so a modifier reads only its own members and the
 * transform, writes only the points of its range and keeps no state between calls.
 */
class Modifier : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	//! The base has no members.
	bool serialize(ISerializer& serializer) override;

	//! Changes the points [first, end); nothing when first is not below end.
	virtual void update(const SimdScalar& deltaTime, const Transform& transform, AlignedArray<Point>& points, uint32_t first, uint32_t end) const = 0;
};

}

#pragma once

#include "Core/Math/Vector4.h"
#include "Core/Memory/AlignedArray.h"
#include "Core/Serialization/ISerializable.h"

namespace korvane::spray
{

//! A serializable cloud of points that the point-set source emits from.
class PointSet : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	//! More points than this are refused when reading.
	static constexpr uint32_t MaxPoints = 65536;

	struct Point
	{
		Vector4 position;
		Vector4 normal;
		Vector4 color;

		bool serialize(ISerializer& serializer);
	};

	bool serialize(ISerializer& serializer) override;

	const AlignedArray<Point>& getPoints() const { return m_points; }

	// Tools and tests build point sets in code.
	void addPoint(const Point& point) { m_points.push_back(point); }

private:
	AlignedArray<Point> m_points;
};

}

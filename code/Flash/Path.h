#pragma once

#include <cstdint>
#include <vector>
#include "Core/Math/Vector2.h"

namespace korvane::flash
{

struct SubPathSegment
{
	enum Type : int32_t
	{
		SstLinear = 1,
		SstQuadratic = 2
	};

	int32_t type = SstLinear;
	// Absolute twips: start and end, or start, control and end.
	std::vector<Vector2> points;
};

//! A run of segments drawn with one pair of fill styles and one line style (1-based; 0 is none).
struct SubPath
{
	uint16_t fillStyle0 = 0;
	uint16_t fillStyle1 = 0;
	uint16_t lineStyle = 0;
	std::vector<SubPathSegment> segments;
};

/*! Builds the sub-paths of a shape from its edges: segments go into the current sub-path until
 * `end` closes it with the styles that were in effect while it was drawn.
 */
class Path
{
public:
	void moveTo(float x, float y);

	void lineTo(float dx, float dy);

	void quadraticTo(float cx, float cy, float ax, float ay);

	//! Stores the styles on the current sub-path and, when it has segments, finishes it.
	void end(uint16_t fillStyle0, uint16_t fillStyle1, uint16_t lineStyle);

	void reset();

	const Vector2& getCursor() const { return m_cursor; }

	const std::vector<SubPath>& getSubPaths() const { return m_subPaths; }

private:
	Vector2 m_cursor;
	std::vector<SubPath> m_subPaths;
	SubPath m_current;
};

}

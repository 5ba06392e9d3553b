/*
 * Turns edges given as offsets from a pen into absolute segments, which pile up in m_current until
 * end files them as one sub-path.
 */
#include "Flash/Path.h"

namespace korvane::flash
{

void Path::moveTo(float x, float y)
{
	m_cursor = Vector2(x, y);
}

void Path::lineTo(float dx, float dy)
{
	const Vector2 to(m_cursor.x + dx, m_cursor.y + dy);
	m_current.segments.push_back({ SubPathSegment::SstLinear, { m_cursor, to } });
	m_cursor = to;
}

void Path::quadraticTo(float cx, float cy, float ax, float ay)
{
	const Vector2 control(m_cursor.x + cx, m_cursor.y + cy);
	const Vector2 to(m_cursor.x + ax, m_cursor.y + ay);
	m_current.segments.push_back({ SubPathSegment::SstQuadratic, { m_cursor, control, to } });
	m_cursor = to;
}

void Path::end(uint16_t fillStyle0, uint16_t fillStyle1, uint16_t lineStyle)
{
	m_current.fillStyle0 = fillStyle0;
	m_current.fillStyle1 = fillStyle1;
	m_current.lineStyle = lineStyle;
	// Without segments nothing is filed, so style changes in a row leave no empty sub-paths.
	if (!m_current.segments.empty())
	{
		m_subPaths.push_back(m_current);
		m_current.segments.clear();
	}
}

void Path::reset()
{
	// The pen and the last styles stay as they are.
	m_subPaths.clear();
	m_current.segments.clear();
}

}

/*
 * Holds a palette's entries and finds the nearest one by scanning them all in order.
 */
#include "Drawing/Palette.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvane::drawing
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.drawing.Palette", Palette, Object)

Palette::Palette(int32_t size)
:	m_entries(size_t(std::max(size, 0)))
{
}

int32_t Palette::find(const ColorRgbaF& color) const
{
	int32_t best = -1;
	float bestDistance = std::numeric_limits<float>::max();
	for (int32_t i = 0; i < int32_t(m_entries.size()); ++i)
	{
		const ColorRgbaF& entry = m_entries[i];
		float distance =
			std::fabs(entry.getRed() - color.getRed()) +
			std::fabs(entry.getGreen() - color.getGreen()) +
			std::fabs(entry.getBlue() - color.getBlue()) +
			std::fabs(entry.getAlpha() - color.getAlpha());
		// The first entry is taken whatever its distance, NaN included, so a palette with entries
		// does not give -1.
		if (best < 0 || distance < bestDistance)
		{
			best = i;
			bestDistance = distance;
		}
	}
	return best;
}

}

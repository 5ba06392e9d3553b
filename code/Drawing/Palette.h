#pragma once

#include <cstdint>
#include <vector>

#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"
#include "Drawing/ColorRgbaF.h"

namespace korvane::drawing
{

//! An ordered list of colours that palettized pixels index. Indexes are the caller's to keep in range.
class Palette : public Object
{
	KORVANE_RTTI_CLASS;

public:
	//! `size` entries, all four components 0.
	explicit Palette(int32_t size);

	int32_t getSize() const { return int32_t(m_entries.size()); }

	const ColorRgbaF& get(int32_t index) const { return m_entries[index]; }

	void set(int32_t index, const ColorRgbaF& color) { m_entries[index] = color; }

	//! Index of the nearest entry (sum of absolute differences, first wins on a tie); -1 when empty.
	int32_t find(const ColorRgbaF& color) const;

private:
	std::vector<ColorRgbaF> m_entries;
};

}

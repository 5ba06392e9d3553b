#pragma once

#include <cstdint>
#include <vector>
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"
#include "Resource/AssetType.h"

namespace korvane::terrain
{

/*! A square grid of bytes laid over a terrain's world box: a cell of 0 has no material, any other
 * value has. Read-only once made; the undergrowth's jobs read it without locks.
 */
class MaterialMask : public Object
{
	KORVANE_RTTI_CLASS;

public:
	//! size × size cells, all zero.
	explicit MaterialMask(uint32_t size);

	~MaterialMask() override;

	uint32_t getSize() const { return m_size; }

	//! The byte of cell (x, z); callers keep 0 ≤ x, z < size.
	uint8_t getMask(uint32_t x, uint32_t z) const { return m_cells[size_t(z) * m_size + x]; }

	//! Row-major cells, cell (x, z) at z · size + x.
	const uint8_t* getCells() const { return m_cells.data(); }

	uint8_t* getCells() { return m_cells.data(); }

private:
	uint32_t m_size;
	std::vector<uint8_t> m_cells;
};

}

namespace korvane::resource
{

//! Material masks are made from assets whose object is a material mask resource.
template <>
struct AssetType<terrain::MaterialMask>
{
	static const TypeInfo& getTypeInfo();
};

}

#pragma once

#include <cstdint>
#include <vector>
#include "Core/Misc/ComRef.h"
#include "Core/Object.h"
#include "Platform/D3d9/D3d9.h"
#include "Render/Types.h"

namespace korvane::render
{

/*! One Direct3D vertex declaration and stride per distinct vertex layout, shared by every
 * vertex buffer of the render system. Entries are never removed: declarations survive resets.
 */
class VertexDeclarationCache : public Object
{
public:
	explicit VertexDeclarationCache(IDirect3DDevice9* device);

	//! The declaration (with a reference for the caller's holder) and stride of a layout.
	bool getDeclaration(const VertexElements& elements, ComRef<IDirect3DVertexDeclaration9>& outDeclaration, uint32_t& outStride);

	void setDevice(IDirect3DDevice9* device) { m_device = device; }

	uint32_t getEntryCount() const { return uint32_t(m_entries.size()); }

private:
	struct Entry
	{
		VertexElements elements;
		ComRef<IDirect3DVertexDeclaration9> declaration;
		uint32_t stride;
	};

	ComRef<IDirect3DDevice9> m_device;
	std::vector<Entry> m_entries;
};

}

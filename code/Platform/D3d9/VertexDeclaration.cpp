/*
 * Stores vertex layouts as element lists without the end marker, and translates FVF codes into
 * such lists.
 */
#include "Platform/D3d9/VertexDeclaration.h"

namespace korvane::d3d9
{

VertexDeclaration::VertexDeclaration(Device* device, const D3DVERTEXELEMENT9* elements) : DeviceChild(device, false)
{
	for (const D3DVERTEXELEMENT9* e = elements; e->Stream != 0xFF && m_elements.size() < MAXD3DDECLLENGTH; ++e)
		m_elements.push_back(*e);
}

// With null elements this reports just the count, so a caller can size its array first. The count
// includes the end marker: three stored elements give 4.
HRESULT VertexDeclaration::GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count)
{
	if (!count)
		return D3DERR_INVALIDCALL;
	if (elements)
	{
		for (std::size_t i = 0; i < m_elements.size(); ++i)
			elements[i] = m_elements[i];
		elements[m_elements.size()] = D3DDECL_END();
	}
	*count = UINT(m_elements.size() + 1);
	return D3D_OK;
}

bool VertexDeclaration::fromFvf(DWORD fvf, std::vector<D3DVERTEXELEMENT9>& elements)
{
	elements.clear();
	WORD offset = 0;
	// Elements are packed in call order, so the order below must follow the FVF memory layout:
	// position, normal, diffuse, then texture coordinates. XYZ, normal, diffuse and one texture
	// set give offsets 0, 12, 24 and 28.
	auto add = [&](BYTE type, BYTE usage, BYTE index, WORD size) {
		elements.push_back({ 0, offset, type, D3DDECLMETHOD_DEFAULT, usage, index });
		offset = WORD(offset + size);
	};
	if ((fvf & 0x00E) == D3DFVF_XYZ)
		add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0, 12);
	else if (fvf & 0x00E)
		return false;
	if (fvf & D3DFVF_NORMAL)
		add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0, 12);
	if (fvf & D3DFVF_DIFFUSE)
		add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0, 4);
	DWORD texCount = (fvf >> 8) & 0xF;
	for (DWORD t = 0; t < texCount; ++t)
		add(D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, BYTE(t), 8);
	// The mask holds the bits read above; one outside it means a layout this list does not
	// describe.
	return (fvf & ~DWORD(0x0F5E)) == 0;
}

}

/*
 * Turns a neutral vertex layout into a Direct3D 9 declaration and its stride, making each distinct
 * layout once. getDeclaration first searches the stored entries, and only on a miss translates the
 * elements, calls the device and stores the result. Failures aren't stored, so the next request
 * for that layout tries again.
 */
#include "Render/Dx9/VertexDeclarationCache.h"

#include "Core/Log/Log.h"
#include "Platform/D3d9/D3dx9.h"

namespace korvane::render
{
namespace
{

// Indexed by element type, and the next table by usage, so both must follow their enum's order;
// entries are one byte, which lets sizeof serve as the count.
const BYTE c_declTypes[] = {
	D3DDECLTYPE_FLOAT1, D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT4, D3DDECLTYPE_UBYTE4, D3DDECLTYPE_D3DCOLOR,
	D3DDECLTYPE_SHORT2, D3DDECLTYPE_SHORT4, D3DDECLTYPE_SHORT2N, D3DDECLTYPE_SHORT4N, D3DDECLTYPE_FLOAT16_2, D3DDECLTYPE_FLOAT16_4,
};

const BYTE c_declUsages[] = {
	D3DDECLUSAGE_POSITION, D3DDECLUSAGE_NORMAL, D3DDECLUSAGE_TANGENT, D3DDECLUSAGE_BINORMAL, D3DDECLUSAGE_COLOR, D3DDECLUSAGE_TEXCOORD,
};

// Room for 31 elements and the end marker.
constexpr uint32_t MaxElements = 32;

}

VertexDeclarationCache::VertexDeclarationCache(IDirect3DDevice9* device)
	: m_device(device)
{
}

bool VertexDeclarationCache::getDeclaration(
	const VertexElements& elements, ComRef<IDirect3DVertexDeclaration9>& outDeclaration, uint32_t& outStride)
{
	for (const Entry& entry : m_entries)
	{
		if (entry.elements == elements)
		{
			outDeclaration = entry.declaration;
			outStride = entry.stride;
			return true;
		}
	}

	// Comes after the search, so known layouts are served even without a device.
	if (elements.size() >= MaxElements || !m_device)
		return false;
	D3DVERTEXELEMENT9 d3dElements[MaxElements];
	uint32_t count = 0;
	for (const VertexElement& element : elements)
	{
		if (uint32_t(element.type) >= sizeof(c_declTypes) || uint32_t(element.usage) >= sizeof(c_declUsages))
			return false;
		d3dElements[count++] = { 0, WORD(element.offset), c_declTypes[element.type], D3DDECLMETHOD_DEFAULT,
			c_declUsages[element.usage], BYTE(element.index) };
	}
	d3dElements[count] = D3DDECL_END();

	ComRef<IDirect3DVertexDeclaration9> declaration;
	HRESULT hr = m_device->CreateVertexDeclaration(d3dElements, declaration.getAssignable());
	if (FAILED(hr))
	{
		log::error << L"Unable to create vertex declaration, HRESULT = " << int32_t(hr) << Endl;
		return false;
	}

	Entry entry;
	entry.elements = elements;
	entry.declaration = declaration;
	// Computed over stream 0, where all elements were placed: three floats at offset 0 and a
	// D3DCOLOR at 12 give 16.
	entry.stride = D3DXGetDeclVertexSize(d3dElements, 0);
	m_entries.push_back(entry);
	outDeclaration = declaration;
	outStride = entry.stride;
	return true;
}

}

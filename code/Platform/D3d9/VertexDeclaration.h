#pragma once

#include "Platform/D3d9/DeviceChild.h"

#include <vector>

namespace korvane::d3d9
{

class VertexDeclaration final : public DeviceChild<IDirect3DVertexDeclaration9>
{
public:
	VertexDeclaration(Device* device, const D3DVERTEXELEMENT9* elements);

	HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) override;

	// Elements without the end marker.
	const std::vector<D3DVERTEXELEMENT9>& elements() const { return m_elements; }

	// The declaration equivalent to a flexible vertex format; false for bits the layer does not read.
	static bool fromFvf(DWORD fvf, std::vector<D3DVERTEXELEMENT9>& elements);

private:
	std::vector<D3DVERTEXELEMENT9> m_elements;
};

}

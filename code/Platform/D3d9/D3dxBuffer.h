#pragma once

#include "Platform/D3d9/ComObject.h"
#include "Platform/D3d9/D3dx9.h"

#include <cstddef>
#include <string>
#include <vector>

namespace korvane::d3d9
{

// A block of bytes handed out by the D3DX functions. Every buffer with bytes
// is known by its address range while it lives, so that code given as a bare
// pointer (CreateVertexShader, D3DXGetShaderConstantTable) is never read past
// the end of the buffer that holds it, even when its size word lies.
class D3dxBuffer final : public ComObject<ID3DXBuffer>
{
public:
	explicit D3dxBuffer(std::vector<BYTE> bytes);

	// A buffer holding the text and its terminating zero.
	static D3dxBuffer* fromText(const std::string& text);

	// Bytes from data to the end of the live buffer that holds it, or
	// SIZE_MAX when data lies in no buffer of this kind.
	static std::size_t bytesFrom(const void* data);

	LPVOID GetBufferPointer() override { return m_bytes.empty() ? nullptr : m_bytes.data(); }
	DWORD GetBufferSize() override { return DWORD(m_bytes.size()); }

private:
	~D3dxBuffer() override;

	std::vector<BYTE> m_bytes;
};

}

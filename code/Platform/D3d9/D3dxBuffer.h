#pragma once

#include "Platform/D3d9/ComObject.h"
#include "Platform/D3d9/D3dx9.h"

#include <vector>

namespace korvane::d3d9
{

// A block of bytes handed out by the D3DX functions.
class D3dxBuffer final : public ComObject<ID3DXBuffer>
{
public:
	explicit D3dxBuffer(std::vector<BYTE> bytes) : m_bytes(std::move(bytes)) {}

	// A buffer holding the text and its terminating zero.
	static D3dxBuffer* fromText(const std::string& text)
	{
		std::vector<BYTE> bytes(text.begin(), text.end());
		bytes.push_back(0);
		return new D3dxBuffer(std::move(bytes));
	}

	LPVOID GetBufferPointer() override { return m_bytes.empty() ? nullptr : m_bytes.data(); }
	DWORD GetBufferSize() override { return DWORD(m_bytes.size()); }

private:
	std::vector<BYTE> m_bytes;
};

}

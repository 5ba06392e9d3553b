#pragma once

#include "Platform/D3d9/ComObject.h"
#include "Platform/D3d9/D3dx9.h"
#include "Platform/D3d9/ShaderCode.h"

#include <vector>

namespace korvane::d3d9
{

// The constant table of a shader's byte code. A handle is the address of the
// constant's record inside the table.
class ConstantTable final : public ComObject<ID3DXConstantTable>
{
public:
	ConstantTable(std::vector<BYTE> code, std::vector<ShaderConstant> constants);

	LPVOID GetBufferPointer() override;
	DWORD GetBufferSize() override;
	HRESULT GetDesc(D3DXCONSTANTTABLE_DESC* desc) override;
	HRESULT GetConstantDesc(D3DXHANDLE constant, D3DXCONSTANT_DESC* desc, UINT* count) override;
	UINT GetSamplerIndex(D3DXHANDLE constant) override;
	D3DXHANDLE GetConstant(D3DXHANDLE parent, UINT index) override;
	D3DXHANDLE GetConstantByName(D3DXHANDLE parent, LPCSTR name) override;

	const ShaderConstant* find(D3DXHANDLE handle) const;

private:
	std::vector<BYTE> m_code;
	std::vector<ShaderConstant> m_constants;
};

}

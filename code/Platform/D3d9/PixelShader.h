#pragma once

#include "Platform/D3d9/DeviceChild.h"
#include "Platform/D3d9/ShaderProgram.h"

#include <algorithm>
#include <cstring>

namespace korvane::d3d9
{

class PixelShader final : public DeviceChild<IDirect3DPixelShader9>
{
public:
	PixelShader(Device* device, ShaderCode code, std::vector<BYTE> bytes) : DeviceChild(device, false), m_program(std::move(code), std::move(bytes)) {}
	~PixelShader() override { m_program.release(device()); }

	HRESULT GetFunction(void* data, UINT* size) override
	{
		if (!size)
			return D3DERR_INVALIDCALL;
		if (data)
			std::memcpy(data, m_program.bytes().data(), std::min<std::size_t>(*size, m_program.bytes().size()));
		*size = UINT(m_program.bytes().size());
		return D3D_OK;
	}

	ShaderProgram& program() { return m_program; }

private:
	ShaderProgram m_program;
};

}

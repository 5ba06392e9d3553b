#pragma once

#include "Platform/D3d9/DeviceChild.h"
#include "Platform/D3d9/ShaderProgram.h"

#include <algorithm>
#include <cstring>

namespace korvane::d3d9
{

// What a vertex and a pixel shader share: the byte code as it was given and its program.
template <class Interface>
class Shader : public DeviceChild<Interface>
{
public:
	Shader(Device* device, ShaderCode code, std::vector<BYTE> bytes)
		: DeviceChild<Interface>(device, false), m_program(std::move(code), std::move(bytes))
	{
	}

	~Shader() override { m_program.release(this->device()); }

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

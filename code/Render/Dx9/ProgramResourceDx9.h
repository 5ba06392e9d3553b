#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>
#include "Core/Misc/ComRef.h"
#include "Platform/D3d9/D3dx9.h"
#include "Render/Dx9/StateBlockDx9.h"
#include "Render/ProgramResource.h"

namespace korvane::render
{

/*! A compiled Direct3D 9 program as stored in shader resources: the two shaders' byte code and
 * hashes, which constant registers and sampler stages take which parameter, and the states the
 * program sets. Serialized with version 0, so its embedded state block carries no "opaque".
 */
class ProgramResourceDx9 : public ProgramResource
{
	KORVANE_RTTI_CLASS;

public:
	//! registerCount float4 registers from registerIndex take `length` floats from `offset`.
	struct UniformEntry
	{
		uint16_t registerIndex = 0;
		uint16_t registerCount = 0;
		uint16_t offset = 0;
		uint16_t length = 0;

		bool serialize(ISerializer& serializer);
	};

	struct SamplerEntry
	{
		uint16_t stage = 0;
		uint16_t texture = 0;

		bool serialize(ISerializer& serializer);
	};

	bool serialize(ISerializer& serializer) override;

	ComRef<ID3DXBuffer> vertexShader;
	ComRef<ID3DXBuffer> pixelShader;
	uint32_t vertexShaderHash = 0;
	uint32_t pixelShaderHash = 0;
	std::vector<UniformEntry> vertexScalars;
	std::vector<UniformEntry> pixelScalars;
	std::vector<SamplerEntry> vertexSamplers;
	std::vector<SamplerEntry> pixelSamplers;
	std::map<std::wstring, uint32_t> scalarParameterMap;
	std::map<std::wstring, uint32_t> textureParameterMap;
	uint32_t scalarParameterDataSize = 0;
	uint32_t textureParameterDataSize = 0;
	StateBlockDx9 state;
};

}

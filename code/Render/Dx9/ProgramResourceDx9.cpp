#include "Render/Dx9/ProgramResourceDx9.h"

#include <cstring>
#include "Core/Serialization/DataMember.h"
#include "Core/Serialization/MapMember.h"
#include "Core/Serialization/Member.h"
#include "Core/Serialization/ValueObjectMember.h"
#include "Core/Serialization/VectorMember.h"

namespace korvane::render
{
namespace
{

constexpr uint32_t MaxShaderSize = 65535;

// An absent shader is an empty blob; a non-empty blob read back becomes a new code buffer.
bool serializeShader(ISerializer& serializer, const wchar_t* name, ComRef<ID3DXBuffer>& shader)
{
	if (serializer.getDirection() == Direction::Write)
	{
		uint32_t size = shader ? uint32_t(shader->GetBufferSize()) : 0;
		if (size > MaxShaderSize)
			return false;
		return serializer >> DataMember(name, shader ? shader->GetBufferPointer() : nullptr, size);
	}
	std::vector<uint8_t> buffer(MaxShaderSize);
	uint32_t size = MaxShaderSize;
	if (!(serializer >> DataMember(name, buffer.data(), size)))
		return false;
	shader.release();
	if (size == 0)
		return true;
	if (FAILED(D3DXCreateBuffer(size, shader.getAssignable())))
		return false;
	std::memcpy(shader->GetBufferPointer(), buffer.data(), size);
	return true;
}

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.render.ProgramResourceDx9", 0, ProgramResourceDx9, ProgramResource)

bool ProgramResourceDx9::UniformEntry::serialize(ISerializer& serializer)
{
	return serializer >> Member<uint16_t>(L"registerIndex", registerIndex) && serializer >> Member<uint16_t>(L"registerCount", registerCount) &&
		serializer >> Member<uint16_t>(L"offset", offset) && serializer >> Member<uint16_t>(L"length", length);
}

bool ProgramResourceDx9::SamplerEntry::serialize(ISerializer& serializer)
{
	return serializer >> Member<uint16_t>(L"stage", stage) && serializer >> Member<uint16_t>(L"texture", texture);
}

bool ProgramResourceDx9::serialize(ISerializer& serializer)
{
	using UniformMember = VectorMember<UniformEntry, ValueObjectMember<UniformEntry>>;
	using SamplerMember = VectorMember<SamplerEntry, ValueObjectMember<SamplerEntry>>;
	using NameMapMember = MapMember<std::wstring, uint32_t>;

	return serializeShader(serializer, L"vertexShader", vertexShader) && serializeShader(serializer, L"pixelShader", pixelShader) &&
		serializer >> Member<uint32_t>(L"vertexShaderHash", vertexShaderHash) &&
		serializer >> Member<uint32_t>(L"pixelShaderHash", pixelShaderHash) && serializer >> UniformMember(L"vertexScalars", vertexScalars) &&
		serializer >> UniformMember(L"pixelScalars", pixelScalars) && serializer >> SamplerMember(L"vertexSamplers", vertexSamplers) &&
		serializer >> SamplerMember(L"pixelSamplers", pixelSamplers) && serializer >> NameMapMember(L"scalarParameterMap", scalarParameterMap) &&
		serializer >> NameMapMember(L"textureParameterMap", textureParameterMap) &&
		serializer >> Member<uint32_t>(L"scalarParameterDataSize", scalarParameterDataSize) &&
		serializer >> Member<uint32_t>(L"textureParameterDataSize", textureParameterDataSize) &&
		serializer >> ValueObjectMember<StateBlockDx9>(L"state", state);
}

}

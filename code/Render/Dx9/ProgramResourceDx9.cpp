/*
 * Reads and writes a compiled program through one serialize routine for both directions. Byte code
 * goes through serializeShader as a sized blob, entries and parameter maps as containers, and the
 * state block last. The chain stops at the first member that fails, and on reading the log names
 * that member.
 */
#include "Render/Dx9/ProgramResourceDx9.h"

#include <cstring>
#include "Core/Log/Log.h"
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
		// Refuses to write what the fixed buffer of the reading branch could not take back.
		if (size > MaxShaderSize)
			return false;
		return serializer >> DataMember(name, shader ? shader->GetBufferPointer() : nullptr, size);
	}
	std::vector<uint8_t> buffer(MaxShaderSize);
	// Goes in as the buffer's capacity and is used afterwards as the number of bytes read.
	uint32_t size = MaxShaderSize;
	if (!(serializer >> DataMember(name, buffer.data(), size)))
		return false;
	// Drops the old shader first, so that an empty blob leaves the reference null, as it was when
	// written.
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
	// The order and the 16-bit widths are part of the stored form, so changing either makes
	// existing data unreadable.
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

	// Notes each member's name before it goes, so that a damaged stream says where it broke.
	const wchar_t* at = nullptr;
	// Returns true so that it can stand in the && chain, whose left-to-right evaluation sets the
	// name before the member beside it is serialized.
	auto next = [&](const wchar_t* name) {
		at = name;
		return true;
	};
	// The order here is the order in the stream. If vertexScalars fails, nothing after it is
	// touched and the name still reads "vertexScalars"; members read before it keep their new
	// values.
	const bool ok = next(L"vertexShader") && serializeShader(serializer, at, vertexShader) && next(L"pixelShader") &&
		serializeShader(serializer, at, pixelShader) && next(L"vertexShaderHash") && serializer >> Member<uint32_t>(at, vertexShaderHash) &&
		next(L"pixelShaderHash") && serializer >> Member<uint32_t>(at, pixelShaderHash) && next(L"vertexScalars") &&
		serializer >> UniformMember(at, vertexScalars) && next(L"pixelScalars") && serializer >> UniformMember(at, pixelScalars) &&
		next(L"vertexSamplers") && serializer >> SamplerMember(at, vertexSamplers) && next(L"pixelSamplers") &&
		serializer >> SamplerMember(at, pixelSamplers) && next(L"scalarParameterMap") && serializer >> NameMapMember(at, scalarParameterMap) &&
		next(L"textureParameterMap") && serializer >> NameMapMember(at, textureParameterMap) && next(L"scalarParameterDataSize") &&
		serializer >> Member<uint32_t>(at, scalarParameterDataSize) && next(L"textureParameterDataSize") &&
		serializer >> Member<uint32_t>(at, textureParameterDataSize) && next(L"state") &&
		serializer >> ValueObjectMember<StateBlockDx9>(at, state);
	// The first link of the chain sets the name, so it is not null here.
	if (!ok && serializer.getDirection() == Direction::Read)
		log::error << L"Unable to read program resource; \"" << at << L"\" damaged or cut short" << Endl;
	return ok;
}

}

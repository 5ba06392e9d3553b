/*
 * Turns a compiled shader resource into a drawable program and keeps its parameter values in
 * memory until a draw needs them. create() checks the resource's tables, finds or makes the two
 * shaders and maps parameter handles to places in the data, so activate() can index without
 * checking again. The setters write into shared float and texture arrays and raise the dirty flag;
 * activate() hands everything to the state cache and clears it. CurrentBindings::program notes
 * which program was applied last, and activate() skips its work when that is this program and
 * nothing is dirty.
 */
#include "Render/Dx9/Win32/ProgramWin32.h"

#include <algorithm>
#include <cstring>
#include "Core/Log/Log.h"
#include "Render/Dx9/CubeTextureDx9.h"
#include "Render/Dx9/CurrentBindings.h"
#include "Render/Dx9/DeviceStateCache.h"
#include "Render/Dx9/ResourceManagerDx9.h"
#include "Render/Dx9/SimpleTextureDx9.h"
#include "Render/Dx9/VolumeTextureDx9.h"
#include "Render/Dx9/Win32/RenderTargetWin32.h"
#include "Render/Dx9/Win32/ShaderObjectCache.h"
#include "Render/ParameterHandle.h"

namespace korvane::render
{
namespace
{

// Tries the concrete texture classes in turn. A texture of none of them gives null, which
// activate() passes on as the stage's texture.
IDirect3DBaseTexture9* d3dTextureOf(ITexture* texture)
{
	if (auto* simple = checkedCast<SimpleTextureDx9>(texture))
		return simple->getD3dTexture();
	if (auto* cube = checkedCast<CubeTextureDx9>(texture))
		return cube->getD3dTexture();
	if (auto* volume = checkedCast<VolumeTextureDx9>(texture))
		return volume->getD3dTexture();
	if (auto* target = checkedCast<RenderTargetWin32>(texture))
		return target->getD3dTexture();
	return nullptr;
}

// Every register of both stages, each parameter in registers of its own: more data cannot be used.
constexpr uint32_t MaxScalarParameterDataSize = 4 * (DeviceStateCache::VertexConstantCount + DeviceStateCache::PixelConstantCount);
constexpr uint32_t MaxTextureParameterDataSize = 2 * DeviceStateCache::TextureStages;

bool refuse(const wchar_t* reason)
{
	log::error << L"Unable to create program; " << reason << Endl;
	return false;
}

// Checks one stage's table. A register holds four floats, so an entry of 4 registers from register
// 10 needs registers 10 to 13 and 16 floats from its offset.
bool validUniforms(const std::vector<ProgramResourceDx9::UniformEntry>& entries, uint32_t registers, uint32_t dataSize)
{
	for (const auto& entry : entries)
	{
		const uint32_t floats = uint32_t(entry.registerCount) * 4;
		if (entry.registerCount == 0 || uint32_t(entry.registerIndex) + entry.registerCount > registers)
			return false;
		// activate() uploads whole registers, so the full register span must lie inside the data
		// even when the entry's length is shorter: 3 floats in one register at offset 8 need 12
		// floats of data.
		if (uint32_t(entry.offset) + floats > dataSize || entry.length > floats)
			return false;
	}
	return true;
}

// Both numbers become bare indexes in activate(): the stage for the state cache, the texture for
// the program's texture array.
bool validSamplers(const std::vector<ProgramResourceDx9::SamplerEntry>& entries, uint32_t textureCount)
{
	for (const auto& entry : entries)
	{
		if (entry.stage >= DeviceStateCache::TextureStages || entry.texture >= textureCount)
			return false;
	}
	return true;
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.render.ProgramWin32", ProgramWin32, IProgram)

ProgramWin32::ProgramWin32(ResourceManagerDx9* resourceManager, DeviceStateCache* stateCache)
	: m_resourceManager(resourceManager)
	, m_stateCache(stateCache)
{
	m_resourceManager->add(this);
}

ProgramWin32::~ProgramWin32()
{
	destroy();
}

// Bounds the two totals first, because the tables and maps are then measured against them. A
// resource without parameters passes, as its totals are zero and its loops have nothing to check.
bool ProgramWin32::validate(const ProgramResourceDx9* resource)
{
	const uint32_t dataSize = resource->scalarParameterDataSize;
	const uint32_t textureCount = resource->textureParameterDataSize;
	if (dataSize > MaxScalarParameterDataSize)
		return refuse(L"scalar parameter data larger than the constant registers");
	if (textureCount > MaxTextureParameterDataSize)
		return refuse(L"texture table larger than the sampler stages");
	if (!validUniforms(resource->vertexScalars, DeviceStateCache::VertexConstantCount, dataSize) ||
		!validUniforms(resource->pixelScalars, DeviceStateCache::PixelConstantCount, dataSize))
		return refuse(L"uniform table points past its registers or data");
	if (!validSamplers(resource->vertexSamplers, textureCount) || !validSamplers(resource->pixelSamplers, textureCount))
		return refuse(L"sampler table points past its stages or texture table");
	for (const auto& [name, offset] : resource->scalarParameterMap)
	{
		// An offset equal to the size is refused as well, since the setters take the address of
		// the float at this offset: 16 floats allow offsets 0 to 15.
		if (offset >= dataSize)
			return refuse(L"scalar parameter map points past its data");
	}
	for (const auto& [name, index] : resource->textureParameterMap)
	{
		if (index >= textureCount)
			return refuse(L"texture parameter map points past its table");
	}
	return true;
}

// Shaders are shared between programs through the cache, by hash. A false return may leave the
// vertex shader held; destroy() releases it.
bool ProgramWin32::create(IDirect3DDevice9* device, ShaderObjectCache* shaderCache, const ProgramResourceDx9* resource)
{
	if (!validate(resource))
		return false;

	m_vertexShader = shaderCache->getVertexShader(resource->vertexShaderHash);
	if (!m_vertexShader)
	{
		// Bytecode is needed only on a cache miss. A resource without it is reported like a failed
		// device call.
		HRESULT hr = resource->vertexShader
			? device->CreateVertexShader(static_cast<const DWORD*>(resource->vertexShader->GetBufferPointer()), m_vertexShader.getAssignable())
			: D3DERR_INVALIDCALL;
		if (FAILED(hr))
		{
			log::error << L"Unable to create program; CreateVertexShader failed " << int32_t(hr) << Endl;
			return false;
		}
		// Stored only after success, so a failed creation cannot turn into a later cache hit.
		shaderCache->putVertexShader(resource->vertexShaderHash, m_vertexShader);
	}

	m_pixelShader = shaderCache->getPixelShader(resource->pixelShaderHash);
	if (!m_pixelShader)
	{
		HRESULT hr = resource->pixelShader
			? device->CreatePixelShader(static_cast<const DWORD*>(resource->pixelShader->GetBufferPointer()), m_pixelShader.getAssignable())
			: D3DERR_INVALIDCALL;
		if (FAILED(hr))
		{
			log::error << L"Unable to create program; CreatePixelShader failed " << int32_t(hr) << Endl;
			return false;
		}
		shaderCache->putPixelShader(resource->pixelShaderHash, m_pixelShader);
	}

	m_vertexScalars = resource->vertexScalars;
	m_pixelScalars = resource->pixelScalars;
	m_vertexSamplers = resource->vertexSamplers;
	m_pixelSamplers = resource->pixelSamplers;

	// A parameter takes what its widest entry uploads; an array of scalars or short vectors
	// keeps one element per register, as the shader reads it.
	for (const auto& [name, offset] : resource->scalarParameterMap)
	{
		ScalarSlot slot;
		slot.offset = offset;
		bool first = true;
		// The vertex table is read first, so its entry decides the stride when both stages use the
		// parameter, while the capacity is the larger of the two. A parameter with no entry keeps
		// capacity 0, and the setters ignore it.
		for (const auto* entries : { &m_vertexScalars, &m_pixelScalars })
		{
			for (const auto& entry : *entries)
			{
				if (entry.offset != offset)
					continue;
				const uint32_t floats = uint32_t(entry.registerCount) * 4;
				slot.capacity = std::max(slot.capacity, floats);
				// Rounded up to whole floats a register: 5 floats over 5 registers give (5 + 4) /
				// 5 = 1, and 6 over 3 give (6 + 2) / 3 = 2. A length that fills its registers
				// keeps the default of 4.
				if (first && entry.length > 0 && entry.length < floats)
					slot.stride = (entry.length + entry.registerCount - 1) / entry.registerCount;
				first = false;
			}
		}
		m_scalarParameterMap[getParameterHandle(name)] = slot;
	}
	for (const auto& [name, index] : resource->textureParameterMap)
		m_textureParameterMap[getParameterHandle(name)] = index;

	// Floats added here start at zero, which is what gets uploaded for a parameter that was not
	// set.
	m_scalarParameterData.resize(resource->scalarParameterDataSize, 0.0f);
	m_textureParameterData.resize(resource->textureParameterDataSize);

	m_stateBlock = resource->state;
	m_device = device;
	return true;
}

void ProgramWin32::destroy()
{
	// The note of the bound program is left to the thread that draws, and a loader may be the one
	// destroying. It is only ever compared: a program made later at this address starts dirty, and so
	// does this one made again, so either is applied at its first draw whatever the note says.
	m_dirty = true;
	m_device.release();
	m_vertexShader.release();
	m_pixelShader.release();
	if (m_resourceManager)
	{
		// The pointer is cleared afterwards so that the destructor does not remove the program a
		// second time after an explicit destroy().
		m_resourceManager->remove(this);
		m_resourceManager = nullptr;
	}
}

// Writes stay inside the parameter's own floats whatever count the caller passes.
void ProgramWin32::setScalars(int32_t handle, const float* values, uint32_t count)
{
	auto it = m_scalarParameterMap.find(handle);
	if (it == m_scalarParameterMap.end() || it->second.capacity == 0)
		return;
	const ScalarSlot& slot = it->second;
	// A matrix of 16 floats given to a parameter of 3 registers writes 12. A shorter input leaves
	// the remaining floats as they were.
	count = std::min(count, slot.capacity);
	std::memcpy(&m_scalarParameterData[slot.offset], values, count * sizeof(float));
	m_dirty = true;
}

void ProgramWin32::setFloatParameter(int32_t handle, float value)
{
	setScalars(handle, &value, 1);
}

void ProgramWin32::setFloatArrayParameter(int32_t handle, const float* values, int32_t length)
{
	auto it = m_scalarParameterMap.find(handle);
	// Four floats a register means the data is already packed as the shader reads it, so a plain
	// copy will do. Unknown handles also go this way and are dropped in setScalars().
	if (it == m_scalarParameterMap.end() || it->second.stride >= 4)
	{
		// A negative length is raised to 0 before the cast; as an unsigned number it would become
		// huge and copy the full capacity.
		setScalars(handle, values, uint32_t(std::max(length, 0)));
		return;
	}
	// Element i of `stride` floats a register lands in register i / stride.
	const ScalarSlot& slot = it->second;
	if (slot.capacity == 0)
		return;
	float* data = &m_scalarParameterData[slot.offset];
	for (uint32_t i = 0; i < uint32_t(std::max(length, 0)); ++i)
	{
		// With stride 1, element 3 lands at 3 * 4 + 0 = 12; with stride 2, element 5 lands at 2 *
		// 4 + 1 = 9. Positions grow with i, so the first one past the capacity ends the loop.
		const uint32_t at = (i / slot.stride) * 4 + i % slot.stride;
		if (at >= slot.capacity)
			break;
		data[at] = values[i];
	}
	m_dirty = true;
}

void ProgramWin32::setVectorParameter(int32_t handle, const Vector4& value)
{
	setScalars(handle, reinterpret_cast<const float*>(&value), 4);
}

void ProgramWin32::setVectorArrayParameter(int32_t handle, const Vector4* values, int32_t length)
{
	setScalars(handle, reinterpret_cast<const float*>(values), uint32_t(std::max(length, 0)) * 4);
}

void ProgramWin32::setMatrixParameter(int32_t handle, const Matrix44& value)
{
	// The floats are copied in the order Matrix44 holds them, without transposing.
	setScalars(handle, reinterpret_cast<const float*>(&value), 16);
}

void ProgramWin32::setMatrixArrayParameter(int32_t handle, const Matrix44* values, int32_t length)
{
	setScalars(handle, reinterpret_cast<const float*>(values), uint32_t(std::max(length, 0)) * 16);
}

void ProgramWin32::setTextureParameter(int32_t handle, ITexture* texture)
{
	auto it = m_textureParameterMap.find(handle);
	if (it == m_textureParameterMap.end() || it->second >= m_textureParameterData.size())
		return;
	// Setting the same texture again does not dirty the program; the scalar setters make no such
	// comparison.
	if (m_textureParameterData.begin()[it->second] == texture)
		return;
	m_textureParameterData[it->second] = texture;
	m_dirty = true;
}

void ProgramWin32::setStencilReference(uint32_t value)
{
	m_stateBlock.setRenderState(D3DRS_STENCILREF, value);
	// Clearing the note, rather than raising the dirty flag, is what makes the next activate()
	// apply the whole program, including the new reference value.
	CurrentBindings::program = nullptr;
}

// The shaders are kept because Direct3D 9 shaders survive a device reset; what the device had
// bound does not, so the next activate() must apply it all. A negative result would stop the
// reset, and this returns 0.
int32_t ProgramWin32::lostDevice()
{
	if (CurrentBindings::program == this)
		CurrentBindings::program = nullptr;
	m_dirty = true;
	return 0;
}

bool ProgramWin32::activate()
{
	// Both tests are needed: another program may have been applied since, or a parameter may have
	// changed while this one stayed current.
	if (CurrentBindings::program == this && !m_dirty)
		return true;

	m_stateCache->setVertexShader(m_vertexShader);
	m_stateCache->setPixelShader(m_pixelShader);

	m_stateBlock.apply(*m_stateCache);

	// The tables were checked against the data and the device when the program was made.
	for (const auto& entry : m_vertexScalars)
		m_stateCache->setVertexConstants(entry.registerIndex, &m_scalarParameterData[entry.offset], entry.registerCount);
	for (const auto& entry : m_pixelScalars)
		m_stateCache->setPixelConstants(entry.registerIndex, &m_scalarParameterData[entry.offset], entry.registerCount);

	// The Direct3D texture is looked up here rather than in setTextureParameter(), so the one
	// bound is the one the texture object holds at this activation.
	for (const auto& entry : m_vertexSamplers)
		m_stateCache->setVertexTexture(entry.stage, d3dTextureOf(m_textureParameterData.begin()[entry.texture]));
	for (const auto& entry : m_pixelSamplers)
		m_stateCache->setPixelTexture(entry.stage, d3dTextureOf(m_textureParameterData.begin()[entry.texture]));

	// Done last, so the early return above applies only once the whole program has been handed
	// over.
	m_dirty = false;
	CurrentBindings::program = this;
	return true;
}

}

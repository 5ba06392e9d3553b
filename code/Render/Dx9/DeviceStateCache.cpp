/*
 * Compares each requested state with a stored copy, calls Direct3D only on a difference and
 * records the new value. lostDevice lets go of the device and puts the copy back to its starting
 * values; resetDevice takes a device and uploads the constants so that both sides agree. The
 * setters do not test the device pointer, so they must not run between a loss and the next reset.
 * Shaders and textures are recorded as plain pointers that are compared here but never followed.
 */
#include "Render/Dx9/DeviceStateCache.h"

#include <cstring>
#include "Core/Memory/SystemHeap.h"

namespace korvane::render
{
namespace
{

// Counts the registers that differ and copies them into the store; a register
// counts as equal only when its four floats compare equal (so -0 equals 0 and
// a NaN never equals anything).
bool inRange(uint32_t startRegister, uint32_t registerCount, uint32_t registers)
{
	// Subtracting instead of adding avoids unsigned wraparound, and the first test keeps the
	// subtraction from going below zero. Of 256 registers, start 250 with count 6 passes and count
	// 7 fails.
	return startRegister <= registers && registerCount <= registers - startRegister;
}

// Answers whether at least one register differed, not which; the callers then upload their entire
// range, unchanged registers included.
bool updateRegisters(float* store, const float* data, uint32_t registerCount)
{
	bool changed = false;
	for (uint32_t i = 0; i < registerCount; ++i)
	{
		float* stored = store + i * 4;
		const float* given = data + i * 4;
		if (stored[0] == given[0] && stored[1] == given[1] && stored[2] == given[2] && stored[3] == given[3])
			continue;
		std::memcpy(stored, given, 16);
		changed = true;
	}
	return changed;
}

}

DeviceStateCache::DeviceStateCache(IDirect3DDevice9* device)
{
	m_vertexConstants = static_cast<float*>(SystemHeap::allocateAligned(VertexConstantCount * 16, 16));
	m_pixelConstants = static_cast<float*>(SystemHeap::allocateAligned(PixelConstantCount * 16, 16));
	// Construction reuses the loss and reset path. lostDevice has to come first: it gives the
	// newly allocated constants and the state tables their first contents, which resetDevice then
	// uploads.
	lostDevice();
	resetDevice(device);
}

DeviceStateCache::~DeviceStateCache()
{
	SystemHeap::deallocateAligned(m_vertexConstants);
	SystemHeap::deallocateAligned(m_pixelConstants);
}

int32_t DeviceStateCache::lostDevice()
{
	m_device.release();
	m_vertexShader = nullptr;
	m_pixelShader = nullptr;
	std::memset(m_vertexConstants, 0, VertexConstantCount * 16);
	std::memset(m_pixelConstants, 0, PixelConstantCount * 16);
	for (uint32_t i = 0; i < TextureStages; ++i)
	{
		m_vertexTextures[i] = nullptr;
		m_pixelTextures[i] = nullptr;
	}
	// Filling by bytes works because 0xFF in all four bytes gives the 0xFFFFFFFF that marks an
	// entry as not set.
	std::memset(m_renderStateValues, 0xFF, sizeof(m_renderStateValues));
	std::memset(m_samplerStateValues, 0xFF, sizeof(m_samplerStateValues));
	return 0;
}

int32_t DeviceStateCache::resetDevice(IDirect3DDevice9* device)
{
	m_device = device;
	if (m_device)
	{
		// The whole copy is uploaded, so a register later skipped as unchanged really holds that
		// value on the device.
		m_device->SetVertexShaderConstantF(0, m_vertexConstants, VertexConstantCount);
		m_device->SetPixelShaderConstantF(0, m_pixelConstants, PixelConstantCount);
	}
	return 0;
}

// Every setter ignores an index beyond its copy rather than reading and writing past it; no
// Direct3D 9 state, stage or register lies there.
void DeviceStateCache::setRenderState(uint32_t state, uint32_t value)
{
	if (state >= RenderStates || m_renderStateValues[state] == value)
		return;
	m_device->SetRenderState(D3DRENDERSTATETYPE(state), value);
	m_renderStateValues[state] = value;
}

void DeviceStateCache::setSamplerState(uint32_t sampler, uint32_t type, uint32_t value)
{
	// Vertex-texture samplers have device numbers far from the pixel samplers, so they are folded
	// into the rows after them: D3DVERTEXTEXTURESAMPLER0 + 2 uses slot 10. The device call still
	// gets the original number.
	uint32_t slot;
	if (sampler < Samplers)
		slot = sampler;
	else if (sampler >= D3DVERTEXTEXTURESAMPLER0 && sampler < D3DVERTEXTEXTURESAMPLER0 + VertexSamplers)
		slot = Samplers + (sampler - D3DVERTEXTEXTURESAMPLER0);
	else
		return;
	if (type >= SamplerStates || m_samplerStateValues[slot][type] == value)
		return;
	m_device->SetSamplerState(sampler, D3DSAMPLERSTATETYPE(type), value);
	m_samplerStateValues[slot][type] = value;
}

void DeviceStateCache::setVertexShader(IDirect3DVertexShader9* shader)
{
	if (m_vertexShader == shader)
		return;
	m_device->SetVertexShader(shader);
	m_vertexShader = shader;
}

void DeviceStateCache::setPixelShader(IDirect3DPixelShader9* shader)
{
	if (m_pixelShader == shader)
		return;
	m_device->SetPixelShader(shader);
	m_pixelShader = shader;
}

void DeviceStateCache::setVertexTexture(uint32_t stage, IDirect3DBaseTexture9* texture)
{
	if (stage >= TextureStages || m_vertexTextures[stage] == texture)
		return;
	// Callers count vertex stages from 0; the device numbers them from D3DVERTEXTEXTURESAMPLER0.
	m_device->SetTexture(D3DVERTEXTEXTURESAMPLER0 + stage, texture);
	m_vertexTextures[stage] = texture;
}

void DeviceStateCache::setPixelTexture(uint32_t stage, IDirect3DBaseTexture9* texture)
{
	if (stage >= TextureStages || m_pixelTextures[stage] == texture)
		return;
	m_device->SetTexture(stage, texture);
	m_pixelTextures[stage] = texture;
}

// A range that runs past the last register is ignored as a whole, not clipped.
void DeviceStateCache::setVertexConstants(uint32_t startRegister, const float* data, uint32_t registerCount)
{
	if (!inRange(startRegister, registerCount, VertexConstantCount))
		return;
	if (updateRegisters(m_vertexConstants + startRegister * 4, data, registerCount))
		m_device->SetVertexShaderConstantF(startRegister, data, registerCount);
}

void DeviceStateCache::setPixelConstants(uint32_t startRegister, const float* data, uint32_t registerCount)
{
	if (!inRange(startRegister, registerCount, PixelConstantCount))
		return;
	if (updateRegisters(m_pixelConstants + startRegister * 4, data, registerCount))
		m_device->SetPixelShaderConstantF(startRegister, data, registerCount);
}

// The record is cleared along with each device stage; otherwise binding the same texture again
// would be skipped as unchanged and the stage would stay empty.
bool DeviceStateCache::unbindTextures()
{
	bool unbound = false;
	for (uint32_t stage = 0; stage < TextureStages; ++stage)
	{
		if (m_vertexTextures[stage])
		{
			m_device->SetTexture(D3DVERTEXTEXTURESAMPLER0 + stage, nullptr);
			m_vertexTextures[stage] = nullptr;
			unbound = true;
		}
	}
	for (uint32_t stage = 0; stage < TextureStages; ++stage)
	{
		if (m_pixelTextures[stage])
		{
			m_device->SetTexture(stage, nullptr);
			m_pixelTextures[stage] = nullptr;
			unbound = true;
		}
	}
	return unbound;
}

}

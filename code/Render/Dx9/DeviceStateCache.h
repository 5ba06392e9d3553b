#pragma once

#include <cstdint>
#include "Core/Misc/ComRef.h"
#include "Core/Object.h"
#include "Platform/D3d9/D3d9.h"

namespace korvane::render
{

/*! A copy of the device state the backend sets most often, so that a device call is made only
 * when a value really changes: shaders, float4 constants, the textures of 8 vertex and 8 pixel
 * stages, render states and the sampler states of 8 samplers. States never set through the
 * cache since the last device loss read 0xFFFFFFFF, so setting exactly that value is skipped
 * (the device's own default for the states that use it, the stencil masks).
 *
 * Sampler states are kept for the 8 pixel samplers (0 to 7) and, like them, for the 8
 * vertex-texture samplers (D3DVERTEXTEXTURESAMPLER0 to D3DVERTEXTEXTURESAMPLER0 + 7).
 */
class DeviceStateCache : public Object
{
public:
	static constexpr uint32_t VertexConstantCount = 256;
	static constexpr uint32_t PixelConstantCount = 224;
	static constexpr uint32_t TextureStages = 8;
	static constexpr uint32_t Samplers = 8;
	static constexpr uint32_t VertexSamplers = 8;
	static constexpr uint32_t SamplerStates = 16;
	static constexpr uint32_t RenderStates = 256;

	explicit DeviceStateCache(IDirect3DDevice9* device);

	~DeviceStateCache() override;

	int32_t lostDevice();

	int32_t resetDevice(IDirect3DDevice9* device);

	void setRenderState(uint32_t state, uint32_t value);

	void setSamplerState(uint32_t sampler, uint32_t type, uint32_t value);

	void setVertexShader(IDirect3DVertexShader9* shader);

	void setPixelShader(IDirect3DPixelShader9* shader);

	IDirect3DVertexShader9* getVertexShader() const { return m_vertexShader; }

	IDirect3DPixelShader9* getPixelShader() const { return m_pixelShader; }

	void setVertexTexture(uint32_t stage, IDirect3DBaseTexture9* texture);

	void setPixelTexture(uint32_t stage, IDirect3DBaseTexture9* texture);

	//! Uploads registerCount registers from startRegister when any of them differs from the copy.
	void setVertexConstants(uint32_t startRegister, const float* data, uint32_t registerCount);

	void setPixelConstants(uint32_t startRegister, const float* data, uint32_t registerCount);

	const float* getVertexConstant(uint32_t index) const { return m_vertexConstants + index * 4; }

	const float* getPixelConstant(uint32_t index) const { return m_pixelConstants + index * 4; }

	//! Unbinds every texture recorded as bound; true when there was one.
	bool unbindTextures();

private:
	ComRef<IDirect3DDevice9> m_device;
	IDirect3DVertexShader9* m_vertexShader = nullptr;
	IDirect3DPixelShader9* m_pixelShader = nullptr;
	float* m_vertexConstants = nullptr;
	float* m_pixelConstants = nullptr;
	IDirect3DBaseTexture9* m_vertexTextures[TextureStages] = {};
	IDirect3DBaseTexture9* m_pixelTextures[TextureStages] = {};
	uint32_t m_renderStateValues[RenderStates];
	uint32_t m_samplerStateValues[Samplers + VertexSamplers][SamplerStates];
};

}

#pragma once

#include <cstdint>
#include <map>
#include <vector>
#include "Core/Memory/AlignedArray.h"
#include "Core/Misc/ComRef.h"
#include "Core/Ref.h"
#include "Core/RefArray.h"
#include "Platform/D3d9/D3d9.h"
#include "Render/Dx9/DeviceResource.h"
#include "Render/Dx9/ProgramResourceDx9.h"
#include "Render/Dx9/StateBlockDx9.h"
#include "Render/IProgram.h"
#include "Render/ITexture.h"

namespace korvane::render
{

class DeviceStateCache;
class ResourceManagerDx9;
class ShaderObjectCache;

/*! A program made from a compiled program resource. Parameter values are kept here and reach
 * the device through the state cache when a draw activates the program; a program that is
 * still current and unchanged is not applied again. Device loss only marks it dirty.
 */
class ProgramWin32 : public IProgram, public DeviceResource
{
	KORVANE_RTTI_CLASS;

public:
	ProgramWin32(ResourceManagerDx9* resourceManager, DeviceStateCache* stateCache);

	~ProgramWin32() override;

	bool create(IDirect3DDevice9* device, ShaderObjectCache* shaderCache, const ProgramResourceDx9* resource);

	void destroy() override;

	void setFloatParameter(int32_t handle, float value) override;

	void setFloatArrayParameter(int32_t handle, const float* values, int32_t length) override;

	void setVectorParameter(int32_t handle, const Vector4& value) override;

	void setVectorArrayParameter(int32_t handle, const Vector4* values, int32_t length) override;

	void setMatrixParameter(int32_t handle, const Matrix44& value) override;

	void setMatrixArrayParameter(int32_t handle, const Matrix44* values, int32_t length) override;

	void setTextureParameter(int32_t handle, ITexture* texture) override;

	void setStencilReference(uint32_t value) override;

	int32_t lostDevice() override;

	//! Makes the program's shaders, states, constants and textures the device's.
	bool activate();

	bool isDirty() const { return m_dirty; }

private:
	Ref<ResourceManagerDx9> m_resourceManager;
	Ref<DeviceStateCache> m_stateCache;
	ComRef<IDirect3DDevice9> m_device;
	ComRef<IDirect3DVertexShader9> m_vertexShader;
	ComRef<IDirect3DPixelShader9> m_pixelShader;
	StateBlockDx9 m_stateBlock;
	std::vector<ProgramResourceDx9::UniformEntry> m_vertexScalars;
	std::vector<ProgramResourceDx9::UniformEntry> m_pixelScalars;
	std::vector<ProgramResourceDx9::SamplerEntry> m_vertexSamplers;
	std::vector<ProgramResourceDx9::SamplerEntry> m_pixelSamplers;
	//! Where a parameter's floats go: `capacity` floats from `offset`, `stride` floats a register.
	struct ScalarSlot
	{
		uint32_t offset = 0;
		uint32_t capacity = 0;
		uint32_t stride = 4;
	};

	std::map<int32_t, ScalarSlot> m_scalarParameterMap;
	std::map<int32_t, uint32_t> m_textureParameterMap;
	AlignedArray<float> m_scalarParameterData;
	RefArray<ITexture> m_textureParameterData;
	bool m_dirty = true;

	void setScalars(int32_t handle, const float* values, uint32_t count);

	//! Refuses tables that point outside the program's data or the device's registers and stages.
	static bool validate(const ProgramResourceDx9* resource);
};

}

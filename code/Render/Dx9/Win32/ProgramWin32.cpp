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

bool ProgramWin32::create(IDirect3DDevice9* device, ShaderObjectCache* shaderCache, const ProgramResourceDx9* resource)
{
	m_vertexShader = shaderCache->getVertexShader(resource->vertexShaderHash);
	if (!m_vertexShader)
	{
		HRESULT hr = resource->vertexShader
			? device->CreateVertexShader(static_cast<const DWORD*>(resource->vertexShader->GetBufferPointer()), m_vertexShader.getAssignable())
			: D3DERR_INVALIDCALL;
		if (FAILED(hr))
		{
			log::error << L"Unable to create program; CreateVertexShader failed " << int32_t(hr) << Endl;
			return false;
		}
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

	for (const auto& [name, offset] : resource->scalarParameterMap)
		m_scalarParameterMap[getParameterHandle(name)] = offset;
	for (const auto& [name, index] : resource->textureParameterMap)
		m_textureParameterMap[getParameterHandle(name)] = index;

	m_scalarParameterData.resize(resource->scalarParameterDataSize, 0.0f);
	m_textureParameterData.resize(resource->textureParameterDataSize);

	m_stateBlock = resource->state;
	m_device = device;
	return true;
}

void ProgramWin32::destroy()
{
	if (CurrentBindings::program == this)
		CurrentBindings::program = nullptr;
	m_device.release();
	m_vertexShader.release();
	m_pixelShader.release();
	if (m_resourceManager)
	{
		m_resourceManager->remove(this);
		m_resourceManager = nullptr;
	}
}

// Writes stay inside the scalar data whatever count the caller passes.
void ProgramWin32::setScalars(int32_t handle, const float* values, uint32_t count)
{
	auto it = m_scalarParameterMap.find(handle);
	if (it == m_scalarParameterMap.end() || it->second >= m_scalarParameterData.size())
		return;
	count = std::min(count, m_scalarParameterData.size() - it->second);
	std::memcpy(&m_scalarParameterData[it->second], values, count * sizeof(float));
	m_dirty = true;
}

void ProgramWin32::setFloatParameter(int32_t handle, float value)
{
	setScalars(handle, &value, 1);
}

void ProgramWin32::setFloatArrayParameter(int32_t handle, const float* values, int32_t length)
{
	setScalars(handle, values, uint32_t(std::max(length, 0)));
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
	if (m_textureParameterData.begin()[it->second] == texture)
		return;
	m_textureParameterData[it->second] = texture;
	m_dirty = true;
}

void ProgramWin32::setStencilReference(uint32_t value)
{
	m_stateBlock.setRenderState(D3DRS_STENCILREF, value);
	CurrentBindings::program = nullptr;
}

int32_t ProgramWin32::lostDevice()
{
	if (CurrentBindings::program == this)
		CurrentBindings::program = nullptr;
	m_dirty = true;
	return 0;
}

bool ProgramWin32::activate()
{
	if (CurrentBindings::program == this && !m_dirty)
		return true;

	m_stateCache->setVertexShader(m_vertexShader);
	m_stateCache->setPixelShader(m_pixelShader);

	m_stateBlock.apply(*m_stateCache);

	const uint32_t dataSize = m_scalarParameterData.size();
	for (const auto& entry : m_vertexScalars)
	{
		if (uint32_t(entry.offset) + uint32_t(entry.registerCount) * 4 <= dataSize)
			m_stateCache->setVertexConstants(entry.registerIndex, &m_scalarParameterData[entry.offset], entry.registerCount);
	}
	for (const auto& entry : m_pixelScalars)
	{
		if (uint32_t(entry.offset) + uint32_t(entry.registerCount) * 4 <= dataSize)
			m_stateCache->setPixelConstants(entry.registerIndex, &m_scalarParameterData[entry.offset], entry.registerCount);
	}

	for (const auto& entry : m_vertexSamplers)
	{
		ITexture* texture = entry.texture < m_textureParameterData.size() ? m_textureParameterData.begin()[entry.texture] : nullptr;
		m_stateCache->setVertexTexture(entry.stage, d3dTextureOf(texture));
	}
	for (const auto& entry : m_pixelSamplers)
	{
		ITexture* texture = entry.texture < m_textureParameterData.size() ? m_textureParameterData.begin()[entry.texture] : nullptr;
		m_stateCache->setPixelTexture(entry.stage, d3dTextureOf(texture));
	}

	m_dirty = false;
	CurrentBindings::program = this;
	return true;
}

}

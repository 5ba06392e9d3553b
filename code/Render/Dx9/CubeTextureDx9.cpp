/*
 * Creates a Direct3D 9 cube texture, optionally fills its six faces from initial data, and takes
 * later writes through a buffer in system memory. lock hands out that buffer rather than device
 * memory; unlock copies it to the side and level it is given, so both calls must name the same
 * ones. The object registers with the resource manager when constructed and leaves it in destroy.
 */
#include "Render/Dx9/CubeTextureDx9.h"

#include <algorithm>
#include "Render/Dx9/ResourceManagerDx9.h"
#include "Render/Dx9/TextureUpload.h"
#include "Render/Dx9/TypesDx9.h"
#include "Render/TextureFormatSizes.h"

namespace korvane::render
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.render.CubeTextureDx9", CubeTextureDx9, ICubeTexture)

CubeTextureDx9::CubeTextureDx9(ResourceManagerDx9* resourceManager)
	: m_resourceManager(resourceManager)
{
	m_resourceManager->add(this);
}

CubeTextureDx9::~CubeTextureDx9()
{
	destroy();
}

bool CubeTextureDx9::create(IDirect3DDevice9* device, const CubeTextureCreateDesc& desc)
{
	m_d3dTexture.release();
	if (desc.mipCount < 0 || desc.mipCount > 16)
		return false;
	if (FAILED(device->CreateCubeTexture(UINT(desc.side), UINT(desc.mipCount), 0, getD3dFormat(desc.format), D3DPOOL_MANAGED,
			m_d3dTexture.getAssignable(), nullptr)))
		return false;
	if (desc.immutable)
	{
		for (int32_t side = 0; side < 6; ++side)
		{
			for (int32_t level = 0; level < desc.mipCount; ++level)
			{
				// Initial data is ordered by side, then by level: with 3 mips, side 2 level 1 is
				// entry 7.
				const TextureInitialData& initial = desc.initialData[side * desc.mipCount + level];
				const D3DCUBEMAP_FACES face = D3DCUBEMAP_FACES(side);
				D3DLOCKED_RECT locked;
				if (FAILED(m_d3dTexture->LockRect(face, UINT(level), &locked, nullptr, 0)))
					return false;
				if (!locked.pBits || !initial.data)
				{
					m_d3dTexture->UnlockRect(face, UINT(level));
					return false;
				}
				// The device may use another pitch than the source, so rows are copied singly,
				// each no longer than the smaller pitch.
				copyRows(desc.format, locked.pBits, uint32_t(locked.Pitch), initial.data, initial.pitch,
					std::min(initial.pitch, uint32_t(locked.Pitch)), getUploadRowCount(desc.format, uint32_t(desc.side), uint32_t(level)));
				m_d3dTexture->UnlockRect(face, UINT(level));
			}
		}
	}
	m_format = desc.format;
	m_side = desc.side;
	return true;
}

void CubeTextureDx9::destroy()
{
	m_d3dTexture.release();
	// Clearing the pointer makes a second call harmless, such as the destructor's after an
	// explicit destroy.
	if (m_resourceManager)
	{
		m_resourceManager->remove(this);
		m_resourceManager = nullptr;
	}
}

bool CubeTextureDx9::lock(int32_t side, int32_t level, Lock& lock)
{
	if (m_locked || level < 0 || side < 0 || side > 5)
		return false;
	// Existing texels are not read back; whatever the caller leaves unwritten is uploaded as zero.
	m_lockBuffer.assign(getTextureMipSize(m_format, uint32_t(m_side), uint32_t(m_side), uint32_t(level)), 0);
	m_locked = true;
	lock.bits = m_lockBuffer.data();
	lock.pitch = getTextureMipPitch(m_format, uint32_t(m_side), uint32_t(level));
	return true;
}

void CubeTextureDx9::unlock(int32_t side, int32_t level)
{
	if (!m_locked)
		return;
	const D3DCUBEMAP_FACES face = D3DCUBEMAP_FACES(side);
	D3DLOCKED_RECT locked;
	if (m_d3dTexture && SUCCEEDED(m_d3dTexture->LockRect(face, UINT(level), &locked, nullptr, 0)))
	{
		if (locked.pBits)
		{
			const uint32_t pitch = getTextureMipPitch(m_format, uint32_t(m_side), uint32_t(level));
			copyRows(m_format, locked.pBits, uint32_t(locked.Pitch), m_lockBuffer.data(), pitch, std::min(pitch, uint32_t(locked.Pitch)),
				getUploadRowCount(m_format, uint32_t(m_side), uint32_t(level)));
		}
		m_d3dTexture->UnlockRect(face, UINT(level));
	}
	// The buffer is freed and the lock ended even when the device refused its own lock.
	m_lockBuffer.clear();
	m_lockBuffer.shrink_to_fit();
	m_locked = false;
}

}

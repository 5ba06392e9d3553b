/*
 * Creates a managed Direct3D 9 texture, optionally filling its levels from initial data, and later
 * rewrites one level at a time. lock hands out a zeroed memory buffer without touching the
 * texture; unlock then locks the level, copies the buffer in and frees it. Both size their work
 * from the format, width and height that create stores.
 */
#include "Render/Dx9/SimpleTextureDx9.h"

#include <algorithm>
#include "Render/Dx9/ResourceManagerDx9.h"
#include "Render/Dx9/TextureUpload.h"
#include "Render/Dx9/TypesDx9.h"
#include "Render/TextureFormatSizes.h"

namespace korvane::render
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.render.SimpleTextureDx9", SimpleTextureDx9, ISimpleTexture)

SimpleTextureDx9::SimpleTextureDx9(ResourceManagerDx9* resourceManager)
	: m_resourceManager(resourceManager)
{
	m_resourceManager->add(this);
}

SimpleTextureDx9::~SimpleTextureDx9()
{
	destroy();
}

bool SimpleTextureDx9::create(IDirect3DDevice9* device, const SimpleTextureCreateDesc& desc)
{
	m_d3dTexture.release();
	if (desc.mipCount < 0 || desc.mipCount > 16)
		return false;
	if (FAILED(device->CreateTexture(UINT(desc.width), UINT(desc.height), UINT(desc.mipCount), 0, getD3dFormat(desc.format),
			D3DPOOL_MANAGED, m_d3dTexture.getAssignable(), nullptr)))
		return false;
	if (desc.immutable)
	{
		for (int32_t level = 0; level < desc.mipCount; ++level)
		{
			const TextureInitialData& initial = desc.initialData[level];
			D3DLOCKED_RECT locked;
			if (FAILED(m_d3dTexture->LockRect(UINT(level), &locked, nullptr, 0)))
				return false;
			if (!locked.pBits || !initial.data)
			{
				m_d3dTexture->UnlockRect(UINT(level));
				return false;
			}
			// The device may pad its rows: with a source pitch of 400 and a locked pitch of 512,
			// each row copies 400 bytes while the two sides advance by 400 and 512.
			copyRows(desc.format, locked.pBits, uint32_t(locked.Pitch), initial.data, initial.pitch,
				std::min(initial.pitch, uint32_t(locked.Pitch)), getUploadRowCount(desc.format, uint32_t(desc.height), uint32_t(level)));
			m_d3dTexture->UnlockRect(UINT(level));
		}
	}
	m_format = desc.format;
	m_width = desc.width;
	m_height = desc.height;
	return true;
}

void SimpleTextureDx9::destroy()
{
	m_d3dTexture.release();
	if (m_resourceManager)
	{
		// Removal comes first, while the manager is still reachable; the null then keeps the
		// destructor's repeated call from removing twice.
		m_resourceManager->remove(this);
		m_resourceManager = nullptr;
	}
}

bool SimpleTextureDx9::lock(int32_t level, Lock& lock)
{
	if (m_locked || level < 0)
		return false;
	m_lockBuffer.assign(getTextureMipSize(m_format, uint32_t(m_width), uint32_t(m_height), uint32_t(level)), 0);
	m_locked = true;
	lock.bits = m_lockBuffer.data();
	lock.pitch = getTextureMipPitch(m_format, uint32_t(m_width), uint32_t(level));
	return true;
}

// Must get the level that was given to lock, because the copy is sized by this argument and the
// buffer by that one.
void SimpleTextureDx9::unlock(int32_t level)
{
	if (!m_locked)
		return;
	D3DLOCKED_RECT locked;
	if (m_d3dTexture && SUCCEEDED(m_d3dTexture->LockRect(UINT(level), &locked, nullptr, 0)))
	{
		if (locked.pBits)
		{
			const uint32_t pitch = getTextureMipPitch(m_format, uint32_t(m_width), uint32_t(level));
			copyRows(m_format, locked.pBits, uint32_t(locked.Pitch), m_lockBuffer.data(), pitch, std::min(pitch, uint32_t(locked.Pitch)),
				getUploadRowCount(m_format, uint32_t(m_height), uint32_t(level)));
		}
		m_d3dTexture->UnlockRect(UINT(level));
	}
	m_lockBuffer.clear();
	m_lockBuffer.shrink_to_fit();
	m_locked = false;
}

}

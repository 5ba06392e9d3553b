/*
 * Implements the level, surface and lock calls common to textures made of 2D images. One
 * TextureStorage holds the images, and a flat vector owns the Surface objects, which point back to
 * both the texture and the storage. Pixel locks and surface creation hold the device mutex.
 */
#pragma once

#include "Platform/D3d9/DeviceChild.h"
#include "Platform/D3d9/Surface.h"
#include "Platform/D3d9/TextureStorage.h"

#include <memory>
#include <vector>

namespace korvane::d3d9
{

// What 2D and cube textures share: their images, and a surface for each face
// and level, made when first asked for.
template <class Interface>
class SurfaceTexture : public DeviceChild<Interface>
{
public:
	~SurfaceTexture() override
	{
		// The surfaces point to m_storage, so they go before its images are released.
		m_surfaces.clear();
		std::lock_guard lock(this->device().mutex());
		m_storage.release(this->device());
	}

	DWORD GetLevelCount() override { return m_storage.levels(); }

	HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override
	{
		if (!desc || level >= m_storage.levels())
			return D3DERR_INVALIDCALL;
		m_storage.levelDesc(level, *desc);
		return D3D_OK;
	}

	TextureStorage& storage() { return m_storage; }

protected:
	SurfaceTexture(Device* device, TextureStorage::Kind kind, UINT faces, const FormatInfo& format, UINT width, UINT height,
		UINT levels, DWORD usage, D3DPOOL pool)
		: DeviceChild<Interface>(device, pool == D3DPOOL_DEFAULT), m_storage(kind, format, width, height, 1, levels, usage, pool)
	{
		// One empty slot per face and level. surface() indexes by m_storage.levels(), so levels
		// must equal that count.
		m_surfaces.resize(std::size_t(faces) * levels);
	}

	// The face is checked by the caller.
	HRESULT surface(UINT face, UINT level, IDirect3DSurface9** surface)
	{
		if (!surface || level >= m_storage.levels())
			return D3DERR_INVALIDCALL;
		std::lock_guard lock(this->device().mutex());
		// The levels of one face lie together: with 4 levels, face 2 level 1 is slot 9.
		auto& slot = m_surfaces[face * m_storage.levels() + level];
		// The slot stays the owner: the AddRef below counts on the texture, which keeps the
		// surface alive in turn.
		if (!slot)
			slot.reset(new Surface(&this->device(), this, &m_storage, face, level));
		*surface = slot.get();
		(*surface)->AddRef();
		return D3D_OK;
	}

	HRESULT lockRect(UINT face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect)
	{
		if (!locked)
			return D3DERR_INVALIDCALL;
		std::lock_guard lock(this->device().mutex());
		void* bits = nullptr;
		HRESULT hr = m_storage.lock(face, level, &bits, &locked->Pitch, nullptr);
		if (FAILED(hr))
			return hr;
		// The corner is rounded down to its block: with blockEdge 4, left 6 lands in block 1.
		if (rect)
		{
			UINT edge = m_storage.format().blockEdge;
			bits = static_cast<BYTE*>(bits) + std::size_t(rect->top / LONG(edge)) * UINT(locked->Pitch) +
				std::size_t(rect->left / LONG(edge)) * m_storage.format().blockBytes;
		}
		locked->pBits = bits;
		return D3D_OK;
	}

	HRESULT unlockRect(UINT face, UINT level)
	{
		std::lock_guard lock(this->device().mutex());
		return m_storage.unlock(face, level);
	}

private:
	TextureStorage m_storage;
	std::vector<std::unique_ptr<Surface>> m_surfaces;
};

}

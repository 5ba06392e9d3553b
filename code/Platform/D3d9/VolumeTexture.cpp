/*
 * Implements volume textures by forwarding to a TextureStorage of kind Volume, with face 0
 * throughout. Locking, unlocking and the final release take the device mutex here, because the
 * storage itself takes no lock.
 */
#include "Platform/D3d9/VolumeTexture.h"

namespace korvane::d3d9
{

VolumeTexture::VolumeTexture(Device* device, const FormatInfo& format, UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
	D3DPOOL pool)
	: DeviceChild(device, pool == D3DPOOL_DEFAULT), m_storage(TextureStorage::Kind::Volume, format, width, height, depth, levels, usage, pool)
{
}

VolumeTexture::~VolumeTexture()
{
	std::lock_guard lock(device().mutex());
	m_storage.release(device());
}

HRESULT VolumeTexture::GetLevelDesc(UINT level, D3DVOLUME_DESC* desc)
{
	if (!desc || level >= m_storage.levels())
		return D3DERR_INVALIDCALL;
	desc->Format = m_storage.format().format;
	desc->Type = D3DRTYPE_VOLUME;
	desc->Usage = m_storage.usage();
	desc->Pool = m_storage.pool();
	desc->Width = m_storage.width(level);
	desc->Height = m_storage.height(level);
	desc->Depth = m_storage.depth(level);
	return D3D_OK;
}

HRESULT VolumeTexture::LockBox(UINT level, D3DLOCKED_BOX* locked, const D3DBOX* box, DWORD flags)
{
	if (!locked)
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(device().mutex());
	void* bits = nullptr;
	HRESULT hr = m_storage.lock(0, level, &bits, &locked->RowPitch, &locked->SlicePitch);
	if (FAILED(hr))
		return hr;
	// The whole level is locked whatever the box; the box just moves the pointer, and the pitches
	// stay those of the full level. Top and Left are counted in blocks: with a blockEdge of 4 and
	// blockBytes of 8, Left 8 and Top 4 add 16 bytes and one row pitch.
	if (box)
	{
		UINT edge = m_storage.format().blockEdge;
		bits = static_cast<BYTE*>(bits) + std::size_t(box->Front) * UINT(locked->SlicePitch) +
			std::size_t(box->Top / edge) * UINT(locked->RowPitch) + std::size_t(box->Left / edge) * m_storage.format().blockBytes;
	}
	locked->pBits = bits;
	return D3D_OK;
}

HRESULT VolumeTexture::UnlockBox(UINT level)
{
	std::lock_guard lock(device().mutex());
	return m_storage.unlock(0, level);
}

}

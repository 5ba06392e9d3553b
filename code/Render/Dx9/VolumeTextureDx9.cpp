/*
 * Creates a managed volume texture and, for immutable descriptions, fills its levels slice by
 * slice from the initial data. The object registers with the resource manager on construction and
 * leaves it in destroy, which the destructor calls as well. The stored format and size change only
 * once creation and filling have both succeeded.
 */
#include "Render/Dx9/VolumeTextureDx9.h"

#include <algorithm>
#include "Render/Dx9/ResourceManagerDx9.h"
#include "Render/Dx9/TextureUpload.h"
#include "Render/Dx9/TypesDx9.h"
#include "Render/TextureFormatSizes.h"

namespace korvane::render
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.render.VolumeTextureDx9", VolumeTextureDx9, IVolumeTexture)

VolumeTextureDx9::VolumeTextureDx9(ResourceManagerDx9* resourceManager)
	: m_resourceManager(resourceManager)
{
	m_resourceManager->add(this);
}

VolumeTextureDx9::~VolumeTextureDx9()
{
	destroy();
}

bool VolumeTextureDx9::create(IDirect3DDevice9* device, const VolumeTextureCreateDesc& desc)
{
	m_d3dTexture.release();
	if (desc.mipCount < 0 || desc.mipCount > 16)
		return false;
	if (FAILED(device->CreateVolumeTexture(UINT(desc.width), UINT(desc.height), UINT(desc.depth), UINT(desc.mipCount), 0,
			getD3dFormat(desc.format), D3DPOOL_MANAGED, m_d3dTexture.getAssignable(), nullptr)))
		return false;
	if (desc.immutable)
	{
		for (int32_t level = 0; level < desc.mipCount; ++level)
		{
			const TextureInitialData& initial = desc.initialData[level];
			D3DLOCKED_BOX locked;
			if (FAILED(m_d3dTexture->LockBox(UINT(level), &locked, nullptr, 0)))
				return false;
			if (!locked.pBits || !initial.data)
			{
				m_d3dTexture->UnlockBox(UINT(level));
				return false;
			}
			// Depth shrinks with the level as width and height do, so a depth of 8 has 2 slices at
			// level 2.
			const uint32_t slices = getTextureMipDimension(uint32_t(desc.depth), uint32_t(level));
			const uint32_t rows = getUploadRowCount(desc.format, uint32_t(desc.height), uint32_t(level));
			for (uint32_t slice = 0; slice < slices; ++slice)
			{
				// Slices have a pitch of their own on both sides, apart from the row pitch: with a
				// slice pitch of 4096, slice 2 begins at byte 8192.
				copyRows(desc.format, static_cast<uint8_t*>(locked.pBits) + slice * uint32_t(locked.SlicePitch), uint32_t(locked.RowPitch),
					static_cast<const uint8_t*>(initial.data) + slice * initial.slicePitch, initial.pitch,
					std::min(initial.pitch, uint32_t(locked.RowPitch)), rows);
			}
			m_d3dTexture->UnlockBox(UINT(level));
		}
	}
	m_format = desc.format;
	m_width = desc.width;
	m_height = desc.height;
	m_depth = desc.depth;
	return true;
}

void VolumeTextureDx9::destroy()
{
	m_d3dTexture.release();
	if (m_resourceManager)
	{
		// The manager's list holds a plain pointer to this object, so the entry must go before the
		// object does.
		m_resourceManager->remove(this);
		m_resourceManager = nullptr;
	}
}

}

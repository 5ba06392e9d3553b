/*
 * Joins the general index buffer interface to the callbacks for a lost and reset Direct3D 9
 * device.
 */
#pragma once

#include <cstdint>
#include "Core/Misc/ComRef.h"
#include "Core/Ref.h"
#include "Platform/D3d9/D3d9.h"
#include "Render/Dx9/DeviceResource.h"
#include "Render/IndexBuffer.h"

namespace korvane::render
{

class ResourceManagerDx9;

//! An index buffer; pools and resets as for vertex buffers.
class IndexBufferDx9 : public IndexBuffer, public DeviceResource
{
	KORVANE_RTTI_CLASS;

public:
	IndexBufferDx9(ResourceManagerDx9* resourceManager, IndexType indexType, uint32_t bufferSize);

	~IndexBufferDx9() override;

	bool create(IDirect3DDevice9* device, bool dynamic);

	void destroy() override;

	void* lock() override;

	void unlock() override;

	int32_t lostDevice() override;

	int32_t resetDevice(IDirect3DDevice9* device) override;

	// The buffer stays owned by this object; the pointer is null before create succeeds and for a
	// dynamic buffer between loss and reset.
	IDirect3DIndexBuffer9* getD3dBuffer() const { return m_buffer; }

private:
	// Keeps the manager alive until destroy, while the manager holds only a plain pointer back.
	Ref<ResourceManagerDx9> m_resourceManager;
	ComRef<IDirect3DIndexBuffer9> m_buffer;
	D3DFORMAT m_indexFormat;
	bool m_dynamic = false;
};

}

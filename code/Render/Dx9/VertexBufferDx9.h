#pragma once

#include <cstdint>
#include "Core/Misc/ComRef.h"
#include "Core/Ref.h"
#include "Platform/D3d9/D3d9.h"
#include "Render/Dx9/DeviceResource.h"
#include "Render/Types.h"
#include "Render/VertexBuffer.h"

namespace korvane::render
{

class ResourceManagerDx9;
class VertexDeclarationCache;

/*! A vertex buffer: static ones live in the managed pool and survive resets, dynamic ones in
 * the default pool, so they are made again after a reset and their contents are lost
 * (contentValid false until they are filled and unlocked again).
 */
class VertexBufferDx9 : public VertexBuffer, public DeviceResource
{
	KORVANE_RTTI_CLASS;

public:
	VertexBufferDx9(ResourceManagerDx9* resourceManager, VertexDeclarationCache* declarationCache, uint32_t bufferSize);

	~VertexBufferDx9() override;

	bool create(IDirect3DDevice9* device, const VertexElements& vertexElements, bool dynamic);

	void destroy() override;

	void* lock(uint32_t vertexOffset, uint32_t vertexCount) override;

	void* lock() override;

	void unlock() override;

	int32_t lostDevice() override;

	int32_t resetDevice(IDirect3DDevice9* device) override;

	IDirect3DVertexDeclaration9* getDeclaration() const { return m_declaration; }

	IDirect3DVertexBuffer9* getD3dBuffer() const { return m_buffer; }

	uint32_t getStride() const { return m_stride; }

private:
	Ref<ResourceManagerDx9> m_resourceManager;
	Ref<VertexDeclarationCache> m_declarationCache;
	ComRef<IDirect3DDevice9> m_device;
	ComRef<IDirect3DVertexDeclaration9> m_declaration;
	uint32_t m_stride = 0;
	ComRef<IDirect3DVertexBuffer9> m_buffer;
	bool m_dynamic = false;
	bool m_locked = false;

	void* lockBytes(uint32_t offset, uint32_t size, bool whole);
};

}

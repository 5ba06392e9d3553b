/*
 * Manages a Direct3D 9 index buffer through creation, locking and device resets. The constructor
 * registers the object with the resource manager, which passes on device loss and reset, and
 * destroy withdraws it. A static buffer lives in the managed pool and survives a reset; a dynamic
 * one lives in the default pool and is released and created anew.
 */
#include "Render/Dx9/IndexBufferDx9.h"

#include "Core/Log/Log.h"
#include "Render/Dx9/CurrentBindings.h"
#include "Render/Dx9/ResourceManagerDx9.h"

namespace korvane::render
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.render.IndexBufferDx9", IndexBufferDx9, IndexBuffer)

IndexBufferDx9::IndexBufferDx9(ResourceManagerDx9* resourceManager, IndexType indexType, uint32_t bufferSize)
	: IndexBuffer(indexType, bufferSize)
	, m_resourceManager(resourceManager)
	, m_indexFormat(indexType == ItUInt32 ? D3DFMT_INDEX32 : D3DFMT_INDEX16)
{
	m_resourceManager->add(this);
}

IndexBufferDx9::~IndexBufferDx9()
{
	destroy();
}

bool IndexBufferDx9::create(IDirect3DDevice9* device, bool dynamic)
{
	// Moves managed resources out of video memory first, to leave room for the default-pool
	// buffer.
	if (dynamic)
		device->EvictManagedResources();
	m_buffer.release();
	HRESULT hr = device->CreateIndexBuffer(m_bufferSize, dynamic ? D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY : D3DUSAGE_WRITEONLY,
		m_indexFormat, dynamic ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED, m_buffer.getAssignable(), nullptr);
	if (FAILED(hr))
	{
		log::error << L"Unable to create index buffer (" << int32_t(hr) << L")" << Endl;
		return false;
	}
	m_dynamic = dynamic;
	return true;
}

void IndexBufferDx9::destroy()
{
	CurrentBindings::forgetIndexBuffer(this);
	m_buffer.release();
	// destroy may run twice, once by call and once from the destructor; the cleared reference
	// makes the second run skip the removal.
	if (m_resourceManager)
	{
		m_resourceManager->remove(this);
		m_resourceManager = nullptr;
	}
}

// The lock is always whole: a dynamic buffer is discarded, as a whole vertex buffer lock is.
void* IndexBufferDx9::lock()
{
	if (!m_buffer)
		return nullptr;
	void* data = nullptr;
	// Discarding gives up the old contents, so whoever locks a dynamic buffer must write again
	// whatever will be drawn.
	if (FAILED(m_buffer->Lock(0, m_bufferSize, &data, m_dynamic ? D3DLOCK_DISCARD : 0)))
		return nullptr;
	if (!data)
	{
		m_buffer->Unlock();
		return nullptr;
	}
	return data;
}

void IndexBufferDx9::unlock()
{
	if (m_buffer)
		m_buffer->Unlock();
}

int32_t IndexBufferDx9::lostDevice()
{
	CurrentBindings::forgetIndexBuffer(this);
	// A device cannot be reset while default-pool resources exist; the runtime restores managed
	// ones itself.
	if (m_dynamic)
		m_buffer.release();
	return 0;
}

// Recreates the buffer without its contents, and returns the HRESULT, whose negative values stop
// the manager's loop.
int32_t IndexBufferDx9::resetDevice(IDirect3DDevice9* device)
{
	if (!m_dynamic)
		return 0;
	m_buffer.release();
	return device->CreateIndexBuffer(
		m_bufferSize, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, m_indexFormat, D3DPOOL_DEFAULT, m_buffer.getAssignable(), nullptr);
}

}

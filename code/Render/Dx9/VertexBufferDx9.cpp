#include "Render/Dx9/VertexBufferDx9.h"

#include "Core/Assert.h"
#include "Core/Log/Log.h"
#include "Render/Dx9/CurrentBindings.h"
#include "Render/Dx9/ResourceManagerDx9.h"
#include "Render/Dx9/VertexDeclarationCache.h"

namespace korvane::render
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.render.VertexBufferDx9", VertexBufferDx9, VertexBuffer)

VertexBufferDx9::VertexBufferDx9(ResourceManagerDx9* resourceManager, VertexDeclarationCache* declarationCache, uint32_t bufferSize)
	: VertexBuffer(bufferSize)
	, m_resourceManager(resourceManager)
	, m_declarationCache(declarationCache)
{
	m_resourceManager->add(this);
}

VertexBufferDx9::~VertexBufferDx9()
{
	destroy();
}

bool VertexBufferDx9::create(IDirect3DDevice9* device, const VertexElements& vertexElements, bool dynamic)
{
	if (!m_declarationCache->getDeclaration(vertexElements, m_declaration, m_stride))
		return false;
	if (dynamic)
		device->EvictManagedResources();
	m_buffer.release();
	HRESULT hr = device->CreateVertexBuffer(m_bufferSize, dynamic ? D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY : D3DUSAGE_WRITEONLY, 0,
		dynamic ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED, m_buffer.getAssignable(), nullptr);
	if (FAILED(hr))
	{
		log::error << L"Unable to create vertex buffer, HRESULT = " << int32_t(hr) << Endl;
		return false;
	}
	m_device = device;
	m_dynamic = dynamic;
	return true;
}

void VertexBufferDx9::destroy()
{
	CurrentBindings::forgetVertexBuffer(this);
	m_device.release();
	m_buffer.release();
	if (m_resourceManager)
	{
		m_resourceManager->remove(this);
		m_resourceManager = nullptr;
	}
}

void* VertexBufferDx9::lock(uint32_t vertexOffset, uint32_t vertexCount)
{
	return lockBytes(vertexOffset * m_stride, vertexCount * m_stride, false);
}

void* VertexBufferDx9::lock()
{
	return lockBytes(0, m_bufferSize, true);
}

// A dynamic buffer locked whole is discarded (the device hands out fresh memory
// while it still draws from the old); a ranged lock promises not to touch what
// earlier draws of the frame use. Direct3D does not take both flags at once.
void* VertexBufferDx9::lockBytes(uint32_t offset, uint32_t size, bool whole)
{
	if (m_locked || !m_buffer)
		return nullptr;
	// Buffers are filled on the thread that builds frames while another thread draws, so the
	// device's stream is left to that thread: only its note is cleared, and its next draw binds
	// the buffer again (the device takes what was written at the draw that uses it).
	CurrentBindings::forgetVertexBuffer(this);
	DWORD flags = 0;
	if (m_dynamic)
		flags = whole ? D3DLOCK_DISCARD : D3DLOCK_NOOVERWRITE;
	void* data = nullptr;
	if (FAILED(m_buffer->Lock(offset, size, &data, flags)))
		return nullptr;
	if (!data)
	{
		m_buffer->Unlock();
		return nullptr;
	}
	m_locked = true;
	return data;
}

void VertexBufferDx9::unlock()
{
	if (m_locked)
	{
		m_buffer->Unlock();
		m_locked = false;
	}
	m_contentValid = true;
}

int32_t VertexBufferDx9::lostDevice()
{
	CurrentBindings::forgetVertexBuffer(this);
	if (!m_dynamic)
		return 0;
	if (m_locked)
		core::reportAssertion("!m_locked", "code/Render/Dx9/VertexBufferDx9", __LINE__, L"");
	m_device.release();
	m_buffer.release();
	m_contentValid = false;
	return 0;
}

int32_t VertexBufferDx9::resetDevice(IDirect3DDevice9* device)
{
	if (!m_dynamic)
		return 0;
	m_device = device;
	m_buffer.release();
	return device->CreateVertexBuffer(
		m_bufferSize, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, m_buffer.getAssignable(), nullptr);
}

}

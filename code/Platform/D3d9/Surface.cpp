/*
 * Gives three kinds of image one surface interface, with m_kind choosing the path when locking and
 * attaching. A texture level keeps no pixels and passes its locks to the shared TextureStorage, a
 * system memory surface hands out its own byte vector, and a renderbuffer can only be attached to
 * a framebuffer. Locking holds the device mutex; attach does not take it.
 */
#include "Platform/D3d9/Surface.h"

#include "Platform/D3d9/TextureStorage.h"

namespace korvane::d3d9
{

// Format, size, usage and pool are taken from the storage once, so GetDesc need not ask it again.
// The storage is held by plain pointer and must outlive the surface.
Surface::Surface(Device* device, IUnknown* container, TextureStorage* storage, UINT face, UINT level)
	: DeviceChild(device, false), m_kind(Kind::TextureLevel), m_container(container), m_storage(storage), m_face(face), m_level(level),
	  m_format(storage->format()), m_width(storage->width(level)), m_height(storage->height(level)), m_usage(storage->usage()),
	  m_pool(storage->pool())
{
}

Surface::Surface(Device* device, const FormatInfo& format, UINT width, UINT height, DWORD usage, UINT samples, bool countsForReset)
	: DeviceChild(device, countsForReset), m_kind(Kind::Renderbuffer), m_format(format), m_width(width), m_height(height), m_usage(usage),
	  m_samples(samples)
{
}

Surface::Surface(Device* device, const FormatInfo& format, UINT width, UINT height, D3DPOOL pool)
	: DeviceChild(device, pool == D3DPOOL_DEFAULT), m_kind(Kind::SystemMemory), m_format(format), m_width(width), m_height(height),
	  m_pool(pool)
{
	m_memory.assign(std::size_t(format.levelSize(width, height)), 0);
}

Surface::~Surface()
{
	if (m_renderbuffer)
		device().deleteLater(Device::GlKind::Renderbuffer, m_renderbuffer);
}

// A texture level counts its references on the container, so holding a level keeps the whole
// texture alive.
ULONG Surface::AddRef()
{
	return m_container ? m_container->AddRef() : DeviceChild::AddRef();
}

ULONG Surface::Release()
{
	return m_container ? m_container->Release() : DeviceChild::Release();
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* desc)
{
	if (!desc)
		return D3DERR_INVALIDCALL;
	desc->Format = m_format.format;
	desc->Type = D3DRTYPE_SURFACE;
	desc->Usage = m_usage;
	desc->Pool = m_pool;
	desc->MultiSampleType = D3DMULTISAMPLE_TYPE(m_samples);
	desc->MultiSampleQuality = 0;
	desc->Width = m_width;
	desc->Height = m_height;
	return D3D_OK;
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
	if (!locked)
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(device().mutex());
	if (m_kind == Kind::TextureLevel)
	{
		void* bits = nullptr;
		HRESULT hr = m_storage->lock(m_face, m_level, &bits, &locked->Pitch, nullptr);
		if (FAILED(hr))
			return hr;
		locked->pBits = bits;
	}
	else if (m_kind == Kind::SystemMemory)
	{
		if (m_locked)
			return D3DERR_INVALIDCALL;
		m_locked = true;
		locked->Pitch = INT(pitch());
		locked->pBits = m_memory.data();
	}
	else
		return D3DERR_INVALIDCALL; // render targets here are not lockable
	// Only the top left corner matters, counted in whole blocks: with blockEdge 4, blockBytes 8
	// and pitch 256, left 8 and top 4 give 1 * 256 + 2 * 8 = 272 bytes.
	if (rect)
	{
		UINT edge = m_format.blockEdge;
		locked->pBits = static_cast<BYTE*>(locked->pBits) + std::size_t(rect->top / LONG(edge)) * UINT(locked->Pitch) +
			std::size_t(rect->left / LONG(edge)) * m_format.blockBytes;
	}
	return D3D_OK;
}

HRESULT Surface::UnlockRect()
{
	std::lock_guard lock(device().mutex());
	if (m_kind == Kind::TextureLevel)
		return m_storage->unlock(m_face, m_level);
	if (m_kind == Kind::SystemMemory && m_locked)
	{
		m_locked = false;
		return D3D_OK;
	}
	return D3DERR_INVALIDCALL;
}

void Surface::attach(GLuint framebuffer, GLenum attachment)
{
	GlApi& gl = device().gl();
	if (m_kind == Kind::TextureLevel)
	{
		GLuint texture = m_storage->texture(device());
		// A cube face is picked as a layer; NamedFramebufferTexture would attach all six faces as
		// one layered image.
		if (m_storage->kind() == TextureStorage::Kind::Cube)
			gl.NamedFramebufferTextureLayer(framebuffer, attachment, texture, GLint(m_level), GLint(m_face));
		else
			gl.NamedFramebufferTexture(framebuffer, attachment, texture, GLint(m_level));
		return;
	}
	if (m_kind == Kind::Renderbuffer)
	{
		// The storage is made on the first attach, since the constructor makes no GL calls; 0
		// samples gives a single-sampled buffer.
		if (!m_renderbuffer)
		{
			gl.CreateRenderbuffers(1, &m_renderbuffer);
			gl.NamedRenderbufferStorageMultisample(m_renderbuffer, GLsizei(m_samples), m_format.internalFormat, GLsizei(m_width),
				GLsizei(m_height));
		}
		gl.NamedFramebufferRenderbuffer(framebuffer, attachment, GL_RENDERBUFFER, m_renderbuffer);
	}
}

}

#pragma once

#include "Platform/D3d9/DeviceChild.h"
#include "Platform/D3d9/Formats.h"

#include <vector>

namespace korvane::d3d9
{

class TextureStorage;

// A surface: a level (and face) of a texture, a render target or depth-stencil
// surface of its own (an OpenGL renderbuffer, multisampled or not), or an
// image in system memory. A texture's surfaces share the texture's references.
class Surface final : public DeviceChild<IDirect3DSurface9>
{
public:
	enum class Kind
	{
		TextureLevel,
		Renderbuffer,
		SystemMemory
	};

	Surface(Device* device, IUnknown* container, TextureStorage* storage, UINT face, UINT level);
	Surface(Device* device, const FormatInfo& format, UINT width, UINT height, DWORD usage, UINT samples, bool countsForReset);
	Surface(Device* device, const FormatInfo& format, UINT width, UINT height, D3DPOOL pool);
	~Surface() override;

	ULONG AddRef() override;
	ULONG Release() override;
	D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
	HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
	HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
	HRESULT UnlockRect() override;

	Kind kind() const { return m_kind; }
	const FormatInfo& format() const { return m_format; }
	UINT width() const { return m_width; }
	UINT height() const { return m_height; }
	UINT samples() const { return m_samples; }
	BYTE* memory() { return m_memory.data(); }
	UINT pitch() const { return m_format.rowPitch(m_width); }

	// Attaches the surface to a framebuffer; needs the context.
	void attach(GLuint framebuffer, GLenum attachment);

private:
	Kind m_kind;
	IUnknown* m_container = nullptr;
	TextureStorage* m_storage = nullptr;
	UINT m_face = 0;
	UINT m_level = 0;
	const FormatInfo& m_format;
	UINT m_width;
	UINT m_height;
	DWORD m_usage = 0;
	D3DPOOL m_pool = D3DPOOL_DEFAULT;
	UINT m_samples = 0;
	GLuint m_renderbuffer = 0;
	std::vector<BYTE> m_memory;
	bool m_locked = false;
};

}

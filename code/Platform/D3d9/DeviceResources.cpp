/*
 * Creates the device's resources, copies between surfaces and runs event queries. Textures,
 * buffers and surfaces share one path: refuse a null out-pointer, clear it, check the arguments,
 * then construct the object under the device lock. StretchRect and GetRenderTargetData attach
 * their surfaces to framebuffers kept for such copies and detach them afterwards. issueQuery
 * replaces a fence, and pollQuery later asks whether the GPU has reached it. Methods here that
 * call OpenGL take the context first and the device lock second.
 */
#include "Platform/D3d9/Device.h"
#include "Platform/D3d9/DeviceInternal.h"

#include "Platform/D3d9/CubeTexture.h"
#include "Platform/D3d9/Direct3D9.h"
#include "Platform/D3d9/Formats.h"
#include "Platform/D3d9/IndexBuffer.h"
#include "Platform/D3d9/PixelShader.h"
#include "Platform/D3d9/Query.h"
#include "Platform/D3d9/ShaderCompiler.h"
#include "Platform/D3d9/Surface.h"
#include "Platform/D3d9/SwapChain.h"
#include "Platform/D3d9/Texture.h"
#include "Platform/D3d9/VertexBuffer.h"
#include "Platform/D3d9/VertexDeclaration.h"
#include "Platform/D3d9/VertexShader.h"
#include "Platform/D3d9/VolumeTexture.h"
#include "Platform/Win32/Win32Window.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <algorithm>
#include <atomic>
#include <cstring>

namespace korvane::d3d9
{

using namespace detail;

// ---------------------------------------------------------------------------
// Resources

HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
	IDirect3DTexture9** texture, HANDLE* sharedHandle)
{
	if (!texture)
		return D3DERR_INVALIDCALL;
	*texture = nullptr;
	const FormatInfo* info = formatInfo(format);
	// The null test on info comes first because the later ones read through it. Sizes of 0 are
	// refused before they can reach fullMipCount.
	if (!info || !info->texture || width == 0 || height == 0 || sharedHandle || pool == D3DPOOL_SCRATCH)
		return D3DERR_INVALIDCALL;
	// The usage bit alone isn't enough: a render target texture has to be in the default pool and
	// have a format that can be rendered to.
	if ((usage & D3DUSAGE_RENDERTARGET) && (pool != D3DPOOL_DEFAULT || !info->renderTarget))
		return D3DERR_INVALIDCALL;
	if ((usage & D3DUSAGE_DEPTHSTENCIL) || ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED))
		return D3DERR_INVALIDCALL;
	// levels is changed in place: 0 becomes the full chain, so the constructor below gets the real
	// count.
	if (!mipLevels(levels, fullMipCount(width, height, 1)))
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(m_mutex);
	*texture = new Texture(this, *info, width, height, levels, usage, pool);
	return D3D_OK;
}

// Volumes are refused as render targets and depth-stencil surfaces whatever the pool, and depth
// takes part in the size of the full mip chain along with width and height.
HRESULT Device::CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
	IDirect3DVolumeTexture9** texture, HANDLE* sharedHandle)
{
	if (!texture)
		return D3DERR_INVALIDCALL;
	*texture = nullptr;
	const FormatInfo* info = formatInfo(format);
	if (!info || !info->texture || width == 0 || height == 0 || depth == 0 || sharedHandle || pool == D3DPOOL_SCRATCH ||
		(usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)))
		return D3DERR_INVALIDCALL;
	if (!mipLevels(levels, fullMipCount(width, height, depth)))
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(m_mutex);
	*texture = new VolumeTexture(this, *info, width, height, depth, levels, usage, pool);
	return D3D_OK;
}

// One edge length stands for both width and height, in the size check as well as in the mip count,
// because cube faces are square.
HRESULT Device::CreateCubeTexture(UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
	IDirect3DCubeTexture9** texture, HANDLE* sharedHandle)
{
	if (!texture)
		return D3DERR_INVALIDCALL;
	*texture = nullptr;
	const FormatInfo* info = formatInfo(format);
	if (!info || !info->texture || edgeLength == 0 || sharedHandle || pool == D3DPOOL_SCRATCH || (usage & D3DUSAGE_DEPTHSTENCIL))
		return D3DERR_INVALIDCALL;
	if ((usage & D3DUSAGE_RENDERTARGET) && (pool != D3DPOOL_DEFAULT || !info->renderTarget))
		return D3DERR_INVALIDCALL;
	if (!mipLevels(levels, fullMipCount(edgeLength, edgeLength, 1)))
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(m_mutex);
	*texture = new CubeTexture(this, *info, edgeLength, levels, usage, pool);
	return D3D_OK;
}

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
	HANDLE* sharedHandle)
{
	if (!buffer)
		return D3DERR_INVALIDCALL;
	*buffer = nullptr;
	if (!bufferArguments(length, usage, pool, sharedHandle))
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(m_mutex);
	*buffer = new VertexBuffer(this, length, usage, fvf, pool);
	return D3D_OK;
}

HRESULT Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9** buffer,
	HANDLE* sharedHandle)
{
	if (!buffer)
		return D3DERR_INVALIDCALL;
	*buffer = nullptr;
	// The format of an index buffer is the size of one index, so just the 16-bit and 32-bit index
	// formats pass.
	if (!bufferArguments(length, usage, pool, sharedHandle) || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(m_mutex);
	*buffer = new IndexBuffer(this, length, usage, format, pool);
	return D3D_OK;
}

HRESULT Device::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample, DWORD quality,
	BOOL lockable, IDirect3DSurface9** surface, HANDLE* sharedHandle)
{
	return createTargetSurface(width, height, format, multiSample, quality, D3DUSAGE_RENDERTARGET, surface, sharedHandle);
}

HRESULT Device::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample, DWORD quality,
	BOOL discard, IDirect3DSurface9** surface, HANDLE* sharedHandle)
{
	return createTargetSurface(width, height, format, multiSample, quality, D3DUSAGE_DEPTHSTENCIL, surface, sharedHandle);
}

// A render target or depth-stencil surface of its own: `usage` says which.
HRESULT Device::createTargetSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample, DWORD quality,
	DWORD usage, IDirect3DSurface9** surface, HANDLE* sharedHandle)
{
	if (!surface)
		return D3DERR_INVALIDCALL;
	*surface = nullptr;
	const FormatInfo* info = formatInfo(format);
	// usage is compared as a whole value and not as a bit mask, so callers have to pass exactly
	// one of the two flags, as the two methods above do.
	bool fits = info && (usage == D3DUSAGE_DEPTHSTENCIL ? info->depth : info->renderTarget);
	// The enumeration's value is the sample count: 0 is none and 4 is four samples. The value 1 is
	// D3DMULTISAMPLE_NONMASKABLE, which names no count, so it is refused.
	if (!fits || width == 0 || height == 0 || sharedHandle || multiSample == 1 || int(multiSample) > m_maxSamples || quality > 0)
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(m_mutex);
	*surface = new Surface(this, *info, width, height, usage, UINT(multiSample), true);
	return D3D_OK;
}

HRESULT Device::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool, IDirect3DSurface9** surface,
	HANDLE* sharedHandle)
{
	if (!surface)
		return D3DERR_INVALIDCALL;
	*surface = nullptr;
	const FormatInfo* info = formatInfo(format);
	// The managed pool is refused here, while D3DPOOL_SCRATCH is accepted, the reverse of what
	// CreateTexture does with these two.
	if (!info || info->depth || width == 0 || height == 0 || sharedHandle || pool == D3DPOOL_MANAGED)
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(m_mutex);
	*surface = new Surface(this, *info, width, height, pool);
	return D3D_OK;
}

HRESULT Device::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest, const RECT* destRect,
	D3DTEXTUREFILTERTYPE filter)
{
	Surface* from = internal<Surface>(source);
	Surface* to = internal<Surface>(dest);
	// Both surfaces get attached to framebuffers below, so system memory surfaces are refused.
	// Null and foreign pointers have both become null by now, and depth can't be copied to colour
	// or back.
	if (!from || !to || from == to || from->kind() == Surface::Kind::SystemMemory || to->kind() == Surface::Kind::SystemMemory ||
		from->format().depth != to->format().depth)
		return D3DERR_INVALIDCALL;
	RECT s = sourceRect ? *sourceRect : RECT { 0, 0, LONG(from->width()), LONG(from->height()) };
	RECT d = destRect ? *destRect : RECT { 0, 0, LONG(to->width()), LONG(to->height()) };
	// A multisampled source is resolved, which needs equal rectangles.
	if (from->samples() > 0 && (s.right - s.left != d.right - d.left || s.bottom - s.top != d.bottom - d.top))
		return D3DERR_INVALIDCALL;
	// The context comes before the device lock, as in the other methods that need both. Taking
	// them the other way round in one place could leave two threads waiting for each other.
	ContextScope context(*this);
	std::lock_guard lock(m_mutex);
	bool depth = from->format().depth;
	// A format with stencil is attached at the combined point, and the mask below then names both
	// buffers, so a single blit copies depth and stencil together.
	GLenum attachment = depth ? (from->format().stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT) : GL_COLOR_ATTACHMENT0;
	from->attach(m_readFramebuffer, attachment);
	to->attach(m_writeFramebuffer, attachment);
	GLbitfield mask = depth ? (GL_DEPTH_BUFFER_BIT | (from->format().stencil ? GL_STENCIL_BUFFER_BIT : 0)) : GL_COLOR_BUFFER_BIT;
	// OpenGL refuses a linear filter when depth or stencil is in the mask, so the caller's filter
	// counts for colour alone. Filters other than D3DTEXF_LINEAR become nearest.
	m_gl.BlitNamedFramebuffer(m_readFramebuffer, m_writeFramebuffer, s.left, s.top, s.right, s.bottom, d.left, d.top, d.right, d.bottom,
		mask, (filter == D3DTEXF_LINEAR && !depth) ? GL_LINEAR : GL_NEAREST);
	// The two framebuffers are used again for other surfaces. An attachment left behind could make
	// a later copy incomplete, for example when a colour copy with another sample count follows a
	// depth copy.
	m_gl.NamedFramebufferRenderbuffer(m_readFramebuffer, attachment, GL_RENDERBUFFER, 0);
	m_gl.NamedFramebufferRenderbuffer(m_writeFramebuffer, attachment, GL_RENDERBUFFER, 0);
	return D3D_OK;
}

HRESULT Device::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destSurface)
{
	Surface* from = internal<Surface>(renderTarget);
	Surface* to = internal<Surface>(destSurface);
	// The pixels are read back without scaling or conversion, so size and format have to be equal,
	// and a multisampled source has to be resolved with StretchRect first.
	if (!from || !to || from->kind() == Surface::Kind::SystemMemory || to->kind() != Surface::Kind::SystemMemory || from->samples() > 0 ||
		from->format().depth || from->format().compressed || from->width() != to->width() || from->height() != to->height() ||
		from->format().format != to->format().format)
		return D3DERR_INVALIDCALL;
	ContextScope context(*this);
	std::lock_guard lock(m_mutex);
	from->attach(m_readFramebuffer, GL_COLOR_ATTACHMENT0);
	// ReadPixels has no form that names a framebuffer, unlike the blit above, so the read binding
	// is set for the call and put back to 0 after it.
	m_gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_readFramebuffer);
	// Writes straight into the destination's memory and returns once the data is there, so it
	// waits for the GPU to finish rendering to the source.
	m_gl.ReadPixels(0, 0, GLsizei(from->width()), GLsizei(from->height()), from->format().dataFormat, from->format().dataType, to->memory());
	m_gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
	m_gl.NamedFramebufferRenderbuffer(m_readFramebuffer, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
	return D3D_OK;
}


// ---------------------------------------------------------------------------
// Queries

HRESULT Device::CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query)
{
	// The type is tested before the pointer, so a call with null gets the true answer for the type
	// it asks about.
	if (type != D3DQUERYTYPE_EVENT)
		return D3DERR_NOTAVAILABLE;
	if (!query)
		return D3D_OK; // a null out-pointer asks whether the type is supported
	std::lock_guard lock(m_mutex);
	*query = new Query(this);
	return D3D_OK;
}

HRESULT Device::issueQuery(std::uintptr_t& sync)
{
	ContextScope context(*this);
	std::lock_guard lock(m_mutex);
	// sync holds the fence as an integer, with 0 for none. The old fence is deleted before it is
	// overwritten, so issuing a query again doesn't leak it.
	if (sync)
		m_gl.DeleteSync(reinterpret_cast<GLsync>(sync));
	sync = reinterpret_cast<std::uintptr_t>(m_gl.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0));
	return D3D_OK;
}

// Returns S_OK once the fence is reached and S_FALSE while it is pending.
HRESULT Device::pollQuery(std::uintptr_t sync, bool flush)
{
	ContextScope context(*this);
	const GLsync fence = reinterpret_cast<GLsync>(sync);
	GLenum status;
	{
		std::lock_guard lock(m_mutex);
		// A timeout of 0 makes this a plain test. The flush bit sends the fence to the GPU if it
		// is still queued; without a flush somewhere it might never be signaled.
		status = m_gl.ClientWaitSync(fence, flush ? GL_SYNC_FLUSH_COMMANDS_BIT : 0, 0);
	}
	// Callers poll until the fence is reached. Binding the context for every poll (a system
	// call each way) cost more than the frame itself, so while no other thread asks for the
	// context this poll waits for the fence with the context kept bound, for a short slice that
	// keeps it a poll. The device lock is not needed: the fence is only deleted by a thread that
	// holds the context.
	const auto until = std::chrono::steady_clock::now() + PollSlice;
	// Waits in short steps so that a request for the context from another thread is noticed
	// between them, before the whole slice is over.
	while (status == GL_TIMEOUT_EXPIRED && !contextWanted() && std::chrono::steady_clock::now() < until)
		status = m_gl.ClientWaitSync(fence, 0, PollStepNanoseconds);
	// A failed wait counts as reached, so a caller that polls in a loop gets out instead of
	// spinning forever.
	return (status == GL_ALREADY_SIGNALED || status == GL_CONDITION_SATISFIED || status == GL_WAIT_FAILED) ? S_OK : S_FALSE;
}

}

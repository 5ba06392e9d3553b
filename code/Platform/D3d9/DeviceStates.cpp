/*
 * Records the device's state and gives it back: targets, viewport, render and sampler states,
 * textures, shaders, constants and the vertex input. Setters check their arguments and store the
 * value under the device lock, some also raising a dirty flag or a version, with no OpenGL call in
 * their own code. BeginScene, EndScene and Clear do need the OpenGL context: a scene holds it from
 * BeginScene to EndScene on one thread, and Clear takes it for its own duration. Getters of bound
 * objects add a reference that the caller has to release.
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

#include <algorithm>
#include <atomic>
#include <cstring>

namespace korvane::d3d9
{

using namespace detail;

// ---------------------------------------------------------------------------
// Targets, scene, clear, states

HRESULT Device::SetRenderTarget(DWORD index, IDirect3DSurface9* renderTarget)
{
	countCall(DeviceCall::SetRenderTarget);
	Surface* surface = internal<Surface>(renderTarget);
	// There is one colour target, index 0, and it can't be unbound: null fails the same test as a
	// foreign surface.
	if (index != 0 || !surface || surface->kind() == Surface::Kind::SystemMemory || surface->format().depth)
		return D3DERR_INVALIDCALL;
	D3DSURFACE_DESC desc;
	surface->GetDesc(&desc);
	// The kind alone doesn't tell whether a surface may be rendered to, so the usage from its
	// description decides.
	if (!(desc.Usage & D3DUSAGE_RENDERTARGET))
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(m_mutex);
	m_renderTarget.reset(surface);
	// Setting render target 0 makes the viewport the whole target, as in Direct3D 9.
	m_viewport = { 0, 0, surface->width(), surface->height(), 0.0f, 1.0f };
	// Nothing is bound here. The flags record that the framebuffer and the states, which include
	// the new viewport, have to be applied again.
	m_framebufferDirty = true;
	m_statesDirty = true;
	return D3D_OK;
}

HRESULT Device::GetRenderTarget(DWORD index, IDirect3DSurface9** renderTarget)
{
	if (!renderTarget || index != 0)
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(m_mutex);
	*renderTarget = m_renderTarget.get();
	// On D3DERR_NOTFOUND the caller's pointer has already been set to null.
	if (!*renderTarget)
		return D3DERR_NOTFOUND;
	(*renderTarget)->AddRef();
	return D3D_OK;
}

HRESULT Device::SetDepthStencilSurface(IDirect3DSurface9* depthStencil)
{
	countCall(DeviceCall::SetDepthStencilSurface);
	Surface* surface = internal<Surface>(depthStencil);
	// Null is valid here and unbinds the surface, so the refusal applies to a non-null pointer
	// that is foreign or has no depth format.
	if (depthStencil && (!surface || !surface->format().depth))
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(m_mutex);
	m_depthStencil.reset(surface);
	m_framebufferDirty = true;
	return D3D_OK;
}

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface9** depthStencil)
{
	if (!depthStencil)
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(m_mutex);
	*depthStencil = m_depthStencil.get();
	if (!*depthStencil)
		return D3DERR_NOTFOUND;
	(*depthStencil)->AddRef();
	return D3D_OK;
}

HRESULT Device::BeginScene()
{
	// Acquired by hand and not through a ContextScope, because the context has to stay with this
	// thread after the call returns, until EndScene.
	acquireContext();
	std::lock_guard lock(m_mutex);
	if (m_inScene)
	{
		// A second BeginScene undoes its own acquire, so one acquire stays outstanding for the
		// open scene, and EndScene's single release matches it.
		releaseContext();
		return D3DERR_INVALIDCALL;
	}
	m_inScene = true;
	return D3D_OK;
}

HRESULT Device::EndScene()
{
	{
		// Ownership is checked first, because a thread without the context must neither flush it
		// nor release it. This lock is dropped before the device lock is taken, so the two are not
		// held together here.
		std::lock_guard contextLock(m_contextMutex);
		if (m_contextOwner != std::this_thread::get_id())
			return D3DERR_INVALIDCALL; // the scene belongs to another thread
	}
	{
		std::lock_guard lock(m_mutex);
		if (!m_inScene)
			return D3DERR_INVALIDCALL;
		m_inScene = false;
		// Sends the scene's commands on their way while the context is still held, as OpenGL may
		// otherwise keep them queued.
		m_gl.Flush();
	}
	// Comes after the device lock is gone, the reverse of the order in BeginScene.
	releaseContext();
	return D3D_OK;
}

HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil)
{
	// Flags outside the three known ones are refused, but a value of 0 passes and clears nothing.
	if ((count && !rects) || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)))
		return D3DERR_INVALIDCALL;
	ContextScope context(*this);
	std::lock_guard lock(m_mutex);
	// Direct3D 9 clears nothing when depth or stencil is asked for without a
	// depth-stencil surface. A stencil clear of a format without stencil only
	// drops the stencil part, so the frame's usual clear keeps working.
	// The same holds for a depth-stencil surface that cannot be attached beside
	// the target (see depthStencilUsable).
	if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depthStencilUsable())
		return D3DERR_INVALIDCALL;
	if (!bindFramebuffer())
		return D3DERR_INVALIDCALL;
	std::vector<D3DRECT> areas;
	// With a count of 0 the rectangles are ignored, even if the pointer isn't null, and the whole
	// target is the area. The viewport still cuts it down below.
	if (count == 0)
		areas.push_back({ 0, 0, LONG(currentTargetWidth()), LONG(currentTargetHeight()) });
	else
		areas.assign(rects, rects + count);
	float rgba[4];
	colorToFloats(color, rgba);
	// Keeps the low 8 bits, so 0x1FF clears to 0xFF.
	GLint stencilValue = GLint(stencil & 0xFF);
	bool clearColor = (flags & D3DCLEAR_TARGET) && m_renderTarget;
	bool clearDepth = (flags & D3DCLEAR_ZBUFFER) != 0;
	// m_depthStencil is read only when a stencil clear was asked for, and then depthStencilUsable
	// has already passed above.
	bool clearStencil = (flags & D3DCLEAR_STENCIL) && m_depthStencil->format().stencil;
	// Clears ignore the write masks and stay inside the viewport.
	m_gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
	m_gl.DepthMask(GL_TRUE);
	m_gl.StencilMask(0xFF);
	// OpenGL clears obey the scissor rectangle but not the viewport, so the scissor has to carry
	// both the caller's area and the viewport's limits.
	m_gl.Enable(GL_SCISSOR_TEST);
	for (const D3DRECT& area : areas)
	{
		// Intersects the area with the viewport. With a viewport at 100, 50 of size 200 x 100, an
		// area from 0, 0 to 150, 80 becomes 100, 50 to 150, 80, a scissor of 50 x 30.
		LONG left = std::max<LONG>(area.x1, LONG(m_viewport.X));
		LONG top = std::max<LONG>(area.y1, LONG(m_viewport.Y));
		LONG right = std::min<LONG>(area.x2, LONG(m_viewport.X + m_viewport.Width));
		LONG bottom = std::min<LONG>(area.y2, LONG(m_viewport.Y + m_viewport.Height));
		// An area outside the viewport has nothing to clear, and its negative size would be an
		// OpenGL error in Scissor.
		if (right <= left || bottom <= top)
			continue;
		m_gl.Scissor(left, top, right - left, bottom - top);
		if (clearColor)
			m_gl.ClearNamedFramebufferfv(m_framebuffer, GL_COLOR, 0, rgba);
		// Depth and stencil are cleared in one call when both are wanted; otherwise the part not
		// asked for keeps its contents.
		if (clearDepth && clearStencil)
			m_gl.ClearNamedFramebufferfi(m_framebuffer, GL_DEPTH_STENCIL, 0, z, stencilValue);
		else if (clearDepth)
			m_gl.ClearNamedFramebufferfv(m_framebuffer, GL_DEPTH, 0, &z);
		else if (clearStencil)
			m_gl.ClearNamedFramebufferiv(m_framebuffer, GL_STENCIL, 0, &stencilValue);
	}
	// Left on, the last rectangle could also clip later work such as the blit in StretchRect.
	m_gl.Disable(GL_SCISSOR_TEST);
	// The write masks and the scissor test were overwritten above, so the recorded states have to
	// be applied again before they hold.
	m_statesDirty = true;
	return D3D_OK;
}

HRESULT Device::SetViewport(const D3DVIEWPORT9* viewport)
{
	countCall(DeviceCall::SetViewport);
	if (!viewport)
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(m_mutex);
	// Stored as given, with no check against the target's size. A later SetRenderTarget replaces
	// it with the full target.
	m_viewport = *viewport;
	m_statesDirty = true;
	return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT9* viewport)
{
	if (!viewport)
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(m_mutex);
	*viewport = m_viewport;
	return D3D_OK;
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
	countCall(DeviceCall::SetRenderState);
	// The state is used directly as an index, so this bound protects the array. States below 256
	// are stored whether or not they have a meaning, and GetRenderState returns them unchanged.
	if (DWORD(state) >= 256)
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(m_mutex);
	m_renderStates[state] = value;
	m_statesDirty = true;
	return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value)
{
	if (DWORD(state) >= 256 || !value)
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(m_mutex);
	*value = m_renderStates[state];
	return D3D_OK;
}

// Packs Direct3D's two separate sampler ranges into one: pixel samplers 0 to 15 keep their number
// and the vertex samplers follow from 16, so D3DVERTEXTEXTURESAMPLER0 + 2 is slot 18. Anything
// else gives -1, which callers have to refuse before indexing.
int Device::samplerSlot(DWORD stage)
{
	if (stage < 16)
		return int(stage);
	if (stage >= D3DVERTEXTEXTURESAMPLER0 && stage < D3DVERTEXTEXTURESAMPLER0 + 8)
		return 16 + int(stage - D3DVERTEXTEXTURESAMPLER0);
	return -1;
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture)
{
	countCall(DeviceCall::SetTexture);
	int slot = samplerSlot(stage);
	// Null unbinds the slot. Another pointer has to be one of the layer's three texture classes,
	// which storageOf finds out.
	if (slot < 0 || (texture && !storageOf(texture)))
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(m_mutex);
	m_textures[slot].reset(texture);
	return D3D_OK;
}

HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture)
{
	int slot = samplerSlot(stage);
	if (slot < 0)
		return D3DERR_INVALIDCALL;
	return getBound(m_mutex, m_textures[slot], texture);
}

HRESULT Device::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value)
{
	countCall(DeviceCall::SetSamplerState);
	int slot = samplerSlot(sampler);
	// The sampler state types run from 1 to 13 and index the slot's row directly, so the limits
	// guard the array as well as the meaning.
	if (slot < 0 || type < 1 || type > 13)
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(m_mutex);
	m_samplerStates[slot][type] = value;
	// Marked per slot, so a change to one sampler doesn't mark the others.
	m_samplerDirty[slot] = true;
	return D3D_OK;
}

HRESULT Device::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value)
{
	int slot = samplerSlot(sampler);
	if (slot < 0 || type < 1 || type > 13 || !value)
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(m_mutex);
	*value = m_samplerStates[slot][type];
	return D3D_OK;
}


// ---------------------------------------------------------------------------
// Declarations, shaders, streams, constants

HRESULT Device::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** declaration)
{
	if (!elements || !declaration)
		return D3DERR_INVALIDCALL;
	*declaration = nullptr;
	UINT count = 0;
	for (const D3DVERTEXELEMENT9* e = elements; e->Stream != 0xFF; ++e, ++count)
	{
		AttributeFormat format;
		// The length is tested before the element is judged, so a list without its end marker is
		// given up at element 65: MAXD3DDECLLENGTH is 64, not counting the marker.
		if (count >= MAXD3DDECLLENGTH || !attributeFormat(e->Type, format) || e->Usage > D3DDECLUSAGE_SAMPLE)
			return D3DERR_INVALIDCALL;
	}
	std::lock_guard lock(m_mutex);
	*declaration = new VertexDeclaration(this, elements);
	return D3D_OK;
}

HRESULT Device::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration)
{
	countCall(DeviceCall::SetVertexDeclaration);
	std::lock_guard lock(m_mutex);
	// setBound locks m_mutex a second time, which works because it is recursive. The outer lock
	// keeps the declaration and m_fvf changing as one step for other threads.
	HRESULT hr = setBound(m_mutex, m_declaration, declaration);
	if (SUCCEEDED(hr))
		m_fvf = 0;
	return hr;
}

HRESULT Device::GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration)
{
	return getBound(m_mutex, m_declaration, declaration);
}

HRESULT Device::SetFVF(DWORD fvf)
{
	std::vector<D3DVERTEXELEMENT9> elements;
	if (!VertexDeclaration::fromFvf(fvf, elements))
		return D3DERR_INVALIDCALL;
	// The constructor gets a bare pointer without a length, so the list needs its end marker.
	elements.push_back(D3DDECL_END());
	std::lock_guard lock(m_mutex);
	// Setting the same FVF again reuses the declaration made before, so repeated calls don't
	// create a new object.
	if (fvf != m_fvf || !m_fvfDeclaration)
	{
		VertexDeclaration* declaration = new VertexDeclaration(this, elements.data());
		m_fvfDeclaration.attach(declaration);
	}
	m_declaration = m_fvfDeclaration;
	m_fvf = fvf;
	return D3D_OK;
}

HRESULT Device::GetFVF(DWORD* fvf)
{
	if (!fvf)
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(m_mutex);
	*fvf = m_fvf;
	return D3D_OK;
}

HRESULT Device::CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader)
{
	return createShader<VertexShader>(this, ShaderCode::Vertex, function, shader);
}

HRESULT Device::SetVertexShader(IDirect3DVertexShader9* shader)
{
	countCall(DeviceCall::SetVertexShader);
	return setBound(m_mutex, m_vertexShader, shader);
}

HRESULT Device::GetVertexShader(IDirect3DVertexShader9** shader)
{
	return getBound(m_mutex, m_vertexShader, shader);
}

HRESULT Device::SetVertexShaderConstantF(UINT startRegister, const float* data, UINT vector4fCount)
{
	countCall(DeviceCall::SetVertexShaderConstantF);
	// Passes the vertex registers and their own version to the helper shared with pixel shaders,
	// so a change on one side leaves the other side's version alone.
	return setConstants(m_vertexConstants, VertexConstants, m_vertexConstantVersion, startRegister, data, vector4fCount);
}

HRESULT Device::GetVertexShaderConstantF(UINT startRegister, float* data, UINT vector4fCount)
{
	return getConstants(m_vertexConstants, VertexConstants, startRegister, data, vector4fCount);
}

HRESULT Device::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offsetInBytes, UINT stride)
{
	countCall(DeviceCall::SetStreamSource);
	VertexBuffer* b = internal<VertexBuffer>(buffer);
	// One stream is supported, number 0. A null buffer is accepted and unbinds it, while the
	// offset and stride are stored all the same.
	if (stream != 0 || (buffer && !b))
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(m_mutex);
	m_stream.reset(b);
	m_streamOffset = offsetInBytes;
	m_streamStride = stride;
	return D3D_OK;
}

HRESULT Device::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offsetInBytes, UINT* stride)
{
	if (stream != 0 || !buffer || !offsetInBytes || !stride)
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(m_mutex);
	*buffer = m_stream.get();
	if (*buffer)
		(*buffer)->AddRef();
	*offsetInBytes = m_streamOffset;
	*stride = m_streamStride;
	return D3D_OK;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer9* indexData)
{
	countCall(DeviceCall::SetIndices);
	return setBound(m_mutex, m_indices, indexData);
}

HRESULT Device::GetIndices(IDirect3DIndexBuffer9** indexData)
{
	return getBound(m_mutex, m_indices, indexData);
}

HRESULT Device::CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader)
{
	return createShader<PixelShader>(this, ShaderCode::Pixel, function, shader);
}

HRESULT Device::SetPixelShader(IDirect3DPixelShader9* shader)
{
	countCall(DeviceCall::SetPixelShader);
	return setBound(m_mutex, m_pixelShader, shader);
}

HRESULT Device::GetPixelShader(IDirect3DPixelShader9** shader)
{
	return getBound(m_mutex, m_pixelShader, shader);
}

HRESULT Device::SetPixelShaderConstantF(UINT startRegister, const float* data, UINT vector4fCount)
{
	countCall(DeviceCall::SetPixelShaderConstantF);
	return setConstants(m_pixelConstants, PixelConstants, m_pixelConstantVersion, startRegister, data, vector4fCount);
}

HRESULT Device::GetPixelShaderConstantF(UINT startRegister, float* data, UINT vector4fCount)
{
	return getConstants(m_pixelConstants, PixelConstants, startRegister, data, vector4fCount);
}

HRESULT Device::setConstants(float (*registers)[4], UINT count, std::uint64_t& version, UINT start, const float* data, UINT vectors)
{
	if (!constantRange(count, start, data, vectors))
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(m_mutex);
	// A register is four floats, 16 bytes: start 4 with 3 vectors copies 48 bytes into registers 4
	// to 6. constantRange has made sure that they exist.
	std::memcpy(registers[start], data, std::size_t(vectors) * 16);
	// Goes up with each accepted call, even if the values are the same, so comparing versions
	// shows that a write took place and not that the data differs.
	++version;
	return D3D_OK;
}

HRESULT Device::getConstants(const float (*registers)[4], UINT count, UINT start, float* data, UINT vectors)
{
	// Uses the same range rule as setConstants, so whatever could be written can be read back.
	// Reading leaves the version alone.
	if (!constantRange(count, start, data, vectors))
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(m_mutex);
	std::memcpy(data, registers[start], std::size_t(vectors) * 16);
	return D3D_OK;
}

}

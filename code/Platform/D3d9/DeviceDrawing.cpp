/*
 * Turns the device's recorded Direct3D 9 state into OpenGL state and issues the draw calls. The
 * public draw methods either go through draw() or, for vertices in user memory, upload them first;
 * both then call prepareDraw, set up the vertex input and draw. prepareDraw binds the framebuffer,
 * programs, constants, render states and textures, in that order, and its failure fails the draw.
 * Dirty flags shared with the rest of the device let the framebuffer, render states and samplers
 * be skipped when unchanged. The helpers expect the calling thread to hold both the OpenGL context
 * and the device lock.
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
// Drawing

UINT Device::currentTargetWidth() const
{
	// With no target the size is 1 rather than 0, which keeps the reciprocals taken in prepareDraw
	// finite.
	return m_renderTarget ? m_renderTarget->width() : 1;
}

UINT Device::currentTargetHeight() const
{
	return m_renderTarget ? m_renderTarget->height() : 1;
}

// A null surface detaches whatever the attachment point held, so a surface from an earlier binding
// cannot linger there.
void Device::attachSurface(GLuint framebuffer, GLenum attachment, Surface* surface)
{
	if (surface)
		surface->attach(framebuffer, attachment);
	else
		m_gl.NamedFramebufferRenderbuffer(framebuffer, attachment, GL_RENDERBUFFER, 0);
}

// A depth-stencil surface whose sample count differs from the render target's
// cannot share a framebuffer with it in OpenGL (the framebuffer would be
// incomplete and every clear and draw would do nothing). Direct3D 9 draws
// such a pair anyway, so the target is drawn into without depth and stencil.
bool Device::depthStencilUsable() const
{
	return m_depthStencil && (!m_renderTarget || m_depthStencil->samples() == m_renderTarget->samples());
}

// False when the framebuffer cannot be drawn into: the caller fails its call.
bool Device::bindFramebuffer()
{
	m_gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_framebuffer);
	// The completeness check runs only after an attachment change, so code that replaces the
	// render target or depth-stencil must set the flag; otherwise draws keep going to the old
	// surfaces.
	if (!m_framebufferDirty)
		return m_framebufferComplete;
	attachSurface(m_framebuffer, GL_COLOR_ATTACHMENT0, m_renderTarget.get());
	// Depth and stencil are both detached first. A depth-only surface fills just the depth
	// attachment, and without this step the stencil of the previous surface would stay attached
	// beside it.
	m_gl.NamedFramebufferRenderbuffer(m_framebuffer, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
	if (depthStencilUsable())
		attachSurface(m_framebuffer, m_depthStencil->format().stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
			m_depthStencil.get());
	m_framebufferComplete =
		m_gl.CheckNamedFramebufferStatus(m_framebuffer, GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
	m_framebufferDirty = false;
	return m_framebufferComplete;
}

// Sends the viewport and every render state handled here in one go, so a change to any of them
// needs m_statesDirty set to reach OpenGL.
void Device::applyRenderStates()
{
	const DWORD* rs = m_renderStates;
	m_gl.Viewport(GLint(m_viewport.X), GLint(m_viewport.Y), GLsizei(m_viewport.Width), GLsizei(m_viewport.Height));
	m_gl.DepthRange(m_viewport.MinZ, m_viewport.MaxZ);
	if (rs[D3DRS_ZENABLE])
	{
		m_gl.Enable(GL_DEPTH_TEST);
		m_gl.DepthFunc(compareFunction(rs[D3DRS_ZFUNC]));
	}
	else
		m_gl.Disable(GL_DEPTH_TEST);
	m_gl.DepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
	// Direct3D names the winding to discard and OpenGL the face, so this mapping holds only while
	// Direct3D's clockwise triangles are OpenGL's front faces.
	switch (rs[D3DRS_CULLMODE])
	{
	case D3DCULL_CW:
		m_gl.Enable(GL_CULL_FACE);
		m_gl.CullFace(GL_FRONT);
		break;
	case D3DCULL_CCW:
		m_gl.Enable(GL_CULL_FACE);
		m_gl.CullFace(GL_BACK);
		break;
	default:
		m_gl.Disable(GL_CULL_FACE);
		break;
	}
	switch (rs[D3DRS_FILLMODE])
	{
	case D3DFILL_POINT: m_gl.PolygonMode(GL_FRONT_AND_BACK, GL_POINT); break;
	case D3DFILL_WIREFRAME: m_gl.PolygonMode(GL_FRONT_AND_BACK, GL_LINE); break;
	default: m_gl.PolygonMode(GL_FRONT_AND_BACK, GL_FILL); break;
	}
	if (rs[D3DRS_ALPHABLENDENABLE])
	{
		m_gl.Enable(GL_BLEND);
		m_gl.BlendFunc(blendFactor(rs[D3DRS_SRCBLEND]), blendFactor(rs[D3DRS_DESTBLEND]));
		m_gl.BlendEquation(blendOperation(rs[D3DRS_BLENDOP]));
	}
	else
		m_gl.Disable(GL_BLEND);
	// Bits 0 to 3 enable red, green, blue and alpha: a mask of 7 writes colour and leaves the
	// target's alpha alone.
	DWORD mask = rs[D3DRS_COLORWRITEENABLE];
	m_gl.ColorMask((mask & 1) ? GL_TRUE : GL_FALSE, (mask & 2) ? GL_TRUE : GL_FALSE, (mask & 4) ? GL_TRUE : GL_FALSE,
		(mask & 8) ? GL_TRUE : GL_FALSE);
	if (rs[D3DRS_STENCILENABLE])
	{
		m_gl.Enable(GL_STENCIL_TEST);
		m_gl.StencilFunc(compareFunction(rs[D3DRS_STENCILFUNC]), GLint(rs[D3DRS_STENCILREF]), GLuint(rs[D3DRS_STENCILMASK]));
		m_gl.StencilOp(stencilOperation(rs[D3DRS_STENCILFAIL]), stencilOperation(rs[D3DRS_STENCILZFAIL]),
			stencilOperation(rs[D3DRS_STENCILPASS]));
	}
	else
		m_gl.Disable(GL_STENCIL_TEST);
	// Set even with the stencil test off, because OpenGL's write masks also limit clears. Code
	// that changes a mask for a clear must mark the states dirty so that the next draw restores
	// it.
	m_gl.StencilMask(GLuint(rs[D3DRS_STENCILWRITEMASK]));
	m_statesDirty = false;
}

void Device::applySampler(int slot)
{
	if (!m_samplerDirty[slot])
		return;
	const DWORD* s = m_samplerStates[slot];
	GLuint sampler = m_samplers[slot];
	// The comparison takes in anisotropic filtering, whose enum value lies above linear.
	bool minLinear = s[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
	GLint minFilter;
	// OpenGL folds the minification and mip filters into one value: linear with a point mip filter
	// gives GL_LINEAR_MIPMAP_NEAREST. Without a mip filter only the base level is sampled.
	switch (s[D3DSAMP_MIPFILTER])
	{
	case D3DTEXF_NONE: minFilter = minLinear ? GL_LINEAR : GL_NEAREST; break;
	case D3DTEXF_POINT: minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST; break;
	default: minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR; break;
	}
	m_gl.SamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, minFilter);
	m_gl.SamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, s[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
	m_gl.SamplerParameteri(sampler, GL_TEXTURE_WRAP_S, addressMode(s[D3DSAMP_ADDRESSU]));
	m_gl.SamplerParameteri(sampler, GL_TEXTURE_WRAP_T, addressMode(s[D3DSAMP_ADDRESSV]));
	m_gl.SamplerParameteri(sampler, GL_TEXTURE_WRAP_R, addressMode(s[D3DSAMP_ADDRESSW]));
	float border[4];
	colorToFloats(s[D3DSAMP_BORDERCOLOR], border);
	m_gl.SamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
	float bias;
	// The state holds the bits of a float, not an integer: 0xBF000000 means -0.5, which a numeric
	// cast would turn into a huge bias.
	std::memcpy(&bias, &s[D3DSAMP_MIPMAPLODBIAS], sizeof(bias));
	m_gl.SamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, bias);
	// Direct3D's maximum mip level is the index of the most detailed level allowed, hence a
	// minimum LOD: 2 keeps levels 0 and 1 out of mipmapped sampling.
	m_gl.SamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, float(s[D3DSAMP_MAXMIPLEVEL]));
	bool anisotropic = s[D3DSAMP_MINFILTER] == D3DTEXF_ANISOTROPIC || s[D3DSAMP_MAGFILTER] == D3DTEXF_ANISOTROPIC;
	// OpenGL rejects values below 1, so a state of 0 is raised to 1. Other filters write 1
	// explicitly, since the sampler object would otherwise keep its earlier anisotropy.
	float anisotropy = anisotropic ? float(std::clamp<DWORD>(s[D3DSAMP_MAXANISOTROPY], 1, 16)) : 1.0f;
	m_gl.SamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_KORVANE, anisotropy);
	m_samplerDirty[slot] = false;
}

// An empty slot binds texture 0, which clears the unit instead of leaving the texture of an
// earlier draw on it.
void Device::bindTexture(int slot, GLuint unit)
{
	applySampler(slot);
	TextureStorage* storage = m_textures[slot] ? storageOf(m_textures[slot].get()) : nullptr;
	m_gl.BindTextureUnit(unit, storage ? storage->texture(*this) : 0);
}

// Matches the vertex shader's inputs to the declaration by usage and usage index, taking the first
// match in stream 0. It dereferences m_vertexShader, so prepareDraw must have succeeded first.
void Device::setupVertexInput(GLuint buffer, UINT offset, UINT stride)
{
	const std::vector<D3DVERTEXELEMENT9>* elements = nullptr;
	if (m_declaration)
		elements = &m_declaration->elements();
	// Attributes enabled for the previous shader would otherwise still fetch from the buffer, or
	// hide the constant value set below.
	for (GLuint location = 0; location < 16; ++location)
		m_gl.DisableVertexArrayAttrib(m_vertexArray, location);
	for (const ShaderInput& input : m_vertexShader->program().code().inputs)
	{
		const D3DVERTEXELEMENT9* match = nullptr;
		if (elements)
			for (const D3DVERTEXELEMENT9& e : *elements)
				if (e.Stream == 0 && e.Usage == input.usage && e.UsageIndex == input.usageIndex)
				{
					match = &e;
					break;
				}
		AttributeFormat format;
		if (!match || !attributeFormat(match->Type, format))
		{
			// Direct3D 9 reads (0, 0, 0, 1) for an input the declaration does not feed.
			m_gl.VertexAttrib4f(input.location, 0.0f, 0.0f, 0.0f, 1.0f);
			continue;
		}
		m_gl.EnableVertexArrayAttrib(m_vertexArray, input.location);
		m_gl.VertexArrayAttribFormat(m_vertexArray, input.location, format.size, format.type, format.normalized, match->Offset);
		m_gl.VertexArrayAttribBinding(m_vertexArray, input.location, 0);
	}
	// Buffer offset and element offset add up: with offset 64, stride 32 and an element at 12,
	// vertex 2 is read from byte 64 + 2 * 32 + 12 = 140.
	m_gl.VertexArrayVertexBuffer(m_vertexArray, 0, buffer, GLintptr(offset), GLsizei(stride));
}

bool Device::prepareDraw()
{
	if (!m_vertexShader || !m_pixelShader || !m_renderTarget || !bindFramebuffer())
		return false;
	ShaderProgram& vertex = m_vertexShader->program();
	ShaderProgram& pixel = m_pixelShader->program();
	GLuint vertexProgram = vertex.program(*this);
	GLuint pixelProgram = pixel.program(*this);
	// A zero name means the program is unusable, so the draw fails before the pipeline is changed.
	if (!vertexProgram || !pixelProgram)
		return false;
	m_gl.UseProgramStages(m_pipeline, GL_VERTEX_SHADER_BIT, vertexProgram);
	m_gl.UseProgramStages(m_pipeline, GL_FRAGMENT_SHADER_BIT, pixelProgram);
	vertex.uploadConstants(m_gl, m_vertexConstants, m_vertexConstantVersion);
	pixel.uploadConstants(m_gl, m_pixelConstants, m_pixelConstantVersion);
	// Half a pixel right and down in clip space: Direct3D 9's pixel centres. The
	// vertical shift is 1/256 pixel short of a half: OpenGL, seeing the target
	// upside down, breaks ties on horizontal edges the other way round, and this
	// gives an edge through pixel centres to the pixels below it, as Direct3D's
	// top-left rule does.
	float fixup[4] = { 1.0f / float(currentTargetWidth()), -(127.0f / 128.0f) / float(currentTargetHeight()), 0.0f, 0.0f };
	// Clip space is 2 units wide, so one over the width is half a pixel: 1/1280 on a target 1280
	// pixels wide.
	vertex.setFixup(m_gl, fixup);
	// Core OpenGL has no fixed alpha test, so the pixel program receives the comparison and the
	// reference, 0 to 255. A disabled test becomes "always pass".
	float alpha[4] = { float(m_renderStates[D3DRS_ALPHATESTENABLE] ? m_renderStates[D3DRS_ALPHAFUNC] : D3DCMP_ALWAYS),
		float(m_renderStates[D3DRS_ALPHAREF] & 0xFF), 0.0f, 0.0f };
	pixel.setFixup(m_gl, alpha);
	if (m_statesDirty)
		applyRenderStates();
	// The unit doubles as the index into the device's slots, so it must stay below SamplerSlots.
	for (const ShaderSampler& s : vertex.code().samplers)
		bindTexture(int(s.unit), s.unit);
	for (const ShaderSampler& s : pixel.code().samplers)
		bindTexture(int(s.unit), s.unit);
	return true;
}

HRESULT Device::draw(D3DPRIMITIVETYPE type, UINT primitiveCount, bool indexed, UINT first, INT baseVertex)
{
	GLenum mode;
	GLsizei vertices;
	if (!primitive(type, primitiveCount, mode, vertices))
		return D3DERR_INVALIDCALL;
	// An empty draw succeeds before the context is requested, so it cannot wait on another
	// thread's scene.
	if (primitiveCount == 0)
		return D3D_OK;
	// The context comes before the lock. A thread that held the lock while waiting for the context
	// could block the scene's thread, which needs the lock for its own calls before it can give
	// the context up.
	ContextScope context(*this);
	std::lock_guard lock(m_mutex);
	if (!m_stream || (indexed && !m_indices) || !prepareDraw())
		return D3DERR_INVALIDCALL;
	setupVertexInput(m_stream->buffer(), m_streamOffset, m_streamStride);
	if (!indexed)
	{
		m_gl.DrawArrays(mode, GLint(first), vertices);
		return D3D_OK;
	}
	m_gl.VertexArrayElementBuffer(m_vertexArray, m_indices->buffer());
	bool wide = m_indices->format() == D3DFMT_INDEX32;
	// With an element buffer bound, the pointer argument is a byte offset: first index 100 becomes
	// 200 for 16-bit indices and 400 for 32-bit ones.
	std::uintptr_t offset = std::uintptr_t(first) * (wide ? 4 : 2);
	m_gl.DrawElementsBaseVertex(mode, vertices, wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(offset), baseVertex);
	return D3D_OK;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount)
{
	return draw(type, primitiveCount, false, startVertex, 0);
}

// minVertexIndex and numVertices go unused, as the OpenGL call takes no vertex range.
// baseVertexIndex is added to each index after it is read.
HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex, UINT numVertices,
	UINT startIndex, UINT primitiveCount)
{
	return draw(type, primitiveCount, true, startIndex, baseVertexIndex);
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData, UINT vertexStride)
{
	GLenum mode;
	GLsizei vertices;
	if (!vertexData || vertexStride == 0 || !primitive(type, primitiveCount, mode, vertices))
		return D3DERR_INVALIDCALL;
	ContextScope context(*this);
	std::lock_guard lock(m_mutex);
	// Direct3D 9 leaves stream 0 unset after a draw from user memory.
	m_stream.reset();
	m_streamOffset = 0;
	m_streamStride = 0;
	// Checked after the reset above, so even an empty draw unsets the stream, as does one that
	// prepareDraw rejects.
	if (primitiveCount == 0)
		return D3D_OK;
	if (!prepareDraw())
		return D3DERR_INVALIDCALL;
	// The data is copied during the call, so the caller may reuse its memory on return. Both
	// factors are widened before multiplying; 6 vertices of 20 bytes upload 120 bytes.
	// Respecifying the whole store leaves earlier draws from this buffer with their own data.
	m_gl.NamedBufferData(m_userBuffer, GLsizeiptr(vertices) * GLsizeiptr(vertexStride), vertexData, GL_STREAM_DRAW);
	setupVertexInput(m_userBuffer, 0, vertexStride);
	m_gl.DrawArrays(mode, 0, vertices);
	return D3D_OK;
}

}

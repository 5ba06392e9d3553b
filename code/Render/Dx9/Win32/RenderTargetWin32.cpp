/*
 * Creates, clears and resolves a single colour target. Without multisampling the render surface is
 * level 0 of the sampled texture; with it, the two are separate and resolve copies between them.
 * The presence of a clear effect decides how clear works: through the device, or by drawing a
 * triangle and then resetting the shared binding records that the drawing made stale. A clear acts
 * on whatever target the device has bound, so the caller must bind this one first.
 */
#include "Render/Dx9/Win32/RenderTargetWin32.h"

#include <cstring>
#include "Core/Log/Log.h"
#include "Render/Dx9/CurrentBindings.h"
#include "Render/Dx9/DeviceStateCache.h"
#include "Render/Dx9/TypesDx9.h"

namespace korvane::render
{
namespace
{

// Fills the whole target with one colour; vs_2_0 and ps_2_0 are enough for it.
const char c_clearEffect[] = R"(
float4 g_ClearColor : register(c1);

float4 clearVertex(float3 position : POSITION) : POSITION
{
	return float4(position.x, position.y, 1.0, 1.0);
}

float4 clearPixel() : COLOR
{
	return g_ClearColor;
}

technique Clear
{
	pass Clear
	{
		VertexShader = compile vs_2_0 clearVertex();
		PixelShader = compile ps_2_0 clearPixel();
	}
}
)";

// The register g_ClearColor is bound to above.
constexpr uint32_t c_clearColorRegister = 1;

// One triangle that covers the whole target.
const float c_clearTriangle[] = { -2.0f, 5.0f, 0.0f, 5.0f, -2.0f, 0.0f, -2.0f, -2.0f, 0.0f };

// Returns false so that a failing step can log and leave create in one statement.
bool fail(const wchar_t* reason)
{
	log::error << L"Render target create failed; " << reason << Endl;
	return false;
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.render.RenderTargetWin32", RenderTargetWin32, ISimpleTexture)

RenderTargetWin32::RenderTargetWin32(IDirect3DDevice9* device, DeviceStateCache* stateCache)
	: m_device(device)
	, m_stateCache(stateCache)
{
}

bool RenderTargetWin32::create(int32_t width, int32_t height, D3DMULTISAMPLE_TYPE multiSample, D3DFORMAT d3dFormat, TextureFormat format)
{
	// A surface from CreateRenderTarget cannot be sampled, hence the extra single-sampled texture.
	// In the other branch m_resolveSurface stays null, which is how resolve knows there is nothing
	// to copy.
	if (multiSample != D3DMULTISAMPLE_NONE)
	{
		if (FAILED(m_device->CreateRenderTarget(
				UINT(width), UINT(height), d3dFormat, multiSample, 0, FALSE, m_renderSurface.getAssignable(), nullptr)))
			return fail(L"Unable to create render target");
		if (FAILED(m_device->CreateTexture(UINT(width), UINT(height), 1, D3DUSAGE_RENDERTARGET, d3dFormat, D3DPOOL_DEFAULT,
				m_d3dTexture.getAssignable(), nullptr)))
			return fail(L"Unable to create render target resolve texture");
		if (FAILED(m_d3dTexture->GetSurfaceLevel(0, m_resolveSurface.getAssignable())))
			return fail(L"Unable to get resolve color surface level 0");
	}
	else
	{
		if (FAILED(m_device->CreateTexture(UINT(width), UINT(height), 1, D3DUSAGE_RENDERTARGET, d3dFormat, D3DPOOL_DEFAULT,
				m_d3dTexture.getAssignable(), nullptr)))
			return fail(L"Unable to create render target texture");
		if (FAILED(m_d3dTexture->GetSurfaceLevel(0, m_renderSurface.getAssignable())))
			return fail(L"Unable to get color surface level 0");
	}
	m_width = width;
	m_height = height;

	// Rests on the order of the enum: this value and all above it get the effect. The test uses
	// the requested format, not d3dFormat, which may be a fallback.
	if (format >= TfR16G16B16A16F)
	{
		m_clearEffect.release();
		// The length leaves out the string's terminating zero.
		if (FAILED(D3DXCreateEffect(m_device, c_clearEffect, UINT(sizeof(c_clearEffect) - 1), nullptr, nullptr, D3DXSHADER_SKIPVALIDATION,
				nullptr, m_clearEffect.getAssignable(), nullptr)))
			return fail(L"Unable to create clear effect");
		m_clearTechnique = m_clearEffect->GetTechniqueByName("Clear");
		m_clearColorParameter = m_clearEffect->GetParameterByName(nullptr, "g_ClearColor");
		if (!m_clearTechnique || !m_clearColorParameter || FAILED(m_clearEffect->SetTechnique(m_clearTechnique)))
			return fail(L"Unable to create clear effect");
	}
	return true;
}

// The handles belong to the effect and mean nothing once it is gone, so they are cleared with it.
void RenderTargetWin32::releaseResources()
{
	m_clearEffect.release();
	m_clearTechnique = nullptr;
	m_clearColorParameter = nullptr;
	m_d3dTexture.release();
	m_renderSurface.release();
	m_resolveSurface.release();
}

void RenderTargetWin32::clear(uint32_t clearMask, const Color4f* color, float depth, int32_t stencil)
{
	if (!m_clearEffect)
	{
		m_device->Clear(0, nullptr, clearMask, packD3dColor(color), depth, DWORD(stencil));
		return;
	}

	if (clearMask & (ClearDepth | ClearStencil))
		m_device->Clear(0, nullptr, clearMask, 0, depth, DWORD(stencil));
	// Leaves before the viewport or any binding is touched, so a clear of depth or stencil alone
	// needs no repair afterwards.
	if (!(clearMask & ClearColor))
		return;

	// The triangle fills only the current viewport, so the viewport is widened to the whole target
	// for the draw and put back at the end.
	D3DVIEWPORT9 saved;
	m_device->GetViewport(&saved);
	D3DVIEWPORT9 whole = { 0, 0, DWORD(m_width), DWORD(m_height), 0.0f, 1.0f };
	m_device->SetViewport(&whole);

	UINT passes = 0;
	// With this flag the effect does not save or restore device state. The states below are set
	// through the cache, which keeps its record in step with the device, and they stay in force
	// after the clear.
	if (SUCCEEDED(m_clearEffect->Begin(&passes, D3DXFX_DONOTSAVESTATE)))
	{
		m_stateCache->setRenderState(D3DRS_ALPHABLENDENABLE, 0);
		m_stateCache->setRenderState(D3DRS_ALPHATESTENABLE, 0);
		m_stateCache->setRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
		// 15 is 1 + 2 + 4 + 8, the write bits of all four colour channels.
		m_stateCache->setRenderState(D3DRS_COLORWRITEENABLE, 15);
		m_stateCache->setRenderState(D3DRS_STENCILENABLE, 0);
		m_stateCache->setRenderState(D3DRS_ZENABLE, 0);
		m_stateCache->setRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
		m_stateCache->setRenderState(D3DRS_ZWRITEENABLE, 0);

		m_clearEffect->BeginPass(0);
		// A null colour clears to zero in all four channels.
		const float rgba[4] = { color ? color->red : 0.0f, color ? color->green : 0.0f, color ? color->blue : 0.0f,
			color ? color->alpha : 0.0f };
		m_clearEffect->SetFloatArray(m_clearColorParameter, rgba, 4);
		// The parameter is set after BeginPass, so it reaches the device only through this call;
		// without it the draw would use the earlier value.
		m_clearEffect->CommitChanges();
		m_device->SetFVF(D3DFVF_XYZ);
		// Each vertex is three floats, hence the stride of 12. The long side of the triangle lies
		// on x + y = 3, and the far corner of the viewport at (1, 1) sums to 2, so the whole
		// viewport is inside.
		m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, c_clearTriangle, 12);
		m_clearEffect->EndPass();
		m_clearEffect->End();
		// The effect wrote the colour into c1 behind the cache; without this, a program setting
		// c1 back to the value the cache remembers would skip the upload and draw with the colour.
		m_stateCache->setPixelConstants(c_clearColorRegister, rgba, 1);
	}

	m_device->SetViewport(&saved);
	// The effect bound its own shaders and stream behind the backend's back.
	CurrentBindings::vertexBuffer = nullptr;
	// Forgetting the program and vertex buffer makes the next draw bind its own again. The index
	// buffer record can stand, because DrawPrimitiveUP does not change the bound indices.
	CurrentBindings::program = nullptr;
	m_stateCache->setVertexShader(nullptr);
	m_stateCache->setPixelShader(nullptr);
}

bool RenderTargetWin32::lock(int32_t, Lock&)
{
	return false;
}

void RenderTargetWin32::unlock(int32_t)
{
}

// Succeeds at once for a target without a resolve surface. Otherwise StretchRect merges the
// samples into the texture; both are the same size, so no filter is needed.
bool RenderTargetWin32::resolve()
{
	if (!m_resolveSurface)
		return true;
	return SUCCEEDED(m_device->StretchRect(m_renderSurface, nullptr, m_resolveSurface, nullptr, D3DTEXF_NONE));
}

}

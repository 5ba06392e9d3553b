/*
 * Runs small D3DX effects on a Direct3D 9 device and checks the texels they leave, or the text the
 * compiler reports. The two drawing tests build ClearEffect, bind a texture surface as the target,
 * set the colour inside the pass, draw one oversized triangle and read the result back. Both put
 * the back buffer back as the target before they release their own surface. The last test compiles
 * broken source and draws nothing.
 */
#include "ShaderFixture.h"

namespace
{

// The float-target clear: a constant colour over one triangle that covers the target.
const char* ClearEffect = R"(
float4 g_ClearColor : register(c1);

float4 vsMain(float3 position : POSITION) : POSITION
{
	return float4(position.xy, 1.0f, 1.0f);
}

float4 psMain() : COLOR
{
	return g_ClearColor;
}

technique Clear
{
	pass Clear
	{
		VertexShader = compile vs_2_0 vsMain();
		PixelShader = compile ps_2_0 psMain();
	}
}
)";

class EffectTest : public ShaderFixture
{
};

// The colour has parts above 1 and below 0, so clamping to 0..1 anywhere on the way would fail the
// test. All four values are exact in a float, which is why plain equality will do.
TEST_F(EffectTest, ClearEffectFillsAFloatTarget)
{
	ID3DXEffect* effect = nullptr;
	ASSERT_EQ(D3DXCreateEffect(m_device, ClearEffect, UINT(std::strlen(ClearEffect)), nullptr, nullptr, D3DXSHADER_SKIPVALIDATION, nullptr,
				  &effect, nullptr),
		D3D_OK);
	D3DXHANDLE technique = effect->GetTechniqueByName("Clear");
	D3DXHANDLE color = effect->GetParameterByName(nullptr, "g_ClearColor");
	ASSERT_NE(technique, nullptr);
	ASSERT_NE(color, nullptr);
	EXPECT_EQ(effect->GetTechniqueByName("Other"), nullptr);
	ASSERT_EQ(effect->SetTechnique(technique), D3D_OK);

	IDirect3DTexture9* target = nullptr;
	ASSERT_EQ(m_device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A32B32G32R32F, D3DPOOL_DEFAULT, &target, nullptr), D3D_OK);
	IDirect3DSurface9* surface = nullptr;
	ASSERT_EQ(target->GetSurfaceLevel(0, &surface), D3D_OK);
	ASSERT_EQ(m_device->SetRenderTarget(0, surface), D3D_OK);
	ASSERT_EQ(m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);

	UINT passes = 0;
	ASSERT_EQ(effect->Begin(&passes, D3DXFX_DONOTSAVESTATE), D3D_OK);
	EXPECT_EQ(passes, 1u);
	ASSERT_EQ(effect->BeginPass(0), D3D_OK);
	const D3DXVECTOR4 value = { 2.5f, -1.0f, 0.125f, 1.0f };
	// The colour is set after BeginPass and no CommitChanges follows, so the texels match only if
	// the value reaches the shader without one.
	ASSERT_EQ(effect->SetVector(color, &value), D3D_OK);
	ASSERT_EQ(m_device->SetFVF(D3DFVF_XYZ), D3D_OK);
	// The shader passes x and y on as clip coordinates. The long edge runs along x + y = 3, while
	// the visible square's far corner (1, 1) sums to 2, so one triangle covers the target. Three
	// floats a corner give the stride of 12.
	const float corners[9] = { -2, 5, 0, 5, -2, 0, -2, -2, 0 };
	ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, corners, 12), D3D_OK);
	ASSERT_EQ(effect->EndPass(), D3D_OK);
	ASSERT_EQ(effect->End(), D3D_OK);

	IDirect3DSurface9* memory = nullptr;
	ASSERT_EQ(m_device->CreateOffscreenPlainSurface(8, 8, D3DFMT_A32B32G32R32F, D3DPOOL_SYSTEMMEM, &memory, nullptr), D3D_OK);
	ASSERT_EQ(m_device->GetRenderTargetData(surface, memory), D3D_OK);
	D3DLOCKED_RECT locked;
	ASSERT_EQ(memory->LockRect(&locked, nullptr, 0), D3D_OK);
	const float* texels = static_cast<const float*>(locked.pBits);
	// First and last texel: 7 * 8 + 7 = 63, whose red is float 252. The index takes rows to be
	// packed, 8 texels of 16 bytes each.
	for (int corner : { 0, 7 * 8 + 7 })
	{
		EXPECT_EQ(texels[corner * 4 + 0], 2.5f);
		EXPECT_EQ(texels[corner * 4 + 1], -1.0f);
		EXPECT_EQ(texels[corner * 4 + 2], 0.125f);
		EXPECT_EQ(texels[corner * 4 + 3], 1.0f);
	}
	memory->UnlockRect();
	memory->Release();

	IDirect3DSurface9* backBuffer = nullptr;
	ASSERT_EQ(m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
	ASSERT_EQ(m_device->SetRenderTarget(0, backBuffer), D3D_OK);
	// Begin was told not to save state, so End restores nothing; the effect's shaders are unset
	// here before the effect goes.
	m_device->SetVertexShader(nullptr);
	m_device->SetPixelShader(nullptr);
	backBuffer->Release();
	surface->Release();
	target->Release();
	effect->Release();
}

/* Clears and draws stay inside the viewport on float targets as on 8-bit ones: an 8 × 8 viewport at
 * (4, 4) of a 16 × 16 target takes the device clear and the clear effect's covering triangle, and
 * the texels around it keep the zero of the whole-target clear before.
 */
TEST_F(EffectTest, FloatTargetClearsAndDrawsStayInsideTheViewport)
{
	ID3DXEffect* effect = nullptr;
	ASSERT_EQ(D3DXCreateEffect(m_device, ClearEffect, UINT(std::strlen(ClearEffect)), nullptr, nullptr, D3DXSHADER_SKIPVALIDATION, nullptr,
				  &effect, nullptr),
		D3D_OK);
	ASSERT_EQ(effect->SetTechnique(effect->GetTechniqueByName("Clear")), D3D_OK);
	D3DXHANDLE color = effect->GetParameterByName(nullptr, "g_ClearColor");
	IDirect3DSurface9* backBuffer = nullptr;
	ASSERT_EQ(m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);

	for (D3DFORMAT format : { D3DFMT_R32F, D3DFMT_A8R8G8B8 })
	{
		for (bool byEffect : { false, true })
		{
			SCOPED_TRACE(testing::Message() << "format " << format << (byEffect ? ", effect" : ", device clear"));
			IDirect3DTexture9* target = nullptr;
			ASSERT_EQ(m_device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, &target, nullptr), D3D_OK);
			IDirect3DSurface9* surface = nullptr;
			ASSERT_EQ(target->GetSurfaceLevel(0, &surface), D3D_OK);
			ASSERT_EQ(m_device->SetRenderTarget(0, surface), D3D_OK);
			// Setting a render target resets the viewport to the whole surface, so this clear
			// reaches every texel even after an earlier round set the small viewport. It has to
			// come before SetViewport.
			ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
			const D3DVIEWPORT9 viewport = { 4, 4, 8, 8, 0.0f, 1.0f };
			ASSERT_EQ(m_device->SetViewport(&viewport), D3D_OK);
			if (!byEffect)
				ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0), D3D_OK);
			else
			{
				ASSERT_EQ(m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
				UINT passes = 0;
				ASSERT_EQ(effect->Begin(&passes, D3DXFX_DONOTSAVESTATE), D3D_OK);
				ASSERT_EQ(effect->BeginPass(0), D3D_OK);
				const D3DXVECTOR4 value = { 1.0f, 1.0f, 1.0f, 1.0f };
				ASSERT_EQ(effect->SetVector(color, &value), D3D_OK);
				ASSERT_EQ(m_device->SetFVF(D3DFVF_XYZ), D3D_OK);
				// Without clipping the triangle would spill out: the viewport maps clip x = -2 to
				// pixel 4 + (-2 + 1) * 4 = 0 and x = 5 to pixel 28, so texels left and right of it
				// would lose their zero.
				const float corners[9] = { -2, 5, 0, 5, -2, 0, -2, -2, 0 };
				ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, corners, 12), D3D_OK);
				ASSERT_EQ(effect->EndPass(), D3D_OK);
				ASSERT_EQ(effect->End(), D3D_OK);
			}

			// Both formats keep four bytes a texel: 1.0 or white inside, zero outside.
			const std::vector<BYTE> texels = readBack(surface);
			ASSERT_EQ(texels.size(), 16u * 16u * 4u);
			for (UINT y = 0; y < 16; ++y)
			{
				for (UINT x = 0; x < 16; ++x)
				{
					uint32_t texel;
					std::memcpy(&texel, texels.data() + (y * 16 + x) * 4, 4);
					const bool inside = x >= 4 && x < 12 && y >= 4 && y < 12;
					const uint32_t expected = !inside ? 0u : format == D3DFMT_R32F ? 0x3F800000u : 0xFFFFFFFFu;
					ASSERT_EQ(texel, expected) << x << ", " << y;
				}
			}
			ASSERT_EQ(m_device->SetRenderTarget(0, backBuffer), D3D_OK);
			surface->Release();
			target->Release();
		}
	}
	m_device->SetVertexShader(nullptr);
	m_device->SetPixelShader(nullptr);
	backBuffer->Release();
	effect->Release();
}

// The undeclared name "nothing" makes the compile fail. No effect may come back, and the error
// text must quote that name, which shows that the compiler's own message got through.
TEST_F(EffectTest, BrokenEffectReportsTheCompilerText)
{
	const std::string broken = "float4 f() : COLOR { return nothing; }\ntechnique T { pass P { VertexShader = compile vs_2_0 f(); "
							   "PixelShader = compile ps_2_0 f(); } }";
	ID3DXEffect* effect = nullptr;
	ID3DXBuffer* errors = nullptr;
	EXPECT_TRUE(FAILED(D3DXCreateEffect(m_device, broken.c_str(), UINT(broken.size()), nullptr, nullptr, 0, nullptr, &effect, &errors)));
	EXPECT_EQ(effect, nullptr);
	ASSERT_NE(errors, nullptr);
	EXPECT_NE(std::string(static_cast<const char*>(errors->GetBufferPointer())).find("nothing"), std::string::npos);
	errors->Release();
}

}

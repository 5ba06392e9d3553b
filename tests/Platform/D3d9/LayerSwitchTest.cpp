/*
 * Drives the Direct3D 9 layer through its public interfaces and checks how it answers in unusual
 * setups: mismatched sample counts, formats and versions switched off by a test, and counted
 * setter calls. The switches are set through free functions that take no device, so they must be
 * put back after a test. Tests take the answer before a switch is thrown, throw it, then ask
 * again, so that a change can be laid to the switch alone. Pixel checks read the target back and
 * compare bytes in B, G, R, A order.
 */
#include "ShaderFixture.h"

class LayerSwitchTest : public ShaderFixture
{
protected:
	void TearDown() override
	{
		// Runs even when an ASSERT has left the test body early, so a refused format or a lowered
		// shader version cannot leak into the next test.
		korvane::d3d9::resetSwitches();
		ShaderFixture::TearDown();
	}
};

// Direct3D 9 draws into a target while a depth-stencil surface of another sample count is bound
// (the engine keeps a multisampled view's depth-stencil for single-sampled sets); OpenGL cannot
// attach the two together, so the layer draws without depth rather than silently drawing nothing.
TEST_F(LayerSwitchTest, TargetBesideAMultisampledDepthStencilStillDraws)
{
	IDirect3DTexture9* texture = nullptr;
	ASSERT_EQ(m_device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr), D3D_OK);
	IDirect3DSurface9* level = nullptr;
	ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
	IDirect3DSurface9* depth = nullptr;
	ASSERT_EQ(m_device->CreateDepthStencilSurface(Size, Size, D3DFMT_D24S8, D3DMULTISAMPLE_4_SAMPLES, 0, TRUE, &depth, nullptr), D3D_OK);
	ASSERT_EQ(m_device->SetRenderTarget(0, level), D3D_OK);
	ASSERT_EQ(m_device->SetDepthStencilSurface(depth), D3D_OK);

	// Colour alone is cleared here; the depth surface stays bound and must not make the call fail.
	EXPECT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_ARGB(0xFF, 0x20, 0x40, 0x60), 1.0f, 0), D3D_OK);
	// The last argument is the row width in pixels: this target is 16 wide, not Size.
	EXPECT_EQ(pixel(readBack(level), 5, 5, 16), bgra(0x20, 0x40, 0x60, 0xFF));
	// The depth part cannot be reached: the call fails instead of pretending.
	EXPECT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);

	use(PassVertexShader, ColorPixelShader);
	// Depth testing is asked for on purpose: with no usable depth attachment the quad must still
	// reach the colour target.
	m_device->SetRenderState(D3DRS_ZENABLE, TRUE);
	m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
	ASSERT_EQ(drawStrip(fullQuad(D3DCOLOR_ARGB(0xFF, 0xFF, 0x00, 0x00))), D3D_OK);
	std::vector<BYTE> pixels = readBack(level);
	// Opposite corners show that the quad fills the whole 16 x 16 target.
	EXPECT_EQ(pixel(pixels, 0, 0, 16), bgra(0xFF, 0, 0, 0xFF));
	EXPECT_EQ(pixel(pixels, 15, 15, 16), bgra(0xFF, 0, 0, 0xFF));

	m_device->SetDepthStencilSurface(nullptr);
	depth->Release();
	level->Release();
	texture->Release();
}

TEST_F(LayerSwitchTest, RefusalsAndReportedShaderVersions)
{
	using namespace korvane::d3d9;
	auto check = [&](DWORD usage, D3DFORMAT format) {
		return m_direct3D->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, usage, D3DRTYPE_SURFACE, format);
	};
	// Support is asserted first; otherwise the refusal below could pass on a device that never
	// offered the format.
	ASSERT_EQ(check(D3DUSAGE_RENDERTARGET, D3DFMT_R16F), D3D_OK);
	setRenderTargetFormatRefused(D3DFMT_R16F, true);
	EXPECT_EQ(check(D3DUSAGE_RENDERTARGET, D3DFMT_R16F), D3DERR_NOTAVAILABLE);
	// The refusal is bound to render target usage and to one format: plain use of R16F and
	// rendering to R32F keep working.
	EXPECT_EQ(check(0, D3DFMT_R16F), D3D_OK);
	EXPECT_EQ(check(D3DUSAGE_RENDERTARGET, D3DFMT_R32F), D3D_OK);

	auto samples = [&](D3DMULTISAMPLE_TYPE type) {
		return m_direct3D->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8, TRUE, type, nullptr);
	};
	ASSERT_EQ(samples(D3DMULTISAMPLE_4_SAMPLES), D3D_OK);
	setMultiSampleTypeRefused(D3DMULTISAMPLE_4_SAMPLES, true);
	EXPECT_EQ(samples(D3DMULTISAMPLE_4_SAMPLES), D3DERR_NOTAVAILABLE);
	EXPECT_EQ(samples(D3DMULTISAMPLE_2_SAMPLES), D3D_OK);

	setReportedShaderVersions(D3DVS_VERSION(2, 0), D3DPS_VERSION(2, 0));
	D3DCAPS9 caps;
	ASSERT_EQ(m_device->GetDeviceCaps(&caps), D3D_OK);
	EXPECT_EQ(caps.VertexShaderVersion, D3DVS_VERSION(2, 0));
	EXPECT_EQ(caps.PixelShaderVersion, D3DPS_VERSION(2, 0));

	// Called in the body, besides TearDown, because the return to the earlier answers is itself
	// under test.
	resetSwitches();
	EXPECT_EQ(check(D3DUSAGE_RENDERTARGET, D3DFMT_R16F), D3D_OK);
	EXPECT_EQ(samples(D3DMULTISAMPLE_4_SAMPLES), D3D_OK);
	ASSERT_EQ(m_device->GetDeviceCaps(&caps), D3D_OK);
	EXPECT_EQ(caps.VertexShaderVersion, D3DVS_VERSION(3, 0));
}

TEST_F(LayerSwitchTest, SetterCallsAreCounted)
{
	using korvane::d3d9::DeviceCall;
	using korvane::d3d9::getDeviceCallCount;
	// The counters keep running, so the test compares differences and earlier calls do not matter.
	const unsigned long long states = getDeviceCallCount(DeviceCall::SetRenderState);
	const unsigned long long constants = getDeviceCallCount(DeviceCall::SetPixelShaderConstantF);
	m_device->SetRenderState(D3DRS_ZENABLE, TRUE);
	// Setting the same value again still counts: the count is of calls made, not of state changes,
	// hence 2.
	m_device->SetRenderState(D3DRS_ZENABLE, TRUE);
	const float value[4] = { 1.0f, 2.0f, 3.0f, 4.0f };
	m_device->SetPixelShaderConstantF(3, value, 1);
	EXPECT_EQ(getDeviceCallCount(DeviceCall::SetRenderState) - states, 2u);
	EXPECT_EQ(getDeviceCallCount(DeviceCall::SetPixelShaderConstantF) - constants, 1u);
}

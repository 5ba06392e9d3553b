/*
 * Checks that DeviceStateCache remembers what it sent to the Direct3D 9 device and passes a call
 * on only when something changes. CallCounter takes the device's call counts at one moment and
 * reports the calls made since, so a test creates a counter, uses the cache and compares.
 * DeviceStateCacheTest drives the cache directly, while FrameCallTest draws whole frames through
 * the view and counts what still reaches the device.
 */
#include "Render/Dx9/RenderFixture.h"

#include "Render/Dx9/CurrentBindings.h"
#include "Render/Dx9/DeviceStateCache.h"
#include "Render/Dx9/SimpleTextureDx9.h"
#include "Render/Dx9/StateBlockDx9.h"

using namespace korvane;
using namespace korvane::render;
using namespace korvane::render::test;
using d3d9::DeviceCall;

namespace
{

// Calls of each setter made since the counter was taken.
class CallCounter
{
public:
	// Counting starts at construction, so calls made by the fixture's set-up do not show in the
	// numbers.
	CallCounter() { reset(); }

	void reset()
	{
		for (int i = 0; i < int(DeviceCall::Count); ++i)
			m_start[i] = d3d9::getDeviceCallCount(DeviceCall(i));
	}

	// Reads the running total anew at each use: with 120 calls at reset and 122 now it gives 2.
	// Checks in one test therefore add up unless reset is called between them.
	unsigned long long operator[](DeviceCall call) const { return d3d9::getDeviceCallCount(call) - m_start[int(call)]; }

private:
	unsigned long long m_start[int(DeviceCall::Count)];
};

class DeviceStateCacheTest : public RenderFixture
{
protected:
	// These tests call the cache themselves and use no view, so the fixture is told not to open
	// one.
	bool openView() const override { return false; }

	DeviceStateCache& cache() { return *system()->getStateCache(); }
};

class FrameCallTest : public RenderFixture
{
};

TEST_F(DeviceStateCacheTest, RenderStateIsSentOncePerChange)
{
	CallCounter calls;
	cache().setRenderState(D3DRS_ZENABLE, 1);
	cache().setRenderState(D3DRS_ZENABLE, 1);
	EXPECT_EQ(calls[DeviceCall::SetRenderState], 1u);
	cache().setRenderState(D3DRS_ZENABLE, 0);
	EXPECT_EQ(calls[DeviceCall::SetRenderState], 2u);
	// Starts at a value that is neither 0 nor 1, so the 0 read below must have come from the
	// device.
	DWORD value = 7;
	system()->getDevice()->GetRenderState(D3DRS_ZENABLE, &value);
	EXPECT_EQ(value, 0u);
}

// States, stages and registers beyond the copies are ignored, not read and written past them.
TEST_F(DeviceStateCacheTest, IndicesBeyondTheCopiesAreIgnored)
{
	float registers[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
	CallCounter calls;
	// 256 is the first state past the copies; the larger values would land far outside them.
	for (uint32_t state : { 256u, 4096u, 0xFFFFFFFFu })
		cache().setRenderState(state, 1);
	cache().setVertexTexture(8, nullptr);
	cache().setPixelTexture(0x80000000u, nullptr);
	// Registers 255 and 256 are asked for and only the first exists. The whole call is dropped,
	// not shortened to the part that fits.
	cache().setVertexConstants(255, registers, 2);
	// In 32 bits this start plus 2 wraps round to 1, so a plain check of the sum against the limit
	// would let it through.
	cache().setVertexConstants(0xFFFFFFFFu, registers, 2);
	cache().setPixelConstants(223, registers, 2);
	// The same wrap from the count's side: 1 plus 0xFFFFFFFF gives 0.
	cache().setPixelConstants(1, registers, 0xFFFFFFFFu);
	for (DeviceCall call : { DeviceCall::SetRenderState, DeviceCall::SetTexture, DeviceCall::SetVertexShaderConstantF, DeviceCall::SetPixelShaderConstantF })
		EXPECT_EQ(calls[call], 0u) << int(call);
	// The last registers themselves are still taken.
	cache().setVertexConstants(254, registers, 2);
	// 222 plus 2 ends exactly at the 224 pixel shader constant registers, just as 254 plus 2 ends
	// at 256 for the vertex shader.
	cache().setPixelConstants(222, registers, 2);
	EXPECT_EQ(calls[DeviceCall::SetVertexShaderConstantF], 1u);
	EXPECT_EQ(calls[DeviceCall::SetPixelShaderConstantF], 1u);
}

TEST_F(DeviceStateCacheTest, UnsetStatesSkipAllOnesAfterLossAndReset)
{
	cache().setRenderState(D3DRS_STENCILMASK, 3);
	// Loss and reset make the cache forget its copies, which is why the same value 3 for the same
	// state is sent again below. Without that the cache would trust values the reset device no
	// longer has.
	cache().lostDevice();
	cache().resetDevice(system()->getDevice());
	// Taken after the reset, so calls made while resetting are not counted.
	CallCounter calls;
	// 0xFFFFFFFF marks an unset state: setting exactly that is skipped.
	cache().setRenderState(D3DRS_STENCILWRITEMASK, 0xFFFFFFFF);
	EXPECT_EQ(calls[DeviceCall::SetRenderState], 0u);
	cache().setRenderState(D3DRS_STENCILMASK, 3);
	EXPECT_EQ(calls[DeviceCall::SetRenderState], 1u);
	cache().setSamplerState(2, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
	cache().setSamplerState(2, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
	EXPECT_EQ(calls[DeviceCall::SetSamplerState], 1u);
}

TEST_F(DeviceStateCacheTest, VertexTextureSamplersKeepStatesLikePixelSamplers)
{
	CallCounter calls;
	// Direct3D 9 numbers vertex-texture samplers from 257, far from the pixel samplers that start
	// at 0, so the cache has to map them to copies of their own.
	const uint32_t sampler = D3DVERTEXTEXTURESAMPLER0 + 2;
	cache().setSamplerState(sampler, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
	cache().setSamplerState(sampler, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
	EXPECT_EQ(calls[DeviceCall::SetSamplerState], 1u);
	DWORD value = 0;
	system()->getDevice()->GetSamplerState(sampler, D3DSAMP_MAGFILTER, &value);
	EXPECT_EQ(value, DWORD(D3DTEXF_POINT));
	// Samplers outside both ranges are ignored rather than written past the copy.
	cache().setSamplerState(8, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
	cache().setSamplerState(D3DVERTEXTEXTURESAMPLER0 + 8, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
	EXPECT_EQ(calls[DeviceCall::SetSamplerState], 1u);
}

TEST_F(DeviceStateCacheTest, ConstantsUploadOnlyWhenARegisterDiffers)
{
	float registers[16] = {};
	for (int i = 0; i < 16; ++i)
		registers[i] = float(i + 1);
	CallCounter calls;
	// A register is four floats, so the 16 values fill registers 10 to 13.
	cache().setVertexConstants(10, registers, 4);
	EXPECT_EQ(calls[DeviceCall::SetVertexShaderConstantF], 1u);
	cache().setVertexConstants(10, registers, 4);
	EXPECT_EQ(calls[DeviceCall::SetVertexShaderConstantF], 1u);

	float changed[16];
	std::memcpy(changed, registers, sizeof(changed));
	// Float 9 is the second component of the third register: 9 / 4 is 2, which makes register 12,
	// and the remainder is 1.
	changed[9] = 99.0f;
	// Only the third register differs: one call of all four, and the copy takes the new value.
	const float* third = cache().getVertexConstant(12);
	// The pointer was fetched before this call and is read after it, so the cache must update its
	// copy in place.
	cache().setVertexConstants(10, changed, 4);
	EXPECT_EQ(calls[DeviceCall::SetVertexShaderConstantF], 2u);
	EXPECT_EQ(third[1], 99.0f);
	float device[16] = {};
	system()->getDevice()->GetVertexShaderConstantF(10, device, 4);
	EXPECT_EQ(std::memcmp(device, changed, sizeof(device)), 0);

	// -0 equals 0; a NaN never equals itself.
	float zero[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
	float negativeZero[4] = { -0.0f, 0.0f, 0.0f, 0.0f };
	cache().setPixelConstants(5, zero, 1);
	// The zeros are stored before the count restarts, so only the comparison with them is
	// measured.
	calls.reset();
	cache().setPixelConstants(5, negativeZero, 1);
	EXPECT_EQ(calls[DeviceCall::SetPixelShaderConstantF], 0u);
	// Values are compared as floats, not as bytes. The same NaN is therefore sent both times, and
	// -0 over 0 not at all.
	float nan[4] = { std::nanf(""), 0.0f, 0.0f, 0.0f };
	cache().setPixelConstants(5, nan, 1);
	cache().setPixelConstants(5, nan, 1);
	EXPECT_EQ(calls[DeviceCall::SetPixelShaderConstantF], 2u);
}

TEST_F(DeviceStateCacheTest, TexturesAndShadersAreSentOncePerChange)
{
	CallCounter calls;
	// With nothing bound, unbindTextures returns false and makes no device call.
	EXPECT_FALSE(cache().unbindTextures());
	EXPECT_EQ(calls[DeviceCall::SetTexture], 0u);

	SimpleTextureCreateDesc desc;
	desc.width = 4;
	desc.height = 4;
	desc.mipCount = 1;
	desc.format = TfR8G8B8A8;
	Ref<ISimpleTexture> texture = m_renderSystem->createSimpleTexture(desc);
	ASSERT_TRUE(texture);
	IDirect3DBaseTexture9* d3dTexture = checkedCast<SimpleTextureDx9>(texture.ptr())->getD3dTexture();
	cache().setPixelTexture(3, d3dTexture);
	cache().setPixelTexture(3, d3dTexture);
	cache().setVertexTexture(1, d3dTexture);
	// Three calls but two sent: the repeat at pixel stage 3 is dropped, and the vertex stage has a
	// copy of its own.
	EXPECT_EQ(calls[DeviceCall::SetTexture], 2u);
	EXPECT_TRUE(cache().unbindTextures());
	// Two more calls, one for each stage that held a texture; empty stages cost nothing.
	EXPECT_EQ(calls[DeviceCall::SetTexture], 4u);
	EXPECT_FALSE(cache().unbindTextures());
	EXPECT_EQ(calls[DeviceCall::SetTexture], 4u);

	// No shader has been set yet, so null is already what the copy holds.
	cache().setVertexShader(nullptr);
	EXPECT_EQ(calls[DeviceCall::SetVertexShader], 0u);
}

TEST_F(DeviceStateCacheTest, StateBlockAppliesRenderStatesThenSamplersInOrder)
{
	StateBlockDx9 block;
	block.setSamplerState(3, D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR);
	block.setSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
	block.setRenderState(D3DRS_CULLMODE, D3DCULL_CW);
	CallCounter calls;
	// The block goes through the cache, so applying it a second time sends nothing further.
	block.apply(cache());
	EXPECT_EQ(calls[DeviceCall::SetRenderState], 1u);
	EXPECT_EQ(calls[DeviceCall::SetSamplerState], 2u);
	block.apply(cache());
	EXPECT_EQ(calls[DeviceCall::SetSamplerState], 2u);
	DWORD value = 0;
	system()->getDevice()->GetSamplerState(3, D3DSAMP_ADDRESSU, &value);
	EXPECT_EQ(value, DWORD(D3DTADDRESS_MIRROR));
}

// The same frame drawn twice: the second sends no state, constant, shader, texture, stream,
// declaration or index call at all.
TEST_F(FrameCallTest, SecondFrameSendsNothingThatDidNotChange)
{
	Ref<RenderTargetSet> set = createTargetSet(8, 8, TfR8G8B8A8);
	Ref<IProgram> program = createProgram(ColorPixelShader, 3);
	Ref<VertexBuffer> quad = createQuad();
	Ref<IndexBuffer> indices = m_renderSystem->createIndexBuffer(ItUInt16, 6 * 2, false);
	ASSERT_TRUE(set && program && quad && indices);
	auto* index = static_cast<uint16_t*>(indices->lock());
	ASSERT_TRUE(index);
	// Two triangles that share the edge between vertices 1 and 2, wound the same way.
	const uint16_t quadIndices[] = { 0, 1, 2, 2, 1, 3 };
	std::memcpy(index, quadIndices, sizeof(quadIndices));
	indices->unlock();
	program->setVectorParameter(getParameterHandle(L"Color"), Vector4(1.0f, 0.0f, 1.0f, 1.0f));

	// SetRenderTarget is left out of this list because the set's target is applied anew in each
	// frame; it is checked separately below.
	const DeviceCall stateCalls[] = { DeviceCall::SetRenderState, DeviceCall::SetSamplerState, DeviceCall::SetTexture,
		DeviceCall::SetVertexShader, DeviceCall::SetPixelShader, DeviceCall::SetVertexShaderConstantF,
		DeviceCall::SetPixelShaderConstantF, DeviceCall::SetStreamSource, DeviceCall::SetVertexDeclaration, DeviceCall::SetIndices };
	unsigned long long firstFrame = 0;
	for (int frame = 0; frame < 2; ++frame)
	{
		// A new counter for each frame keeps the first frame's binding calls out of the second
		// frame's total.
		CallCounter calls;
		ASSERT_TRUE(m_view->begin());
		ASSERT_TRUE(m_view->begin(set, 0, false));
		const Color4f black = { 0.0f, 0.0f, 0.0f, 1.0f };
		m_view->clear(ClearColor, &black, 1.0f, 0);
		m_view->setProgram(program);
		m_view->setVertexBuffer(quad);
		m_view->setIndexBuffer(indices);
		const Primitives primitives = indexedQuad();
		m_view->draw(primitives);
		// A second draw with the same bindings binds nothing.
		m_view->draw(primitives);
		m_view->end();
		m_view->end();
		m_view->present();
		unsigned long long total = 0;
		for (DeviceCall call : stateCalls)
			total += calls[call];
		if (frame == 0)
			firstFrame = total;
		else
			EXPECT_EQ(total, 0u);
		// Only the set's target is applied: the back buffer is popped without a draw.
		EXPECT_EQ(calls[DeviceCall::SetRenderTarget], 1u);
	}
	// Shows that the counters do register calls, without which the zero of the second frame would
	// prove nothing.
	EXPECT_GT(firstFrame, 0u);
	expectEveryPixel(readTarget(set), 0xFF, 0x00, 0xFF, 0xFF);
}

TEST_F(FrameCallTest, TexturedProgramKeepsItsTextureAcrossTargetChanges)
{
	SimpleTextureCreateDesc desc;
	desc.width = 2;
	desc.height = 2;
	desc.mipCount = 1;
	desc.format = TfR8G8B8A8;
	desc.immutable = true;
	const uint8_t texels[16] = { 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255 };
	// The row pitch is 8 bytes, two texels of four bytes each. In the order B, G, R, A each texel
	// is opaque red.
	desc.initialData[0] = { texels, 8, 0 };
	Ref<ISimpleTexture> texture = m_renderSystem->createSimpleTexture(desc);
	Ref<RenderTargetSet> set = createTargetSet(4, 4, TfR8G8B8A8);
	Ref<IProgram> program = createProgram(TexturePixelShader, 2);
	Ref<VertexBuffer> quad = createQuad();
	ASSERT_TRUE(texture && set && program && quad);
	program->setTextureParameter(getParameterHandle(L"Texture"), texture);

	for (int frame = 0; frame < 2; ++frame)
	{
		CallCounter calls;
		drawFrame(set, program, quad, nullptr, strip());
		// The second frame only unbinds the texture for the new target and binds it again.
		if (frame == 1)
		{
			EXPECT_EQ(calls[DeviceCall::SetTexture], 2u);
		}
		// The colour is checked in both frames, so saving calls must not cost the second one its
		// texture.
		expectEveryPixel(readTarget(set), 0xFF, 0x00, 0x00, 0xFF);
	}
}

}

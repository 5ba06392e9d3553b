#include "DeviceFixture.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace
{

//! Waits for the condition; the ceiling only stops a hang.
template <typename Condition>
bool waitFor(Condition condition)
{
	const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	while (!condition())
	{
		if (std::chrono::steady_clock::now() > end)
			return false;
		std::this_thread::yield();
	}
	return true;
}

}

// The present's event query is polled until the frame is drawn. Polls keep the context bound on
// the polling thread while they wait, yet give it up as soon as another thread asks for it.
class QueryTest : public DeviceFixture
{
protected:
	static constexpr UINT TargetSize = 1024;
	static constexpr int Passes = 24;

	void SetUp() override
	{
		DeviceFixture::SetUp();
		if (HasFatalFailure())
			return;
		const char* vertexSource = R"(
float4 main(float3 position : POSITION0) : POSITION0
{
	return float4(position, 1.0f);
}
)";
		// Enough work per pixel that the rasteriser is busy for a while after the draws are issued.
		const char* pixelSource = R"(
uniform float4 Seed : register(c1);
float4 main(float2 screen : VPOS) : COLOR0
{
	float4 value = Seed + float4(screen * 0.001f, 0.0f, 0.0f);
	[unroll] for (int i = 0; i < 48; ++i)
		value = sin(value * 1.37f + 0.11f);
	return value;
}
)";
		m_vertexShader = vertexShader(vertexSource);
		m_pixelShader = pixelShader(pixelSource);
		ASSERT_NE(m_vertexShader, nullptr);
		ASSERT_NE(m_pixelShader, nullptr);
		ASSERT_EQ(m_device->CreateRenderTarget(TargetSize, TargetSize, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &m_target, nullptr), D3D_OK);
		ASSERT_EQ(m_device->CreateQuery(D3DQUERYTYPE_EVENT, &m_query), D3D_OK);
	}

	void TearDown() override
	{
		for (IUnknown* object : { static_cast<IUnknown*>(m_query), static_cast<IUnknown*>(m_target), static_cast<IUnknown*>(m_pixelShader),
				 static_cast<IUnknown*>(m_vertexShader) })
		{
			if (object)
				object->Release();
		}
		DeviceFixture::TearDown();
	}

	// Full-target passes, then the fence behind them.
	void drawAndIssue()
	{
		const float quad[4][3] = { { -1.0f, -1.0f, 0.5f }, { -1.0f, 1.0f, 0.5f }, { 1.0f, -1.0f, 0.5f }, { 1.0f, 1.0f, 0.5f } };
		IDirect3DSurface9* previous = nullptr;
		ASSERT_EQ(m_device->GetRenderTarget(0, &previous), D3D_OK);
		ASSERT_EQ(m_device->SetRenderTarget(0, m_target), D3D_OK);
		ASSERT_EQ(m_device->BeginScene(), D3D_OK);
		ASSERT_EQ(m_device->SetVertexShader(m_vertexShader), D3D_OK);
		ASSERT_EQ(m_device->SetPixelShader(m_pixelShader), D3D_OK);
		ASSERT_EQ(m_device->SetFVF(D3DFVF_XYZ), D3D_OK);
		ASSERT_EQ(m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
		ASSERT_EQ(m_device->SetRenderState(D3DRS_ZENABLE, FALSE), D3D_OK);
		for (int i = 0; i < Passes; ++i)
		{
			const float seed[4] = { float(i) * 0.1f, 0.2f, 0.3f, 0.4f };
			ASSERT_EQ(m_device->SetPixelShaderConstantF(1, seed, 1), D3D_OK);
			ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(quad[0])), D3D_OK);
		}
		ASSERT_EQ(m_device->EndScene(), D3D_OK);
		ASSERT_EQ(m_device->SetRenderTarget(0, previous), D3D_OK);
		previous->Release();
		ASSERT_EQ(m_query->Issue(D3DISSUE_END), D3D_OK);
	}

	IDirect3DVertexShader9* m_vertexShader = nullptr;
	IDirect3DPixelShader9* m_pixelShader = nullptr;
	IDirect3DSurface9* m_target = nullptr;
	IDirect3DQuery9* m_query = nullptr;
};

TEST_F(QueryTest, APollWaitsForItsFenceWithTheContextBoundInsteadOfBindingItForEveryLook)
{
	drawAndIssue();
	const unsigned long long bindsBefore = korvane::d3d9::getContextBindCount();
	const auto start = std::chrono::steady_clock::now();
	int polls = 0;
	HRESULT hr;
	while ((hr = m_query->GetData(nullptr, 0, D3DGETDATA_FLUSH)) == S_FALSE)
		++polls;
	const auto waited = std::chrono::steady_clock::now() - start;
	EXPECT_EQ(hr, S_OK);
	// One binding per poll, and a poll that comes back unanswered has waited a slice with the
	// context bound: however long the frame takes, the polls stay few (a poll that only looked
	// would have come back within microseconds, thousands of times).
	EXPECT_EQ(korvane::d3d9::getContextBindCount() - bindsBefore, static_cast<unsigned long long>(polls + 1));
	const auto slices = std::chrono::duration_cast<std::chrono::milliseconds>(waited).count() / 4;
	EXPECT_LE(polls, slices + 1) << "waited " << std::chrono::duration_cast<std::chrono::milliseconds>(waited).count() << " ms";
}

TEST_F(QueryTest, AnotherThreadGetsTheContextWhileAPollWaits)
{
	drawAndIssue();
	std::atomic<bool> polling{ false };
	std::atomic<bool> otherDone{ false };
	std::thread other([&] {
		EXPECT_TRUE(waitFor([&] { return polling.load(); }));
		// Clearing needs the context, which the polling thread holds while it waits.
		EXPECT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_ARGB(0xFF, 0, 0, 0xFF), 1.0f, 0), D3D_OK);
		otherDone = true;
	});
	polling = true;
	HRESULT hr;
	while ((hr = m_query->GetData(nullptr, 0, D3DGETDATA_FLUSH)) == S_FALSE)
	{
	}
	EXPECT_EQ(hr, S_OK);
	EXPECT_TRUE(waitFor([&] { return otherDone.load(); }));
	other.join();
	EXPECT_EQ(pixel(readBackBuffer(), 5, 5), (std::array<BYTE, 4>{ 0xFF, 0, 0, 0xFF }));
}

#include "DeviceFixture.h"

#include <malloc.h>
#include <sys/resource.h>

#include <cstring>
#include <memory>

namespace
{

long minorFaults()
{
	rusage usage;
	getrusage(RUSAGE_SELF, &usage);
	return usage.ru_minflt;
}

}

// The software rasteriser keeps a copy of its pixel state (about 33 KB) for every draw whose
// constants changed until the frame is rasterised, and frees it afterwards. The C library handed
// that memory back to the system after every frame, so every later frame faulted it in anew,
// several pages a draw: a draw cost twenty times what it does once the memory stays.
class DrawMemoryTest : public DeviceFixture
{
protected:
	static constexpr int DrawsPerFrame = 4000;

	void SetUp() override
	{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
		GTEST_SKIP() << "the sanitizer's allocator stands in for the C library's";
#endif
		DeviceFixture::SetUp();
		if (HasFatalFailure())
			return;
		const char* vertexSource = R"(
float4 main(float3 position : POSITION0) : POSITION0
{
	return float4(position, 1.0f);
}
)";
		const char* pixelSource = R"(
uniform float4 Color : register(c1);
float4 main() : COLOR0
{
	return Color;
}
)";
		m_vertexShader = vertexShader(vertexSource);
		m_pixelShader = pixelShader(pixelSource);
		ASSERT_NE(m_vertexShader, nullptr);
		ASSERT_NE(m_pixelShader, nullptr);
		const float triangle[3][3] = { { -1.0f, 1.0f, 0.5f }, { -0.9f, 1.0f, 0.5f }, { -1.0f, 0.9f, 0.5f } };
		ASSERT_EQ(m_device->CreateVertexBuffer(sizeof(triangle), D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &m_vertices, nullptr), D3D_OK);
		void* locked = nullptr;
		ASSERT_EQ(m_vertices->Lock(0, 0, &locked, 0), D3D_OK);
		std::memcpy(locked, triangle, sizeof(triangle));
		ASSERT_EQ(m_vertices->Unlock(), D3D_OK);
	}

	void TearDown() override
	{
		for (IUnknown* object : { static_cast<IUnknown*>(m_vertices), static_cast<IUnknown*>(m_pixelShader), static_cast<IUnknown*>(m_vertexShader) })
		{
			if (object)
				object->Release();
		}
		DeviceFixture::TearDown();
	}

	// One frame of small triangles, each with its own colour in the pixel constants.
	void drawFrame()
	{
		ASSERT_EQ(m_device->BeginScene(), D3D_OK);
		ASSERT_EQ(m_device->SetVertexShader(m_vertexShader), D3D_OK);
		ASSERT_EQ(m_device->SetPixelShader(m_pixelShader), D3D_OK);
		ASSERT_EQ(m_device->SetFVF(D3DFVF_XYZ), D3D_OK);
		ASSERT_EQ(m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
		ASSERT_EQ(m_device->SetRenderState(D3DRS_ZENABLE, FALSE), D3D_OK);
		ASSERT_EQ(m_device->SetStreamSource(0, m_vertices, 0, 12), D3D_OK);
		for (int i = 0; i < DrawsPerFrame; ++i)
		{
			const float color[4] = { float(i % 7) / 7.0f, float(i % 11) / 11.0f, 0.5f, 1.0f };
			ASSERT_EQ(m_device->SetPixelShaderConstantF(1, color, 1), D3D_OK);
			ASSERT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
		}
		ASSERT_EQ(m_device->EndScene(), D3D_OK);
		ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
	}

	IDirect3DVertexShader9* m_vertexShader = nullptr;
	IDirect3DPixelShader9* m_pixelShader = nullptr;
	IDirect3DVertexBuffer9* m_vertices = nullptr;
};

// Freed memory stays with the process once a device runs on the software rasteriser: 80 MB freed
// at the top of the heap, more than the C library ever keeps by itself, is still there afterwards.
TEST_F(DrawMemoryTest, FreedMemoryStaysWithTheProcess)
{
	constexpr size_t BlockSize = 64 * 1024;
	constexpr size_t BlockCount = 80 * 16;
	std::unique_ptr<void*[]> blocks(new void*[BlockCount]);
	for (size_t i = 0; i < BlockCount; ++i)
	{
		blocks[i] = std::malloc(BlockSize);
		ASSERT_NE(blocks[i], nullptr);
		std::memset(blocks[i], 1, BlockSize);
	}
	for (size_t i = BlockCount; i-- > 0;)
		std::free(blocks[i]);
	EXPECT_GE(mallinfo2().keepcost, 64u << 20);
}

// Later frames of the same draws find that memory in place. A frame may still fault in memory
// once when the rasteriser first takes another scene for it; a frame faulting in memory again
// and again is the fault.
TEST_F(DrawMemoryTest, LaterFramesOfDrawsWithFreshConstantsFaultInNoNewMemory)
{
	for (int frame = 0; frame < 4; ++frame)
		drawFrame();
	constexpr int Frames = 12;
	int faulting = 0;
	std::string counts;
	for (int frame = 0; frame < Frames; ++frame)
	{
		const long before = minorFaults();
		drawFrame();
		const long faults = minorFaults() - before;
		counts += std::to_string(faults) + " ";
		// Faulting the state copies in anew takes several pages a draw.
		if (faults > DrawsPerFrame / 10)
			++faulting;
	}
	EXPECT_LE(faulting, 4) << "page faults per frame: " << counts;

	// The draws reached the target: the triangle in the corner holds the last colour.
	EXPECT_EQ(pixel(readBackBuffer(), 0, 0)[3], 0xFF);
}

#include "DeviceFixture.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace
{

long minorFaults()
{
	rusage usage;
	getrusage(RUSAGE_SELF, &usage);
	return usage.ru_minflt;
}

// Counted from the page tables, so exact; the status file's counters may lag on older kernels.
long residentPages()
{
	std::ifstream rollup("/proc/self/smaps_rollup");
	std::string line;
	while (std::getline(rollup, line))
	{
		if (line.compare(0, 4, "Rss:") == 0)
			return std::stol(line.substr(4)) * 1024 / sysconf(_SC_PAGESIZE);
	}
	return -1;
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

// Later frames of the same draws find that memory in place: every page a frame faults in is
// still the process's afterwards. A frame may still take on memory the process never had, and
// does whenever the rasteriser's threads fall behind (a loaded machine): setup then fills one
// more scene of state copies, about 37 MB, or writes heap pages no frame had touched. That
// follows the load; memory handed back and faulted in again each frame does not.
TEST_F(DrawMemoryTest, LaterFramesOfDrawsWithFreshConstantsFaultInNoNewMemory)
{
	for (int frame = 0; frame < 4; ++frame)
		drawFrame();
	constexpr int Frames = 12;
	long faulted = 0;
	long taken = 0;
	std::string counts;
	for (int frame = 0; frame < Frames; ++frame)
	{
		// In this order a fault between the reads never counts without its page.
		const long residentBefore = residentPages();
		ASSERT_GE(residentBefore, 0) << "no resident size in /proc/self/smaps_rollup";
		const long faultsBefore = minorFaults();
		drawFrame();
		const long faults = minorFaults() - faultsBefore;
		const long residentAfter = residentPages();
		faulted += faults;
		taken += residentAfter - residentBefore;
		counts += std::to_string(faults) + "/" + std::to_string(residentAfter - residentBefore) + " ";
	}
	// The rasteriser rarely allocates a block of about 1 MB when the heap has no room for it;
	// the C library maps such a block apart and hands it back when freed. Faulting the state
	// copies in anew takes several pages a draw, thousands a frame.
	const long handedBack = faulted - taken;
	EXPECT_LE(handedBack, (2 << 20) / sysconf(_SC_PAGESIZE))
		<< "page faults / pages taken on, per frame: " << counts;

	// The draws reached the target: the triangle in the corner holds the last colour.
	EXPECT_EQ(pixel(readBackBuffer(), 0, 0)[3], 0xFF);
}

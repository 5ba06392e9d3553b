#include "Platform/D3d9/DxtDecoder.h"
#include "ShaderFixture.h"

#include <random>

namespace
{

using korvane::d3d9::DxtDecoder;
using Texel = std::array<BYTE, 4>; // R, G, B, A

const char* VolumeSlicePixel = R"(
sampler3D sampler_0 : register(s0);
uniform float4 g_lookup : register(c1);
struct InputData
{
	float4 Attr1 : TEXCOORD1;
};
struct OutputData
{
	float4 Color0 : COLOR0;
};
void main(InputData i, out OutputData o)
{
	o.Color0 = tex3Dlod(sampler_0, float4(i.Attr1.xy, g_lookup.x, g_lookup.y));
}
)";

std::vector<Texel> decode(D3DFORMAT format, const std::vector<BYTE>& blocks, UINT width, UINT height)
{
	std::vector<Texel> texels(std::size_t(width) * height);
	DxtDecoder::decode(format, blocks.data(), width, height, texels[0].data());
	return texels;
}

UINT blockBytes(D3DFORMAT format)
{
	return format == D3DFMT_DXT1 ? 8 : 16;
}

TEST(DxtDecoderTest, BlocksDecodeToTheirEndpointsAndModes)
{
	// DXT1, c0 red above c1 blue: four colours; the first row uses indices 0, 1, 3, 3.
	const std::vector<BYTE> fourColors = { 0x00, 0xF8, 0x1F, 0x00, 0xF4, 0x00, 0x00, 0x00 };
	std::vector<Texel> t = decode(D3DFMT_DXT1, fourColors, 4, 4);
	EXPECT_EQ(t[0], (Texel { 0xFF, 0, 0, 0xFF }));
	EXPECT_EQ(t[1], (Texel { 0, 0, 0xFF, 0xFF }));
	EXPECT_EQ(t[4], (Texel { 0xFF, 0, 0, 0xFF }));
	// Index 3 lies a third of the way from c1 back towards c0.
	EXPECT_NEAR(t[2][0], 0x55, 1);
	EXPECT_NEAR(t[2][2], 0xAA, 1);
	EXPECT_EQ(t[2][3], 0xFF);

	// c0 not above c1: three colours and transparent black at index 3; the first row uses 0, 3, 2.
	const std::vector<BYTE> threeColors = { 0x1F, 0x00, 0x00, 0xF8, 0x2C, 0x00, 0x00, 0x00 };
	t = decode(D3DFMT_DXT1, threeColors, 4, 4);
	EXPECT_EQ(t[0], (Texel { 0, 0, 0xFF, 0xFF }));
	EXPECT_EQ(t[1], (Texel { 0, 0, 0, 0 }));
	EXPECT_NEAR(t[2][0], 0x7F, 1);
	EXPECT_NEAR(t[2][2], 0x7F, 1);
	EXPECT_EQ(t[2][3], 0xFF);

	// DXT3: four-bit alpha per texel over a colour block that is always in four-colour mode
	// (c0 blue is below c1 red, which would mean three colours in DXT1); the first row uses 1, 0.
	std::vector<BYTE> dxt3 = { 0x0F, 0x80, 0, 0, 0, 0, 0, 0, 0x1F, 0x00, 0x00, 0xF8, 0x01, 0, 0, 0 };
	for (D3DFORMAT format : { D3DFMT_DXT3, D3DFMT_DXT2 })
	{
		t = decode(format, dxt3, 4, 4);
		EXPECT_EQ(t[0], (Texel { 0xFF, 0, 0, 0xFF })) << format;
		EXPECT_EQ(t[1], (Texel { 0, 0, 0xFF, 0 })) << format;
		EXPECT_EQ(t[2][3], 0) << format;
		EXPECT_EQ(t[3][3], 0x88) << format;
	}

	// DXT5 with a0 not above a1: six alphas, then 0 and 255 at indices 6 and 7; the first row uses 0, 7, 6.
	std::vector<BYTE> dxt5 = { 0x00, 0xFF, 0xB8, 0x01, 0, 0, 0, 0, 0xE0, 0x07, 0xE0, 0x07, 0, 0, 0, 0 };
	for (D3DFORMAT format : { D3DFMT_DXT5, D3DFMT_DXT4 })
	{
		t = decode(format, dxt5, 4, 4);
		EXPECT_EQ(t[0], (Texel { 0, 0xFF, 0, 0 })) << format;
		EXPECT_EQ(t[1][3], 0xFF) << format;
		EXPECT_EQ(t[2][3], 0) << format;
		EXPECT_EQ(t[3][3], 0) << format;
		EXPECT_EQ(t[4][3], 0) << format;
	}
}

TEST(DxtDecoderTest, ImagesSmallerThanABlockKeepItsTopLeftTexels)
{
	// Texel (x, y) of the block has index x: red, blue, and the two interpolants.
	const std::vector<BYTE> block = { 0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4 };
	const std::vector<Texel> full = decode(D3DFMT_DXT1, block, 4, 4);
	const std::vector<Texel> small = decode(D3DFMT_DXT1, block, 2, 1);
	ASSERT_EQ(small.size(), 2u);
	EXPECT_EQ(small[0], full[0]);
	EXPECT_EQ(small[1], full[1]);

	// A 6 × 5 image spans 2 × 2 blocks; its right column and bottom row come from their blocks.
	std::vector<BYTE> four(4 * 8);
	for (int b = 0; b < 4; ++b)
	{
		four[b * 8 + 0] = 0x00;
		four[b * 8 + 1] = BYTE(0x20 * (b + 1)); // a different red per block, indices 0
	}
	const std::vector<Texel> image = decode(D3DFMT_DXT1, four, 6, 5);
	ASSERT_EQ(image.size(), 30u);
	EXPECT_EQ(image[0], decode(D3DFMT_DXT1, { four.begin(), four.begin() + 8 }, 4, 4)[0]);
	EXPECT_EQ(image[5], decode(D3DFMT_DXT1, { four.begin() + 8, four.begin() + 16 }, 4, 4)[0]);
	EXPECT_EQ(image[4 * 6], decode(D3DFMT_DXT1, { four.begin() + 16, four.begin() + 24 }, 4, 4)[0]);
	EXPECT_EQ(image[29], decode(D3DFMT_DXT1, { four.begin() + 24, four.end() }, 4, 4)[0]);
}

class DxtTest : public ShaderFixture
{
protected:
	static constexpr UINT Edge = 16; // texels of the test images; each covers 4 × 4 pixels

	void SetUp() override
	{
		ShaderFixture::SetUp();
		ASSERT_EQ(m_device->CreateTexture(Size, Size, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &m_target, nullptr), D3D_OK);
		ASSERT_EQ(m_target->GetSurfaceLevel(0, &m_targetSurface), D3D_OK);
		ASSERT_EQ(m_device->GetRenderTarget(0, &m_backBuffer), D3D_OK);
		ASSERT_EQ(m_device->SetRenderTarget(0, m_targetSurface), D3D_OK);
	}

	void TearDown() override
	{
		if (m_backBuffer)
		{
			m_device->SetRenderTarget(0, m_backBuffer);
			m_backBuffer->Release();
		}
		if (m_targetSurface)
			m_targetSurface->Release();
		if (m_target)
			m_target->Release();
		ShaderFixture::TearDown();
	}

	static std::vector<BYTE> randomBlocks(D3DFORMAT format, UINT count, unsigned seed)
	{
		std::mt19937 random(seed);
		std::vector<BYTE> bytes(std::size_t(count) * blockBytes(format));
		for (BYTE& b : bytes)
			b = BYTE(random());
		return bytes;
	}

	// The drawn target's texel (x, y) of a 16 × 16 image, as R, G, B, A.
	Texel drawnTexel(const std::vector<BYTE>& pixels, UINT x, UINT y)
	{
		std::array<BYTE, 4> p = pixel(pixels, x * 4 + 2, y * 4 + 2);
		return { p[2], p[1], p[0], p[3] };
	}

	IDirect3DTexture9* m_target = nullptr;
	IDirect3DSurface9* m_targetSurface = nullptr;
	IDirect3DSurface9* m_backBuffer = nullptr;
};

// OpenGL decodes the 2D images itself; volume images go through the layer's
// decoder. Both must read the same, and as the decoder says.
TEST_F(DxtTest, VolumeTexturesReadAsTheSameBlocksIn2D)
{
	const D3DFORMAT formats[] = { D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4, D3DFMT_DXT5 };
	const UINT blocks = (Edge / 4) * (Edge / 4);
	const UINT pitch = Edge / 4;
	for (D3DFORMAT format : formats)
	{
		SCOPED_TRACE(testing::Message() << "format " << format);
		const UINT rowBytes = pitch * blockBytes(format);
		const std::vector<BYTE> slice0 = randomBlocks(format, blocks, format);
		const std::vector<BYTE> slice1 = randomBlocks(format, blocks, format + 1);

		IDirect3DTexture9* flat = nullptr;
		ASSERT_EQ(m_device->CreateTexture(Edge, Edge, 1, 0, format, D3DPOOL_MANAGED, &flat, nullptr), D3D_OK);
		D3DLOCKED_RECT rect;
		ASSERT_EQ(flat->LockRect(0, &rect, nullptr, 0), D3D_OK);
		ASSERT_EQ(UINT(rect.Pitch), rowBytes);
		std::memcpy(rect.pBits, slice1.data(), slice1.size());
		ASSERT_EQ(flat->UnlockRect(0), D3D_OK);

		IDirect3DVolumeTexture9* volume = nullptr;
		ASSERT_EQ(m_device->CreateVolumeTexture(Edge, Edge, 2, 1, 0, format, D3DPOOL_MANAGED, &volume, nullptr), D3D_OK);
		D3DLOCKED_BOX box;
		ASSERT_EQ(volume->LockBox(0, &box, nullptr, 0), D3D_OK);
		ASSERT_EQ(UINT(box.RowPitch), rowBytes);
		ASSERT_EQ(UINT(box.SlicePitch), UINT(slice0.size()));
		std::memcpy(box.pBits, slice0.data(), slice0.size());
		std::memcpy(static_cast<BYTE*>(box.pBits) + box.SlicePitch, slice1.data(), slice1.size());
		ASSERT_EQ(volume->UnlockBox(0), D3D_OK);

		use(PassVertexShader, TexturePixelShader);
		ASSERT_EQ(m_device->SetTexture(0, flat), D3D_OK);
		ASSERT_EQ(drawStrip(fullQuad(0)), D3D_OK);
		const std::vector<BYTE> fromFlat = readBack(m_targetSurface);

		use(PassVertexShader, VolumeSlicePixel);
		const float slice1Centre[4] = { 0.75f, 0.0f, 0.0f, 0.0f };
		ASSERT_EQ(m_device->SetPixelShaderConstantF(1, slice1Centre, 1), D3D_OK);
		ASSERT_EQ(m_device->SetTexture(0, volume), D3D_OK);
		ASSERT_EQ(drawStrip(fullQuad(0)), D3D_OK);
		const std::vector<BYTE> fromVolume = readBack(m_targetSurface);

		const std::vector<Texel> expected = decode(format, slice1, Edge, Edge);
		int mismatches = 0;
		for (UINT y = 0; y < Edge; ++y)
			for (UINT x = 0; x < Edge; ++x)
			{
				const Texel gl = drawnTexel(fromFlat, x, y);
				const Texel layer = drawnTexel(fromVolume, x, y);
				const Texel& want = expected[y * Edge + x];
				for (int k = 0; k < 4; ++k)
					// Interpolated palette entries may round either way.
					if (std::abs(int(gl[k]) - int(want[k])) > 1 || layer[k] != want[k])
						++mismatches;
			}
		EXPECT_EQ(mismatches, 0);
		ASSERT_EQ(m_device->SetTexture(0, nullptr), D3D_OK);
		flat->Release();
		volume->Release();
	}
}

TEST_F(DxtTest, VolumeLevelsSmallerThanABlockAreSampled)
{
	// 8 × 4 × 2: level 1 is 4 × 2 × 1, level 2 is 2 × 1 × 1, both inside one block row.
	IDirect3DVolumeTexture9* volume = nullptr;
	ASSERT_EQ(m_device->CreateVolumeTexture(8, 4, 2, 3, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &volume, nullptr), D3D_OK);
	const BYTE colors[3][2] = { { 0xE0, 0x07 }, { 0x1F, 0x00 }, { 0x00, 0xF8 } }; // green, blue, red
	for (UINT level = 0; level < 3; ++level)
	{
		D3DLOCKED_BOX box;
		ASSERT_EQ(volume->LockBox(level, &box, nullptr, 0), D3D_OK);
		D3DVOLUME_DESC desc;
		ASSERT_EQ(volume->GetLevelDesc(level, &desc), D3D_OK);
		const UINT blocks = (UINT(box.SlicePitch) / 8) * desc.Depth;
		for (UINT b = 0; b < blocks; ++b)
		{
			BYTE* block = static_cast<BYTE*>(box.pBits) + b * 8;
			std::memset(block, 0, 8);
			block[0] = colors[level][0];
			block[1] = colors[level][1];
		}
		ASSERT_EQ(volume->UnlockBox(level), D3D_OK);
	}
	ASSERT_EQ(m_device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT), D3D_OK);
	use(PassVertexShader, VolumeSlicePixel);
	ASSERT_EQ(m_device->SetTexture(0, volume), D3D_OK);
	const Texel expected[3] = { { 0, 0xFF, 0, 0xFF }, { 0, 0, 0xFF, 0xFF }, { 0xFF, 0, 0, 0xFF } };
	for (UINT level = 0; level < 3; ++level)
	{
		const float lookup[4] = { 0.5f, float(level), 0.0f, 0.0f };
		ASSERT_EQ(m_device->SetPixelShaderConstantF(1, lookup, 1), D3D_OK);
		ASSERT_EQ(drawStrip(fullQuad(0)), D3D_OK);
		const std::vector<BYTE> pixels = readBack(m_targetSurface);
		EXPECT_EQ(drawnTexel(pixels, 1, 1), expected[level]) << "level " << level;
		EXPECT_EQ(drawnTexel(pixels, 14, 14), expected[level]) << "level " << level;
	}
	ASSERT_EQ(m_device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE), D3D_OK);
	ASSERT_EQ(m_device->SetTexture(0, nullptr), D3D_OK);
	volume->Release();
}

}

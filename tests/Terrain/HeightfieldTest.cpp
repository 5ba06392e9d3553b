/*
 * Checks heightfields and material masks from stored bytes to sampled values. Most cases store a
 * resource with its data, bind it through the resource manager and inspect the object, while
 * others call the factories directly to control the stream. The fake render system keeps texture
 * descriptions and texels, so derived textures can be compared with heights computed by hand. The
 * remaining cases pin down the limits: short, long or absent data, wrong types, zero and oversized
 * grids, and refused textures.
 */
#include <cmath>
#include <gtest/gtest.h>
#include "Common/LogCapture.h"
#include "Core/Io/MemoryStream.h"
#include "Core/Misc/Half.h"
#include "Terrain/Heightfield.h"
#include "Terrain/MaterialMask.h"
#include "TerrainFixture.h"

namespace korvane::terrain::test
{
namespace
{

using HeightfieldTest = TerrainFixture;

// 16-bit float bits back to a float, for reading the height texture (normal numbers and zero only).
float halfValue(uint16_t h)
{
	// Five exponent bits sit above ten mantissa bits, and the sign bit is ignored because
	// normalized heights are not negative. 0x3800 has exponent 14 and mantissa 0, which gives 2^-1
	// = 0.5.
	const int exponent = (h >> 10) & 0x1F;
	const float mantissa = float(h & 0x3FF);
	// With exponent 0 there is no implicit leading 1, so zero bits give exactly 0.
	if (exponent == 0)
		return std::ldexp(mantissa, -24);
	return std::ldexp(1.0f + mantissa / 1024.0f, exponent - 15);
}

}

TEST_F(HeightfieldTest, FactoryReadsSamplesAndDerivesBothTextures)
{
	// Heights grow along x: sample (x, z) = 1000 · x + z.
	const Guid guid = storeHeightfield(16, Vector4(160.0f, 50.0f, 320.0f, 0.0f), 9, 1, [](uint32_t x, uint32_t z) { return uint16_t(1000 * x + z); });
	Ref<resource::IResourceHandle> handle = m_assets.resourceManager->bind(Heightfield::getClassTypeInfo(), guid);
	Ref<Heightfield> heightfield = checkedCast<Heightfield>(handle->get());
	ASSERT_TRUE(heightfield);
	EXPECT_EQ(heightfield->getSize(), 16u);
	EXPECT_EQ(heightfield->getWorldExtent(), Vector4(160.0f, 50.0f, 320.0f, 0.0f));
	EXPECT_EQ(heightfield->getPatchDim(), 9u);
	EXPECT_EQ(heightfield->getDetailSkip(), 1u);
	// Samples are stored row by row along z: index 3 · 16 + 5 is x = 5, z = 3, hence 5003. Swapped
	// axes would give 3005.
	EXPECT_EQ(heightfield->getHeights()[3 * 16 + 5], 5003);
	EXPECT_EQ(heightfield->getHeights()[15 * 16 + 15], 15015);

	// P = 16: a 4 × 4 R16F height texture and an 8 × 8 R8G8B8A8 normal texture, one level, immutable.
	ASSERT_EQ(m_renderSystem->textureDescs.size(), 2u);
	// The height texture must be requested before the normal texture, as the two are told apart by
	// position. The pitches are bytes per row: 4 texels of 2 bytes and 8 texels of 4.
	const render::SimpleTextureCreateDesc& h = m_renderSystem->textureDescs[0];
	EXPECT_TRUE(h.width == 4 && h.height == 4 && h.mipCount == 1 && h.format == render::TfR16F && h.immutable && h.initialData[0].pitch == 8);
	const render::SimpleTextureCreateDesc& n = m_renderSystem->textureDescs[1];
	EXPECT_TRUE(n.width == 8 && n.height == 8 && n.mipCount == 1 && n.format == render::TfR8G8B8A8 && n.immutable && n.initialData[0].pitch == 32);

	// Texel (i, j) holds the normalized height at (i · 16 / 4, j · 16 / 4).
	auto* heightTexture = static_cast<FakeTexture*>(heightfield->getHeightTexture());
	ASSERT_TRUE(heightTexture);
	ASSERT_EQ(heightTexture->texels.size(), 32u);
	for (int j = 0; j < 4; ++j)
		for (int i = 0; i < 4; ++i)
		{
			uint16_t bits;
			// The texels are plain bytes, so the 16-bit value is copied out instead of read
			// through a cast pointer.
			std::memcpy(&bits, &heightTexture->texels[size_t(j * 4 + i) * 2], 2);
			// Texel (3, 2) reads grid position (12, 8): 12008 / 65535 is about 0.183. The
			// tolerance covers the rounding to half precision.
			EXPECT_NEAR(halfValue(bits), float(1000 * 4 * i + 4 * j) / 65535.0f, 1e-3f) << i << "," << j;
			// The exact bits must also match, which ties the texture to getGridHeight and to the
			// same half conversion.
			EXPECT_EQ(bits, core::floatToHalf(heightfield->getGridHeight(float(i * 4), float(j * 4))));
		}

	// The slope runs down towards −x: the normal leans to +x and stays level along z; alpha 0.
	auto* normalTexture = static_cast<FakeTexture*>(heightfield->getNormalTexture());
	ASSERT_TRUE(normalTexture);
	ASSERT_EQ(normalTexture->texels.size(), 256u);
	// The expected normal comes from the height change over a step of 1/16 sample, scaled by 100.
	// The x part is about −0.095 against 0.0625 for y, which normalizes to roughly (−0.836, 0.548,
	// −0.001).
	const float eps = 1.0f / 16.0f;
	const float slope = 1000.0f * eps / 65535.0f;
	const Vector4 expected = normalize3(Vector4(-100.0f * slope, eps, -100.0f * eps / 65535.0f, 0.0f));
	// Texel (2, 3) stands for the whole interior, because the ramp has the same slope in each
	// cell.
	const uint8_t* texel = &normalTexture->texels[(3 * 8 + 2) * 4];
	// Each component is mapped from −1 … 1 to 0 … 255, giving about 20.9, 197.4 and 127.4 here.
	// One step of tolerance accepts either truncation or rounding.
	EXPECT_NEAR(texel[0], (expected.x + 1.0f) * 0.5f * 255.0f, 1.0f);
	EXPECT_NEAR(texel[1], (expected.y + 1.0f) * 0.5f * 255.0f, 1.0f);
	EXPECT_NEAR(texel[2], (expected.z + 1.0f) * 0.5f * 255.0f, 1.0f);
	EXPECT_EQ(texel[3], 0);
}

TEST_F(HeightfieldTest, SizeOf1000GivesTexturesOf128And256)
{
	// The largest sample is 999 · 60 = 59940, so the ramp never wraps in 16 bits.
	const Guid guid = storeHeightfield(1000, Vector4(1000.0f, 100.0f, 1000.0f, 0.0f), 17, 1, [](uint32_t x, uint32_t) { return uint16_t(x * 60); });
	Ref<Heightfield> heightfield = checkedCast<Heightfield>(m_assets.resourceManager->bind(Heightfield::getClassTypeInfo(), guid)->get());
	ASSERT_TRUE(heightfield);
	// The texture sides derive from this power of two and not from 1000 itself: 512 / 4 = 128 for
	// heights and 512 / 2 = 256 for normals.
	EXPECT_EQ(HeightfieldFactory::largestPowerOfTwo(1000), 512u);
	ASSERT_TRUE(heightfield->getHeightTexture() && heightfield->getNormalTexture());
	EXPECT_EQ(heightfield->getHeightTexture()->getWidth(), 128);
	EXPECT_EQ(heightfield->getNormalTexture()->getWidth(), 256);

	// Texel coordinates are scaled by size / T, so the last texel reads near the grid's far side.
	auto* heightTexture = static_cast<FakeTexture*>(heightfield->getHeightTexture());
	uint16_t last;
	// Offset 127 · 2 is the last texel of the first row. It maps to 127 · 1000 / 128 = 992 after
	// integer division, so the height is 59520 / 65535, about 0.908. Without the scaling it would
	// read sample 508 at most.
	std::memcpy(&last, &heightTexture->texels[127 * 2], 2);
	EXPECT_NEAR(halfValue(last), float(uint32_t(127 * 1000 / 128) * 60) / 65535.0f, 2e-3f);
}

TEST(HeightfieldSamplingTest, GridAndWorldSamplingFollowTheCellRules)
{
	// Zero gives 1, so callers can divide by the result.
	EXPECT_EQ(HeightfieldFactory::largestPowerOfTwo(0), 1u);
	EXPECT_EQ(HeightfieldFactory::largestPowerOfTwo(1), 1u);
	EXPECT_EQ(HeightfieldFactory::largestPowerOfTwo(1024), 1024u);
	// 2^31 is the largest power that fits in 32 bits; a search that keeps doubling past it would
	// wrap to 0.
	EXPECT_EQ(HeightfieldFactory::largestPowerOfTwo(0xFFFFFFFFu), 0x80000000u);

	// A ramp along x (sample = 100 · x) and one along z on a 4 × 4 grid.
	Ref<Heightfield> ramp = new Heightfield(HeightfieldResource(4, Vector4(4.0f, 65535.0f, 4.0f, 0.0f), 0, 0));
	for (uint32_t z = 0; z < 4; ++z)
		for (uint32_t x = 0; x < 4; ++x)
			ramp->getHeights()[z * 4 + x] = uint16_t(100 * x + 10 * z);
	// Undoes the division by 65535, so that expectations read in sample units.
	auto raw = [&](float gx, float gz) { return ramp->getGridHeight(gx, gz) * 65535.0f; };
	EXPECT_NEAR(raw(1.0f, 2.0f), 120.0f, 1e-2f);
	// Halfway between samples: 150 from x plus 5 from z.
	EXPECT_NEAR(raw(1.5f, 0.5f), 155.0f, 1e-2f);
	// Outside the grid the border cell is extrapolated, not clamped.
	EXPECT_NEAR(raw(-0.5f, -0.5f), -55.0f, 1e-2f);
	// The last cell starts at sample 2, and continuing its slope to 4 gives 400 + 40. Clamping
	// would stop at 330, the value of the last sample.
	EXPECT_NEAR(raw(4.0f, 4.0f), 440.0f, 1e-2f);
	EXPECT_NEAR(raw(3.0f, 3.0f), 330.0f, 1e-2f);
	// Non-finite positions stay defined.
	EXPECT_TRUE(std::isnan(ramp->getGridHeight(NAN, 0.0f)));

	// World height: sample centres half a sample in; with E.y = 65535 the world height is raw − 65535/2.
	EXPECT_NEAR(ramp->getWorldHeight(-1.5f, -1.5f) + 65535.0f / 2.0f, 0.0f, 1e-1f);
	// The world origin falls on grid position (1.5, 1.5), so the raw height is 150 + 15.
	EXPECT_NEAR(ramp->getWorldHeight(0.0f, 0.0f) + 65535.0f / 2.0f, 165.0f, 1e-1f);

	// A flat grid of 32768 sits at about 0.
	Ref<Heightfield> flat = new Heightfield(HeightfieldResource(8, Vector4(100.0f, 40.0f, 100.0f, 0.0f), 0, 0));
	for (uint32_t i = 0; i < 64; ++i)
		flat->getHeights()[i] = 32768;
	// 16-bit samples have no exact middle: 32768 / 65535 is slightly over one half, which leaves
	// about 0.0003 at this height range.
	EXPECT_NEAR(flat->getWorldHeight(0.0f, 0.0f), 32768.0f / 65535.0f * 40.0f - 20.0f, 1e-4f);
	EXPECT_NEAR(flat->getWorldHeight(0.0f, 0.0f), 0.0f, 1e-3f);

	// Grids below two samples have no cell: one sample is its own height, none is 0.
	Ref<Heightfield> single = new Heightfield(HeightfieldResource(1, Vector4(1.0f, 1.0f, 1.0f, 0.0f), 0, 0));
	single->getHeights()[0] = 65535;
	// The position is far outside on purpose, since it must not matter when there is just one
	// sample.
	EXPECT_FLOAT_EQ(single->getGridHeight(7.0f, -3.0f), 1.0f);
	// A zero size yields a usable object with no sample storage, so callers must test the size
	// before touching getHeights.
	Ref<Heightfield> empty = new Heightfield(HeightfieldResource(0, Vector4(1.0f, 1.0f, 1.0f, 0.0f), 0, 0));
	EXPECT_EQ(empty->getGridHeight(0.0f, 0.0f), 0.0f);
	EXPECT_EQ(empty->getHeights(), nullptr);
}

TEST_F(HeightfieldTest, ShortDataIsZeroFilledAndLongDataIgnored)
{
	Ref<HeightfieldResource> resource = new HeightfieldResource(4, Vector4(1.0f, 1.0f, 1.0f, 0.0f), 0, 0);
	// A 4 × 4 grid needs 32 bytes and gets five. Low bytes come first, so 0x34, 0x12 reads as
	// 0x1234, and the lone fifth byte becomes the low half of sample 2, whose high half stays
	// zero.
	std::vector<uint8_t> bytes = { 0x34, 0x12, 0x78, 0x56, 0xFF };
	Ref<IStream> shortStream = new MemoryStream(bytes.data(), int32_t(bytes.size()), true, false);
	Ref<Heightfield> heightfield = HeightfieldFactory::readHeightfield(*resource, shortStream);
	ASSERT_TRUE(heightfield);
	EXPECT_EQ(heightfield->getHeights()[0], 0x1234);
	EXPECT_EQ(heightfield->getHeights()[1], 0x5678);
	for (int i = 2; i < 16; ++i)
		EXPECT_EQ(heightfield->getHeights()[i], i == 2 ? 0x00FF : 0) << i;

	std::vector<uint8_t> longBytes = heightBytes(4, [](uint32_t x, uint32_t z) { return uint16_t(x + z * 4 + 1); });
	// The grid's 32 bytes are followed by 100 surplus ones; 0xAB would show up in the samples if
	// the read were misplaced.
	longBytes.resize(longBytes.size() + 100, 0xAB);
	Ref<IStream> longStream = new MemoryStream(longBytes.data(), int32_t(longBytes.size()), true, false);
	heightfield = HeightfieldFactory::readHeightfield(*resource, longStream);
	ASSERT_TRUE(heightfield);
	for (int i = 0; i < 16; ++i)
		EXPECT_EQ(heightfield->getHeights()[i], i + 1);
}

TEST_F(HeightfieldTest, OversizedGridsAreRefusedBeforeAllocating)
{
	// 2 · 65536² overflows 32 bits; the size is refused with one line before any allocation.
	for (uint32_t size : { HeightfieldFactory::MaxSize + 1, 65536u, 0xFFFFFFFFu })
	{
		// A fresh capture for each size keeps the message of an earlier size from satisfying this
		// one. For 65536 the byte count is 2^33, which is 0 in 32 bits, so an unchecked size could
		// pass as a tiny allocation.
		korvane::test::LogCapture capture;
		Ref<HeightfieldResource> resource = new HeightfieldResource(size, Vector4(1.0f, 1.0f, 1.0f, 0.0f), 17, 1);
		const std::vector<uint8_t> data(64, 0);
		const Guid guid = m_assets.store(L"Big" + std::to_wstring(size), resource, &data);
		EXPECT_FALSE(m_assets.resourceManager->bind(Heightfield::getClassTypeInfo(), guid)->get());
		bool logged = false;
		// Any line may match, because binding through the resource manager can log messages of its
		// own.
		for (const std::wstring& line : capture.lines())
			logged = logged || line.find(L"Heightfield factory failed; size ") != std::wstring::npos;
		EXPECT_TRUE(logged) << size;
	}

	korvane::test::LogCapture capture;
	// The null stream shows that the size is judged before anything is read.
	EXPECT_FALSE(MaterialMaskFactory::readMask(MaterialMaskFactory::MaxSize + 1, nullptr));
	ASSERT_FALSE(capture.lines().empty());
	EXPECT_NE(capture.lines()[0].find(L"Material mask factory failed; size "), std::wstring::npos);
}

TEST_F(HeightfieldTest, MissingInstanceWrongObjectOrNoDataGiveNothing)
{
	// A newly created GUID was never stored, so both lookups must come back empty without a crash.
	Guid unknown;
	unknown.create();
	EXPECT_FALSE(m_assets.resourceManager->bind(Heightfield::getClassTypeInfo(), unknown)->get());
	EXPECT_FALSE(m_assets.resourceManager->bind(MaterialMask::getClassTypeInfo(), unknown)->get());

	Ref<MaterialMaskResource> maskResource = new MaterialMaskResource(2);
	// Eight bytes fill a 2 × 2 heightfield and more than fill a 2 × 2 mask, so in the swapped
	// cases only the resource type can cause the failure.
	const std::vector<uint8_t> data(8, 1);
	const Guid wrong = m_assets.store(L"Wrong", maskResource, &data);
	EXPECT_FALSE(m_assets.resourceManager->bind(Heightfield::getClassTypeInfo(), wrong)->get());
	Ref<HeightfieldResource> heightResource = new HeightfieldResource(2, Vector4(1.0f, 1.0f, 1.0f, 0.0f), 0, 0);
	const Guid wrongMask = m_assets.store(L"WrongMask", heightResource, &data);
	EXPECT_FALSE(m_assets.resourceManager->bind(MaterialMask::getClassTypeInfo(), wrongMask)->get());

	// The right resource type but no data stream. This differs from short data, which is accepted
	// and filled with zeros.
	const Guid noData = m_assets.store(L"NoData", heightResource);
	EXPECT_FALSE(m_assets.resourceManager->bind(Heightfield::getClassTypeInfo(), noData)->get());
	const Guid noMaskData = m_assets.store(L"NoMaskData", maskResource);
	EXPECT_FALSE(m_assets.resourceManager->bind(MaterialMask::getClassTypeInfo(), noMaskData)->get());
}

TEST_F(HeightfieldTest, SizeZeroReadsNothingAndAsksForNoTexture)
{
	// Size zero counts as valid: the object exists, but a texture with no texels is never
	// requested.
	const Guid guid = storeHeightfield(0, Vector4(1.0f, 1.0f, 1.0f, 0.0f), 0, 0, [](uint32_t, uint32_t) { return uint16_t(0); });
	Ref<Heightfield> heightfield = checkedCast<Heightfield>(m_assets.resourceManager->bind(Heightfield::getClassTypeInfo(), guid)->get());
	ASSERT_TRUE(heightfield);
	EXPECT_EQ(heightfield->getSize(), 0u);
	EXPECT_FALSE(heightfield->getHeightTexture());
	EXPECT_FALSE(heightfield->getNormalTexture());
	EXPECT_TRUE(m_renderSystem->textureDescs.empty());
}

TEST_F(HeightfieldTest, RefusedTexturesStayEmptyButTheHeightfieldIsMade)
{
	m_renderSystem->refuseTextures = true;
	const Guid guid = storeHeightfield(8, Vector4(1.0f, 1.0f, 1.0f, 0.0f), 0, 0, [](uint32_t, uint32_t) { return uint16_t(7); });
	Ref<Heightfield> heightfield = checkedCast<Heightfield>(m_assets.resourceManager->bind(Heightfield::getClassTypeInfo(), guid)->get());
	ASSERT_TRUE(heightfield);
	// Both requests are still made, so a refused height texture does not stop the attempt at the
	// normal texture.
	EXPECT_EQ(m_renderSystem->textureDescs.size(), 2u);
	EXPECT_FALSE(heightfield->getHeightTexture());
	EXPECT_FALSE(heightfield->getNormalTexture());
	// CPU samples do not depend on the textures; index 63 is the last of the 8 × 8.
	EXPECT_EQ(heightfield->getHeights()[63], 7);
}

TEST_F(HeightfieldTest, MaterialMaskReadsCellsAndZeroFillsShortData)
{
	// The tens digit is x and the units digit is z, so a swapped axis shows at once: (3, 1) must
	// be 31 and not 13.
	const Guid guid = storeMask(5, [](uint32_t x, uint32_t z) { return uint8_t(x * 10 + z); });
	Ref<MaterialMask> mask = checkedCast<MaterialMask>(m_assets.resourceManager->bind(MaterialMask::getClassTypeInfo(), guid)->get());
	ASSERT_TRUE(mask);
	EXPECT_EQ(mask->getSize(), 5u);
	EXPECT_EQ(mask->getMask(3, 1), 31);
	EXPECT_EQ(mask->getMask(4, 4), 44);
	// The flat index follows the same row order: 2 · 5 + 1 is x = 1, z = 2, hence 12.
	EXPECT_EQ(mask->getCells()[2 * 5 + 1], 12);

	// Three bytes fill just the first row of a 3 × 3 mask; the other six cells must be zero and
	// not leftover memory.
	std::vector<uint8_t> bytes = { 9, 8, 7 };
	Ref<IStream> stream = new MemoryStream(bytes.data(), int32_t(bytes.size()), true, false);
	Ref<MaterialMask> shortMask = MaterialMaskFactory::readMask(3, stream);
	ASSERT_TRUE(shortMask);
	EXPECT_EQ(shortMask->getMask(2, 0), 7);
	for (uint32_t i = 3; i < 9; ++i)
		EXPECT_EQ(shortMask->getCells()[i], 0) << i;

	const Guid empty = storeMask(0, [](uint32_t, uint32_t) { return uint8_t(1); });
	Ref<MaterialMask> emptyMask = checkedCast<MaterialMask>(m_assets.resourceManager->bind(MaterialMask::getClassTypeInfo(), empty)->get());
	ASSERT_TRUE(emptyMask);
	EXPECT_EQ(emptyMask->getSize(), 0u);
}

}

/*
 * Feeds damaged bytes to the heightfield and mask readers and relies on the process surviving,
 * with few checks on results. One valid 16-sample heightfield is serialized, then its resource
 * bytes and sample bytes are cut short or randomly changed, and each pair passes through readBoth.
 * The fake render system records texture requests, which is how the mutation loop knows that a
 * round got as far as a made heightfield.
 */
#include <gtest/gtest.h>
#include "Common/LogCapture.h"
#include "Core/Io/MemoryStream.h"
#include "Core/Math/Random.h"
#include "Render/Shader/ShaderGraphTestSupport.h"
#include "Terrain/Heightfield.h"
#include "Terrain/MaterialMask.h"
#include "TerrainFixture.h"

namespace korvane::terrain::test
{
namespace
{

// Reads a heightfield and a mask from the bytes, serialized resource first and samples after,
// and samples every made heightfield at a few places, inside and outside the grid.
void readBoth(const std::vector<uint8_t>& resourceBytes, const std::vector<uint8_t>& data, FakeRenderSystem* renderSystem)
{
	Ref<HeightfieldResource> resource = checkedCast<HeightfieldResource>(render::test::readBinary(resourceBytes));
	Ref<IStream> stream = new MemoryStream(const_cast<uint8_t*>(data.data()), int32_t(data.size()), true, false);
	// Sizes from 65 up to MaxSize are skipped, so a mutated size field can't turn a round into a
	// huge allocation; larger ones still go in to exercise the refusal.
	if (resource && (resource->getSize() <= 64 || resource->getSize() > HeightfieldFactory::MaxSize))
	{
		Ref<Heightfield> heightfield = HeightfieldFactory::readHeightfield(*resource, stream);
		if (heightfield)
		{
			HeightfieldFactory::createTextures(renderSystem, heightfield);
			for (float p : { -1e9f, -3.5f, 0.0f, 7.25f, 1e9f })
				(void)heightfield->getWorldHeight(p, -p);
		}
	}
	// A new stream starts at byte 0 again, since the heightfield read may have consumed the first
	// one.
	stream = new MemoryStream(const_cast<uint8_t*>(data.data()), int32_t(data.size()), true, false);
	// The first byte picks a mask size from 0 to 39, so 100 gives 20; the modulo is skipped for
	// empty data, which has no first byte.
	Ref<MaterialMask> mask = MaterialMaskFactory::readMask(data.empty() ? 0 : data[0] % 40, stream);
	if (mask && mask->getSize() > 0)
		(void)mask->getMask(mask->getSize() - 1, mask->getSize() - 1);
}

}

TEST(TerrainFuzzTest, HeightfieldAndMaskDataCutAndMutated)
{
	korvane::test::LogCapture capture;
	Ref<FakeRenderSystem> renderSystem = new FakeRenderSystem();
	Ref<HeightfieldResource> resource = new HeightfieldResource(16, Vector4(64.0f, 10.0f, 64.0f, 0.0f), 9, 1);
	const std::vector<uint8_t> resourceBytes = render::test::writeBinary(resource);
	ASSERT_FALSE(resourceBytes.empty());
	const std::vector<uint8_t> data = heightBytes(16, [](uint32_t x, uint32_t z) { return uint16_t(x * 4000 + z * 97); });

	// Cut at every offset, both the resource and the samples.
	for (size_t cut = 0; cut <= resourceBytes.size(); ++cut)
		readBoth(std::vector<uint8_t>(resourceBytes.begin(), resourceBytes.begin() + cut), data, renderSystem);
	// A step of 3 yields odd and even lengths, so some cuts fall in the middle of a 16-bit sample.
	for (size_t cut = 0; cut <= data.size(); cut += 3)
		readBoth(resourceBytes, std::vector<uint8_t>(data.begin(), data.begin() + cut), renderSystem);

	// Mutated 2,000 times: a few random bytes changed, now and then the size field set to extremes.
	Random random(38);
	int made = 0;
	for (int round = 0; round < 2000; ++round)
	{
		std::vector<uint8_t> r = resourceBytes;
		std::vector<uint8_t> d = data;
		const uint32_t changes = 1 + random.next() % 4;
		for (uint32_t i = 0; i < changes; ++i)
		{
			r[random.next() % r.size()] = uint8_t(random.next());
			d[random.next() % d.size()] = uint8_t(random.next());
		}
		// The serialized big resource replaces the mutated bytes in 40 of the 2,000 rounds.
		if (round % 50 == 0)
		{
			Ref<HeightfieldResource> big = new HeightfieldResource(round % 100 == 0 ? 0xFFFFFFFFu : 65536u, Vector4(NAN, 0.0f, -1.0f, 0.0f), 0, 0);
			r = render::test::writeBinary(big);
		}
		// The + 1 keeps the full length possible.
		d.resize(random.next() % (d.size() + 1));
		readBoth(r, d, renderSystem);
		made += renderSystem->textureDescs.empty() ? 0 : 1;
		renderSystem->textureDescs.clear();
	}
	// Guards against a run where nearly every mutation is rejected early and the texture and
	// sampling code is hardly reached.
	EXPECT_GT(made, 100);
}

}

/*
 * Checks that cloud, sky and mask descriptions keep their registered types and defaults, survive
 * being written and read back, and cope with damaged bytes. One helper builds a cloud description
 * with settings unlike the defaults, and another compares two descriptions member by member; the
 * round-trip and old-version tests use both. The damage test sends bytes down the whole path:
 * read, create the entity, update, render into a context, then play that into a recording view. It
 * counts what gets built, so that a run in which everything was refused cannot pass.
 */
#include <random>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Common/LogCapture.h"
#include "Common/RoundTrip.h"
#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Io/MemoryStream.h"
#include "Core/Serialization/BinarySerializer.h"
#include "Weather/CloudEntity.h"
#include "Weather/CloudEntityData.h"
#include "Weather/CloudMask.h"
#include "Weather/CloudMaskFactory.h"
#include "Weather/CloudMaskResource.h"
#include "Weather/SkyEntity.h"
#include "Weather/SkyEntityData.h"
#include "WeatherTestSupport.h"
#include "World/Entity/EntityUpdate.h"

namespace korvane::weather::test
{
namespace
{

using korvane::test::readBinary;
using korvane::test::writeBinary;

// Every number and colour set here differs from the defaults checked in TypesAndDefaults, for
// example 120 particles against 1000 and 3 slices against 1. A member that is dropped on writing
// or reading therefore comes back as its default and fails the comparison. A new member needs a
// value here that is not its default, and a line in expectSameCloud.
Ref<CloudEntityData> fullCloud(const NullWeatherAssets& null, const Guid& mask)
{
	Ref<CloudEntityData> data = new CloudEntityData();
	data->setName(L"Cumulus");
	data->setTransform(Transform(Vector4(5, 60, -3, 0), Quaternion::fromAxisAngle(Vector4(0, 1, 0, 0), 0.5f)));
	data->m_particleShader = null.defaultShader;
	data->m_particleTexture = null.texture;
	data->m_impostorShader = null.defaultShader;
	data->m_mask = mask;
	data->m_impostorTargetResolution = 64;
	data->m_impostorSliceCount = 3;
	data->m_updateFrequency = 7;
	data->m_updatePositionThreshold = 0.25f;
	data->m_updateDirectionThreshold = 5.0f;
	CloudParticleData& p = data->m_particleData;
	p.m_count = 120;
	p.m_radiusMin = 0.75f;
	p.m_radiusRange = 1.5f;
	p.m_density = 0.25f;
	p.m_haloColor = ColorRgba8(1, 2, 3, 4);
	p.m_skyColor = ColorRgba8(5, 6, 7, 8);
	p.m_groundColor = ColorRgba8(9, 10, 11, 12);
	p.m_sunInfluence = 0.5f;
	p.m_size = Vector4(20, 4, 10, 0);
	p.m_octaves = 5;
	p.m_persistence = 0.6f;
	p.m_noiseScale = 2.0f;
	return data;
}

// Floats are compared exactly, not within a tolerance, so the text form must also bring back the
// very same value for numbers such as 0.6f.
void expectSameCloud(const CloudEntityData& a, const CloudEntityData& b, bool withMask)
{
	EXPECT_EQ(a.getName(), b.getName());
	EXPECT_EQ(a.getTransform().getTranslation(), b.getTransform().getTranslation());
	EXPECT_EQ(a.m_particleShader.getGuid(), b.m_particleShader.getGuid());
	EXPECT_EQ(a.m_particleTexture.getGuid(), b.m_particleTexture.getGuid());
	EXPECT_EQ(a.m_impostorShader.getGuid(), b.m_impostorShader.getGuid());
	// The old-version test passes false, because its text has lost the mask while the expected
	// description still carries one.
	if (withMask)
	{
		EXPECT_EQ(a.m_mask.getGuid(), b.m_mask.getGuid());
	}
	EXPECT_EQ(a.m_impostorTargetResolution, b.m_impostorTargetResolution);
	EXPECT_EQ(a.m_impostorSliceCount, b.m_impostorSliceCount);
	EXPECT_EQ(a.m_updateFrequency, b.m_updateFrequency);
	EXPECT_EQ(a.m_updatePositionThreshold, b.m_updatePositionThreshold);
	EXPECT_EQ(a.m_updateDirectionThreshold, b.m_updateDirectionThreshold);
	const CloudParticleData& p = a.m_particleData;
	const CloudParticleData& q = b.m_particleData;
	EXPECT_EQ(p.m_count, q.m_count);
	EXPECT_EQ(p.m_radiusMin, q.m_radiusMin);
	EXPECT_EQ(p.m_radiusRange, q.m_radiusRange);
	EXPECT_EQ(p.m_density, q.m_density);
	EXPECT_EQ(p.m_haloColor, q.m_haloColor);
	EXPECT_EQ(p.m_skyColor, q.m_skyColor);
	EXPECT_EQ(p.m_groundColor, q.m_groundColor);
	EXPECT_EQ(p.m_sunInfluence, q.m_sunInfluence);
	EXPECT_EQ(p.m_size, q.m_size);
	EXPECT_EQ(p.m_octaves, q.m_octaves);
	EXPECT_EQ(p.m_persistence, q.m_persistence);
	EXPECT_EQ(p.m_noiseScale, q.m_noiseScale);
}

}

TEST(WeatherDataTest, TypesAndDefaults)
{
	struct Case
	{
		const TypeInfo* type;
		const wchar_t* name;
		// Has to be raised here together with the class's own version; only CloudEntityData is
		// past 0, and its version 0 is read in CloudDataOfVersionZeroHasNoMask.
		int32_t version;
		bool editable;
		// Whether createInstance gives an object. The three descriptions, the particle data
		// included, and the mask resource can be made from their type alone; the mask and the two
		// entities must give null.
		bool factory;
	};
	const Case cases[] = {
		{ &SkyEntityData::getClassTypeInfo(), L"korvane.weather.SkyEntityData", 0, true, true },
		{ &CloudEntityData::getClassTypeInfo(), L"korvane.weather.CloudEntityData", 1, true, true },
		{ &CloudParticleData::getClassTypeInfo(), L"korvane.weather.CloudParticleData", 0, false, true },
		{ &terrain::CloudMaskResource::getClassTypeInfo(), L"korvane.terrain.CloudMaskResource", 0, false, true },
		{ &CloudMask::getClassTypeInfo(), L"korvane.weather.CloudMask", 0, false, false },
		{ &SkyEntity::getClassTypeInfo(), L"korvane.weather.SkyEntity", 0, false, false },
		{ &CloudEntity::getClassTypeInfo(), L"korvane.weather.CloudEntity", 0, false, false },
	};
	for (const Case& c : cases)
	{
		// Narrowing character by character is enough because the names are plain ASCII.
		SCOPED_TRACE(std::string(c.name, c.name + std::wcslen(c.name)));
		EXPECT_EQ(std::wstring(c.name), std::wstring(c.type->getName()));
		EXPECT_EQ(c.version, c.type->getVersion());
		EXPECT_EQ(c.editable, c.type->isEditable());
		// Compares addresses: the lookup by name must lead to the very same type object, not to
		// one that merely has an equal name.
		EXPECT_EQ(c.type, TypeInfo::find(c.name));
		Ref<Object> made = c.type->createInstance();
		EXPECT_EQ(c.factory, made != nullptr);
	}

	// The expected numbers below are what a description holds when nothing has been set, so
	// changing a default in the class means changing it here too.
	const CloudParticleData p;
	EXPECT_EQ(1000u, p.m_count);
	EXPECT_EQ(1.0f, p.m_radiusMin);
	EXPECT_EQ(2.0f, p.m_radiusRange);
	EXPECT_EQ(0.001f, p.m_density);
	EXPECT_EQ(ColorRgba8(128, 128, 128, 255), p.m_haloColor);
	EXPECT_EQ(ColorRgba8(255, 255, 255, 255), p.m_skyColor);
	EXPECT_EQ(ColorRgba8(0, 0, 0, 255), p.m_groundColor);
	EXPECT_EQ(1.0f, p.m_sunInfluence);
	EXPECT_EQ(Vector4(1, 1, 1, 0), p.m_size);
	EXPECT_EQ(8, p.m_octaves);
	EXPECT_EQ(0.8f, p.m_persistence);
	EXPECT_EQ(1.0f, p.m_noiseScale);
	const CloudEntityData c;
	EXPECT_EQ(256u, c.m_impostorTargetResolution);
	EXPECT_EQ(1u, c.m_impostorSliceCount);
	EXPECT_EQ(10u, c.m_updateFrequency);
	EXPECT_EQ(0.1f, c.m_updatePositionThreshold);
	EXPECT_EQ(0.1f, c.m_updateDirectionThreshold);
}

TEST(WeatherDataTest, DescriptionsRoundTripInBothForms)
{
	NullWeatherAssets null;
	// Nothing is stored under this GUID; the round trip only has to keep the reference, and no
	// mask is loaded.
	Guid mask;
	mask.create();
	Ref<CloudEntityData> cloud = fullCloud(null, mask);
	Ref<SkyEntityData> sky = new SkyEntityData();
	sky->setName(L"Sky");
	sky->setShader(null.defaultShader);
	for (bool xml : { false, true })
	{
		SCOPED_TRACE(xml ? "xml" : "binary");
		Ref<CloudEntityData> readCloud = korvane::test::roundTrip<CloudEntityData>(cloud, xml);
		// Stops the test here on a failed read, since the next line dereferences the result.
		ASSERT_TRUE(readCloud);
		expectSameCloud(*cloud, *readCloud, true);
		Ref<SkyEntityData> readSky = korvane::test::roundTrip<SkyEntityData>(sky, xml);
		ASSERT_TRUE(readSky);
		EXPECT_EQ(L"Sky", readSky->getName());
		EXPECT_EQ(null.defaultShader, readSky->getShader().getGuid());
	}
	// The sky stores its name and the shader's GUID, nothing else.
	const std::string text = korvane::test::writeXml(sky);
	EXPECT_NE(std::string::npos, text.find("<shader>"));
	EXPECT_EQ(std::string::npos, text.find("<transform>"));
}

TEST(WeatherDataTest, CloudDataOfVersionZeroHasNoMask)
{
	NullWeatherAssets null;
	Guid mask;
	mask.create();
	std::string text = korvane::test::writeXml(fullCloud(null, mask));
	// The closing quote belongs to the pattern, so a version="1.0" in the text would not match.
	// The first match is the one replaced.
	const size_t version = text.find("version=\"1\"");
	ASSERT_NE(std::string::npos, version);
	// The pattern is 11 characters long, and its replacement has the same length.
	text.replace(version, 11, "version=\"0\"");
	const size_t maskBegin = text.find("<mask>");
	const size_t maskEnd = text.find("</mask>");
	ASSERT_NE(std::string::npos, maskBegin);
	// The 7 is the length of the closing tag, which goes too. With the opening tag at 100 and the
	// closing tag at 144, 144 + 7 - 100 = 51 characters are erased.
	text.erase(maskBegin, maskEnd + 7 - maskBegin);

	Ref<CloudEntityData> read = korvane::test::readXml<CloudEntityData>(text);
	ASSERT_TRUE(read);
	EXPECT_TRUE(read->m_mask.getGuid().isNull());
	expectSameCloud(*fullCloud(null, mask), *read, false);
}

// Cloud descriptions, mask descriptions and mask streams cut at every offset and mutated: each
// either fails to read or gives something that is built and drawn without harm.
TEST(WeatherDataTest, CutAndMutatedCloudDataNeverCrashes)
{
	NullWeatherAssets null;
	ASSERT_TRUE(null.assets.valid());
	korvane::test::LogCapture errors;
	Ref<terrain::CloudMaskResource> maskResource = new terrain::CloudMaskResource();
	maskResource->setSize(8);
	// 8 × 8 samples of two bytes each make 128, the same relation that is checked on every mask
	// made at the end of this test.
	const std::vector<uint8_t> maskBytes(128, 7);
	const Guid mask = null.assets.store(L"masks/Mask", maskResource, &maskBytes);

	Ref<CloudEntityData> cloud = fullCloud(null, mask);
	cloud->m_particleData.m_count = 60;
	Ref<render::RenderContext> context = new render::RenderContext(1 << 20);
	Ref<world::WorldRenderView> view = perspectiveView(1.2f, 1.0f, 1000.0f,
		Transform(Vector4(-5, -60, 30, 0), Quaternion::identity()).toMatrix44());
	int built = 0;
	// Returns early when the bytes do not read as a cloud or no entity comes of them, so the
	// counter rises only for descriptions that reach update and render.
	const auto play = [&](const std::vector<uint8_t>& bytes) {
		Ref<CloudEntityData> data = checkedCast<CloudEntityData>(readBinary(bytes).ptr());
		if (!data)
			return;
		Ref<CloudEntity> entity = data->createEntity(null.assets.resourceManager, null.renderSystem);
		if (!entity)
			return;
		++built;
		Ref<world::EntityUpdate> update = new world::EntityUpdate(0.5f);
		entity->update(update);
		entity->render(context, view);
		Ref<korvane::test::RecordingRenderView> recording = new korvane::test::RecordingRenderView();
		context->render(recording, render::RqAlphaBlend);
		// The context is shared by all calls, so it is emptied before the next description is
		// drawn.
		context->flush();
		// Only what a clean description makes is kept, so that memory stays flat.
		null.renderSystem->vertexBuffers.clear();
		null.renderSystem->indexBuffers.clear();
		null.renderSystem->targets.clear();
		null.renderSystem->targetDescs.clear();
		null.renderSystem->layouts.clear();
	};

	const std::vector<uint8_t> bytes = writeBinary(cloud);
	ASSERT_FALSE(bytes.empty());
	play(bytes);
	// The undamaged bytes must build first; otherwise the counts below would say nothing about the
	// damage.
	ASSERT_EQ(1, built);
	// Runs from the empty buffer up to one byte short of the whole.
	for (size_t size = 0; size < bytes.size(); ++size)
		play(std::vector<uint8_t>(bytes.begin(), bytes.begin() + ptrdiff_t(size)));
	// A cut description never reads: every member is needed.
	EXPECT_EQ(1, built);

	// The fixed seed repeats the same damage on every run, so a failing round can be reproduced.
	std::mt19937 random(39);
	for (int round = 0; round < 2000; ++round)
	{
		std::vector<uint8_t> mutated = bytes;
		// One to four writes. Two may hit the same byte, or write the value already there, so a
		// round can change less than that.
		const int changes = 1 + int(random() % 4);
		for (int i = 0; i < changes; ++i)
			mutated[random() % mutated.size()] = uint8_t(random());
		play(mutated);
	}
	// Some damaged descriptions must still build, or update and render would never have met
	// damaged values.
	EXPECT_GT(built, 1);

	// Mask descriptions: the size field damaged every way a byte can be.
	const std::vector<uint8_t> maskDescription = writeBinary(maskResource);
	Ref<CloudMaskFactory> factory = new CloudMaskFactory(null.assets.database);
	int masks = 0;
	// Here the whole length is included, and it is the only one that may read.
	for (size_t size = 0; size <= maskDescription.size(); ++size)
	{
		Ref<terrain::CloudMaskResource> read =
			checkedCast<terrain::CloudMaskResource>(readBinary(std::vector<uint8_t>(maskDescription.begin(), maskDescription.begin() + ptrdiff_t(size))).ptr());
		EXPECT_EQ(size == maskDescription.size(), read != nullptr);
	}
	for (int round = 0; round < 40; ++round)
	{
		std::vector<uint8_t> mutated = maskDescription;
		// Picks one of the last four bytes: in a buffer of 20, index 19 down to 16.
		mutated[mutated.size() - 1 - random() % 4] = uint8_t(random());
		Ref<terrain::CloudMaskResource> read = checkedCast<terrain::CloudMaskResource>(readBinary(mutated).ptr());
		if (!read)
			continue;
		// The stream length, 0 to 199 bytes, is drawn without regard to the size in the
		// description, so the two usually disagree.
		const std::vector<uint8_t> stream(size_t(random() % 200), uint8_t(round));
		const Guid guid = null.assets.store(L"masks/Mutated", read, &stream);
		Ref<CloudMask> made = checkedCast<CloudMask>(factory->create(null.assets.resourceManager, CloudMask::getClassTypeInfo(), guid).ptr());
		if (made)
		{
			++masks;
			// Multiplied as size_t, because a damaged size can be large: 65536 squared no longer
			// fits in 32 bits.
			EXPECT_EQ(size_t(made->getSize()) * size_t(made->getSize()) * 2, made->getSamples().size());
		}
	}
	// At least one mask must have been made, or the check on the sample count never ran.
	EXPECT_GT(masks, 0);
}

}

/*
 * Stores a size and a byte stream as a mask resource, has the factory build a mask from the
 * resulting guid, and compares the samples with the stored bytes. Short, long and empty streams
 * still give a mask, while a missing part gives null silently and a size outside the limits gives
 * null with one logged line. The last test takes the other route, where cloud data names a mask by
 * guid and the resource manager resolves it.
 */
#include <vector>
#include <gtest/gtest.h>
#include "Common/LogCapture.h"
#include "Weather/CloudEntity.h"
#include "Weather/CloudEntityData.h"
#include "Weather/CloudMask.h"
#include "Weather/CloudMaskFactory.h"
#include "Weather/CloudMaskResource.h"
#include "Weather/SkyEntityData.h"
#include "WeatherTestSupport.h"

namespace korvane::weather::test
{
namespace
{

class CloudMaskTest : public testing::Test
{
protected:
	void SetUp() override { ASSERT_TRUE(m_assets.valid()); }

	// A null data pointer stands for a resource with no stream at all, which the factory turns
	// down; a pointer to an empty vector is a stream of zero bytes, enough for size 0.
	Guid storeMask(int32_t size, const std::vector<uint8_t>* data)
	{
		Ref<terrain::CloudMaskResource> resource = new terrain::CloudMaskResource();
		resource->setSize(size);
		return m_assets.store(L"masks/Mask", resource, data);
	}

	Ref<CloudMask> create(const Guid& guid) const
	{
		return checkedCast<CloudMask>(m_factory->create(m_assets.resourceManager, CloudMask::getClassTypeInfo(), guid).ptr());
	}

	// Byte i holds i, so a shifted or reordered copy shows up. The tests ask for at most 100
	// bytes, which keeps the data apart from the fill value 255.
	static std::vector<uint8_t> counting(size_t size)
	{
		std::vector<uint8_t> bytes(size);
		for (size_t i = 0; i < size; ++i)
			bytes[i] = uint8_t(i);
		return bytes;
	}

	korvane::test::TestDatabase m_assets{ "masks.compact" };
	// Needs the database of m_assets, so it must stay declared after it: members are initialised
	// in declaration order.
	Ref<CloudMaskFactory> m_factory = new CloudMaskFactory(m_assets.database);
};

TEST_F(CloudMaskTest, FactoryServesCloudMasksAndIsCacheable)
{
	EXPECT_EQ(resource::IResourceFactory::TypeSet{ &CloudMask::getClassTypeInfo() }, m_factory->getResourceTypes());
	EXPECT_TRUE(m_factory->isCacheable());
	EXPECT_EQ(std::wstring(L"korvane.terrain.CloudMaskResource"), std::wstring(terrain::CloudMaskResource::getClassTypeInfo().getName()));
	EXPECT_EQ(&terrain::CloudMaskResource::getClassTypeInfo(), &resource::AssetType<CloudMask>::getTypeInfo());
}

TEST_F(CloudMaskTest, SamplesAreCopiedUnchangedAndShortStreamsLeave255)
{
	// Two bytes per cell: 4 × 4 × 2 = 32, so this stream fills the grid exactly.
	const std::vector<uint8_t> full = counting(32);
	Ref<CloudMask> mask = create(storeMask(4, &full));
	ASSERT_TRUE(mask);
	EXPECT_EQ(4, mask->getSize());
	EXPECT_EQ(full, mask->getSamples());

	// 20 of 32 bytes: the last 12 stay as made.
	const std::vector<uint8_t> part = counting(20);
	Ref<CloudMask> partial = create(storeMask(4, &part));
	ASSERT_TRUE(partial);
	// Must be an assertion, since the iterators below step 20 bytes into the samples.
	ASSERT_EQ(32u, partial->getSamples().size());
	EXPECT_EQ(part, std::vector<uint8_t>(partial->getSamples().begin(), partial->getSamples().begin() + 20));
	EXPECT_EQ(std::vector<uint8_t>(12, 255), std::vector<uint8_t>(partial->getSamples().begin() + 20, partial->getSamples().end()));

	// A longer stream gives only what the grid holds.
	const std::vector<uint8_t> longer = counting(100);
	Ref<CloudMask> cut = create(storeMask(2, &longer));
	ASSERT_TRUE(cut);
	EXPECT_EQ(counting(8), cut->getSamples());

	const std::vector<uint8_t> none;
	Ref<CloudMask> empty = create(storeMask(0, &none));
	ASSERT_TRUE(empty);
	EXPECT_EQ(0, empty->getSize());
	EXPECT_TRUE(empty->getSamples().empty());
}

TEST_F(CloudMaskTest, MissingInstanceObjectOrStreamGiveNull)
{
	korvane::test::LogCapture errors;
	Guid unknown;
	unknown.create();
	EXPECT_FALSE(create(unknown));
	// An instance of another type.
	const std::vector<uint8_t> bytes = counting(8);
	EXPECT_FALSE(create(m_assets.store(L"masks/NotAMask", new SkyEntityData(), &bytes)));
	EXPECT_FALSE(create(storeMask(2, nullptr)));
	EXPECT_TRUE(errors.lines().empty());
}

// size × size × 2 is worked out in 64 bits: 46341 would wrap a 32-bit count to a few bytes.
TEST_F(CloudMaskTest, NegativeAndOversizedMasksAreRefused)
{
	const std::vector<uint8_t> bytes = counting(64);
	struct Case
	{
		int32_t size;
		const wchar_t* line;
	};
	const Case cases[] = {
		{ -1, L"Cloud mask factory failed; size -1 outside 0 to 4096" },
		{ 4097, L"Cloud mask factory failed; size 4097 outside 0 to 4096" },
		{ 46341, L"Cloud mask factory failed; size 46341 outside 0 to 4096" },
		{ 0x7FFFFFFF, L"Cloud mask factory failed; size 2147483647 outside 0 to 4096" },
	};
	for (const Case& c : cases)
	{
		// A new capture per case, so the comparison proves exactly one line for each refusal.
		korvane::test::LogCapture errors;
		EXPECT_FALSE(create(storeMask(c.size, &bytes))) << c.size;
		EXPECT_EQ(std::vector<std::wstring>{ c.line }, errors.lines());
	}
	// The upper limit itself is accepted. Of its 33554432 bytes the stream fills 64, so the last
	// one keeps 255.
	Ref<CloudMask> largest = create(storeMask(4096, &bytes));
	ASSERT_TRUE(largest);
	EXPECT_EQ(4096u * 4096u * 2u, largest->getSamples().size());
	EXPECT_EQ(255, largest->getSamples().back());
}

TEST_F(CloudMaskTest, CloudsBindTheirMaskThroughTheResourceManager)
{
	// Brings its own database and resource manager, so the mask is stored there and not through
	// storeMask, which writes to the fixture's.
	NullWeatherAssets null;
	ASSERT_TRUE(null.assets.valid());
	Ref<terrain::CloudMaskResource> resource = new terrain::CloudMaskResource();
	resource->setSize(2);
	const std::vector<uint8_t> bytes = counting(8);
	const Guid maskGuid = null.assets.store(L"masks/Mask", resource, &bytes);

	Ref<CloudEntityData> data = new CloudEntityData();
	data->m_particleShader = null.defaultShader;
	data->m_impostorShader = null.defaultShader;
	data->m_particleTexture = null.texture;
	data->m_mask = maskGuid;
	data->m_particleData.m_count = 4;
	EXPECT_TRUE(data->createEntity(null.assets.resourceManager, null.renderSystem));
	// Bound once and kept: the manager holds the one cached mask.
	Ref<resource::IResourceHandle> handle = null.assets.resourceManager->bind(CloudMask::getClassTypeInfo(), maskGuid);
	ASSERT_TRUE(handle && handle->get());
	EXPECT_EQ(bytes, checkedCast<CloudMask>(handle->get())->getSamples());
}

}

}

/*
 * Stores generated Ogg Theora files as assets, binds them by guid and checks the video that comes
 * back, or that none does. The fixture registers the factory on a render system that records
 * texture descriptions, so a test can tell from their number whether a bind made new textures.
 * Only the last test leaves the factory out and creates a video directly.
 */
#include <gtest/gtest.h>
#include "Common/LogCapture.h"
#include "Common/RenderFakes.h"
#include "Common/TestDatabase.h"
#include "Video/Video.h"
#include "Video/VideoDecoderTheora.h"
#include "Video/VideoFactory.h"
#include "Video/VideoTestSupport.h"

namespace korvane::video::test
{
namespace
{

// Video assets in a compact database, bound through the resource manager onto the null render system.
class VideoFactoryTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(m_assets.valid());
		m_renderSystem = new korvane::test::NullRenderSystem();
		m_assets.resourceManager->addFactory(new VideoFactory(m_assets.database, m_renderSystem));
	}

	// A null handle and a handle that holds nothing both come back as null, so callers need one
	// check only.
	Ref<Object> bind(const Guid& guid)
	{
		Ref<resource::IResourceHandle> handle = m_assets.resourceManager->bind(Video::getClassTypeInfo(), guid);
		return handle ? handle->get() : nullptr;
	}

	korvane::test::TempFolder m_folder;
	korvane::test::TestDatabase m_assets{ "video.compact" };
	Ref<korvane::test::NullRenderSystem> m_renderSystem;
};

TEST_F(VideoFactoryTest, VideoHoldsItsDecoderAndTwoTextures)
{
	// Neither side is a multiple of 16, as Theora's coded frame is, so the size checks tell the 97
	// by 55 picture from its padded 112 by 64 frame.
	VideoFile file = encodeVideo(m_folder, "asset", 97, 55, "yuv420p", "30000/1001", 0.3);
	const Guid guid = m_assets.store(L"Intro", nullptr, &file.ogv);
	Ref<Video> video = checkedCast<Video>(bind(guid));
	ASSERT_TRUE(video);

	ASSERT_EQ(2u, m_renderSystem->textureDescs.size());
	for (const render::SimpleTextureCreateDesc& desc : m_renderSystem->textureDescs)
	{
		EXPECT_EQ(97, desc.width);
		EXPECT_EQ(55, desc.height);
		EXPECT_EQ(1, desc.mipCount);
		EXPECT_EQ(render::TfR8G8B8A8, desc.format);
		EXPECT_FALSE(desc.immutable);
		EXPECT_EQ(nullptr, desc.initialData[0].data);
	}
	EXPECT_EQ(m_renderSystem->textures[0].ptr(), video->getTexture(0));
	EXPECT_EQ(m_renderSystem->textures[1].ptr(), video->getTexture(1));
	EXPECT_EQ(nullptr, video->getTexture(2));

	EXPECT_EQ(0.0f, video->getTime());
	// 30000 / 1001 is about 29.97003.
	EXPECT_NEAR(29.97003f, video->getRate(), 1e-4f);
	// A created video starts at -1, before frame 0; one that was never created reports 0.
	EXPECT_EQ(-1, video->getDecodedFrame());
	EXPECT_EQ(0, video->getShownTexture());
	EXPECT_TRUE(video->isPlaying());

	// The decoder goes on reading the asset's stream.
	ASSERT_TRUE(checkedCast<VideoDecoderTheora>(video->getDecoder()));
	EXPECT_EQ(file.frameCount(), decodeAll(video->getDecoder()).size());

	// One video per asset.
	EXPECT_EQ(video.ptr(), bind(guid).ptr());
	// Still two descriptions, so the second bind made no textures.
	EXPECT_EQ(2u, m_renderSystem->textureDescs.size());
}

TEST_F(VideoFactoryTest, NoVideoFromWhatCannotBePlayed)
{
	VideoFile file = encodeVideo(m_folder, "asset", 64, 48, "yuv420p", "25", 0.2);
	std::vector<uint8_t> notVideo(200, 0x42);
	struct Case
	{
		const char* name;
		Guid guid;
	};
	Guid unknown;
	unknown.create();
	const Case cases[] = {
		{ "no such instance", unknown },
		{ "no data stream", m_assets.store(L"Empty", nullptr) },
		{ "not an Ogg Theora file", m_assets.store(L"Noise", nullptr, &notVideo) },
	};
	korvane::test::LogCapture errors;
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		EXPECT_FALSE(bind(c.guid));
	}
	EXPECT_TRUE(m_renderSystem->textureDescs.empty());

	// The file itself is playable, so the refused textures are the one reason for this failure.
	m_renderSystem->refuseTextures = true;
	EXPECT_FALSE(bind(m_assets.store(L"Refused", nullptr, &file.ogv)));
}

TEST(VideoTest, CreationNeedsACreatedDecoder)
{
	Ref<korvane::test::NullRenderSystem> renderSystem = new korvane::test::NullRenderSystem();
	Ref<Video> video = new Video();
	EXPECT_EQ(0.0f, video->getRate());
	EXPECT_EQ(0, video->getDecodedFrame());
	EXPECT_FALSE(video->isPlaying());
	// The decoder was never given a stream, and the failed creation must leave the video without
	// decoder and textures.
	Ref<VideoDecoderTheora> decoder = new VideoDecoderTheora();
	EXPECT_FALSE(video->create(renderSystem, decoder));
	EXPECT_FALSE(video->getDecoder());
	EXPECT_FALSE(video->getTexture(0));
	EXPECT_TRUE(renderSystem->textureDescs.empty());
}

}
}

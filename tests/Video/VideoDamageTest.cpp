#include <set>
#include <gtest/gtest.h>
#include "Common/LogCapture.h"
#include "Core/Math/Random.h"
#include "Video/VideoDecoderTheora.h"
#include "Video/VideoTestSupport.h"

namespace korvane::video::test
{
namespace
{

class VideoDamageTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		m_file = encodeVideo(m_folder, "small", 32, 24, "yuv420p", "25", 0.4);
		Ref<VideoDecoderTheora> decoder = new VideoDecoderTheora();
		ASSERT_TRUE(decoder->create(streamOver(m_file.ogv)));
		m_pictures = decodeAll(decoder);
		ASSERT_EQ(10u, m_pictures.size());
	}

	korvane::test::TempFolder m_folder;
	VideoFile m_file;
	std::vector<Picture> m_pictures;
};

/*! A file cut within its headers fails with one line. Cut later, it opens and gives the first
 * pictures of the whole file; a cut within a page is reported once, when decoding reaches it.
 */
TEST_F(VideoDamageTest, CutAtEveryOffset)
{
	const size_t headersEnd = headerPagesEnd(m_file.ogv);
	ASSERT_NE(std::string::npos, headersEnd);
	std::set<size_t> pageEnds;
	for (const OggPage& page : oggPages(m_file.ogv))
		pageEnds.insert(page.offset + page.size);

	size_t opened = 0;
	for (size_t cut = 0; cut < m_file.ogv.size(); ++cut)
	{
		SCOPED_TRACE(cut);
		std::vector<uint8_t> bytes(m_file.ogv.begin(), m_file.ogv.begin() + ptrdiff_t(cut));
		korvane::test::LogCapture errors;
		Ref<VideoDecoderTheora> decoder = new VideoDecoderTheora();
		const bool created = decoder->create(streamOver(bytes));
		if (cut < headersEnd)
		{
			ASSERT_FALSE(created);
			ASSERT_EQ(1u, errors.lines().size());
			continue;
		}
		ASSERT_TRUE(created);
		++opened;
		const std::vector<Picture> pictures = decodeAll(decoder);
		ASSERT_LE(pictures.size(), m_pictures.size());
		for (size_t i = 0; i < pictures.size(); ++i)
			ASSERT_EQ(m_pictures[i], pictures[i]) << "picture " << i;
		ASSERT_EQ(pageEnds.count(cut) ? 0u : 1u, errors.lines().size());
	}
	EXPECT_GT(opened, 0u);
}

/*! Bytes changed at random, half of the time with every page's checksum written anew so that
 * the changes reach the codec: whatever opens decodes to its end, and what fails says why in
 * at most one line.
 */
TEST_F(VideoDamageTest, MutatedFiles)
{
	Random random(20240611);
	size_t opened = 0, refused = 0;
	for (int i = 0; i < 2000; ++i)
	{
		SCOPED_TRACE(i);
		std::vector<uint8_t> bytes = m_file.ogv;
		const uint32_t changes = 1 + random.next() % 8;
		for (uint32_t c = 0; c < changes; ++c)
			bytes[random.next() % bytes.size()] = uint8_t(random.next());
		if (random.next() % 2)
			fixOggCrcs(bytes);

		korvane::test::LogCapture errors;
		Ref<VideoDecoderTheora> decoder = new VideoDecoderTheora();
		if (!decoder->create(streamOver(bytes)))
		{
			++refused;
			ASSERT_LE(errors.lines().size(), 1u);
			continue;
		}
		++opened;
		VideoDecoderInfo info;
		ASSERT_TRUE(decoder->getInformation(info));
		ASSERT_LE(info.width, 4096u);
		ASSERT_LE(info.height, 4096u);
		ASSERT_LE(decodeAll(decoder, 100).size(), 100u);
		ASSERT_LE(errors.lines().size(), 2u);
	}
	EXPECT_GT(opened, 0u);
	EXPECT_GT(refused, 0u);
}

}
}

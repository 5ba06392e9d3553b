#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>
#include "Common/LogCapture.h"
#include "Core/Math/Random.h"
#include "Render/ICubeTexture.h"
#include "Render/ISimpleTexture.h"
#include "Render/Resource/TextureFactory.h"
#include "Render/Resource/TextureResource.h"
#include "Resource/ResourceManager.h"
#include "../Dx9/RenderFixture.h"
#include "ContentDatabase.h"
#include "TextureStream.h"

namespace korvane::render::test
{
namespace
{

using Bytes = std::vector<uint8_t>;

//! texelCount texels of one colour, bytes R, G, B, A as TfR8G8B8A8 data holds them.
std::string solid(size_t texelCount, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 0xFF)
{
	std::string texels;
	for (size_t i = 0; i < texelCount; ++i)
		texels += std::string{ char(r), char(g), char(b), char(a) };
	return texels;
}

// A 2 × 2 texture: red, green on the first row, blue, white on the second.
const std::string c_quadrants = solid(1, 0xFF, 0, 0) + solid(1, 0, 0xFF, 0) + solid(1, 0, 0, 0xFF) + solid(1, 0xFF, 0xFF, 0xFF);

//! The lines the factory wrote, without the resource manager's own line about the failed creation.
std::vector<std::wstring> factoryLines(const korvane::test::LogCapture& errors)
{
	std::vector<std::wstring> lines;
	for (const std::wstring& line : errors.lines())
		if (line.rfind(L"Unable to create resource ", 0) != 0)
			lines.push_back(line);
	return lines;
}

class TextureFactoryTest : public RenderFixture
{
protected:
	ContentDatabase m_content;
	Ref<resource::ResourceManager> m_manager = new resource::ResourceManager();

	void SetUp() override
	{
		RenderFixture::SetUp();
		ASSERT_TRUE(m_content.get());
		useSkipMips(0);
	}

	void TearDown() override
	{
		m_manager->removeAllFactories();
		m_manager = nullptr;
		RenderFixture::TearDown();
	}

	void useSkipMips(int32_t skipMips)
	{
		m_manager->removeAllFactories();
		m_manager = new resource::ResourceManager();
		m_manager->addFactory(Ref<resource::IResourceFactory>(new TextureFactory(m_content.get(), m_renderSystem, skipMips)));
	}

	Guid addTexture(const std::string& stream)
	{
		Ref<TextureResource> resource = new TextureResource();
		return m_content.add(resource, stream);
	}

	Ref<ITexture> bind(const Guid& guid)
	{
		Ref<resource::IResourceHandle> handle = m_manager->bind(ITexture::getClassTypeInfo(), guid);
		return handle ? checkedCast<ITexture>(handle->get()) : nullptr;
	}

	Ref<ITexture> load(const std::string& stream) { return bind(addTexture(stream)); }

	//! The 64 × 64 target after one full-target quad sampling the texture at (u, v, w) spans.
	Bytes draw(ITexture* texture, const char* pixelShader, float u0, float v0, float u1, float v1, float w = 0.0f)
	{
		Ref<RenderTargetSet> set = createTargetSet(64, 64, TfR8G8B8A8);
		Ref<IProgram> program = createProgram(pixelShader, pixelShader == TexturePixelShader ? 2 : 3);
		Ref<VertexBuffer> quad = createQuad(u0, v0, u1, v1, w);
		if (!set || !program || !quad)
		{
			ADD_FAILURE() << "no target, program or quad";
			return {};
		}
		program->setTextureParameter(getParameterHandle(L"Texture"), texture);
		drawFrame(set, program, quad, nullptr, strip());
		return readTarget(set);
	}

	Bytes draw(ITexture* texture) { return draw(texture, TexturePixelShader, 0.0f, 0.0f, 1.0f, 1.0f); }

	static Bytes pixel(const Bytes& pixels, int x, int y)
	{
		const size_t at = (size_t(y) * 64 + size_t(x)) * 4;
		return at + 4 <= pixels.size() ? Bytes(pixels.begin() + at, pixels.begin() + at + 4) : Bytes();
	}

	//! A pixel as the target is read: bytes B, G, R, A.
	static Bytes rgb(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 0xFF) { return { b, g, r, a }; }
};

TEST_F(TextureFactoryTest, SimpleTextureFromTheDatabaseDrawsItsTexels)
{
	Ref<ITexture> texture = load(textureStream(2, 2, 1, TfR8G8B8A8, false, false, c_quadrants));
	ASSERT_TRUE(texture);
	EXPECT_TRUE(checkedCast<ISimpleTexture>(texture.ptr()));
	EXPECT_EQ(texture->getWidth(), 2);
	EXPECT_EQ(texture->getHeight(), 2);
	const Bytes pixels = draw(texture);
	EXPECT_EQ(pixel(pixels, 10, 10), rgb(0xFF, 0, 0));
	EXPECT_EQ(pixel(pixels, 50, 10), rgb(0, 0xFF, 0));
	EXPECT_EQ(pixel(pixels, 10, 50), rgb(0, 0, 0xFF));
	EXPECT_EQ(pixel(pixels, 50, 50), rgb(0xFF, 0xFF, 0xFF));
}

TEST_F(TextureFactoryTest, CompressedAndPlainStreamsGiveTheSameTexture)
{
	Ref<ITexture> plain = load(textureStream(2, 2, 1, TfR8G8B8A8, false, false, c_quadrants));
	Ref<ITexture> packed = load(textureStream(2, 2, 1, TfR8G8B8A8, false, true, c_quadrants));
	ASSERT_TRUE(plain && packed);
	EXPECT_NE(plain.ptr(), packed.ptr());
	const Bytes expected = draw(plain);
	EXPECT_EQ(pixel(expected, 50, 50), rgb(0xFF, 0xFF, 0xFF));
	EXPECT_EQ(draw(packed), expected);
}

// Nine levels of 256 × 256, level i filled with grey 10 × (i + 1).
std::string ninelevels()
{
	std::string texels;
	for (int level = 0; level < 9; ++level)
	{
		const size_t side = size_t(256) >> level;
		const uint8_t grey = uint8_t(10 * (level + 1));
		texels += solid(side * side, grey, grey, grey);
	}
	return texels;
}

TEST_F(TextureFactoryTest, SkippedMipsDropTheLargestLevels)
{
	const std::string texels = ninelevels();
	struct Case
	{
		int32_t skipMips;
		bool compressed;
		int32_t size;
		uint8_t grey;
	};
	const Case cases[] = {
		{ 2, false, 64, 30 },
		{ 2, true, 64, 30 },
		{ 9, false, 256, 10 },
		{ 0, true, 256, 10 },
		{ 8, false, 1, 90 },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.skipMips);
		useSkipMips(c.skipMips);
		Ref<ITexture> texture = load(textureStream(256, 256, 9, TfR8G8B8A8, false, c.compressed, texels));
		ASSERT_TRUE(texture);
		EXPECT_EQ(texture->getWidth(), c.size);
		EXPECT_EQ(texture->getHeight(), c.size);
		// The sampler has no mip filter, so the largest remaining level is what shows.
		EXPECT_EQ(pixel(draw(texture), 31, 31), rgb(c.grey, c.grey, c.grey));
	}
}

// A changed skip count applies to textures created afterwards; one created before keeps its size.
TEST_F(TextureFactoryTest, ChangedSkipCountAppliesToLaterTextures)
{
	Ref<TextureFactory> factory = new TextureFactory(m_content.get(), m_renderSystem, 0);
	m_manager->removeAllFactories();
	m_manager->addFactory(factory);
	const std::string texels = ninelevels();
	Ref<ITexture> before = load(textureStream(256, 256, 9, TfR8G8B8A8, false, false, texels));
	factory->setSkipMips(2);
	EXPECT_EQ(factory->getSkipMips(), 2);
	Ref<ITexture> after = load(textureStream(256, 256, 9, TfR8G8B8A8, false, false, texels));
	ASSERT_TRUE(before && after);
	EXPECT_EQ(before->getWidth(), 256);
	EXPECT_EQ(after->getWidth(), 64);
}

// Stream sizes follow the stored layout: DXT1 in 8-byte blocks of 4 × 4 texels, and shifted sizes
// of 0 holding no bytes. One byte less than the layout is refused.
TEST_F(TextureFactoryTest, StreamSizeFollowsTheStoredLevelLayout)
{
	// DXT1 block: colour 0 = pure red in 5:6:5, colour 1 = black, every index 0.
	const std::string redBlock = std::string("\x00\xF8\x00\x00", 4) + std::string(4, '\0');
	struct Case
	{
		const char* name;
		int32_t width;
		int32_t height;
		int32_t mipCount;
		TextureFormat format;
		std::string texels;
	};
	const Case cases[] = {
		// 4 × 4, 2 × 2 and 1 × 1 take one block each.
		{ "dxt1", 4, 4, 3, TfDXT1, redBlock + redBlock + redBlock },
		// 8 × 2, 4 × 1, then heights 0: 64 + 16 bytes.
		{ "8x2", 8, 2, 4, TfR8G8B8A8, solid(16, 0xFF, 0, 0) + solid(4, 0xFF, 0, 0) },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		Ref<ITexture> texture = load(textureStream(c.width, c.height, c.mipCount, c.format, false, false, c.texels));
		ASSERT_TRUE(texture);
		EXPECT_EQ(pixel(draw(texture), 20, 20), rgb(0xFF, 0, 0));

		korvane::test::LogCapture errors;
		EXPECT_FALSE(load(textureStream(c.width, c.height, c.mipCount, c.format, false, false, c.texels.substr(1))));
		EXPECT_EQ(factoryLines(errors), std::vector<std::wstring>{ L"Texture creation failed; the stream is too short for its header" });
	}
}

TEST_F(TextureFactoryTest, CubeTextureReadsSixSidesInOrder)
{
	// +X, -X, +Y, -Y, +Z, -Z in six colours, 2 × 2 each, with a second level of 1 × 1.
	const uint8_t colours[6][3] = { { 0xFF, 0, 0 }, { 0, 0xFF, 0 }, { 0, 0, 0xFF }, { 0xFF, 0xFF, 0 }, { 0, 0xFF, 0xFF }, { 0xFF, 0, 0xFF } };
	std::string texels;
	for (const auto& c : colours)
		texels += solid(4, c[0], c[1], c[2]) + solid(1, 0x80, 0x80, 0x80);
	for (const bool compressed : { false, true })
	{
		SCOPED_TRACE(compressed);
		Ref<ITexture> texture = load(textureStream(2, 2, 2, TfR8G8B8A8, true, compressed, texels));
		ASSERT_TRUE(texture);
		EXPECT_TRUE(checkedCast<ICubeTexture>(texture.ptr()));
		EXPECT_EQ(texture->getDepth(), 2);
		// Direction (1, 0, 0) samples +X; (0, 0, -1) samples -Z.
		EXPECT_EQ(pixel(draw(texture, CubePixelShader, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f), 30, 30), rgb(0xFF, 0, 0));
		EXPECT_EQ(pixel(draw(texture, CubePixelShader, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f), 30, 30), rgb(0xFF, 0, 0xFF));
	}
}

TEST_F(TextureFactoryTest, RefusalsSayWhy)
{
	struct Case
	{
		const char* name;
		std::string stream;
		std::wstring message;
	};
	const Case cases[] = {
		{ "version 4", textureStream(2, 2, 1, TfR8G8B8A8, false, false, c_quadrants, 4), L"Unable to read texture, unknown version 4" },
		{ "version 6", textureStream(2, 2, 1, TfR8G8B8A8, false, false, c_quadrants, 6), L"Unable to read texture, unknown version 6" },
		{ "no version", std::string("\x05\x00", 2), L"Unable to read texture, unknown version 0" },
		{ "cube 4 x 2", textureStream(4, 2, 1, TfR8G8B8A8, true, false, solid(48, 0, 0, 0)),
			L"Unable to create texture, width and height must be identical on cube textures" },
		{ "cube dxt1", textureStream(4, 4, 1, TfDXT1, true, false, std::string(6 * 64, '\0')),
			L"Texture creation failed; cube textures are stored at 4 bytes a texel, format 9 is not" },
		{ "cube r16f", textureStream(2, 2, 1, TfR16F, true, false, std::string(6 * 16, '\0')),
			L"Texture creation failed; cube textures are stored at 4 bytes a texel, format 7 is not" },
		{ "format 0", textureStream(2, 2, 1, TfInvalid, false, false, c_quadrants), L"Texture creation failed; unknown format 0" },
		{ "format 14", textureStream(2, 2, 1, TextureFormat(14), false, false, c_quadrants), L"Texture creation failed; unknown format 14" },
		{ "width 0", textureStream(0, 2, 1, TfR8G8B8A8, false, false, c_quadrants), L"Texture creation failed; size 0 x 2 out of range" },
		{ "huge", textureStream(1 << 20, 1 << 20, 1, TfR8G8B8A8, false, false, c_quadrants),
			L"Texture creation failed; size 1048576 x 1048576 out of range" },
		{ "no levels", textureStream(2, 2, 0, TfR8G8B8A8, false, false, c_quadrants), L"Texture creation failed; level count 0 out of range" },
		{ "17 levels", textureStream(2, 2, 17, TfR8G8B8A8, false, false, c_quadrants), L"Texture creation failed; level count 17 out of range" },
		{ "header cut", textureStream(2, 2, 1, TfR8G8B8A8, false, false, "").substr(0, 21), L"Texture creation failed; the stream ends within its header" },
		// Far more than deflate can pack into a few bytes.
		{ "inflated too far", textureStream(4096, 4096, 1, TfR8G8B8A8, false, true, c_quadrants),
			L"Texture creation failed; the stream is too short for its header" },
		{ "inflates short", textureStream(8, 8, 1, TfR8G8B8A8, false, true, c_quadrants), L"Texture creation failed; texel data ends early" },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		korvane::test::LogCapture errors;
		EXPECT_FALSE(load(c.stream));
		EXPECT_EQ(factoryLines(errors), std::vector<std::wstring>{ c.message });
	}
}

TEST_F(TextureFactoryTest, AssetsThatAreNoTextureGiveNothingSilently)
{
	korvane::test::LogCapture errors;
	const std::string stream = textureStream(2, 2, 1, TfR8G8B8A8, false, false, c_quadrants);
	// No such instance, an instance without an object, one without a "Data" stream.
	EXPECT_FALSE(bind(Guid(L"{00000000-1111-2222-3333-444444444444}")));
	EXPECT_FALSE(bind(m_content.add(nullptr, stream)));
	EXPECT_FALSE(bind(m_content.add(Ref<TextureResource>(new TextureResource()), nullptr)));
	EXPECT_TRUE(factoryLines(errors).empty());
}

TEST_F(TextureFactoryTest, DamagedStreamsFailWithAnErrorLine)
{
	const std::string texels = solid(16, 1, 2, 3);
	std::vector<std::string> streams;
	for (const bool compressed : { false, true })
	{
		const std::string whole = textureStream(4, 4, 1, TfR8G8B8A8, false, compressed, texels);
		ASSERT_TRUE(load(whole));
		// A cut near the end of a zlib stream may leave every texel (the checksum and the last
		// code are not needed for them); zlib itself says which cuts do, and those give the texture.
		for (size_t length = 0; length < whole.size(); ++length)
		{
			const std::string cut = whole.substr(0, length);
			if (compressed && length > 22 && zlibInflatedSize(cut.substr(22)) >= texels.size())
				EXPECT_TRUE(load(cut)) << length;
			else
				streams.push_back(cut);
		}
	}
	Random random;
	for (int i = 0; i < 60; ++i)
	{
		std::string bytes;
		const uint32_t length = random.next() % 96;
		for (uint32_t j = 0; j < length; ++j)
			bytes.push_back(char(random.next()));
		streams.push_back(bytes);
		// The same behind a good version, so the rest of the header is what is damaged.
		streams.push_back(std::string("\x05\x00\x00\x00", 4) + bytes);
	}
	for (size_t i = 0; i < streams.size(); ++i)
	{
		SCOPED_TRACE(i);
		korvane::test::LogCapture errors;
		EXPECT_FALSE(load(streams[i]));
		EXPECT_EQ(factoryLines(errors).size(), 1u);
	}
}

}
}

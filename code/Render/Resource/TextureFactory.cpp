/*
 * Reads a texture asset's stream and passes its levels to the render system in one creation call.
 * The create method checks the version and the header's length, reads the header and has
 * checkHeader compare it with the bytes available; only then do createCube or createSimple
 * allocate memory, read the levels in order and fill the description. Compressed texels come
 * through an inflating stream that is read like the plain one. Stored sizes use the shifted sides
 * as they are, while buffers are sized with sides raised to 1, so a buffer is never smaller than
 * what is read into it.
 */
#include "Render/Resource/TextureFactory.h"

#include <algorithm>
#include <cstdint>
#include <vector>
#include "Compress/InflateStream.h"
#include "Core/Io/ReadExact.h"
#include "Core/Io/Reader.h"
#include "Core/Log/Log.h"
#include "Database/Database.h"
#include "Database/Instance.h"
#include "Render/ICubeTexture.h"
#include "Render/IRenderSystem.h"
#include "Render/ISimpleTexture.h"
#include "Render/ITexture.h"
#include "Render/Resource/TextureResource.h"
#include "Render/TextureFormatSizes.h"

namespace korvane::render
{
namespace
{

constexpr int32_t TextureVersion = 5;
// Bytes after the version: width, height, level count, format, cube and compressed flags.
constexpr int32_t HeaderRest = 4 * 4 + 2;
// Larger than any texture the render system makes, small enough that no level size overflows.
constexpr int32_t MaxTextureSize = 16384;
// The creation descriptions have room for 16 levels (per cube side).
constexpr int32_t MaxMipCount = 16;
// Deflate packs at most about 1032 bytes into one, so compressed data smaller than that share of
// what the header promises cannot hold it.
constexpr uint64_t MaxInflateRatio = 1032;

struct Header
{
	int32_t width = 0;
	int32_t height = 0;
	int32_t mipCount = 0;
	TextureFormat format = TfInvalid;
	bool isCube = false;
	bool isCompressed = false;
};

// Rows of blocks of a stored level: the shifted sizes as they are, so a level shifted to 0 holds no bytes.
uint32_t storedRowPitch(TextureFormat format, int32_t width, int32_t level)
{
	const uint32_t denom = getTextureBlockDenom(format);
	// Rounds up to whole blocks before multiplying by the block size. With blocks 4 texels wide
	// and 8 bytes large, a width of 10 gives (10 + 3) / 4 = 3 blocks or 24 bytes; at level 2 the
	// width is 2 and one block of 8 bytes remains.
	return ((uint32_t(width) >> level) + denom - 1) / denom * getTextureBlockSize(format);
}

uint64_t storedLevelSize(TextureFormat format, int32_t width, int32_t height, int32_t level)
{
	const uint32_t denom = getTextureBlockDenom(format);
	return uint64_t(storedRowPitch(format, width, level)) * (((uint32_t(height) >> level) + denom - 1) / denom);
}

// Cube levels count 4 bytes a texel whatever the format says.
uint64_t storedCubeLevelSize(int32_t side, int32_t level)
{
	const uint64_t texels = uint32_t(side) >> level;
	return texels * texels * 4;
}

Ref<ITexture> fail(const wchar_t* reason)
{
	log::error << L"Texture creation failed; " << reason << Endl;
	return nullptr;
}

// Checks what the header promises against what the stream can hold; logs the first problem.
bool checkHeader(const Header& header, IStream* stream)
{
	// The format is checked first because the block sizes looked up further down depend on it.
	if (header.format <= TfInvalid || header.format > TfDXT5)
	{
		log::error << L"Texture creation failed; unknown format " << int32_t(header.format) << Endl;
		return false;
	}
	if (header.width < 1 || header.width > MaxTextureSize || header.height < 1 || header.height > MaxTextureSize)
	{
		log::error << L"Texture creation failed; size " << header.width << L" x " << header.height << L" out of range" << Endl;
		return false;
	}
	if (header.mipCount < 1 || header.mipCount > MaxMipCount)
	{
		log::error << L"Texture creation failed; level count " << header.mipCount << L" out of range" << Endl;
		return false;
	}
	// Cube levels are read at 4 bytes a texel but their buffers are sized from the format; this
	// check makes the two agree.
	if (header.isCube && (getTextureBlockDenom(header.format) != 1 || getTextureBlockSize(header.format) != 4))
	{
		log::error << L"Texture creation failed; cube textures are stored at 4 bytes a texel, format " << int32_t(header.format)
				   << L" is not" << Endl;
		return false;
	}

	// Adds up the stored levels. At 4 bytes a texel, 256 x 256 with 2 levels takes 262144 + 65536
	// = 327680 bytes, and a cube six times that, 1966080.
	uint64_t texelBytes = 0;
	for (int32_t level = 0; level < header.mipCount; ++level)
	{
		texelBytes += header.isCube ? 6 * storedCubeLevelSize(header.width, level)
									: storedLevelSize(header.format, header.width, header.height, level);
	}
	// A negative count is raised to 0, since converted to unsigned it would become huge and pass
	// the test below.
	const uint64_t available = uint64_t(std::max(stream->available(), 0));
	const uint64_t room = header.isCompressed ? available * MaxInflateRatio : available;
	// The INT32_MAX limit lets level sizes be passed on as int32_t. For compressed data the room
	// is only an upper bound: 1000 bytes allow 1032000 texel bytes, and a stream that holds fewer
	// fails later, while it is read.
	if (texelBytes > uint64_t(INT32_MAX) || texelBytes > room)
	{
		log::error << L"Texture creation failed; the stream is too short for its header" << Endl;
		return false;
	}
	return true;
}

Ref<ITexture> createCube(IRenderSystem* renderSystem, const Header& header, IStream* texels)
{
	CubeTextureCreateDesc desc;
	desc.side = header.width;
	desc.mipCount = header.mipCount;
	desc.format = header.format;
	desc.immutable = true;

	// The width serves for both dimensions because create has already refused cubes whose sides
	// differ. A side of 4 with 5 levels gets 64 + 16 + 4 + 4 + 4 = 92 bytes, of which the stream
	// fills 84.
	const uint32_t sideSize = getTextureMipChainSize(header.format, header.width, header.width, header.mipCount);
	std::vector<std::vector<uint8_t>> sides(6, std::vector<uint8_t>(sideSize, 0));
	for (int32_t side = 0; side < 6; ++side)
	{
		uint8_t* position = sides[side].data();
		for (int32_t level = 0; level < header.mipCount; ++level)
		{
			const int32_t size = int32_t(storedCubeLevelSize(header.width, level));
			// Slots are grouped by side, as the stream is: with 3 levels, level 1 of side 2 goes
			// to slot 2 * 3 + 1 = 7.
			TextureInitialData& data = desc.initialData[side * header.mipCount + level];
			data.data = position;
			data.pitch = (uint32_t(header.width) >> level) * 4;
			if (!readExact(texels, position, size))
				return fail(L"texel data ends early");
			position += size;
		}
	}

	// The description holds pointers into sides, so those vectors have to live until this call
	// returns.
	Ref<ICubeTexture> texture = renderSystem->createCubeTexture(desc);
	if (!texture)
		log::error << L"Unable to create texture, null texture" << Endl;
	return texture;
}

Ref<ITexture> createSimple(IRenderSystem* renderSystem, const Header& header, int32_t skipMips, IStream* texels)
{
	// A count below 1, or one that would leave no level, drops nothing: with 4 levels, 3 keeps
	// only the smallest and 4 keeps them all.
	const int32_t skip = skipMips > 0 && skipMips < header.mipCount ? skipMips : 0;

	// A dropped level may shift a side to 0; the texture keeps at least one texel there.
	SimpleTextureCreateDesc desc;
	// For example, 1024 x 2 with 2 levels dropped becomes 256 x 1.
	desc.width = int32_t(getTextureMipDimension(uint32_t(header.width), uint32_t(skip)));
	desc.height = int32_t(getTextureMipDimension(uint32_t(header.height), uint32_t(skip)));
	desc.mipCount = header.mipCount - skip;
	desc.format = header.format;
	desc.immutable = true;

	std::vector<uint8_t> buffer(getTextureMipChainSize(header.format, desc.width, desc.height, desc.mipCount), 0);
	uint8_t* position = buffer.data();
	for (int32_t level = 0; level < header.mipCount; ++level)
	{
		// Uses the full size and the stored level number, because the stream holds the dropped
		// levels too and they have to be passed over byte for byte.
		const int32_t size = int32_t(storedLevelSize(header.format, header.width, header.height, level));
		if (level < skip)
		{
			// An inflating stream inflates and discards the dropped level.
			const int32_t from = texels->tell();
			// Landing anywhere but exactly size bytes further on is taken as the end of the data.
			if (texels->seek(IStream::SeekCurrent, size) != from + size)
				return fail(L"texel data ends early");
			continue;
		}
		// With 2 levels dropped, stored level 2 becomes level 0 of the texture.
		TextureInitialData& data = desc.initialData[level - skip];
		data.data = position;
		data.pitch = storedRowPitch(header.format, header.width, level);
		if (!readExact(texels, position, size))
			return fail(L"texel data ends early");
		position += size;
	}

	Ref<ISimpleTexture> texture = renderSystem->createSimpleTexture(desc);
	if (!texture)
		log::error << L"Unable to create texture, null texture" << Endl;
	return texture;
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.render.TextureFactory", TextureFactory, resource::IResourceFactory)

TextureFactory::TextureFactory(db::Database* database, IRenderSystem* renderSystem, int32_t skipMips)
	: m_database(database), m_renderSystem(renderSystem), m_skipMips(skipMips)
{
}

resource::IResourceFactory::TypeSet TextureFactory::getResourceTypes() const
{
	return { &ITexture::getClassTypeInfo() };
}

bool TextureFactory::isCacheable() const
{
	return true;
}

Ref<Object> TextureFactory::create(resource::IResourceManager* resourceManager, const TypeInfo& productType, const Guid& guid) const
{
	Ref<db::Instance> instance = m_database->getInstance(guid);
	// The object only confirms the kind of asset; size and format come from the stream's header.
	if (!instance || !checkedCast<TextureResource>(instance->getObject().ptr()))
		return nullptr;
	Ref<IStream> stream = instance->readData(L"Data");
	if (!stream)
		return nullptr;

	Reader reader(stream);
	int32_t version = 0;
	reader >> version;
	if (version != TextureVersion)
	{
		log::error << L"Unable to read texture, unknown version " << version << Endl;
		stream->close();
		return nullptr;
	}

	Ref<ITexture> texture;
	Header header;
	// Tested before the fields are read, so that the 4 * 4 + 2 = 18 bytes of the header are there
	// for them.
	if (stream->available() < HeaderRest)
		texture = fail(L"the stream ends within its header");
	else
	{
		int32_t format = 0;
		reader >> header.width >> header.height >> header.mipCount >> format >> header.isCube >> header.isCompressed;
		header.format = TextureFormat(format);
		if (header.isCube && header.width != header.height)
			log::error << L"Unable to create texture, width and height must be identical on cube textures" << Endl;
		else if (checkHeader(header, stream))
		{
			// Only the bytes after the header are compressed, so the inflating stream starts here.
			// For plain data texels is the same stream, and the comparison below keeps it from
			// being closed twice.
			Ref<IStream> texels = header.isCompressed ? Ref<IStream>(new compress::InflateStream(stream)) : stream;
			texture = header.isCube ? createCube(m_renderSystem, header, texels) : createSimple(m_renderSystem, header, getSkipMips(), texels);
			if (texels != stream)
				texels->close();
		}
	}
	// Success and failure after the version check both arrive here, so the stream is closed either
	// way.
	stream->close();
	return texture;
}

uint32_t getTextureMipChainSize(TextureFormat format, int32_t width, int32_t height, int32_t mipCount)
{
	uint32_t size = 0;
	// At 4 bytes a texel, 8 x 2 with 4 levels gives 64 + 16 + 8 + 4 = 92 bytes; the height stays
	// at 1 from level 1 on.
	for (int32_t level = 0; level < mipCount; ++level)
		size += getTextureMipSize(format, uint32_t(width), uint32_t(height), uint32_t(level));
	return size;
}

}

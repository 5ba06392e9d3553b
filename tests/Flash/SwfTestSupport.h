#pragma once

#include <memory>
#include "Core/Io/MemoryStream.h"
#include "Flash/FlashMovie.h"
#include "Flash/FlashMovieFactory.h"
#include "Flash/SwfReader.h"
#include "SwfWriter.h"

namespace korvane::flash::test
{

//! A reader over a copy of the bytes; the copy lives as long as the holder.
struct ReaderOver
{
	explicit ReaderOver(const Bytes& bytes)
	:	data(bytes)
	,	stream(new MemoryStream(data.empty() ? nullptr : data.data(), int32_t(data.size()), true, false))
	,	swf(new SwfReader(stream))
	{
	}

	Bytes data;
	Ref<MemoryStream> stream;
	Ref<SwfReader> swf;
};

inline Ref<FlashMovie> readMovie(const Bytes& file)
{
	ReaderOver reader(file);
	FlashMovieFactory factory;
	return factory.createMovie(reader.swf);
}

inline Ref<FlashMovie> readMovie(const Movie& movie)
{
	return readMovie(file(movie));
}

//! A movie of the given tags, the first frame closed by a ShowFrame.
inline Movie movieOf(std::vector<Bytes> tags, uint8_t version = 8)
{
	Movie movie;
	movie.version = version;
	movie.tags = std::move(tags);
	movie.tags.push_back(tag(1, {}));
	return movie;
}

}

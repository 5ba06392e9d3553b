#include "Drawing/ImageFormatJpeg.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

#include "Core/Log/Log.h"
#include "Core/Misc/String.h"
#include "Drawing/Image.h"

// libjpeg reports fatal errors by calling error_exit, which here longjmps back into the
// function that made the libjpeg call. Only plain C data may live on the frames it skips: the
// decoder below holds nothing with a destructor, and every function that calls setjmp keeps its
// C++ objects (images, references) outside, in its caller.

namespace korvane::drawing
{

namespace detail
{

struct JpegDecoder
{
	static constexpr int32_t BufferSize = 4096;

	struct ErrorManager
	{
		jpeg_error_mgr standard;
		std::jmp_buf jump;
	};

	struct SourceManager
	{
		jpeg_source_mgr standard;
		IStream* stream;
		// The buffer holds an end marker of our own, not bytes of the stream.
		bool endInserted;
		JOCTET buffer[BufferSize];
	};

	jpeg_decompress_struct decompress;
	ErrorManager error;
	SourceManager source;
	bool created;
	// Set by a fatal error; the decompressor is in no usable state after that.
	bool failed;
	// A header has been read and its image waits to be decompressed.
	bool headerReady;
	// The stream ran out under an image: the data was truncated.
	bool streamEnded;
};

}

namespace
{

using Decoder = detail::JpegDecoder;

Decoder* decoderOf(j_common_ptr info)
{
	return static_cast<Decoder*>(info->client_data);
}

Decoder* decoderOf(j_decompress_ptr info)
{
	return static_cast<Decoder*>(info->client_data);
}

void errorExit(j_common_ptr info)
{
	Decoder* decoder = decoderOf(info);
	log::error << L"JPEG decompress error" << Endl;
	decoder->failed = true;
	std::longjmp(decoder->error.jump, 1);
}

//! libjpeg's warnings (corrupt data it can step over) go to the log instead of standard error.
void outputMessage(j_common_ptr info)
{
	char text[JMSG_LENGTH_MAX];
	info->err->format_message(info, text);
	log::warning << L"JPEG decompress warning; " << core::narrowToWide(text) << Endl;
}

//! Hands the bytes read ahead but not used back to the stream and empties the buffer.
void giveBack(Decoder* decoder)
{
	Decoder::SourceManager& source = decoder->source;
	if (source.stream && !source.endInserted && source.standard.bytes_in_buffer > 0)
		source.stream->seek(IStream::SeekCurrent, -int32_t(source.standard.bytes_in_buffer));
	source.standard.next_input_byte = source.buffer;
	source.standard.bytes_in_buffer = 0;
	source.endInserted = false;
}

void initSource(j_decompress_ptr info)
{
	giveBack(decoderOf(info));
}

boolean fillInputBuffer(j_decompress_ptr info)
{
	Decoder* decoder = decoderOf(info);
	Decoder::SourceManager& source = decoder->source;
	const int32_t got = source.stream ? source.stream->read(source.buffer, Decoder::BufferSize) : 0;
	if (got < 1)
	{
		// An end-of-image marker lets libjpeg finish what it has.
		source.buffer[0] = 0xFF;
		source.buffer[1] = JPEG_EOI;
		source.standard.bytes_in_buffer = 2;
		source.endInserted = true;
		decoder->streamEnded = true;
	}
	else
	{
		source.standard.bytes_in_buffer = size_t(got);
		source.endInserted = false;
	}
	source.standard.next_input_byte = source.buffer;
	return TRUE;
}

void skipInputData(j_decompress_ptr info, long count)
{
	Decoder* decoder = decoderOf(info);
	Decoder::SourceManager& source = decoder->source;
	if (count <= 0)
		return;
	if (size_t(count) >= source.standard.bytes_in_buffer)
	{
		const long beyond = count - long(source.standard.bytes_in_buffer);
		source.standard.bytes_in_buffer = 0;
		if (source.stream && !source.endInserted && beyond > 0)
			source.stream->seek(IStream::SeekCurrent, int32_t(beyond > INT32_MAX ? INT32_MAX : beyond));
		fillInputBuffer(info);
	}
	else
	{
		source.standard.next_input_byte += count;
		source.standard.bytes_in_buffer -= size_t(count);
	}
}

void termSource(j_decompress_ptr info)
{
	Decoder* decoder = decoderOf(info);
	giveBack(decoder);
	decoder->source.stream = nullptr;
}

void attach(Decoder* decoder, IStream* stream)
{
	decoder->source.stream = stream;
	decoder->source.standard.next_input_byte = decoder->source.buffer;
	decoder->source.standard.bytes_in_buffer = 0;
	decoder->source.endInserted = false;
	decoder->streamEnded = false;
}

void detach(Decoder* decoder)
{
	giveBack(decoder);
	decoder->source.stream = nullptr;
}

// The functions below are the only ones that call libjpeg where it may fail; each sets the
// jump target itself and holds no C++ objects.

bool create(Decoder* decoder)
{
	if (setjmp(decoder->error.jump))
		return false;
	jpeg_create_decompress(&decoder->decompress);
	return true;
}

//! libjpeg's header result, or -1 after a fatal error.
int readHeader(Decoder* decoder, boolean requireImage)
{
	if (setjmp(decoder->error.jump))
		return -1;
	return jpeg_read_header(&decoder->decompress, requireImage);
}

bool startDecompress(Decoder* decoder)
{
	if (setjmp(decoder->error.jump))
		return false;
	return jpeg_start_decompress(&decoder->decompress) == TRUE;
}

bool readRows(Decoder* decoder, uint8_t* data, size_t rowBytes)
{
	if (setjmp(decoder->error.jump))
		return false;
	jpeg_decompress_struct& decompress = decoder->decompress;
	while (decompress.output_scanline < decompress.output_height)
	{
		JSAMPROW row = data + size_t(decompress.output_scanline) * rowBytes;
		if (jpeg_read_scanlines(&decompress, &row, 1) != 1)
			break;
	}
	jpeg_finish_decompress(&decompress);
	return true;
}

bool abortDecompress(Decoder* decoder)
{
	if (setjmp(decoder->error.jump))
		return false;
	jpeg_abort_decompress(&decoder->decompress);
	return true;
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.drawing.ImageFormatJpeg", ImageFormatJpeg, IImageFormat)

ImageFormatJpeg::ImageFormatJpeg()
:	m_decoder(new detail::JpegDecoder{})
{
	detail::JpegDecoder* decoder = m_decoder.get();
	decoder->decompress.err = jpeg_std_error(&decoder->error.standard);
	decoder->error.standard.error_exit = errorExit;
	decoder->error.standard.output_message = outputMessage;
	decoder->decompress.client_data = decoder;

	if (!create(decoder))
		return;
	decoder->created = true;
	// Creating cleared the struct but for err and client_data.
	decoder->decompress.client_data = decoder;

	jpeg_source_mgr& source = decoder->source.standard;
	source.init_source = initSource;
	source.fill_input_buffer = fillInputBuffer;
	source.skip_input_data = skipInputData;
	source.resync_to_restart = jpeg_resync_to_restart;
	source.term_source = termSource;
	source.next_input_byte = decoder->source.buffer;
	source.bytes_in_buffer = 0;
	decoder->decompress.src = &source;
}

ImageFormatJpeg::~ImageFormatJpeg()
{
	if (m_decoder->created)
		jpeg_destroy_decompress(&m_decoder->decompress);
}

bool ImageFormatJpeg::setStream(IStream* stream)
{
	detail::JpegDecoder* decoder = m_decoder.get();
	if (decoder->failed)
		return false;

	// An image whose header an earlier call read but nobody decoded gives way to the new data.
	if (decoder->headerReady)
	{
		decoder->headerReady = false;
		if (!abortDecompress(decoder))
			return false;
	}

	attach(decoder, stream);
	const int result = readHeader(decoder, FALSE);
	if (result < 0)
		return false;
	decoder->headerReady = result == JPEG_HEADER_OK;
	detach(decoder);
	return !decoder->failed;
}

Ref<Image> ImageFormatJpeg::readJpegImage(IStream* stream)
{
	detail::JpegDecoder* decoder = m_decoder.get();
	if (decoder->failed)
		return nullptr;

	attach(decoder, stream);
	if (!decoder->headerReady)
	{
		const int result = readHeader(decoder, TRUE);
		if (result < 0)
			return nullptr;
		decoder->headerReady = result == JPEG_HEADER_OK;
	}
	if (!decoder->headerReady)
	{
		detach(decoder);
		return nullptr;
	}
	decoder->headerReady = false;

	jpeg_decompress_struct& decompress = decoder->decompress;
	if (int64_t(decompress.image_width) * decompress.image_height > Image::MaxPixelCount)
	{
		log::error << L"JPEG read failed; image size " << int32_t(decompress.image_width) << L" x " << int32_t(decompress.image_height) << L" out of range" << Endl;
		abortDecompress(decoder);
		detach(decoder);
		return nullptr;
	}

	if (!startDecompress(decoder))
		return nullptr;

	const PixelFormat* pixelFormat = nullptr;
	if (decompress.output_components == 3)
		pixelFormat = &PixelFormat::getRgb24();
	else if (decompress.output_components == 4)
		pixelFormat = &PixelFormat::getRgbx32();
	else
	{
		log::error << L"Unsupported number of components, must be either 3 or 4" << Endl;
		abortDecompress(decoder);
		detach(decoder);
		return nullptr;
	}

	Ref<Image> image = new Image(*pixelFormat, int32_t(decompress.output_width), int32_t(decompress.output_height));
	if (!image || !image->getData())
	{
		abortDecompress(decoder);
		detach(decoder);
		return nullptr;
	}

	const size_t rowBytes = size_t(image->getWidth()) * pixelFormat->getByteSize();
	if (!readRows(decoder, image->getData(), rowBytes))
		return nullptr;
	detach(decoder);

	if (decoder->streamEnded)
	{
		log::error << L"JPEG read failed; unexpected end of stream" << Endl;
		return nullptr;
	}

	image->setImageInfo(new ImageInfo(L"Unknown", L"Unknown", L"JPEG"));
	return image;
}

Ref<Image> ImageFormatJpeg::read(IStream* stream)
{
	return readJpegImage(stream);
}

bool ImageFormatJpeg::write(IStream* stream, const Image* image)
{
	return false;
}

}

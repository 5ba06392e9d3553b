#pragma once

#include <memory>

#include "Drawing/IImageFormat.h"

namespace korvane::drawing
{

namespace detail
{

//! libjpeg's state behind ImageFormatJpeg, defined with it.
struct JpegDecoder;

}

/*! JPEG decoding through libjpeg. The decoder lives as long as the format object and keeps the
 * tables it has read, so one object reads a tables-only stream once (setStream) and then any
 * number of abbreviated images that rely on those tables. After every read the stream stands
 * just behind the JPEG data. Once libjpeg has reported a fatal error the object stays unusable.
 * One thread at a time.
 */
class ImageFormatJpeg : public IImageFormat
{
	KORVANE_RTTI_CLASS;

public:
	ImageFormatJpeg();

	~ImageFormatJpeg() override;

	/*! Reads the first header or tables-only datastream from the stream; the tables stay in the
	 * decoder, and a header that starts an image leaves that image ready for readJpegImage.
	 * False when the decoder has met a fatal error.
	 */
	bool setStream(IStream* stream);

	/*! Decodes one image with the decoder's current tables: three components give
	 * PixelFormat::getRgb24, four PixelFormat::getRgbx32. Null on failure.
	 */
	Ref<Image> readJpegImage(IStream* stream);

	//! As readJpegImage.
	Ref<Image> read(IStream* stream) override;

	//! Always false: JPEG files are not written.
	bool write(IStream* stream, const Image* image) override;

private:
	std::unique_ptr<detail::JpegDecoder> m_decoder;
};

}

#include "Flash/FlashTagJpegTables.h"

#include "Core/Io/MemoryStream.h"
#include "Drawing/ImageFormatJpeg.h"
#include "Flash/SwfReader.h"

namespace korvane::flash
{

bool FlashTagJpegTables::read(SwfReader* swf, ReadContext& context)
{
	context.jpegTables = new drawing::ImageFormatJpeg();
	if (context.tagSize <= 0)
		return true;

	std::vector<uint8_t> bytes;
	readTagBytes(swf, context.tagSize, bytes);
	fixJpegMarkers(bytes);
	if (bytes.empty())
		return true;

	// A decoder that fails here stays unusable, and the DefineBits that rely on it fail.
	Ref<MemoryStream> stream = new MemoryStream(bytes.data(), int32_t(bytes.size()), true, false);
	context.jpegTables->setStream(stream);
	return true;
}

}

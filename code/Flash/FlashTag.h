#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Flash/Action/ActionScript.h"
#include "Flash/FlashFrame.h"
#include "Flash/FlashMovie.h"
#include "Flash/FlashSprite.h"
#include "Flash/MovieWarnings.h"

namespace korvane::drawing
{
class ImageFormatJpeg;
}

namespace korvane::flash
{

class SwfReader;

/*! Reads the body of one kind of tag into the movie being built. The reader stands at the
 * body's first byte; false fails the tag and with it the movie.
 */
class FlashTag : public Object
{
public:
	struct ReadContext
	{
		uint8_t version = 0;
		Ref<FlashMovie> movie;
		Ref<FlashSprite> sprite;
		Ref<FlashFrame> frame;
		Ref<drawing::ImageFormatJpeg> jpegTables;
		int32_t tagSize = 0;
		uint32_t tagEndPosition = 0;
		// The movie's reading lines, each written once; null writes every line.
		MovieWarnings* warnings = nullptr;

		ReadContext();
		~ReadContext();

		//! A warning line of the movie being read: a damaged movie that repeats a fault writes it once.
		void warning(const std::wstring& line) const;
	};

	virtual bool read(SwfReader* swf, ReadContext& context) = 0;
};

/*! One action block: action records up to and including the end action, found by walking the
 * records. A block never reaches past the current tag's end; one cut short there gets an end
 * action of its own, so that code run from it stops inside the block.
 */
Ref<ActionScript> readActionScript(SwfReader* swf);

/*! Up to count bytes of the current stream, read in pieces so that a size from the file never
 * decides an allocation alone; true when all of them arrived.
 */
bool readTagBytes(SwfReader* swf, int64_t count, std::vector<uint8_t>& outBytes);

/*! Text shown to the player from an SWF string: UTF-8 from version 6 on, one character per
 * byte before. Never through the C library, whose conversion follows the process locale.
 */
std::wstring widenText(const std::string& bytes, uint8_t version);

//! Moves the stream to the tag's end and drops the bits left of the current byte.
void skipToTagEnd(SwfReader* swf, const FlashTag::ReadContext& context);

/*! True when a bitmap of the size fits what the movie's bitmaps may hold together; otherwise one
 * error line "<tag> failed; ..." and false, and the tag leaves the bitmap out.
 */
bool admitBitmapSize(const FlashTag::ReadContext& context, const wchar_t* tagName, uint32_t width, uint32_t height);

//! A JPEG block that begins with an end marker and then a start marker gets the two swapped.
void fixJpegMarkers(std::vector<uint8_t>& bytes);

}

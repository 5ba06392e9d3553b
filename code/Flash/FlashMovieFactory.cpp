/*
 * Reads a SWF stream into a FlashMovie by handing each tag to the reader registered for its code.
 * createMovie reads the header, sets up the root sprite, movie and shared read context, and runs
 * readTags until the End tag, the end of the data or a failure. Readers pass results on through
 * the context, whose movie, sprite and frame they work on. A separate, smaller table serves the
 * tags inside a sprite, and readTags takes the table as an argument.
 */
#include "Flash/FlashMovieFactory.h"

#include "Core/Log/Log.h"
#include "Flash/FlashMovie.h"
#include "Flash/FlashSprite.h"
#include "Flash/FlashTagDefineBitsJpeg.h"
#include "Flash/FlashTagDefineBitsLossless.h"
#include "Flash/FlashTagDefineButton.h"
#include "Flash/FlashTagDefineEditText.h"
#include "Flash/FlashTagDefineFont.h"
#include "Flash/FlashTagDefineMorphShape.h"
#include "Flash/FlashTagDefineShape.h"
#include "Flash/FlashTagDefineSprite.h"
#include "Flash/FlashTagDefineText.h"
#include "Flash/FlashTagDoAbc.h"
#include "Flash/FlashTagDoAction.h"
#include "Flash/FlashTagDoInitAction.h"
#include "Flash/FlashTagExportAssets.h"
#include "Flash/FlashTagFrameLabel.h"
#include "Flash/FlashTagImportAssets.h"
#include "Flash/FlashTagJpegTables.h"
#include "Flash/FlashTagPlaceObject.h"
#include "Flash/FlashTagRemoveObject.h"
#include "Flash/FlashTagSetBackgroundColor.h"
#include "Flash/FlashTagShowFrame.h"
#include "Flash/FlashTagSkip.h"
#include "Flash/FlashTagUnsupported.h"
#include "Flash/SwfReader.h"

namespace korvane::flash
{
namespace
{

void addUnsupported(FlashMovieFactory::TagTable& table, std::initializer_list<uint16_t> codes)
{
	for (uint16_t code : codes)
		table[code] = new FlashTagUnsupported(code);
}

}

FlashMovieFactory::FlashMovieFactory()
{
	// The key is the tag code and the constructor argument tells variants of one tag apart: codes
	// 2, 22, 32 and 83 are shape variants 1 to 4. A tag added here but not in buildSpriteTable is
	// not known inside sprites.
	TagTable& t = m_tagReaders;
	t[1] = new FlashTagShowFrame();
	t[2] = new FlashTagDefineShape(1);
	t[4] = new FlashTagPlaceObject(1);
	t[5] = new FlashTagRemoveObject(1);
	t[6] = new FlashTagDefineBitsJpeg(1);
	t[8] = new FlashTagJpegTables();
	t[9] = new FlashTagSetBackgroundColor();
	t[10] = new FlashTagDefineFont(1);
	t[11] = new FlashTagDefineText(1);
	t[12] = new FlashTagDoAction();
	t[20] = new FlashTagDefineBitsLossless(1);
	t[21] = new FlashTagDefineBitsJpeg(2);
	t[22] = new FlashTagDefineShape(2);
	// Registering a skip reader keeps a known tag from being treated as one without a reader.
	t[24] = new FlashTagSkip();
	t[26] = new FlashTagPlaceObject(2);
	t[28] = new FlashTagRemoveObject(2);
	t[32] = new FlashTagDefineShape(3);
	t[33] = new FlashTagDefineText(2);
	t[34] = new FlashTagDefineButton(2);
	t[35] = new FlashTagDefineBitsJpeg(3);
	t[36] = new FlashTagDefineBitsLossless(2);
	t[37] = new FlashTagDefineEditText();
	t[39] = new FlashTagDefineSprite();
	t[43] = new FlashTagFrameLabel();
	t[46] = new FlashTagDefineMorphShape(1);
	t[48] = new FlashTagDefineFont(2);
	t[56] = new FlashTagExportAssets();
	t[57] = new FlashTagImportAssets(1);
	t[58] = new FlashTagSkip();
	t[59] = new FlashTagDoInitAction();
	t[64] = new FlashTagSkip();
	t[70] = new FlashTagPlaceObject(3);
	t[71] = new FlashTagImportAssets(2);
	t[75] = new FlashTagDefineFont(3);
	t[82] = new FlashTagDoAbc();
	t[83] = new FlashTagDefineShape(4);
	t[84] = new FlashTagDefineMorphShape(2);
	addUnsupported(t, { 13, 14, 15, 18, 19, 45, 69, 73, 74, 77, 88 });
}

// Holds mainly timeline tags: frames, placing, removing, actions and labels. Definitions such as
// shapes are left out, so readTags steps over them with a warning when nested.
void FlashMovieFactory::buildSpriteTable(TagTable& outTable)
{
	outTable.clear();
	outTable[1] = new FlashTagShowFrame();
	outTable[4] = new FlashTagPlaceObject(1);
	outTable[5] = new FlashTagRemoveObject(1);
	outTable[12] = new FlashTagDoAction();
	outTable[26] = new FlashTagPlaceObject(2);
	outTable[28] = new FlashTagRemoveObject(2);
	outTable[43] = new FlashTagFrameLabel();
	outTable[70] = new FlashTagPlaceObject(3);
	addUnsupported(outTable, { 13, 14, 15, 18, 19, 45 });
}

void FlashMovieFactory::ensureFrame(FlashSprite* sprite)
{
	// Gives a sprite that received no frame while reading one empty frame, so that frame 0 exists.
	if (sprite->getFrameCount() == 0)
		sprite->addFrame(new FlashFrame());
}

Ref<FlashMovie> FlashMovieFactory::createMovie(SwfReader* swf)
{
	const SwfHeader* header = swf->readHeader();
	if (!header || swf->hasEnded())
	{
		log::error << L"Unable to read SWF movie; invalid header" << Endl;
		return nullptr;
	}
	log::debug << L"SWF movie version " << int32_t(header->version) << Endl;

	// A compressed movie's length shows only by reading it; a plain one's is known here.
	IStream* stream = swf->getStream();
	const int32_t available = stream->available();
	// The end is absolute: at position 21 with 979 bytes available it is 1000. Without a positive
	// count it is unknown, and readTags then leaves out that check.
	swf->setDataEnd(available > 0 ? uint32_t(stream->tell()) + uint32_t(available) : SwfReader::UnknownEnd);

	// The rate is 8.8 fixed point and only the whole part is kept: 0x0C80, or 12.5, becomes 12.
	Ref<FlashSprite> root = new FlashSprite(0, uint16_t(header->frameRate >> 8));
	Ref<FlashMovie> movie = new FlashMovie(header->frameSize, root);

	FlashTag::ReadContext context;
	context.version = header->version;
	context.movie = movie;
	context.sprite = root;
	context.frame = new FlashFrame();
	// Its lines are written once each, and how many were held back when the reading ends.
	MovieWarnings warnings;
	// Points to a local, so the context must not outlive this call.
	context.warnings = &warnings;

	// Only Failed discards the movie. Data that stops early or has a bad tag length counts as
	// Ended, and the tags read up to there are kept.
	if (readTags(swf, m_tagReaders, context, false) == TagLoopEnd::Failed)
		return nullptr;
	ensureFrame(root);
	return movie;
}

// Each pass reads one header, checks its extent, lets the reader consume the body and then moves
// the stream to the tag's end, whatever the reader consumed. The nested flag changes only how
// problems are reported.
FlashMovieFactory::TagLoopEnd FlashMovieFactory::readTags(SwfReader* swf, const TagTable& table, FlashTag::ReadContext& context, bool nested)
{
	const uint32_t dataEnd = swf->getDataEnd();
	for (;;)
	{
		// Every record a tag reads goes when its scope is left.
		struct Scope
		{
			SwfReader* swf;
			explicit Scope(SwfReader* s) : swf(s) { swf->enterScope(); }
			// As a destructor, this runs on continue and on each return as well, so enterScope and
			// leaveScope stay paired.
			~Scope() { swf->leaveScope(); }
		} scope(swf);

		IStream* stream = swf->getStream();
		const SwfTagHeader* tag = swf->readTagHeader();
		// A header cut short is where the data ends: read as the End tag.
		if (!tag || swf->hasEnded() || tag->code == 0)
			return TagLoopEnd::Ended;

		const uint32_t code = tag->code;
		const int64_t start = stream->tell();
		// Computed in 64 bits so that a large length cannot wrap. The end must also fit an
		// int32_t, the offset type passed to seek. With start 100, length 50 and data ending at
		// 120, the end of 150 is refused.
		const int64_t end = start + int64_t(tag->length);
		if (tag->length < 0 || end > INT32_MAX || (dataEnd != SwfReader::UnknownEnd && end > int64_t(dataEnd)))
		{
			log::error << L"Malformed SWF; tag " << int32_t(code) << L" of " << uint32_t(tag->length) << L" bytes runs past the end of the data" << Endl;
			return TagLoopEnd::Ended;
		}

		const auto it = table.find(uint16_t(code));
		FlashTag* reader = it != table.end() ? it->second.ptr() : nullptr;
		if (!reader)
		{
			if (nested)
				context.warning(L"Invalid sprite tag " + std::to_wstring(code));
			else
				log::debug << L"No reader for tag " << int32_t(code) << Endl;
			// Drops bits left over in the bit reader, so the next header starts on a whole byte.
			swf->getBitReader()->alignByte();
			if (stream->seek(IStream::SeekSet, int32_t(end)) < 0)
				return TagLoopEnd::Ended;
			continue;
		}

		context.tagSize = tag->length;
		context.tagEndPosition = uint32_t(end);
		// Saved and put back because a reader may itself run this loop over inner tags, which set
		// their own ends; the outer tag needs its limit again afterwards.
		const uint32_t outerTagEnd = swf->getTagEnd();
		swf->setTagEnd(uint32_t(end));
		// A tag whose data ends early fails: what its records hold past the end is not data.
		const bool read = reader->read(swf, context) && !swf->hasEnded();
		swf->setTagEnd(outerTagEnd);
		if (!read)
		{
			if (nested)
				log::error << L"Unable to read flash, error when reading tag " << int32_t(code) << Endl;
			else
				log::error << L"Unable to read SWF; error when reading tag " << int32_t(code) << Endl;
			return TagLoopEnd::Failed;
		}

		// Fetched again, so the position is taken from the stream the reader has after the tag was
		// read.
		stream = swf->getStream();
		const int64_t position = stream->tell();
		int32_t seeked = 0;
		// With the end at 150 and the position at 146, 4 bytes are reported and skipped. Reading
		// short is tolerated, since the next header is found from the tag's length.
		if (position < end)
		{
			if (nested)
				context.warning(L"Read too few bytes (" + std::to_wstring(uint32_t(end - position)) + L" left) in tag " + std::to_wstring(code));
			else
				log::debug << L"Read too few bytes (" << uint32_t(end - position) << L" left) in tag " << int32_t(code) << Endl;
			seeked = stream->seek(IStream::SeekSet, int32_t(end));
		}
		else if (position > end)
		{
			if (nested)
				log::error << L"Read too many bytes (" << uint32_t(position - end) << L") in tag " << int32_t(code) << Endl;
			else
				log::error << L"Malformed SWF; read too many bytes (" << uint32_t(position - end) << L") in tag " << int32_t(code) << Endl;
			// Seeks back to the declared end and goes on; reading too far is logged as an error
			// but does not fail the movie by itself.
			seeked = stream->seek(IStream::SeekSet, int32_t(end));
		}
		swf->getBitReader()->alignByte();
		// Nothing can follow a position the stream cannot reach.
		if (seeked < 0)
			return TagLoopEnd::Ended;
	}
}

}

/*
 * Reads an embedded font tag and registers the finished FlashFont with the movie under the tag's
 * id. Version 1 holds just offsets and shapes and takes a short path; the later versions add
 * flags, a code table and optional layout metrics. Both paths collect the offsets first and then
 * let readGlyphShapes seek to each glyph. The font is defined only once create has succeeded, so a
 * failed read leaves the movie without it.
 */
#include "Flash/FlashTagDefineFont.h"

#include <vector>
#include "Core/Log/Log.h"
#include "Flash/FlashFont.h"
#include "Flash/SwfReader.h"

namespace korvane::flash
{
namespace
{

//! The glyph shapes at the offsets from the table's start; an offset outside the tag fails.
bool readGlyphShapes(SwfReader* swf, const FlashTag::ReadContext& context, uint32_t tableStart,
	const std::vector<uint32_t>& offsets, std::vector<const SwfShape*>& outShapes)
{
	IStream* stream = swf->getStream();
	for (uint32_t offset : offsets)
	{
		// Added in 64 bits, as a wide offset near the 32-bit limit would otherwise wrap and pass
		// the check below.
		const uint64_t at = uint64_t(tableStart) + offset;
		if (at >= context.tagEndPosition)
		{
			log::error << L"DefineFont failed; glyph offset " << int32_t(offset) << L" outside the tag" << Endl;
			return false;
		}
		stream->seek(IStream::SeekSet, int32_t(at));
		// Drops bits left over from the previous shape, as the seek moved the stream to a byte
		// position.
		swf->getBitReader()->alignByte();
		const SwfShape* shape = swf->readShape(0);
		if (!shape || swf->hasEnded())
			return false;
		outShapes.push_back(shape);
	}
	return true;
}

}

FlashTagDefineFont::FlashTagDefineFont(int32_t version)
:	m_version(version)
{
}

bool FlashTagDefineFont::read(SwfReader* swf, ReadContext& context)
{
	BitReader* bits = swf->getBitReader();
	IStream* stream = swf->getStream();
	const uint16_t id = bits->readUInt16();

	if (m_version == 1)
	{
		// Taken before the first offset is read, since offsets count from the table's own first
		// byte: with the table at 100, offset 6 means position 106.
		const uint32_t tableStart = uint32_t(stream->tell());
		const uint16_t firstOffset = bits->readUInt16();
		// The shapes follow the table directly, so the first offset is also the table's size in
		// bytes: 6 means three 2-byte entries. Values 0 and 1 give no glyphs and fail.
		const uint32_t glyphCount = firstOffset / 2;
		if (glyphCount == 0)
		{
			log::error << L"DefineFont failed; first glyph offset " << int32_t(firstOffset) << L" leaves no offset table" << Endl;
			return false;
		}
		std::vector<uint32_t> offsets{ firstOffset };
		for (uint32_t i = 1; i < glyphCount && !swf->hasEnded(); ++i)
			offsets.push_back(bits->readUInt16());

		std::vector<const SwfShape*> shapes;
		if (!readGlyphShapes(swf, context, tableStart, offsets, shapes))
			return false;
		Ref<FlashFont> font = new FlashFont();
		if (!font->create(shapes))
			return false;
		context.movie->defineFont(id, font);
		return true;
	}

	const uint8_t flags = bits->readUInt8();
	const bool hasLayout = (flags & 0x80) != 0;
	const bool wideOffsets = (flags & 0x08) != 0;
	const bool wideCodes = (flags & 0x04) != 0;
	bits->readUInt8();	// language
	swf->readStringU8();	// name

	const uint16_t glyphCount = bits->readUInt16();
	// Not a failure: the loops below run zero times and a font without glyphs goes to create.
	if (glyphCount == 0)
		context.warning(L"Device fonts not supported; must embed fonts if used in dynamic fields");

	const uint32_t tableStart = uint32_t(stream->tell());
	std::vector<uint32_t> offsets;
	for (uint32_t i = 0; i < glyphCount && !swf->hasEnded(); ++i)
		offsets.push_back(wideOffsets ? bits->readUInt32() : uint32_t(bits->readUInt16()));
	// The value is dropped, but its width follows wideOffsets like the entries above. The code
	// table is read from where the last shape ended.
	if (wideOffsets)
		bits->readUInt32();	// code table offset
	else
		bits->readUInt16();

	std::vector<const SwfShape*> shapes;
	if (!readGlyphShapes(swf, context, tableStart, offsets, shapes))
		return false;

	AlignedArray<uint16_t> codeTable;
	for (uint32_t i = 0; i < glyphCount && !swf->hasEnded(); ++i)
		codeTable.push_back(wideCodes ? bits->readUInt16() : uint16_t(bits->readUInt8()));

	// Without layout data these zeros and the empty tables go to create as they are.
	int16_t ascent = 0;
	int16_t descent = 0;
	int16_t leading = 0;
	AlignedArray<int16_t> advanceTable;
	AlignedArray<SwfRect> boundsTable;
	AlignedArray<KerningRecord> kerningRecords;
	if (hasLayout)
	{
		ascent = bits->readInt16();
		descent = bits->readInt16();
		leading = bits->readInt16();
		for (uint32_t i = 0; i < glyphCount && !swf->hasEnded(); ++i)
			advanceTable.push_back(bits->readInt16());
		for (uint32_t i = 0; i < glyphCount && !swf->hasEnded(); ++i)
		{
			const SwfRect* bounds = swf->readRect();
			if (!bounds)
				return false;
			boundsTable.push_back(*bounds);
		}
		const uint16_t kerningCount = bits->readUInt16();
		for (uint32_t i = 0; i < kerningCount && !swf->hasEnded(); ++i)
		{
			const KerningRecord* record = swf->readKerningRecord(wideCodes);
			if (!record)
				return false;
			kerningRecords.push_back(*record);
		}
	}

	Ref<FlashFont> font = new FlashFont();
	if (!font->create(shapes, ascent, descent, leading, advanceTable, boundsTable, kerningRecords, codeTable,
		m_version == 3 ? FlashFont::CtEMSquare : FlashFont::CtTwips))
		return false;
	context.movie->defineFont(id, font);
	return true;
}

}

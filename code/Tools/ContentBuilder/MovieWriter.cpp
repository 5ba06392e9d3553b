/*
 * Collects SWF tags in call order and wraps them into a file at the end. Definitions draw on one
 * id counter and return the id that place needs, while placements, fades, removals, labels and
 * scripts belong to the frame that the next showFrame closes. A failed script is remembered until
 * finish reports it.
 */
#include "Tools/ContentBuilder/MovieWriter.h"

#include "Tools/ContentBuilder/MovieScript.h"
#include "Tools/ContentBuilder/PixelFont.h"
#include "Tools/Swf/SwfTextWriter.h"
#include "Tools/Swf/SwfTimelineWriter.h"

using namespace korvane;

namespace game::content
{
namespace
{

const int32_t Twips = 20;

}

MovieWriter::MovieWriter(int32_t width, int32_t height, uint16_t frameRate)
:	m_width(width)
,	m_height(height)
,	m_frameRate(frameRate)
{
}

uint16_t MovieWriter::rectangle(int32_t x, int32_t y, int32_t width, int32_t height, swf::Color colour)
{
	const uint16_t id = m_nextId++;
	// The position is part of the shape itself, so place leaves its matrix at identity. A
	// rectangle at 10, 5 of 100 by 20 pixels spans 200, 100 to 2200, 500 twips.
	m_tags.push_back(swf::filledRectangleShape(id, x * Twips, y * Twips, (x + width) * Twips, (y + height) * Twips, swf::Fill::solid(colour)));
	return id;
}

uint16_t MovieWriter::text(int32_t x, int32_t y, int32_t width, int32_t height, int32_t size, swf::Color colour, const std::string& initial,
	Align align)
{
	// Fetched before the field takes its id, since the first call adds the font's own tag, which
	// has to precede the field that refers to it.
	const uint16_t fontId = font();
	const uint16_t id = m_nextId++;
	swf::EditTextTag edit;
	edit.id = id;
	edit.xmin = 0;
	edit.ymin = 0;
	edit.xmax = width * Twips;
	edit.ymax = height * Twips;
	// The bounds start at 0, 0; place looks this origin up and applies it as a translation.
	m_textOrigins[id] = { x * Twips, y * Twips };
	edit.fontId = fontId;
	edit.fontHeight = uint16_t(size * Twips);
	edit.color = colour;
	edit.align = uint8_t(align);
	edit.text = initial;
	m_tags.push_back(swf::defineEditText(edit));
	return id;
}

namespace
{

swf::CxForm alphaOf(int32_t alpha)
{
	swf::CxForm cxform;
	cxform.hasMult = true;
	// Multipliers are 8.8 fixed point with 256 as one: 255 gives 256, 128 gives 128.
	cxform.mult[3] = alpha * 256 / 255;
	return cxform;
}

}

void MovieWriter::placeLines(int32_t x, int32_t y, int32_t width, int32_t lineHeight, int32_t count, int32_t size, swf::Color colour,
	Align align, uint16_t depth, const std::string& name)
{
	for (int32_t i = 0; i < count; ++i)
		place(text(x, y + i * lineHeight, width, lineHeight, size, colour, "", align), uint16_t(depth + i), i > 0 ? name + std::to_string(i) : name);
}

void MovieWriter::place(uint16_t character, uint16_t depth, const std::string& name, int32_t alpha)
{
	swf::PlaceTag place;
	place.depth = depth;
	place.characterId = character;
	place.matrix = swf::Matrix();
	if (const auto origin = m_textOrigins.find(character); origin != m_textOrigins.end())
	{
		place.matrix->translateX = origin->second.first;
		place.matrix->translateY = origin->second.second;
	}
	if (!name.empty())
		place.name = name;
	if (alpha < 255)
		place.cxform = alphaOf(alpha);
	m_tags.push_back(swf::placeObject(place));
}

void MovieWriter::fade(uint16_t depth, int32_t alpha)
{
	swf::PlaceTag place;
	place.depth = depth;
	// A move without a character id or matrix alters what already stands at the depth and keeps
	// its position.
	place.move = true;
	place.cxform = alphaOf(alpha);
	m_tags.push_back(swf::placeObject(place));
}

void MovieWriter::remove(uint16_t depth)
{
	m_tags.push_back(swf::removeObject2(depth));
}

void MovieWriter::label(const std::string& name)
{
	m_tags.push_back(swf::frameLabel(name));
}

void MovieWriter::background(swf::Color colour)
{
	// SetBackgroundColor: an RGB record.
	m_tags.push_back(swf::tag(9, { colour.r, colour.g, colour.b }));
}

void MovieWriter::actions(MovieScript& script)
{
	const std::vector<uint8_t> code = script.code();
	// Read after code(), so that a failure found while closing the block counts too.
	m_failed |= script.failed();
	m_tags.push_back(swf::doAction(code));
}

void MovieWriter::showFrame()
{
	m_tags.push_back(swf::showFrame());
	++m_frames;
}

void MovieWriter::showFrames(int32_t count)
{
	for (int32_t i = 0; i < count; ++i)
		showFrame();
}

bool MovieWriter::finish(std::vector<uint8_t>& outFile) const
{
	swf::Movie movie;
	movie.version = 8;
	movie.width = m_width * Twips;
	movie.height = m_height * Twips;
	// The frame rate is 8.8 fixed point: 30 becomes 7680.
	movie.frameRate = uint16_t(m_frameRate << 8);
	movie.frameCount = uint16_t(m_frames);
	movie.tags = m_tags;
	movie.compressed = true;
	outFile = swf::file(movie);
	return !m_failed;
}

uint16_t MovieWriter::font()
{
	// Ids start at 1, so 0 means that no text has needed the font yet.
	if (m_font == 0)
	{
		m_font = m_nextId++;
		m_tags.push_back(swf::defineFont(m_font, PixelFont::glyphs(), {}, 3, "Pixel"));
	}
	return m_font;
}

}

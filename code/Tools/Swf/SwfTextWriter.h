#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>
#include "Tools/Swf/SwfWriter.h"

// The font and edit-text definition tags, written from readable calls. Field
// layouts follow the published SWF file format.

namespace korvane::swf
{

//! A filled box of a glyph in font units: y grows downward and the baseline is y = 0.
struct GlyphBox
{
	int32_t xmin, ymin, xmax, ymax;
};

/*! One glyph of a font: its character code, its advance, and what it draws: the boxes given, or
 * without boxes a square of the given side (nothing for a side of 0).
 */
struct FontGlyph
{
	uint16_t code;
	int16_t advance;
	int32_t size = 100;
	std::vector<GlyphBox> boxes = {};
};

struct FontKerning
{
	uint16_t code1;
	uint16_t code2;
	int16_t adjustment;
};

//! DefineFont2 (version 2) or DefineFont3 (version 3) with layout, wide offsets and wide codes.
Bytes defineFont(uint16_t id, const std::vector<FontGlyph>& glyphs, const std::vector<FontKerning>& kerning = {}, int32_t version = 3,
	const std::string& name = "Test");

//! A DefineEditText; what is left unset is not written.
struct EditTextTag
{
	uint16_t id = 1;
	int32_t xmin = 0, ymin = 0, xmax = 2000, ymax = 400;	// twips
	std::optional<uint16_t> fontId;
	uint16_t fontHeight = 240;
	std::optional<Color> color;
	std::optional<uint16_t> maxLength;
	//! Alignment, left margin, right margin, indent and leading; the layout is written when the alignment is given.
	std::optional<uint8_t> align;
	uint16_t leftMargin = 0, rightMargin = 0;
	bool wordWrap = false;
	bool html = false;
	std::string variableName;
	std::optional<std::string> text;
};

Bytes defineEditText(const EditTextTag& edit);

}

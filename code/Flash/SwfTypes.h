#pragma once

#include <cstdint>
#include "Core/Math/Matrix33.h"

// Plain records of SWF data as the reader builds them in its pool. None has a destructor: a
// whole tag's records go at once when the reader leaves the tag's pool scope. Coordinates are
// twips as stored in the file.

namespace korvane::flash
{

struct SwfColor
{
	uint8_t red = 255;
	uint8_t green = 255;
	uint8_t blue = 255;
	uint8_t alpha = 255;
};

inline bool operator==(const SwfColor& a, const SwfColor& b)
{
	return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

struct SwfRect
{
	float xmin = 0.0f;
	float ymin = 0.0f;
	float xmax = 0.0f;
	float ymax = 0.0f;
};

inline bool operator==(const SwfRect& a, const SwfRect& b)
{
	return a.xmin == b.xmin && a.ymin == b.ymin && a.xmax == b.xmax && a.ymax == b.ymax;
}

// Multiply and add terms on the 0 to 1 colour scale.
struct SwfCxTransform
{
	float redMul = 1.0f;
	float redAdd = 0.0f;
	float greenMul = 1.0f;
	float greenAdd = 0.0f;
	float blueMul = 1.0f;
	float blueAdd = 0.0f;
	float alphaMul = 1.0f;
	float alphaAdd = 0.0f;
};

inline bool operator==(const SwfCxTransform& a, const SwfCxTransform& b)
{
	return a.redMul == b.redMul && a.redAdd == b.redAdd && a.greenMul == b.greenMul && a.greenAdd == b.greenAdd &&
		a.blueMul == b.blueMul && a.blueAdd == b.blueAdd && a.alphaMul == b.alphaMul && a.alphaAdd == b.alphaAdd;
}

struct SwfHeader
{
	uint8_t signature[3];
	uint8_t version;
	uint32_t fileLength;
	SwfRect frameSize;
	uint16_t frameRate;	// 8.8 fixed, as stored
	uint16_t frameCount;
};

struct SwfTagHeader
{
	uint8_t code;
	int32_t length;
};

struct SwfGradientRecord
{
	uint8_t ratio;
	SwfColor color;
};

struct SwfGradient
{
	uint8_t count;
	SwfGradientRecord* records;
	float focalPoint;
};

struct SwfFillStyle
{
	uint8_t type;
	SwfColor color;	// solid fills
	Matrix33 gradientMatrix;
	SwfGradient gradient;
	uint16_t bitmapId;
	Matrix33 bitmapMatrix;
};

struct SwfLineStyle
{
	uint16_t width;
	SwfColor color;
};

struct SwfStyles
{
	uint16_t fillStyleCount;
	SwfFillStyle* fillStyles;
	uint16_t lineStyleCount;
	SwfLineStyle* lineStyles;
	uint8_t numFillBits;
	uint8_t numLineBits;
};

struct SwfEdgeRecord
{
	bool isStraight;
	bool isGeneral;
	bool isVertical;
	// Straight edges use deltaX and deltaY; curves use all four as control x, y and anchor x, y.
	int32_t deltaX;
	int32_t deltaY;
	int32_t anchorDeltaX;
	int32_t anchorDeltaY;

	int32_t controlDeltaX() const { return deltaX; }
	int32_t controlDeltaY() const { return deltaY; }
};

struct SwfStyleChangeRecord
{
	bool hasNewStyles;
	bool hasLineStyle;
	bool hasFillStyle0;
	bool hasFillStyle1;
	bool hasMoveTo;
	int32_t moveDeltaX;
	int32_t moveDeltaY;
	uint32_t fillStyle0;
	uint32_t fillStyle1;
	uint32_t lineStyle;
	SwfStyles* newStyles;
};

// Edges and style changes share their storage, so that a large shape's records fit the pool.
struct SwfShapeRecord
{
	bool isEdge;
	union
	{
		SwfEdgeRecord edge;
		SwfStyleChangeRecord styleChange;
	};
};

struct SwfShape
{
	uint16_t recordCount;
	SwfShapeRecord* records;
};

struct SwfShapeWithStyle
{
	SwfStyles* styles;
	uint16_t recordCount;
	SwfShapeRecord* records;
};

struct SwfGlyphEntry
{
	uint32_t glyphIndex;
	int32_t glyphAdvance;
};

struct SwfTextStyleRecord
{
	bool hasFont;
	bool hasColor;
	bool hasYOffset;
	bool hasXOffset;
	uint16_t fontId;
	SwfColor color;
	int16_t xOffset;
	int16_t yOffset;
	uint16_t textHeight;
};

struct SwfTextGlyphRecord
{
	uint8_t glyphCount;
	SwfGlyphEntry* glyphEntries;
};

struct SwfTextRecord
{
	bool isStyle;
	SwfTextStyleRecord style;
	SwfTextGlyphRecord glyph;
};

struct KerningRecord
{
	uint16_t code1;
	uint16_t code2;
	int16_t adjustment;
};

// Only the kind is kept: filters are read so that the bytes after them are found.
struct SwfFilter
{
	uint8_t filterId;
};

}

#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes SWF data from readable calls: the content builder writes its movies with it and the
// movie tests build their fixtures with it. Field layouts follow the published SWF file format.

namespace korvane::swf
{

using Bytes = std::vector<uint8_t>;

//! Bits most significant first, and whole little-endian values that first complete the byte.
class SwfBits
{
public:
	void ub(uint32_t value, int32_t bits);
	void sb(int32_t value, int32_t bits);
	void bit(bool value) { ub(value ? 1 : 0, 1); }
	void align();

	void u8(uint32_t value);
	void u16(uint32_t value);
	void s16(int32_t value) { u16(uint32_t(value) & 0xFFFF); }
	void u32(uint32_t value);
	void f32(float value);
	void bytes(const Bytes& data);
	//! Zero-terminated.
	void string(const std::string& text);

	//! Bits needed for a value as UB, or as SB.
	static int32_t unsignedBits(uint32_t value);
	static int32_t signedBits(int32_t value);
	static int32_t signedBits(std::initializer_list<int32_t> values);

	const Bytes& data();

private:
	Bytes m_data;
	int32_t m_bitsUsed = 0;	// in the last byte; 0 when it is complete
};

struct Color
{
	uint8_t r = 0, g = 0, b = 0, a = 255;
};

void rgb(SwfBits& out, Color c);
void rgba(SwfBits& out, Color c);
void rect(SwfBits& out, int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax);

//! MATRIX from 16.16 scale and rotate terms and twip translations; zero terms are left out.
struct Matrix
{
	int32_t scaleX = 0x10000, scaleY = 0x10000;
	int32_t rotate0 = 0, rotate1 = 0;
	int32_t translateX = 0, translateY = 0;
};
void matrix(SwfBits& out, const Matrix& m);

//! CXFORM or CXFORMWITHALPHA; terms in 1/256, the multiply terms given only when hasMult.
struct CxForm
{
	bool hasMult = false, hasAdd = false;
	int32_t mult[4] = { 256, 256, 256, 256 };
	int32_t add[4] = { 0, 0, 0, 0 };
};
void cxform(SwfBits& out, const CxForm& cx, bool withAlpha);

struct GradientStop
{
	uint8_t ratio;
	Color color;
};

struct Fill
{
	uint8_t type = 0x00;
	Color color;
	Matrix matrix;
	std::vector<GradientStop> stops;
	int32_t focal = 0;	// 8.8, focal gradients
	uint16_t bitmapId = 0;

	static Fill solid(Color c) { Fill f; f.color = c; return f; }
	static Fill gradient(uint8_t type, const Matrix& m, std::vector<GradientStop> stops) { Fill f; f.type = type; f.matrix = m; f.stops = std::move(stops); return f; }
	static Fill bitmap(uint8_t type, uint16_t id, const Matrix& m) { Fill f; f.type = type; f.bitmapId = id; f.matrix = m; return f; }
};

struct Line
{
	uint16_t width = 20;
	Color color;
	// LINESTYLE2 only
	uint8_t joinStyle = 0;
	bool hasFill = false;
	Fill fill = {};
};

void fillStyle(SwfBits& out, const Fill& fill, int32_t shapeVersion);
void lineStyle(SwfBits& out, const Line& line, int32_t shapeVersion);
//! FILLSTYLEARRAY, LINESTYLEARRAY and the bit counts; returns the fill and line bit counts.
void styles(SwfBits& out, const std::vector<Fill>& fills, const std::vector<Line>& lines, int32_t shapeVersion, int32_t& outFillBits, int32_t& outLineBits);

//! Shape records with the current bit counts; a style change with new styles switches them.
class ShapeRecords
{
public:
	ShapeRecords(SwfBits& out, int32_t fillBits, int32_t lineBits, int32_t shapeVersion);

	struct Change
	{
		bool move = false;
		int32_t x = 0, y = 0;
		int32_t fill0 = -1, fill1 = -1, line = -1;	// -1: not set
		bool newStyles = false;
		std::vector<Fill> fills;
		std::vector<Line> lines;
	};

	void change(const Change& c);
	void moveTo(int32_t x, int32_t y) { Change c; c.move = true; c.x = x; c.y = y; change(c); }
	//! General, horizontal or vertical straight edge, as the deltas allow.
	void line(int32_t dx, int32_t dy);
	void curve(int32_t cx, int32_t cy, int32_t ax, int32_t ay);
	void end();

private:
	SwfBits& m_out;
	int32_t m_fillBits;
	int32_t m_lineBits;
	int32_t m_shapeVersion;
};

//! RECORDHEADER and body; the long form when the body needs it or when asked.
Bytes tag(uint32_t code, const Bytes& body, bool longForm = false);

struct Movie
{
	uint8_t version = 8;
	int32_t width = 11000, height = 8000;	// twips
	uint16_t frameRate = 0x1E00;	// 8.8
	uint16_t frameCount = 1;
	std::vector<Bytes> tags;	// without the End tag
	bool compressed = false;
};

//! The whole file; the End tag is added.
Bytes file(const Movie& movie);

//! zlib data of the bytes.
Bytes deflate(const Bytes& data);

//! An action block: the records given, then the end action.
Bytes actions(const Bytes& records);

}

/*
 * Serialises SWF structures into a growing byte buffer, from single bits up to a whole movie file.
 * SwfBits holds the buffer and the position in its last byte; the free functions append colours,
 * matrices and styles to it, and ShapeRecords appends edges using index widths that must match the
 * styles written before. Finished bodies go through tag(), and file() joins the tags behind the
 * movie header.
 */
#include "Tools/Swf/SwfWriter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <zlib.h>

namespace korvane::swf
{

// A new zero byte is opened only when a bit needs it, so a width of 0 writes nothing. On an empty
// buffer, ub(5, 3) leaves 0xA0 with three bits used.
void SwfBits::ub(uint32_t value, int32_t bits)
{
	for (int32_t i = bits - 1; i >= 0; --i)
	{
		if (m_bitsUsed == 0)
			m_data.push_back(0);
		if ((value >> i) & 1)
			m_data.back() |= uint8_t(0x80 >> m_bitsUsed);
		m_bitsUsed = (m_bitsUsed + 1) % 8;
	}
}

void SwfBits::sb(int32_t value, int32_t bits)
{
	// Keeps the low bits of the two's complement form: -3 in 3 bits becomes 101. Width 32 is
	// handled apart because shifting a 32-bit value by 32 is undefined.
	ub(uint32_t(value) & (bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1)), bits);
}

void SwfBits::align()
{
	// The unused low bits are already zero, so forgetting the position is enough; the next write
	// opens a new byte. Repeated calls add nothing.
	m_bitsUsed = 0;
}

void SwfBits::u8(uint32_t value)
{
	align();
	m_data.push_back(uint8_t(value));
}

void SwfBits::u16(uint32_t value)
{
	u8(value & 0xFF);
	u8((value >> 8) & 0xFF);
}

void SwfBits::u32(uint32_t value)
{
	u16(value & 0xFFFF);
	u16(value >> 16);
}

void SwfBits::f32(float value)
{
	// Copying the bytes takes the bit pattern of the float without an aliasing violation.
	uint32_t bits;
	std::memcpy(&bits, &value, 4);
	u32(bits);
}

void SwfBits::bytes(const Bytes& data)
{
	align();
	m_data.insert(m_data.end(), data.begin(), data.end());
}

void SwfBits::string(const std::string& text)
{
	align();
	m_data.insert(m_data.end(), text.begin(), text.end());
	m_data.push_back(0);
}

int32_t SwfBits::unsignedBits(uint32_t value)
{
	int32_t bits = 0;
	// The bound of 32 stops the loop before an undefined shift. 5 needs 3 bits and 0 needs none.
	while (bits < 32 && (value >> bits) != 0)
		++bits;
	return bits;
}

int32_t SwfBits::signedBits(int32_t value)
{
	if (value == 0)
		return 0;
	// The complement makes the negative range reach one further than the positive: -4 fits in 3
	// bits, while 4 needs 4.
	const uint32_t magnitude = value < 0 ? uint32_t(~value) : uint32_t(value);
	return unsignedBits(magnitude) + 1;
}

int32_t SwfBits::signedBits(std::initializer_list<int32_t> values)
{
	int32_t bits = 0;
	for (int32_t v : values)
		bits = std::max(bits, signedBits(v));
	return bits;
}

const Bytes& SwfBits::data()
{
	return m_data;
}

void rgb(SwfBits& out, Color c)
{
	out.u8(c.r);
	out.u8(c.g);
	out.u8(c.b);
}

void rgba(SwfBits& out, Color c)
{
	rgb(out, c);
	out.u8(c.a);
}

void rect(SwfBits& out, int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax)
{
	out.align();
	// One width serves all four values and is itself stored in 5 bits. Bounds of 0, 2000, 0, 400
	// need 12 bits each, 53 in all, padded to 7 bytes.
	const int32_t bits = SwfBits::signedBits({ xmin, xmax, ymin, ymax });
	out.ub(uint32_t(bits), 5);
	out.sb(xmin, bits);
	out.sb(xmax, bits);
	out.sb(ymin, bits);
	out.sb(ymax, bits);
	out.align();
}

void matrix(SwfBits& out, const Matrix& m)
{
	out.align();
	const bool hasScale = m.scaleX != 0x10000 || m.scaleY != 0x10000;
	out.bit(hasScale);
	if (hasScale)
	{
		const int32_t bits = SwfBits::signedBits({ m.scaleX, m.scaleY });
		out.ub(uint32_t(bits), 5);
		out.sb(m.scaleX, bits);
		out.sb(m.scaleY, bits);
	}
	const bool hasRotate = m.rotate0 != 0 || m.rotate1 != 0;
	out.bit(hasRotate);
	if (hasRotate)
	{
		const int32_t bits = SwfBits::signedBits({ m.rotate0, m.rotate1 });
		out.ub(uint32_t(bits), 5);
		out.sb(m.rotate0, bits);
		out.sb(m.rotate1, bits);
	}
	// The translation has no presence flag, so its width is always written. An identity matrix is
	// two 0 flags and a zero width, a single zero byte after padding.
	const int32_t bits = SwfBits::signedBits({ m.translateX, m.translateY });
	out.ub(uint32_t(bits), 5);
	out.sb(m.translateX, bits);
	out.sb(m.translateY, bits);
	out.align();
}

void cxform(SwfBits& out, const CxForm& cx, bool withAlpha)
{
	out.align();
	const int32_t count = withAlpha ? 4 : 3;
	// The width covers only the terms that will be written and must fit its 4-bit field. A
	// multiply term of 256 needs 10 bits.
	int32_t bits = 1;
	for (int32_t i = 0; i < count; ++i)
	{
		if (cx.hasMult)
			bits = std::max(bits, SwfBits::signedBits(cx.mult[i]));
		if (cx.hasAdd)
			bits = std::max(bits, SwfBits::signedBits(cx.add[i]));
	}
	// The add flag comes first, yet the multiply terms precede the add terms.
	out.bit(cx.hasAdd);
	out.bit(cx.hasMult);
	out.ub(uint32_t(bits), 4);
	if (cx.hasMult)
		for (int32_t i = 0; i < count; ++i)
			out.sb(cx.mult[i], bits);
	if (cx.hasAdd)
		for (int32_t i = 0; i < count; ++i)
			out.sb(cx.add[i], bits);
}

void fillStyle(SwfBits& out, const Fill& fill, int32_t shapeVersion)
{
	out.u8(fill.type);
	if (fill.type == 0x00)
	{
		if (shapeVersion >= 3)
			rgba(out, fill.color);
		else
			rgb(out, fill.color);
	}
	else if (fill.type == 0x10 || fill.type == 0x12 || fill.type == 0x13)
	{
		matrix(out, fill.matrix);
		out.align();
		out.ub(0, 2);
		out.ub(0, 2);
		// The stop count has 4 bits, so a gradient can hold at most 15 stops.
		out.ub(uint32_t(fill.stops.size()), 4);
		for (const GradientStop& stop : fill.stops)
		{
			out.u8(stop.ratio);
			if (shapeVersion >= 3)
				rgba(out, stop.color);
			else
				rgb(out, stop.color);
		}
		if (fill.type == 0x13)
			out.s16(fill.focal);
	}
	else if (fill.type >= 0x40 && fill.type <= 0x43)
	{
		out.u16(fill.bitmapId);
		matrix(out, fill.matrix);
	}
}

void lineStyle(SwfBits& out, const Line& line, int32_t shapeVersion)
{
	out.u16(line.width);
	if (shapeVersion == 4)
	{
		// These fields add up to exactly 16 bits, so the whole values after them start without
		// padding.
		out.ub(0, 2);
		out.ub(line.joinStyle, 2);
		out.bit(line.hasFill);
		out.ub(0, 3);
		out.ub(0, 5);
		out.ub(0, 1);
		out.ub(0, 2);
		// The miter limit, 3.0 in 8.8 form, is present only for this join style.
		if (line.joinStyle == 2)
			out.u16(3 << 8);
		if (line.hasFill)
			fillStyle(out, line.fill, 4);
		else
			rgba(out, line.color);
	}
	else if (shapeVersion == 3)
		rgba(out, line.color);
	else
		rgb(out, line.color);
}

void styles(SwfBits& out, const std::vector<Fill>& fills, const std::vector<Line>& lines, int32_t shapeVersion, int32_t& outFillBits, int32_t& outLineBits)
{
	// A count byte of 0xFF announces a 16-bit count, so 255 styles already take the long form.
	if (fills.size() >= 0xFF && shapeVersion >= 3)
	{
		out.u8(0xFF);
		out.u16(uint32_t(fills.size()));
	}
	else
		out.u8(uint32_t(fills.size()));
	for (const Fill& fill : fills)
		fillStyle(out, fill, shapeVersion);
	if (lines.size() >= 0xFF)
	{
		out.u8(0xFF);
		out.u16(uint32_t(lines.size()));
	}
	else
		out.u8(uint32_t(lines.size()));
	for (const Line& line : lines)
		lineStyle(out, line, shapeVersion);
	// Style indices start at 1, with 0 for no style, so the width must hold the count itself: 4
	// fills need 3 bits.
	outFillBits = SwfBits::unsignedBits(uint32_t(fills.size()));
	outLineBits = SwfBits::unsignedBits(uint32_t(lines.size()));
	out.align();
	out.ub(uint32_t(outFillBits), 4);
	out.ub(uint32_t(outLineBits), 4);
}

ShapeRecords::ShapeRecords(SwfBits& out, int32_t fillBits, int32_t lineBits, int32_t shapeVersion)
:	m_out(out)
,	m_fillBits(fillBits)
,	m_lineBits(lineBits)
,	m_shapeVersion(shapeVersion)
{
}

// A type bit and five flags lead the record. A change that sets nothing would write six zero bits,
// the same as end().
void ShapeRecords::change(const Change& c)
{
	m_out.ub(0, 1);
	m_out.bit(c.newStyles);
	m_out.bit(c.line >= 0);
	m_out.bit(c.fill1 >= 0);
	m_out.bit(c.fill0 >= 0);
	m_out.bit(c.move);
	if (c.move)
	{
		const int32_t bits = SwfBits::signedBits({ c.x, c.y });
		m_out.ub(uint32_t(bits), 5);
		m_out.sb(c.x, bits);
		m_out.sb(c.y, bits);
	}
	if (c.fill0 >= 0)
		m_out.ub(uint32_t(c.fill0), m_fillBits);
	if (c.fill1 >= 0)
		m_out.ub(uint32_t(c.fill1), m_fillBits);
	if (c.line >= 0)
		m_out.ub(uint32_t(c.line), m_lineBits);
	// Comes last because the indices above still use the old widths; styles() then replaces both
	// members for the records that follow.
	if (c.newStyles)
		styles(m_out, c.fills, c.lines, m_shapeVersion, m_fillBits, m_lineBits);
}

void ShapeRecords::line(int32_t dx, int32_t dy)
{
	// The record stores the width less 2 in 4 bits, hence the minimum of 2 and a maximum of 17. A
	// horizontal edge of 100 needs 8 bits and stores 6.
	const int32_t bits = std::max(2, SwfBits::signedBits({ dx, dy }));
	m_out.ub(1, 1);
	m_out.ub(1, 1);
	m_out.ub(uint32_t(bits - 2), 4);
	if (dx != 0 && dy != 0)
	{
		m_out.ub(1, 1);
		m_out.sb(dx, bits);
		m_out.sb(dy, bits);
	}
	else
	{
		m_out.ub(0, 1);
		// Two zero deltas end up here as a vertical edge of length 0.
		m_out.bit(dx == 0);
		m_out.sb(dx == 0 ? dy : dx, bits);
	}
}

void ShapeRecords::curve(int32_t cx, int32_t cy, int32_t ax, int32_t ay)
{
	const int32_t bits = std::max(2, SwfBits::signedBits({ cx, cy, ax, ay }));
	m_out.ub(1, 1);
	m_out.ub(0, 1);
	m_out.ub(uint32_t(bits - 2), 4);
	m_out.sb(cx, bits);
	m_out.sb(cy, bits);
	m_out.sb(ax, bits);
	m_out.sb(ay, bits);
}

void ShapeRecords::end()
{
	m_out.ub(0, 6);
	m_out.align();
}

Bytes tag(uint32_t code, const Bytes& body, bool longForm)
{
	SwfBits out;
	// The low 6 bits hold the length, and 63 is reserved to announce a 32-bit length. Code 9 with
	// 3 bytes gives 0x0243, stored as 43 02.
	if (!longForm && body.size() < 63)
		out.u16((code << 6) | uint32_t(body.size()));
	else
	{
		out.u16((code << 6) | 0x3F);
		out.u32(uint32_t(body.size()));
	}
	out.bytes(body);
	return out.data();
}

Bytes deflate(const Bytes& data)
{
	// compressBound gives the worst-case size; compress2 then sets size to the bytes really used,
	// and the buffer is cut to that.
	uLongf size = compressBound(uLong(data.size()));
	Bytes packed(size);
	compress2(packed.data(), &size, data.data(), uLong(data.size()), 9);
	packed.resize(size);
	return packed;
}

Bytes file(const Movie& movie)
{
	SwfBits body;
	rect(body, 0, movie.width, 0, movie.height);
	body.u16(movie.frameRate);
	body.u16(movie.frameCount);
	for (const Bytes& t : movie.tags)
		body.bytes(t);
	body.bytes(tag(0, {}));

	const Bytes& rest = body.data();
	SwfBits out;
	out.u8(movie.compressed ? 'C' : 'F');
	out.u8('W');
	out.u8('S');
	out.u8(movie.version);
	// The length counts the 8 header bytes and the uncompressed body, even when the body is then
	// packed. The header itself stays uncompressed.
	out.u32(uint32_t(8 + rest.size()));
	out.bytes(movie.compressed ? deflate(rest) : rest);
	return out.data();
}

Bytes actions(const Bytes& records)
{
	// Works on a copy, so the caller can go on extending its own records.
	Bytes block = records;
	block.push_back(0);
	return block;
}

}

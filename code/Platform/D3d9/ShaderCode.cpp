/*
 * Serialises translated shaders to a flat block of 32-bit words and reads them back. Writer and
 * Reader mirror each other, so write() and read() must handle the same fields in the same order.
 * sizeOf() checks the header first, and read() then never looks past the size it returned. Parsed
 * fields collect in a local object that reaches the caller only after every check has passed.
 */
#include "Platform/D3d9/ShaderCode.h"

#include "Platform/D3d9/D3dxBuffer.h"

#include <cstring>

namespace korvane::d3d9
{
namespace
{

class Writer
{
public:
	void word(DWORD v)
	{
		// Splitting by shifts fixes the byte order whatever the host's is.
		BYTE b[4] = { BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24) };
		m_bytes.insert(m_bytes.end(), b, b + 4);
	}

	void text(const std::string& s)
	{
		word(DWORD(s.size()));
		m_bytes.insert(m_bytes.end(), s.begin(), s.end());
		// Padding keeps the next word on a 4-byte boundary: a 5-character string takes 4 + 5 + 3 =
		// 12 bytes.
		while (m_bytes.size() % 4)
			m_bytes.push_back(0);
	}

	std::vector<BYTE>& bytes() { return m_bytes; }

private:
	std::vector<BYTE> m_bytes;
};

class Reader
{
public:
	Reader(const BYTE* data, std::size_t size) : m_data(data), m_size(size) {}

	bool word(DWORD& v)
	{
		// m_pos never exceeds m_size after a successful read, so the subtractions elsewhere in
		// this class cannot wrap.
		if (m_pos + 4 > m_size)
			return false;
		const BYTE* p = m_data + m_pos;
		v = DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24);
		m_pos += 4;
		return true;
	}

	bool text(std::string& s)
	{
		DWORD n;
		if (!word(n) || n > m_size - m_pos)
			return false;
		s.assign(reinterpret_cast<const char*>(m_data + m_pos), n);
		// Skips the padding that Writer::text() added, so n = 5 advances by 8. The rounded
		// position can pass the end even when the text itself fits, hence the final test.
		m_pos += (std::size_t(n) + 3) & ~std::size_t(3);
		return m_pos <= m_size;
	}

	// Counts are bounded by what is left, so a corrupt count cannot make a huge allocation.
	bool count(DWORD& n, std::size_t minBytesEach)
	{
		return word(n) && std::size_t(n) * minBytesEach <= m_size - m_pos;
	}

private:
	const BYTE* m_data;
	std::size_t m_size;
	std::size_t m_pos = 0;
};

}

std::vector<BYTE> ShaderCode::write() const
{
	Writer w;
	w.word(Magic);
	// Placeholder for the total size, which is known only after the last field and is patched in
	// at byte 4.
	w.word(0);
	w.word(stage);
	w.text(profile);
	w.word(instructionSlots);
	w.word(registerCount);
	w.word(DWORD(inputs.size()));
	for (const ShaderInput& i : inputs)
	{
		w.word(i.usage);
		w.word(i.usageIndex);
		w.word(i.location);
	}
	w.word(DWORD(samplers.size()));
	for (const ShaderSampler& s : samplers)
	{
		w.word(s.registerIndex);
		w.word(s.unit);
		w.word(s.type);
	}
	w.word(DWORD(constants.size()));
	for (const ShaderConstant& c : constants)
	{
		w.text(c.name);
		w.word(c.registerSet);
		w.word(c.registerIndex);
		w.word(c.registerCount);
		w.word(c.parameterClass);
		w.word(c.parameterType);
		w.word(c.rows);
		w.word(c.columns);
		w.word(c.elements);
		w.word(c.bytes);
	}
	w.text(glsl);
	std::vector<BYTE>& bytes = w.bytes();
	DWORD size = DWORD(bytes.size());
	std::memcpy(bytes.data() + 4, &size, 4);
	return bytes;
}

DWORD ShaderCode::sizeOf(const void* data)
{
	if (!data)
		return 0;
	// Code kept in a D3DX buffer (as read back from storage) ends with that buffer.
	const std::size_t available = D3dxBuffer::bytesFrom(data);
	DWORD header[2];
	if (available < sizeof(header))
		return 0;
	std::memcpy(header, data, sizeof(header));
	// The size must cover the two header words, be a multiple of 4 as write() leaves it, and fit
	// both the limit and the bytes known to be available.
	if (header[0] != Magic || header[1] < 8 || header[1] > MaxSize || header[1] % 4 || header[1] > available)
		return 0;
	return header[1];
}

bool ShaderCode::read(const void* data, ShaderCode& out)
{
	DWORD size = sizeOf(data);
	if (!size)
		return false;
	Reader r(static_cast<const BYTE*>(data), size);
	DWORD magic, total, stageValue, n;
	ShaderCode code;
	if (!r.word(magic) || !r.word(total) || !r.word(stageValue) || stageValue > Pixel)
		return false;
	code.stage = Stage(stageValue);
	if (!r.text(code.profile) || !r.word(code.instructionSlots) || !r.word(code.registerCount))
		return false;
	// An input takes three words, so at least 12 bytes.
	if (!r.count(n, 12))
		return false;
	code.inputs.resize(n);
	for (ShaderInput& i : code.inputs)
		if (!r.word(i.usage) || !r.word(i.usageIndex) || !r.word(i.location))
			return false;
	if (!r.count(n, 12))
		return false;
	code.samplers.resize(n);
	for (ShaderSampler& s : code.samplers)
		if (!r.word(s.registerIndex) || !r.word(s.unit) || !r.word(s.type))
			return false;
	// A constant takes at least 40 bytes: the length word of its name, which may be empty, and
	// nine further words.
	if (!r.count(n, 40))
		return false;
	code.constants.resize(n);
	for (ShaderConstant& c : code.constants)
	{
		if (!r.text(c.name) || !r.word(c.registerSet) || !r.word(c.registerIndex) || !r.word(c.registerCount) ||
			!r.word(c.parameterClass) || !r.word(c.parameterType) || !r.word(c.rows) || !r.word(c.columns) || !r.word(c.elements) ||
			!r.word(c.bytes))
			return false;
	}
	if (!r.text(code.glsl))
		return false;
	// What the device indexes with must stay inside its tables, whatever the data says.
	const bool vertex = code.stage == Vertex;
	// The stage's number of float constant registers, the same limits that the compiler applies.
	if (code.registerCount > (vertex ? 256u : 224u))
		return false;
	for (const ShaderInput& i : code.inputs)
		if (i.location >= 16 || i.usage > 13)
			return false;
	// The unit is redundant with the register, so it has to agree: vertex sampler 2 must say unit
	// 18, pixel sampler 2 unit 2.
	for (const ShaderSampler& s : code.samplers)
		if (s.registerIndex >= (vertex ? 8u : 16u) || s.unit != s.registerIndex + (vertex ? 16u : 0u))
			return false;
	out = std::move(code);
	return true;
}

}

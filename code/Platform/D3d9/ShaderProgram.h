#pragma once

#include "Platform/D3d9/GlApi.h"
#include "Platform/D3d9/ShaderCode.h"

#include <cstdint>
#include <vector>

namespace korvane::d3d9
{

class Device;

// The OpenGL side of a vertex or pixel shader: a separable program made from
// the translated code when a draw first uses it.
class ShaderProgram
{
public:
	ShaderProgram(ShaderCode code, std::vector<BYTE> bytes);

	const ShaderCode& code() const { return m_code; }
	const std::vector<BYTE>& bytes() const { return m_bytes; }

	// 0 when the code does not build; the reason goes to standard error once.
	GLuint program(Device& device);
	void release(Device& device);

	// Uploads the register file when it changed since this program last took it.
	void uploadConstants(GlApi& gl, const float (*registers)[4], std::uint64_t version);
	// Sets the stage's fix-up uniform (half-pixel offset or alpha test) when it changed.
	void setFixup(GlApi& gl, const float value[4]);

private:
	ShaderCode m_code;
	std::vector<BYTE> m_bytes;
	GLuint m_program = 0;
	bool m_failed = false;
	GLint m_registerLocation = -1;
	GLint m_fixupLocation = -1;
	std::uint64_t m_constantVersion = 0;
	float m_fixup[4] = { -1.0f, -1.0f, -1.0f, -1.0f };
};

}

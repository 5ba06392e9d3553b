/*
 * Turns translated shader code into a separable GL program on first use and keeps it for later
 * draws. The uniform locations found after linking then serve the constant and fix-up uploads,
 * which write straight to the program and so need no binding. Both uploads do nothing until
 * program() has succeeded.
 */
#include "Platform/D3d9/ShaderProgram.h"

#include "Platform/D3d9/Device.h"

#include <cstdio>
#include <cstring>

namespace korvane::d3d9
{

ShaderProgram::ShaderProgram(ShaderCode code, std::vector<BYTE> bytes) : m_code(std::move(code)), m_bytes(std::move(bytes))
{
}

GLuint ShaderProgram::program(Device& device)
{
	// A failed build is remembered too, so a bad shader is not compiled and reported again at each
	// draw.
	if (m_program || m_failed)
		return m_program;
	GlApi& gl = device.gl();
	const char* source = m_code.glsl.c_str();
	GLuint program = gl.CreateShaderProgramv(m_code.stage == ShaderCode::Vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER, 1, &source);
	GLint linked = 0;
	if (program)
		gl.GetProgramiv(program, GL_LINK_STATUS, &linked);
	// A compile error also ends up here as a failed link, with its text in the program's log.
	if (!linked)
	{
		char log[2048] = {};
		if (program)
			gl.GetProgramInfoLog(program, sizeof(log) - 1, nullptr, log);
		std::fprintf(stderr, "Shader program failed; %s\n", log);
		if (program)
			gl.DeleteProgram(program);
		m_failed = true;
		return 0;
	}
	m_program = program;
	m_registerLocation = gl.GetUniformLocation(program, m_code.stage == ShaderCode::Vertex ? "_k_vc" : "_k_pc");
	m_fixupLocation = gl.GetUniformLocation(program, m_code.stage == ShaderCode::Vertex ? "_k_posFixup" : "_k_alphaTest");
	return m_program;
}

void ShaderProgram::release(Device& device)
{
	if (m_program)
		device.deleteLater(Device::GlKind::Program, m_program);
	m_program = 0;
}

void ShaderProgram::uploadConstants(GlApi& gl, const float (*registers)[4], std::uint64_t version)
{
	if (!m_program || version == m_constantVersion)
		return;
	m_constantVersion = version;
	// Only registerCount vec4 values are sent, so registers must hold at least that many.
	if (m_registerLocation >= 0 && m_code.registerCount > 0)
		gl.ProgramUniform4fv(m_program, m_registerLocation, GLsizei(m_code.registerCount), &registers[0][0]);
}

void ShaderProgram::setFixup(GlApi& gl, const float value[4])
{
	if (!m_program || m_fixupLocation < 0 || std::memcmp(value, m_fixup, sizeof(m_fixup)) == 0)
		return;
	std::memcpy(m_fixup, value, sizeof(m_fixup));
	gl.ProgramUniform4fv(m_program, m_fixupLocation, 1, m_fixup);
}

}

#pragma once

#include <string>
#include "Render/Dx9/Hlsl/HlslType.h"

namespace korvane
{
class OutputStream;
}

namespace korvane::render
{

//! A value of the generated code: the text that names it and its type.
class HlslVariable
{
public:
	HlslVariable(const std::wstring& name, HlslType type) : m_name(name), m_type(type) {}

	const std::wstring& getName() const { return m_name; }

	HlslType getType() const { return m_type; }

	void setType(HlslType type) { m_type = type; }

	//! The value converted to the type; empty when no conversion exists.
	std::wstring cast(HlslType type) const;

private:
	std::wstring m_name;
	HlslType m_type;
};

//! Writes the variable's type name, its name and " = "; the caller writes the value.
OutputStream& declareVariable(OutputStream& stream, const HlslVariable* variable);

}

/*
 * Rewrites a value as an expression of another HLSL type and begins variable declarations. A cast
 * only builds text around the name and leaves the variable itself unchanged.
 */
#include "Render/Dx9/Hlsl/HlslVariable.h"

#include "Core/Io/OutputStream.h"

namespace korvane::render
{

namespace
{

// Rows: the variable's type from HtFloat to HtFloat4x4; columns: the wanted type. % is the name.
const wchar_t* const CastPatterns[5][5] = {
	{ L"%", L"%.xx", L"%.xxx", L"%.xxxx", nullptr },
	{ L"%.x", L"%", L"float3(%.xy, 0)", L"float4(%.xy, 0, 0)", nullptr },
	{ L"%.x", L"%.xy", L"%", L"float4(%.xyz, 0)", nullptr },
	{ L"%.x", L"%.xy", L"%.xyz", L"%", nullptr },
	{ nullptr, nullptr, nullptr, nullptr, L"%" },
};

}

std::wstring HlslVariable::cast(HlslType type) const
{
	// Keeps both table indices within 0 to 4; void, bool and texture have no row or column.
	if (m_type < HtFloat || m_type > HtFloat4x4 || type < HtFloat || type > HtFloat4x4)
		return std::wstring();
	// From HtFloat2 to HtFloat4 is row 1, column 3, so a variable named uv gives "float4(uv.xy, 0,
	// 0)".
	const wchar_t* pattern = CastPatterns[m_type - HtFloat][type - HtFloat];
	if (!pattern)
		return std::wstring();
	std::wstring text;
	for (const wchar_t* p = pattern; *p; ++p)
	{
		if (*p == L'%')
			text += m_name;
		else
			text += *p;
	}
	return text;
}

OutputStream& declareVariable(OutputStream& stream, const HlslVariable* variable)
{
	stream << getHlslTypeName(variable->getType()) << L" " << variable->getName() << L" = ";
	return stream;
}

}

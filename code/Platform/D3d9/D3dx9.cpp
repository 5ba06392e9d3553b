/*
 * Turns HLSL text into this layer's byte code and reads such code back for its constant table or a
 * listing. Compiling and reading both go through a ShaderCode, which is what the constant table
 * and the disassembly are made from. Results are new objects that the caller must release.
 */
#include "Platform/D3d9/D3dx9.h"

#include "Platform/D3d9/ConstantTable.h"
#include "Platform/D3d9/D3dxBuffer.h"
#include "Platform/D3d9/ShaderCompiler.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace korvane::d3d9;

HRESULT D3DXCompileShader(LPCSTR srcData, UINT srcDataLen, const D3DXMACRO* defines, LPD3DXINCLUDE include, LPCSTR functionName,
	LPCSTR profile, DWORD flags, LPD3DXBUFFER* shader, LPD3DXBUFFER* errorMsgs, LPD3DXCONSTANTTABLE* constantTable)
{
	// Cleared before any check, so a caller that releases whatever it got back finds null after a
	// failure.
	if (shader)
		*shader = nullptr;
	if (errorMsgs)
		*errorMsgs = nullptr;
	if (constantTable)
		*constantTable = nullptr;
	if (!srcData || !functionName || !profile)
		return D3DERR_INVALIDCALL;

	std::vector<std::pair<std::string, std::string>> macros;
	// The list ends at the first entry without a name; a null definition becomes empty text.
	for (const D3DXMACRO* d = defines; d && d->Name; ++d)
		macros.emplace_back(d->Name, d->Definition ? d->Definition : "");

	ShaderCode code;
	std::string errors;
	bool optimize = (flags & D3DXSHADER_SKIPOPTIMIZATION) == 0;
	if (!ShaderCompiler::compile(std::string(srcData, srcDataLen), macros, functionName, profile, optimize, code, errors))
	{
		if (errorMsgs)
			*errorMsgs = D3dxBuffer::fromText(errors);
		return E_FAIL;
	}
	std::vector<BYTE> bytes = code.write();
	if (bytes.size() > ShaderCode::MaxCompiledSize)
	{
		if (errorMsgs)
			*errorMsgs = D3dxBuffer::fromText("error: compiled shader code takes " + std::to_string(bytes.size()) +
				" bytes, more than the 65535 a shader may take; simplify the shader");
		return E_FAIL;
	}
	// This must come before the shader buffer is made, because the table copies the bytes and the
	// buffer then moves them away.
	if (constantTable)
		*constantTable = new ConstantTable(bytes, code.constants);
	if (shader)
		*shader = new D3dxBuffer(std::move(bytes));
	return D3D_OK;
}

HRESULT D3DXGetShaderConstantTable(const DWORD* function, LPD3DXCONSTANTTABLE* constantTable)
{
	if (!constantTable)
		return D3DERR_INVALIDCALL;
	*constantTable = nullptr;
	ShaderCode code;
	if (!ShaderCode::read(function, code))
		return D3DXERR_INVALIDDATA;
	// The size is asked for only once read has accepted the code. The table gets its own copy, so
	// it does not depend on the caller's memory afterwards.
	DWORD size = ShaderCode::sizeOf(function);
	const BYTE* bytes = reinterpret_cast<const BYTE*>(function);
	*constantTable = new ConstantTable(std::vector<BYTE>(bytes, bytes + size), code.constants);
	return D3D_OK;
}

HRESULT D3DXDisassembleShader(const DWORD* shader, BOOL enableColorCode, LPCSTR comments, LPD3DXBUFFER* disassembly)
{
	if (!disassembly)
		return D3DERR_INVALIDCALL;
	*disassembly = nullptr;
	ShaderCode code;
	if (!ShaderCode::read(shader, code))
		return D3DXERR_INVALIDDATA;
	std::string text;
	if (comments)
		text = std::string("// ") + comments + "\n";
	text += ShaderCompiler::disassemble(code);
	*disassembly = D3dxBuffer::fromText(text);
	return D3D_OK;
}

HRESULT D3DXCreateBuffer(DWORD numBytes, LPD3DXBUFFER* buffer)
{
	if (!buffer)
		return D3DERR_INVALIDCALL;
	*buffer = new D3dxBuffer(std::vector<BYTE>(numBytes, 0));
	return D3D_OK;
}

UINT D3DXGetDeclVertexSize(const D3DVERTEXELEMENT9* decl, DWORD stream)
{
	// Bytes per element type, indexed by the D3DDECLTYPE value; the last entry, for the unused
	// type, is 0.
	static const UINT sizes[] = { 4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 8, 4, 8, 4, 4, 4, 8, 0 };
	UINT size = 0;
	for (const D3DVERTEXELEMENT9* e = decl; e && e->Stream != 0xFF; ++e)
	{
		// Types past the unused one are skipped, as they would index beyond the table.
		if (e->Stream != stream || e->Type > D3DDECLTYPE_UNUSED)
			continue;
		// The furthest end counts, not the sum, so gaps and element order do not matter: a FLOAT3
		// at 0, a D3DCOLOR at 12 and a FLOAT2 at 16 give 16 + 8 = 24.
		size = std::max<UINT>(size, e->Offset + sizes[e->Type]);
	}
	return size;
}

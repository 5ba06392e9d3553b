/*
 * Declares the compiler entry points, the objects they return and the plain types that describe
 * shader constants. D3DXCompileShader yields byte code in a buffer and, if asked, a constant
 * table; D3DXGetShaderConstantTable can build the same kind of table later from the code alone.
 * Buffers, tables and effects are reference counted, so each one received must be released.
 */
#pragma once

// The D3DX 9 subset the engine uses: the HLSL compiler with its constant table
// and disassembly, buffers, the vertex size of a declaration, and effects (the
// one built-in clear effect). Shader byte code is this layer's own format (the
// translated shader with its constant table, see ShaderCode.h), never DX9 byte code.

#include "Platform/D3d9/D3d9.h"

using D3DXHANDLE = LPCSTR;

constexpr DWORD D3DXSHADER_DEBUG = 0x0001;
constexpr DWORD D3DXSHADER_SKIPVALIDATION = 0x0002;
// The one flag D3DXCompileShader looks at; without it the shader is optimized.
constexpr DWORD D3DXSHADER_SKIPOPTIMIZATION = 0x0004;
constexpr DWORD D3DXSHADER_PACKMATRIX_ROWMAJOR = 0x0008;
constexpr DWORD D3DXSHADER_PACKMATRIX_COLUMNMAJOR = 0x0010;
// The levels share two bits and are not independent flags: level 2 is levels 0 and 3 combined, and
// level 1 is zero, so a level can only be told by comparing both bits under the mask 0xC000.
constexpr DWORD D3DXSHADER_OPTIMIZATION_LEVEL0 = 0x4000;
constexpr DWORD D3DXSHADER_OPTIMIZATION_LEVEL1 = 0x0000;
constexpr DWORD D3DXSHADER_OPTIMIZATION_LEVEL2 = 0xC000;
constexpr DWORD D3DXSHADER_OPTIMIZATION_LEVEL3 = 0x8000;

constexpr DWORD D3DXFX_DONOTSAVESTATE = 1u << 0;
constexpr DWORD D3DXFX_DONOTSAVESHADERSTATE = 1u << 1;
constexpr DWORD D3DXFX_DONOTSAVESAMPLERSTATE = 1u << 2;

// Returned when the given pointer does not lead to code that ShaderCode can read.
constexpr HRESULT D3DXERR_INVALIDDATA = MAKE_D3DHRESULT(2905);

enum D3DXREGISTER_SET : DWORD
{
	D3DXRS_BOOL = 0,
	D3DXRS_INT4 = 1,
	D3DXRS_FLOAT4 = 2,
	D3DXRS_SAMPLER = 3
};

enum D3DXPARAMETER_CLASS : DWORD
{
	D3DXPC_SCALAR = 0,
	D3DXPC_VECTOR = 1,
	D3DXPC_MATRIX_ROWS = 2,
	D3DXPC_MATRIX_COLUMNS = 3,
	D3DXPC_OBJECT = 4,
	D3DXPC_STRUCT = 5
};

enum D3DXPARAMETER_TYPE : DWORD
{
	D3DXPT_VOID = 0,
	D3DXPT_BOOL = 1,
	D3DXPT_INT = 2,
	D3DXPT_FLOAT = 3,
	D3DXPT_STRING = 4,
	D3DXPT_TEXTURE = 5,
	D3DXPT_TEXTURE1D = 6,
	D3DXPT_TEXTURE2D = 7,
	D3DXPT_TEXTURE3D = 8,
	D3DXPT_TEXTURECUBE = 9,
	D3DXPT_SAMPLER = 10,
	D3DXPT_SAMPLER1D = 11,
	D3DXPT_SAMPLER2D = 12,
	D3DXPT_SAMPLER3D = 13,
	D3DXPT_SAMPLERCUBE = 14
};

// One preprocessor definition. An array of these has no count, so it must end with an entry whose
// Name is null.
struct D3DXMACRO
{
	LPCSTR Name;
	LPCSTR Definition;
};

struct D3DXCONSTANTTABLE_DESC
{
	LPCSTR Creator;
	DWORD Version;
	UINT Constants;
};

// Registers are counted in units of the register set: a FLOAT4 register holds four floats, so a
// constant that fills 4 of them from index 8 occupies 8 to 11.
struct D3DXCONSTANT_DESC
{
	LPCSTR Name;
	D3DXREGISTER_SET RegisterSet;
	UINT RegisterIndex;
	UINT RegisterCount;
	D3DXPARAMETER_CLASS Class;
	D3DXPARAMETER_TYPE Type;
	UINT Rows;
	UINT Columns;
	UINT Elements;
	UINT StructMembers;
	UINT Bytes;
	LPCVOID DefaultValue;
};

struct D3DXVECTOR4
{
	float x;
	float y;
	float z;
	float w;
};

// Include handlers are not supported: the engine compiles self-contained text.
struct ID3DXInclude;
// Only ever handled as a pointer here, so no definition is needed.
struct ID3DXEffectPool;

struct ID3DXBuffer : IUnknown
{
	// The bytes belong to the buffer, so the pointer is good only until the last reference is
	// released. A buffer without bytes gives null.
	virtual LPVOID GetBufferPointer() = 0;
	virtual DWORD GetBufferSize() = 0;
};

// Looks up a shader's constants by index or name. The handles it gives out are addresses of
// records inside the table, so they must not be used once it is released.
struct ID3DXConstantTable : IUnknown
{
	virtual LPVOID GetBufferPointer() = 0;
	virtual DWORD GetBufferSize() = 0;
	virtual HRESULT GetDesc(D3DXCONSTANTTABLE_DESC* desc) = 0;
	virtual HRESULT GetConstantDesc(D3DXHANDLE constant, D3DXCONSTANT_DESC* desc, UINT* count) = 0;
	virtual UINT GetSamplerIndex(D3DXHANDLE constant) = 0;
	virtual D3DXHANDLE GetConstant(D3DXHANDLE parent, UINT index) = 0;
	virtual D3DXHANDLE GetConstantByName(D3DXHANDLE parent, LPCSTR name) = 0;
};

// Drawing with an effect goes in a fixed order: SetTechnique, Begin, then BeginPass and EndPass
// around the draws of each pass, and End last.
struct ID3DXEffect : IUnknown
{
	virtual D3DXHANDLE GetTechniqueByName(LPCSTR name) = 0;
	virtual D3DXHANDLE GetParameterByName(D3DXHANDLE parent, LPCSTR name) = 0;
	virtual HRESULT SetTechnique(D3DXHANDLE technique) = 0;
	virtual HRESULT SetVector(D3DXHANDLE parameter, const D3DXVECTOR4* vector) = 0;
	virtual HRESULT SetFloatArray(D3DXHANDLE parameter, const float* data, UINT count) = 0;
	virtual HRESULT Begin(UINT* passes, DWORD flags) = 0;
	virtual HRESULT BeginPass(UINT pass) = 0;
	// Parameters set between BeginPass and EndPass reach the device only through this call, so it
	// has to come before the draw that needs them.
	virtual HRESULT CommitChanges() = 0;
	virtual HRESULT EndPass() = 0;
	virtual HRESULT End() = 0;
	// Called before a device Reset, with OnResetDevice after it succeeds, because the device
	// refuses to reset while default-pool objects are alive.
	virtual HRESULT OnLostDevice() = 0;
	virtual HRESULT OnResetDevice() = 0;
};

using LPD3DXBUFFER = ID3DXBuffer*;
using LPD3DXCONSTANTTABLE = ID3DXConstantTable*;
using LPD3DXEFFECT = ID3DXEffect*;
using LPD3DXINCLUDE = ID3DXInclude*;
using LPD3DXEFFECTPOOL = ID3DXEffectPool*;

// Profiles: vs_1_1, vs_2_0, vs_2_a, vs_3_0, ps_2_0, ps_2_a, ps_2_b, ps_3_0; all compile to the same shader model.
HRESULT D3DXCompileShader(LPCSTR srcData, UINT srcDataLen, const D3DXMACRO* defines, LPD3DXINCLUDE include, LPCSTR functionName,
	LPCSTR profile, DWORD flags, LPD3DXBUFFER* shader, LPD3DXBUFFER* errorMsgs, LPD3DXCONSTANTTABLE* constantTable);
HRESULT D3DXGetShaderConstantTable(const DWORD* function, LPD3DXCONSTANTTABLE* constantTable);
HRESULT D3DXDisassembleShader(const DWORD* shader, BOOL enableColorCode, LPCSTR comments, LPD3DXBUFFER* disassembly);
HRESULT D3DXCreateBuffer(DWORD numBytes, LPD3DXBUFFER* buffer);
// Bytes one vertex takes in the given stream, up to the end of its furthest element; 0 when no
// element uses the stream.
UINT D3DXGetDeclVertexSize(const D3DVERTEXELEMENT9* decl, DWORD stream);
HRESULT D3DXCreateEffect(LPDIRECT3DDEVICE9 device, LPCVOID srcData, UINT srcDataLen, const D3DXMACRO* defines,
	LPD3DXINCLUDE include, DWORD flags, LPD3DXEFFECTPOOL pool, LPD3DXEFFECT* effect, LPD3DXBUFFER* compilationErrors);

/*
 * Holds translated shader code together with its constants, and answers Direct3D-style queries
 * about them. A handle is the address of an entry in the constant list, so the list must not
 * change once handles are given out. Callers get a handle by index or name, then pass it back for
 * the details.
 */
#include "Platform/D3d9/ConstantTable.h"

#include <cstring>

namespace korvane::d3d9
{

ConstantTable::ConstantTable(std::vector<BYTE> code, std::vector<ShaderConstant> constants)
	: m_code(std::move(code)), m_constants(std::move(constants))
{
}

LPVOID ConstantTable::GetBufferPointer()
{
	return m_code.data();
}

DWORD ConstantTable::GetBufferSize()
{
	return DWORD(m_code.size());
}

HRESULT ConstantTable::GetDesc(D3DXCONSTANTTABLE_DESC* desc)
{
	if (!desc)
		return D3DERR_INVALIDCALL;
	desc->Creator = "Korvane HLSL translator";
	desc->Version = 0;
	desc->Constants = UINT(m_constants.size());
	return D3D_OK;
}

const ShaderConstant* ConstantTable::find(D3DXHANDLE handle) const
{
	// Comparing addresses, without reading through the handle, lets a null or foreign handle
	// simply find nothing.
	for (const ShaderConstant& c : m_constants)
		if (reinterpret_cast<D3DXHANDLE>(&c) == handle)
			return &c;
	return nullptr;
}

HRESULT ConstantTable::GetConstantDesc(D3DXHANDLE constant, D3DXCONSTANT_DESC* desc, UINT* count)
{
	const ShaderConstant* c = find(constant);
	if (!c || !count)
		return D3DERR_INVALIDCALL;
	// With a null desc or a count of 0 only the count is answered, which is 1 for any known
	// handle.
	if (desc && *count >= 1)
	{
		// The name points into this table, so it is valid only while the table lives.
		desc->Name = c->name.c_str();
		desc->RegisterSet = D3DXREGISTER_SET(c->registerSet);
		desc->RegisterIndex = c->registerIndex;
		desc->RegisterCount = c->registerCount;
		desc->Class = D3DXPARAMETER_CLASS(c->parameterClass);
		desc->Type = D3DXPARAMETER_TYPE(c->parameterType);
		desc->Rows = c->rows;
		desc->Columns = c->columns;
		desc->Elements = c->elements;
		desc->StructMembers = 0;
		desc->Bytes = c->bytes;
		desc->DefaultValue = nullptr;
	}
	*count = 1;
	return D3D_OK;
}

UINT ConstantTable::GetSamplerIndex(D3DXHANDLE constant)
{
	const ShaderConstant* c = find(constant);
	// Register 0 is a real sampler index, so failure is reported as the largest UINT.
	return (c && c->registerSet == D3DXRS_SAMPLER) ? c->registerIndex : UINT(-1);
}

D3DXHANDLE ConstantTable::GetConstant(D3DXHANDLE parent, UINT index)
{
	// Constants have no members here, so a lookup below a parent finds nothing.
	if (parent || index >= m_constants.size())
		return nullptr;
	return reinterpret_cast<D3DXHANDLE>(&m_constants[index]);
}

D3DXHANDLE ConstantTable::GetConstantByName(D3DXHANDLE parent, LPCSTR name)
{
	if (parent || !name)
		return nullptr;
	for (const ShaderConstant& c : m_constants)
		if (c.name == name)
			return reinterpret_cast<D3DXHANDLE>(&c);
	return nullptr;
}

}

/*
 * Builds an effect from source text and plays its passes on a device. Effect::create cuts the
 * technique blocks out with regular expressions, compiles the remaining code once for each
 * function a pass names, and gathers the float constants as parameters shared by name. At run time
 * the calls nest as Begin, BeginPass, EndPass, End. Parameter values live in the effect and are
 * copied to shader registers when a pass begins, on CommitChanges, or immediately when set inside
 * a pass.
 */
#include "Platform/D3d9/Effect.h"

#include "Platform/D3d9/D3dxBuffer.h"

#include <algorithm>
#include <regex>

namespace korvane::d3d9
{
namespace
{

// The text between the brace at open and its partner; npos when unbalanced.
std::size_t matchingBrace(const std::string& text, std::size_t open)
{
	int depth = 0;
	for (std::size_t i = open; i < text.size(); ++i)
	{
		if (text[i] == '{')
			++depth;
		else if (text[i] == '}' && --depth == 0)
			return i;
	}
	return std::string::npos;
}

}

// Holds a reference on the device for the effect's whole life; the destructor gives it back.
Effect::Effect(IDirect3DDevice9* device) : m_device(device)
{
	m_device->AddRef();
}

Effect::~Effect()
{
	// Drops the passes and their shader references while the device reference is still held.
	m_techniques.clear();
	m_device->Release();
}

// Works in two phases: all techniques are parsed and blanked out first, since the compiler is
// given the whole remaining text, and then the shaders are built. The effect pointer is written on
// success only.
HRESULT Effect::create(IDirect3DDevice9* device, const std::string& source, const D3DXMACRO* defines, Effect** effect, std::string& errors)
{
	struct Declared
	{
		std::string technique;
		std::string pass;
		std::string vertexProfile, vertexFunction, pixelProfile, pixelFunction;
	};
	std::vector<Declared> declared;
	std::string code = source;
	std::regex techniqueStart(R"(\btechnique\s+(\w+)\s*\{)");
	std::smatch m;
	while (std::regex_search(code, m, techniqueStart))
	{
		// The match ends with the opening brace, so its last character is the brace: "technique T
		// {" at position 0 gives 12.
		std::size_t open = std::size_t(m.position(0) + m.length(0) - 1);
		std::size_t close = matchingBrace(code, open);
		if (close == std::string::npos)
		{
			errors = "effect: unbalanced braces in technique " + m[1].str();
			return D3DXERR_INVALIDDATA;
		}
		// Copied because the match refers into code, which is rewritten at the end of this loop.
		std::string name = m[1].str();
		std::string body = code.substr(open + 1, close - open - 1);
		// The pass body ends at the first closing brace, so it cannot hold nested braces.
		std::regex passStart(R"(\bpass\s+(\w+)\s*\{([^}]*)\})");
		std::regex vertex(R"(VertexShader\s*=\s*compile\s+(\w+)\s+(\w+)\s*\(\s*\)\s*;)");
		std::regex pixel(R"(PixelShader\s*=\s*compile\s+(\w+)\s+(\w+)\s*\(\s*\)\s*;)");
		for (auto it = std::sregex_iterator(body.begin(), body.end(), passStart); it != std::sregex_iterator(); ++it)
		{
			Declared d;
			d.technique = name;
			d.pass = (*it)[1].str();
			std::string passBody = (*it)[2].str();
			std::smatch s;
			if (!std::regex_search(passBody, s, vertex))
			{
				errors = "effect: pass " + d.pass + " has no vertex shader";
				return D3DXERR_INVALIDDATA;
			}
			d.vertexProfile = s[1].str();
			d.vertexFunction = s[2].str();
			if (!std::regex_search(passBody, s, pixel))
			{
				errors = "effect: pass " + d.pass + " has no pixel shader";
				return D3DXERR_INVALIDDATA;
			}
			d.pixelProfile = s[1].str();
			d.pixelFunction = s[2].str();
			declared.push_back(d);
		}
		// Keep the line count so that compiler messages point at the right lines.
		std::string removed = code.substr(std::size_t(m.position(0)), close + 1 - std::size_t(m.position(0)));
		// Blanking the block also moves the search on: the next round, again from the start, finds
		// the following technique.
		code.replace(std::size_t(m.position(0)), removed.size(), std::string(std::count(removed.begin(), removed.end(), '\n'), '\n'));
	}

	Effect* created = new Effect(device);
	for (const Declared& d : declared)
	{
		// Passes of the same technique name are collected in one record, in source order. A
		// technique without passes gets no record.
		auto found = std::find_if(created->m_techniques.begin(), created->m_techniques.end(),
			[&](const std::unique_ptr<Technique>& t) { return t->name == d.technique; });
		if (found == created->m_techniques.end())
		{
			created->m_techniques.push_back(std::make_unique<Technique>());
			created->m_techniques.back()->name = d.technique;
			found = created->m_techniques.end() - 1;
		}
		Pass pass;
		pass.name = d.pass;
		for (bool isVertex : { true, false })
		{
			ID3DXBuffer* byteCode = nullptr;
			ID3DXBuffer* messages = nullptr;
			const std::string& function = isVertex ? d.vertexFunction : d.pixelFunction;
			const std::string& profile = isVertex ? d.vertexProfile : d.pixelProfile;
			HRESULT hr = D3DXCompileShader(code.c_str(), UINT(code.size()), defines, nullptr, function.c_str(), profile.c_str(), 0, &byteCode,
				&messages, nullptr);
			if (FAILED(hr))
			{
				errors = messages ? static_cast<const char*>(messages->GetBufferPointer()) : "effect: compile failed";
				if (messages)
					messages->Release();
				// Releasing the half-built effect also frees the shaders made so far and its
				// device reference.
				created->Release();
				return hr;
			}
			ShaderCode shader;
			ShaderCode::read(byteCode->GetBufferPointer(), shader);
			const DWORD* words = static_cast<const DWORD*>(byteCode->GetBufferPointer());
			if (isVertex)
			{
				IDirect3DVertexShader9* object = nullptr;
				hr = device->CreateVertexShader(words, &object);
				pass.vertexShader.attach(object);
				pass.vertexConstants = shader.constants;
			}
			else
			{
				IDirect3DPixelShader9* object = nullptr;
				hr = device->CreatePixelShader(words, &object);
				pass.pixelShader.attach(object);
				pass.pixelConstants = shader.constants;
			}
			// words points into this buffer, so it is released after the shader has been created.
			byteCode->Release();
			if (FAILED(hr))
			{
				errors = "effect: shader creation failed";
				created->Release();
				return hr;
			}
			for (const ShaderConstant& c : shader.constants)
			{
				// Samplers and other register sets do not become parameters. A name already seen,
				// in the other shader or an earlier pass, keeps its one record.
				if (c.registerSet != D3DXRS_FLOAT4 || created->GetParameterByName(nullptr, c.name.c_str()))
					continue;
				created->m_parameters.push_back(std::make_unique<Parameter>());
				created->m_parameters.back()->name = c.name;
				// Four floats per register, starting at zero: a constant over 4 registers gets 16
				// floats.
				created->m_parameters.back()->value.assign(std::size_t(c.registerCount) * 4, 0.0f);
			}
		}
		(*found)->passes.push_back(std::move(pass));
	}
	// The first technique is the default, so Begin works without a SetTechnique call.
	if (!created->m_techniques.empty())
		created->m_technique = created->m_techniques.front().get();
	*effect = created;
	return D3D_OK;
}

D3DXHANDLE Effect::GetTechniqueByName(LPCSTR name)
{
	for (const auto& t : m_techniques)
		if (name && t->name == name)
			return reinterpret_cast<D3DXHANDLE>(t.get());
	return nullptr;
}

D3DXHANDLE Effect::GetParameterByName(D3DXHANDLE parent, LPCSTR name)
{
	// Parameters form a flat list, so a lookup below a parent finds nothing.
	if (parent || !name)
		return nullptr;
	for (const auto& p : m_parameters)
		if (p->name == name)
			return reinterpret_cast<D3DXHANDLE>(p.get());
	return nullptr;
}

// Compares addresses instead of casting the handle back, so an unknown handle gives null and is
// never dereferenced.
Effect::Parameter* Effect::parameter(D3DXHANDLE handle)
{
	for (const auto& p : m_parameters)
		if (reinterpret_cast<D3DXHANDLE>(p.get()) == handle)
			return p.get();
	return nullptr;
}

HRESULT Effect::SetTechnique(D3DXHANDLE technique)
{
	for (const auto& t : m_techniques)
		if (reinterpret_cast<D3DXHANDLE>(t.get()) == technique)
		{
			m_technique = t.get();
			return D3D_OK;
		}
	return D3DERR_INVALIDCALL;
}

HRESULT Effect::SetVector(D3DXHANDLE parameter, const D3DXVECTOR4* vector)
{
	if (!vector)
		return D3DERR_INVALIDCALL;
	const float values[4] = { vector->x, vector->y, vector->z, vector->w };
	return setFloats(parameter, values, 4);
}

HRESULT Effect::SetFloatArray(D3DXHANDLE parameter, const float* data, UINT count)
{
	if (!data)
		return D3DERR_INVALIDCALL;
	return setFloats(parameter, data, count);
}

// A value set inside a pass reaches the device at once (D3DX would wait for
// CommitChanges; applying it at once keeps a caller that forgets that correct).
HRESULT Effect::setFloats(D3DXHANDLE handle, const float* data, UINT count)
{
	Parameter* p = parameter(handle);
	if (!p)
		return D3DERR_INVALIDCALL;
	// Copies the smaller of the two sizes: surplus input is ignored, and 4 floats given to a
	// 16-float parameter leave the other 12 as they were.
	std::copy_n(data, std::min<std::size_t>(count, p->value.size()), p->value.begin());
	if (m_pass)
		apply(*p);
	return D3D_OK;
}

// Needs an active pass. The constant is looked up by name in both shaders, because each may keep
// it in a different register.
void Effect::apply(const Parameter& parameter)
{
	for (const ShaderConstant& c : m_pass->vertexConstants)
		if (c.name == parameter.name && c.registerSet == D3DXRS_FLOAT4)
			m_device->SetVertexShaderConstantF(c.registerIndex, parameter.value.data(), c.registerCount);
	for (const ShaderConstant& c : m_pass->pixelConstants)
		if (c.name == parameter.name && c.registerSet == D3DXRS_FLOAT4)
			m_device->SetPixelShaderConstantF(c.registerIndex, parameter.value.data(), c.registerCount);
}

// Fails without a technique or when already begun. The flags are not looked at, and no device
// state is saved.
HRESULT Effect::Begin(UINT* passes, DWORD flags)
{
	if (!m_technique || m_begun)
		return D3DERR_INVALIDCALL;
	m_begun = true;
	if (passes)
		*passes = UINT(m_technique->passes.size());
	return D3D_OK;
}

HRESULT Effect::BeginPass(UINT pass)
{
	// Passes do not nest: the previous one must be ended first.
	if (!m_begun || m_pass || pass >= m_technique->passes.size())
		return D3DERR_INVALIDCALL;
	m_pass = &m_technique->passes[pass];
	m_device->SetVertexShader(m_pass->vertexShader.get());
	m_device->SetPixelShader(m_pass->pixelShader.get());
	// Uploads all parameters the pass uses, since values set outside a pass were merely stored.
	return CommitChanges();
}

HRESULT Effect::CommitChanges()
{
	if (!m_pass)
		return D3DERR_INVALIDCALL;
	for (const auto& p : m_parameters)
		apply(*p);
	return D3D_OK;
}

HRESULT Effect::EndPass()
{
	if (!m_pass)
		return D3DERR_INVALIDCALL;
	// The shaders stay set on the device; from here on, setting a parameter just stores it until
	// the next pass.
	m_pass = nullptr;
	return D3D_OK;
}

HRESULT Effect::End()
{
	// An open pass must be closed with EndPass before this succeeds.
	if (!m_begun || m_pass)
		return D3DERR_INVALIDCALL;
	m_begun = false;
	return D3D_OK;
}

}

HRESULT D3DXCreateEffect(LPDIRECT3DDEVICE9 device, LPCVOID srcData, UINT srcDataLen, const D3DXMACRO* defines, LPD3DXINCLUDE include,
	DWORD flags, LPD3DXEFFECTPOOL pool, LPD3DXEFFECT* effect, LPD3DXBUFFER* compilationErrors)
{
	// Both outputs are cleared before any work, so a failed call leaves no stale pointer in them.
	if (compilationErrors)
		*compilationErrors = nullptr;
	if (!device || !srcData || !effect)
		return D3DERR_INVALIDCALL;
	*effect = nullptr;
	std::string errors;
	korvane::d3d9::Effect* created = nullptr;
	// The explicit length means the source needs no terminating zero. The include, flags and pool
	// arguments are not used.
	HRESULT hr = korvane::d3d9::Effect::create(device, std::string(static_cast<const char*>(srcData), srcDataLen), defines, &created, errors);
	if (FAILED(hr))
	{
		if (compilationErrors)
			*compilationErrors = korvane::d3d9::D3dxBuffer::fromText(errors);
		return hr;
	}
	*effect = created;
	return D3D_OK;
}

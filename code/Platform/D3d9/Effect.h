#pragma once

#include "Platform/D3d9/ComObject.h"
#include "Platform/D3d9/D3dx9.h"
#include "Platform/D3d9/ShaderCode.h"

#include <memory>
#include <string>
#include <vector>

namespace korvane::d3d9
{

// An effect reduced to what the engine's built-in effects use: float
// parameters and techniques whose passes compile a vertex and a pixel function
// ("VertexShader = compile vs_2_0 f();"). Pass states are not supported.
// Handles are the addresses of the technique and parameter records.
class Effect final : public ComObject<ID3DXEffect>
{
public:
	// Answers the compiler's text in errors when the source does not build.
	static HRESULT create(IDirect3DDevice9* device, const std::string& source, const D3DXMACRO* defines, Effect** effect, std::string& errors);

	D3DXHANDLE GetTechniqueByName(LPCSTR name) override;
	D3DXHANDLE GetParameterByName(D3DXHANDLE parent, LPCSTR name) override;
	HRESULT SetTechnique(D3DXHANDLE technique) override;
	HRESULT SetVector(D3DXHANDLE parameter, const D3DXVECTOR4* vector) override;
	HRESULT SetFloatArray(D3DXHANDLE parameter, const float* data, UINT count) override;
	HRESULT Begin(UINT* passes, DWORD flags) override;
	HRESULT BeginPass(UINT pass) override;
	HRESULT CommitChanges() override;
	HRESULT EndPass() override;
	HRESULT End() override;
	HRESULT OnLostDevice() override { return D3D_OK; }
	HRESULT OnResetDevice() override { return D3D_OK; }

private:
	struct Pass
	{
		std::string name;
		ComPtr<IDirect3DVertexShader9> vertexShader;
		ComPtr<IDirect3DPixelShader9> pixelShader;
		std::vector<ShaderConstant> vertexConstants;
		std::vector<ShaderConstant> pixelConstants;
	};

	struct Technique
	{
		std::string name;
		std::vector<Pass> passes;
	};

	struct Parameter
	{
		std::string name;
		std::vector<float> value;
	};

	explicit Effect(IDirect3DDevice9* device);
	~Effect() override;

	Parameter* parameter(D3DXHANDLE handle);
	HRESULT setFloats(D3DXHANDLE handle, const float* data, UINT count);
	void apply(const Parameter& parameter);

	IDirect3DDevice9* m_device;
	std::vector<std::unique_ptr<Technique>> m_techniques;
	std::vector<std::unique_ptr<Parameter>> m_parameters;
	Technique* m_technique = nullptr;
	Pass* m_pass = nullptr;
	bool m_begun = false;
};

}

#include "ShaderFixture.h"

namespace
{

// Text laid out as the engine's HLSL generator writes it, with CR LF line ends.
std::string crlf(const std::string& text)
{
	std::string out;
	for (char c : text)
	{
		if (c == '\n')
			out += '\r';
		out += c;
	}
	return out;
}

const char* GeneratedVertex = R"(// THIS SHADER IS AUTOMATICALLY GENERATED! DO NOT EDIT!

uniform float2 _dx9_targetSize : register(c0);

uniform float4x4 World : register(c37);

struct InputData
{
	float3 Position : POSITION0;
	float2 TexCoord : TEXCOORD0;
};

struct OutputData
{
	float4 Attr0 : TEXCOORD0;
	float4 Position : POSITION0;
};

void main(InputData i, out OutputData o)
{
	o = (OutputData)0;
	float4 v0 = float4(i.Position.xyz, 1.0f);
	float2 v1 = i.TexCoord;
	o.Attr0.xy = v1;
	float4 v2 = mul(v0, World);
	o.Position = v2;
}

)";

const char* GeneratedPixel = R"(// THIS SHADER IS AUTOMATICALLY GENERATED! DO NOT EDIT!

uniform float2 _dx9_targetSize : register(c0);

uniform float4 Tint : register(c12);
sampler sampler_0 : register(s0);

struct InputData
{
	float4 Attr0 : TEXCOORD0;
};

struct OutputData
{
	float4 Color0 : COLOR0;
};

void main(InputData i, float2 vPos : VPOS, out OutputData o)
{
	o = (OutputData)0;
	float4 v0 = tex2D(sampler_0, i.Attr0.xy);
	float v1 = 0;
	[unroll]
	for (float v2 = 0; v2 <= 3; ++v2)
	{
		v1 += 0.25;
	}
	[branch]
	if (vPos.x >= 32)
		discard;
	o.Color0 = v0 * Tint * v1;
}

)";

const char* PositionPixel = R"(
struct OutputData
{
	float4 Color0 : COLOR0;
};
void main(float2 vPos : VPOS, out OutputData o)
{
	o = (OutputData)0;
	o.Color0 = float4(vPos.x / 255.0f, vPos.y / 255.0f, 0.0f, 1.0f);
}
)";

class GeneratedShaderTest : public ShaderFixture
{
};

TEST_F(GeneratedShaderTest, GeneratorLayoutCompilesAndDraws)
{
	use(crlf(GeneratedVertex).c_str(), crlf(GeneratedPixel).c_str());
	const float identity[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
	const float tint[4] = { 0.5f, 1.0f, 1.0f, 1.0f };
	ASSERT_EQ(m_device->SetVertexShaderConstantF(37, identity, 4), D3D_OK);
	ASSERT_EQ(m_device->SetPixelShaderConstantF(12, tint, 1), D3D_OK);
	IDirect3DTexture9* t = texture(1, 1, { D3DCOLOR_ARGB(0xFF, 0xCC, 0x66, 0x33) });
	ASSERT_EQ(m_device->SetTexture(0, t), D3D_OK);
	clear(D3DCOLOR_ARGB(0xFF, 0, 0, 0));
	ASSERT_EQ(drawStrip(fullQuad(0)), D3D_OK);
	std::vector<BYTE> pixels = readBackBuffer();
	EXPECT_EQ(pixel(pixels, 31, 9), bgra(0x66, 0x66, 0x33, 0xFF));
	EXPECT_EQ(pixel(pixels, 32, 9), bgra(0, 0, 0, 0xFF));
	t->Release();
}

TEST_F(GeneratedShaderTest, VposGivesIntegerPixelPositionsFromTheTopLeft)
{
	use(PassVertexShader, PositionPixel);
	ASSERT_EQ(drawStrip(fullQuad(0)), D3D_OK);
	std::vector<BYTE> pixels = readBackBuffer();
	for (UINT y : { 0u, 7u, 63u })
		for (UINT x : { 0u, 10u, 63u })
			EXPECT_EQ(pixel(pixels, x, y), bgra(BYTE(x), BYTE(y), 0, 0xFF)) << x << ", " << y;
}

}

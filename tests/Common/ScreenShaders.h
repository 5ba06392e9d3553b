#pragma once

namespace korvane::test
{

//! Passes the screen renderer's vertices through: a clip-space position and a texture coordinate in uv.xy.
inline const char* ScreenVertexShader = R"(
struct InputData
{
	float2 Position : POSITION0;
	float2 Uv : TEXCOORD0;
};
struct OutputData
{
	float4 Uv : TEXCOORD0;
	float4 Position : POSITION0;
};
void main(InputData i, out OutputData o)
{
	o.Uv = float4(i.Uv, 0.0f, 0.0f);
	o.Position = float4(i.Position, 0.5f, 1.0f);
}
)";

}

#pragma once

#include <cstdint>
#include <string>

namespace korvane::render
{

//! Value types of generated HLSL, in order of size: combining inputs takes the larger.
enum HlslType : int32_t
{
	HtVoid = 0,
	HtBool = 1,
	HtFloat = 2,
	HtFloat2 = 3,
	HtFloat3 = 4,
	HtFloat4 = 5,
	HtFloat4x4 = 6,
	HtTexture = 7
};

const wchar_t* getHlslTypeName(HlslType type);

//! Float components: 1 to 4 for the vectors, 0 for the others.
int32_t getHlslTypeWidth(HlslType type);

//! Constant registers one element of the type takes.
int32_t getHlslTypeRegisters(HlslType type);

/*! A float as HLSL text that compiles to exactly that value: six decimals when they read back as
 * the value, else the shortest text that does (so a tiny value does not become 0); always a
 * float literal, since a whole number of 2^32 or more without a point is an integer literal too
 * big for the compiler. Infinities and NaN, which have no literal, are written as divisions by
 * zero, which the compiler folds to them.
 */
std::wstring formatHlslFloat(float value);

}

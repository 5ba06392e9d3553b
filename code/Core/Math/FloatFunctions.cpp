/*
 * The long double casts select the library's long double overloads; floorf needs none, because the
 * floor of a float is exact.
 */
#include <cmath>
#include "Core/Math/FloatFunctions.h"

namespace korvane::core
{

float sinf(float x)
{
	return float(std::sin((long double)x));
}

float cosf(float x)
{
	return float(std::cos((long double)x));
}

float acosf(float x)
{
	return float(std::acos((long double)x));
}

float floorf(float x)
{
	return std::floor(x);
}

float pow(float x, float y)
{
	return float(std::pow((long double)x, (long double)y));
}

}

#pragma once

namespace korvane::core
{

// Float functions evaluated in extended precision and rounded once to float.
// They keep the C library's float names, so finding them before the global ones changes nothing but accuracy.

float sinf(float x);

float cosf(float x);

float acosf(float x);

float floorf(float x);

// x to the power y. Doubles are refused rather than narrowed, since this hides ::pow inside korvane::core.
float pow(float x, float y);
double pow(double x, double y) = delete;

}

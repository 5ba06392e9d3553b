/*
 * Defines the type record of IClock, with korvane::Object as base.
 */
#include "Framework/IClock.h"

namespace palisar
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"palisar.IClock", IClock, korvane::Object)

}
